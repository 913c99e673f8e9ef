/*
 * Moves settings between preferences.cfg and the modules that hold them, keeping no copy of its
 * own. Two tables drive both directions: the rows of core/preferences that have a file key, which
 * are switches, and FILE_KEYS below, which pairs a reader with a writer for each other key.
 * Loading parses the file and passes the document to the readers; saving has the writers fill one
 * map, which is then written as JSON. A new key needs a row in one table and no change to the load
 * or save loops.
 */
#include "app/preferences_file.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "audio/sound.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "formula/game_registry.hpp"
#include "input/controls.hpp"
#include "values/code_editor_settings.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace preferences
{
namespace
{
// Indexed by control constant, so the numbers must stand in the order of those constants.
const int DEFAULT_KEYS[controls::NUM_CONTROLS] = {273, 274, 276, 275, 100, 97, 115};

std::string preferences_dir()
{
	// The callers append the file name directly, so the directory has to end in a slash, as the
	// fallback does. The fallback's "~" is why the path goes through expand_path.
	std::string dir = user_data_path().empty() ? "~/.tarnwick/" : user_data_path();
	expand_path(dir);
	return dir;
}

// An integer key: null/absent gives the default; bool, int and decimal
// convert (decimals truncate); anything else is reported and gives the
// default.
int read_int_key(const variant &doc, const std::string &path, const char *key, int default_value)
{
	const variant &value = doc[key];
	if(value.is_null()) {
		return default_value;
	}
	if(value.is_bool() || value.is_int() || value.is_decimal()) {
		return value.as_int();
	}
	const variant::debug_info *info = value.get_debug_info();
	// The message points to the value's own place in the file when the parser recorded one, and
	// otherwise just to the file's path.
	std::cerr << (info && info->filename ? info->message() : path) << ": \"" << key << "\" must be a number, not "
	          << value.write_json(false) << "; using its default\n";
	return default_value;
}

// The control is a template argument so that each instance has the plain signature file_key asks
// for; a function pointer could not carry the control along.
template <int control> void read_key_code(const variant &doc, const std::string &path, const char *key)
{
	controls::set_keycode(control, read_int_key(doc, path, key, DEFAULT_KEYS[control]));
}

template <int control> void write_key_code(variant_map_builder &prefs, const char *key)
{
	prefs.set(key, variant(controls::get_keycode(control)));
}

// The keys of the file that are not rows of the table of core/preferences, in the
// order they are read. `read` takes the key from the document (absent keys
// give their start values); `write` adds it to the map being saved.
struct file_key {
	const char *key;
	void (*read)(const variant &doc, const std::string &path, const char *key);
	void (*write)(variant_map_builder &prefs, const char *key);
};

const file_key FILE_KEYS[] = {
    {"user_id",
     [](const variant &doc, const std::string &path, const char *key) {
	     set_unique_user_id(read_int_key(doc, path, key, 0));
     },
     [](variant_map_builder &prefs, const char *key) { prefs.set(key, variant(get_unique_user_id())); }},
    {"music_volume",
     [](const variant &doc, const std::string &path, const char *key) {
	     // The file holds volumes in thousandths: 250 is read as 0.25 and saved as 250 again. An
	     // absent key reads as 1000, which is full volume, 1.0.
	     sound::set_music_volume(read_int_key(doc, path, key, 1000) / 1000.0f);
     },
     [](variant_map_builder &prefs, const char *key) {
	     prefs.set(key, variant(static_cast<int>(sound::get_music_volume() * 1000)));
     }},
    {"sound_volume",
     [](const variant &doc, const std::string &path, const char *key) {
	     sound::set_sound_volume(read_int_key(doc, path, key, 1000) / 1000.0f);
     },
     [](variant_map_builder &prefs, const char *key) {
	     prefs.set(key, variant(static_cast<int>(sound::get_sound_volume() * 1000)));
     }},
    {"registry",
     [](const variant &doc, const std::string &, const char *key) {
	     // Without this key the registry keeps the contents it has, rather than being emptied.
	     if(!doc[key].is_null()) {
		     game_registry::instance().set_contents(doc[key]);
	     }
     },
     [](variant_map_builder &prefs, const char *key) { prefs.set(key, game_registry::instance().write_contents()); }},
    // Written only while there are settings.
    {"code_editor",
     [](const variant &doc, const std::string &, const char *key) {
	     // Anything but a map is passed over without a message, and the settings in force stay.
	     if(doc[key].is_map()) {
		     set_code_editor_settings(doc[key]);
	     }
     },
     [](variant_map_builder &prefs, const char *key) {
	     if(!code_editor_settings().is_null()) {
		     prefs.set(key, code_editor_settings());
	     }
     }},
    {"key_up", read_key_code<controls::CONTROL_UP>, write_key_code<controls::CONTROL_UP>},
    {"key_down", read_key_code<controls::CONTROL_DOWN>, write_key_code<controls::CONTROL_DOWN>},
    {"key_left", read_key_code<controls::CONTROL_LEFT>, write_key_code<controls::CONTROL_LEFT>},
    {"key_right", read_key_code<controls::CONTROL_RIGHT>, write_key_code<controls::CONTROL_RIGHT>},
    {"key_attack", read_key_code<controls::CONTROL_ATTACK>, write_key_code<controls::CONTROL_ATTACK>},
    {"key_jump", read_key_code<controls::CONTROL_JUMP>, write_key_code<controls::CONTROL_JUMP>},
    {"key_grab", read_key_code<controls::CONTROL_GRAB>, write_key_code<controls::CONTROL_GRAB>},
};
} // namespace

void load_preferences()
{
	const std::string path = preferences_dir() + "preferences.cfg";
	// A missing file is no error. None of the readers run, so the settings stay as they were.
	if(!sys::file_exists(path)) {
		return;
	}
	variant doc;
	try {
		doc = json::parse_from_file(path);
	} catch(const json::parse_error &e) {
		std::cerr << e.what() << "\n";
		const std::string backup = path + ".bak";
		// Zero means the rename succeeded, and only then is the backup announced. This path
		// returns before any setter has been called, so a broken file cannot leave the settings
		// half loaded.
		if(sys::rename_file(path, backup) == 0) {
			std::cerr << "UNREADABLE PREFERENCES KEPT AS " << backup << "\n";
		}
		return;
	}
	if(!doc.is_map()) {
		std::cerr << path << ": the preferences must be a map; using the defaults\n";
		return;
	}

	// A switch of another kind than bool or int, or absent, keeps its value.
	for(const preference_row &row : table()) {
		// The switch's present value is passed as the fallback, which is how an absent key leaves
		// it alone. A row with a file key must therefore have both a getter and a setter.
		if(row.file_key) {
			row.set_switch(doc[row.file_key].as_bool(row.get_switch()));
		}
	}
	for(const file_key &entry : FILE_KEYS) {
		entry.read(doc, path, entry.key);
	}
}

bool save_preferences()
{
	// The map writes its keys sorted, so the order they are added in leaves
	// the file's bytes alone.
	variant_map_builder prefs;
	for(const file_key &entry : FILE_KEYS) {
		// A writer may add nothing, as the code editor's does when there are no settings; its key
		// is then missing from the file.
		entry.write(prefs, entry.key);
	}
	for(const preference_row &row : table()) {
		// Rows without a file key can be set for a run but are not saved.
		if(row.file_key) {
			prefs.set(row.file_key, variant::from_bool(row.get_switch()));
		}
	}

	const std::string path = preferences_dir() + "preferences.cfg";
	std::cout << "WRITE PREFS: " << path << std::endl;
	if(!sys::write_file(path, prefs.build().write_json(true))) {
		std::cerr << "FAILED TO WRITE PREFS: " << path << "\n";
		return false;
	}
	return true;
}
} // namespace preferences
