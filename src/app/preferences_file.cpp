#include "app/preferences_file.hpp"

#include <ctime>
#include <iostream>
#include <string>

#include "app/preferences.hpp"
#include "audio/sound.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "formula/game_registry.hpp"
#include "input/controls.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace preferences
{
namespace
{
const char *const KEY_NAMES[controls::NUM_CONTROLS] = {"key_up",     "key_down", "key_left", "key_right",
                                                       "key_attack", "key_jump", "key_grab"};
const int DEFAULT_KEYS[controls::NUM_CONTROLS] = {273, 274, 276, 275, 100, 97, 115};

std::string preferences_dir()
{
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
	std::cerr << (info && info->filename ? info->message() : path) << ": \"" << key << "\" must be a number, not "
	          << value.write_json(false) << "; using its default\n";
	return default_value;
}

// A boolean key: bool and int answer, anything else keeps the current value.
bool read_bool_key(const variant &doc, const char *key, bool current)
{
	return doc[key].as_bool(current);
}
} // namespace

void load_preferences()
{
	const std::string path = preferences_dir() + "preferences.cfg";
	if(!sys::file_exists(path)) {
		return;
	}
	variant doc;
	try {
		doc = json::parse_from_file(path);
	} catch(const json::parse_error &e) {
		std::cerr << e.what() << "\n";
		const std::string backup = path + ".bak";
		if(sys::rename_file(path, backup) == 0) {
			std::cerr << "UNREADABLE PREFERENCES KEPT AS " << backup << "\n";
		}
		return;
	}
	if(!doc.is_map()) {
		std::cerr << path << ": the preferences must be a map; using the defaults\n";
		return;
	}

	set_unique_user_id(read_int_key(doc, path, "user_id", 0));
	set_use_joystick(read_bool_key(doc, "joystick", use_joystick()));
	if(!doc["show_iphone_controls"].is_null()) {
		set_show_iphone_controls(read_bool_key(doc, "show_iphone_controls", show_iphone_controls()));
	}
	set_no_sound(read_bool_key(doc, "no_sound", no_sound()));
	set_no_music(read_bool_key(doc, "no_music", no_music()));
	set_reverse_ab(read_bool_key(doc, "reverse_ab", reverse_ab()));
	set_allow_autopause(read_bool_key(doc, "allow_autopause", allow_autopause()));
	sound::set_music_volume(read_int_key(doc, path, "music_volume", 1000) / 1000.0f);
	sound::set_sound_volume(read_int_key(doc, path, "sound_volume", 1000) / 1000.0f);
	if(!doc["registry"].is_null()) {
		game_registry::instance().set_contents(doc["registry"]);
	}
	if(doc["code_editor"].is_map()) {
		set_code_editor_settings(doc["code_editor"]);
	}
	for(int control = 0; control != controls::NUM_CONTROLS; ++control) {
		controls::set_keycode(control, read_int_key(doc, path, KEY_NAMES[control], DEFAULT_KEYS[control]));
	}
}

bool save_preferences()
{
	variant_map_builder prefs;
	prefs.set("user_id", variant(get_unique_user_id()));
	prefs.set("no_sound", variant::from_bool(no_sound()));
	prefs.set("no_music", variant::from_bool(no_music()));
	prefs.set("allow_autopause", variant::from_bool(allow_autopause()));
	prefs.set("reverse_ab", variant::from_bool(reverse_ab()));
	prefs.set("joystick", variant::from_bool(use_joystick()));
	prefs.set("sound_volume", variant(static_cast<int>(sound::get_sound_volume() * 1000)));
	prefs.set("music_volume", variant(static_cast<int>(sound::get_music_volume() * 1000)));
	for(int control = 0; control != controls::NUM_CONTROLS; ++control) {
		prefs.set(KEY_NAMES[control], variant(controls::get_keycode(control)));
	}
	prefs.set("show_iphone_controls", variant::from_bool(show_iphone_controls()));
	if(!code_editor_settings().is_null()) {
		prefs.set("code_editor", code_editor_settings());
	}
	prefs.set("registry", game_registry::instance().write_contents());

	const std::string path = preferences_dir() + "preferences.cfg";
	std::cout << "WRITE PREFS: " << path << std::endl;
	if(!sys::write_file(path, prefs.build().write_json(true))) {
		std::cerr << "FAILED TO WRITE PREFS: " << path << "\n";
		return false;
	}
	return true;
}
} // namespace preferences
