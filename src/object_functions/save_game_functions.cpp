/*
 * Turns script calls for saving, loading, choosing a slot, ending the game and unlocking
 * achievements into commands, whose execute does the work later against the level. Queries such as
 * can_load_game answer at once from the disk. What links them is the save file kept in
 * preferences: set_save_slot and load_game choose it, save_game writes it and can_load_game tests
 * for it. Writing a level, entering a saved one and ending the game are left to the speech host.
 */
#include "object_functions/save_game_functions.hpp"

#include <iostream>
#include <vector>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/geometry.hpp"
#include "core/i18n.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/achievements.hpp"
#include "net/stats.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "object_functions/speech_functions.hpp"
#include "object_functions/speech_host.hpp"
#include "objects/custom_object.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// Slots run from 0 to 3 inside this code. The number bounds both dialogs, the range set_save_slot
// accepts and the list of available slots.
const int NUM_SAVE_SLOTS = 4;

std::string in_user_data(const std::string &name)
{
	const std::string &dir = preferences::user_data_path();
	// The empty test comes first because back() on an empty string is undefined. "dir" and "dir/"
	// both give dir/save.cfg; an empty directory gives the bare name.
	return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The "title" of a save document; false when it has none that is a string,
// which counts as an unreadable save.
bool save_title(const variant &doc, std::string *title)
{
	// The title is written only on success, so a caller can preset a fallback and ignore the
	// result, as load_game_command does.
	if(!doc.is_map()) {
		return false;
	}
	const variant t = doc[std::string("title")];
	if(!t.is_string()) {
		return false;
	}
	*title = t.as_string();
	return true;
}
} // namespace

std::string save_slot_file_name(int slot)
{
	// Slot 0 has no number and the others are one higher than their index: slot 1 is save2.cfg,
	// slot 3 is save4.cfg. The range is not checked here.
	return slot == 0 ? std::string("save.cfg") : "save" + std::to_string(slot + 1) + ".cfg";
}

std::string save_slot_path(int slot)
{
	return in_user_data(save_slot_file_name(slot));
}

// A file that does not parse gives null instead of an exception, so one damaged save cannot stop a
// dialog from listing the others.
variant read_save_document(const std::string &path)
{
	try {
		return json::parse_from_resolved_file(path, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &) {
		return variant();
	}
}

void save_game_command::execute(level_view &lvl, entity &) const
{
	// Predicted cycles leave nothing on disk.
	if(prediction::predicting()) {
		return;
	}
	// A level without a player (a title screen, a cut scene) has no copy
	// to keep.
	if(const entity_ptr player = lvl.player()) {
		player->save_checkpoint();
	}
	// checkpoint_game ends here, after the player's checkpoint; save_game goes on to write the
	// file.
	if(!persistent_) {
		return;
	}
	variant doc = get_speech_host().write_level(lvl);
	const std::string &music = sound::current_music();
	if(!music.empty()) {
		// Added only while a track is current, so the document gets no empty "music" entry.
		doc.add_attr_in_place(variant("music"), variant(music));
	}
	const std::string &path = preferences::save_file_path();
	// write_file replaces the file whole or leaves the old one untouched.
	if(!sys::write_file(path, doc.write_json(true))) {
		// A failed write is reported and play goes on; the checkpoint taken above stands.
		const std::string message = "Could not save the game to " + path;
		std::cerr << message << "\n";
		debug_console::add_message(message);
	}
}

void load_game_command::execute(level_view &lvl, entity &) const
{
	// A predicted cycle must not open a dialog, change the save file or leave the level.
	if(prediction::predicting()) {
		return;
	}
	std::string file;
	// A requested slot whose file is missing is no error: file stays empty and the choice below
	// takes over.
	if(slot_ >= 0) {
		const std::string name = save_slot_file_name(slot_);
		if(sys::file_exists(in_user_data(name))) {
			preferences::set_save_file_name(name);
			file = name;
		}
	}
	if(file.empty()) {
		// Slot 0 goes in untested, so the list is never empty and indexing it below is valid. With
		// only save3.cfg on disk the candidates are save.cfg and save3.cfg. Whether the chosen
		// file exists is tested after the choice.
		std::vector<std::string> candidates(1, save_slot_file_name(0));
		for(int slot = 1; slot < NUM_SAVE_SLOTS; ++slot) {
			if(sys::file_exists(save_slot_path(slot))) {
				candidates.push_back(save_slot_file_name(slot));
			}
		}
		size_t chosen = 0;
		if(candidates.size() > 1) {
			std::vector<std::string> lines;
			for(size_t k = 0; k < candidates.size(); ++k) {
				// Stays in the line when the file is missing or has no readable title.
				std::string title = "Tarnwick";
				const std::string path = in_user_data(candidates[k]);
				if(sys::file_exists(path)) {
					save_title(read_save_document(path), &title);
				}
				lines.push_back("Slot " + std::to_string(k + 1) + ": " + title);
			}
			chosen = size_t(run_option_dialog(lvl, translate("Select save slot to load."), lines));
			// A negative answer becomes a huge size_t in the cast, so this one comparison catches
			// it too; either way the first candidate is taken.
			if(chosen >= candidates.size()) {
				chosen = 0;
			}
		}
		file = candidates[chosen];
		if(!sys::file_exists(in_user_data(file))) {
			// A portal to a missing file would end the play in a failed load.
			const std::string message = "There is no saved game to load: " + in_user_data(file);
			std::cerr << message << "\n";
			debug_console::add_message(message);
			return;
		}
		// Done only once the file is known to exist, and before entering it, so that later saves
		// go to the game being loaded.
		preferences::set_save_file_name(file);
	}
	get_speech_host().enter_saved_game(lvl, file, transition_);
}

// A slot of 0 or more is set directly; a negative one asks the player.
void set_save_slot_command::execute(level_view &lvl, entity &) const
{
	std::vector<std::string> lines;
	bool any_save = false;
	for(int slot = 0; slot < NUM_SAVE_SLOTS; ++slot) {
		std::string line = "Slot " + std::to_string(slot + 1) + ": (empty)";
		const std::string path = save_slot_path(slot);
		if(sys::file_exists(path)) {
			any_save = true;
			std::string title;
			if(save_title(read_save_document(path), &title)) {
				line = "Slot " + std::to_string(slot + 1) + ": " + title;
			}
		}
		lines.push_back(line);
	}

	int slot = slot_;
	if(slot < 0) {
		// With no save on disk there is nothing to tell apart, so no dialog opens and the save
		// file stays as it is.
		if(!any_save) {
			return;
		}
		slot = run_option_dialog(lvl, translate("Select save slot to use."), lines);
		// An answer outside 0 to 3 also leaves the save file as it is.
		if(slot < 0 || slot >= NUM_SAVE_SLOTS) {
			return;
		}
	}
	std::cerr << "setting save slot: " << slot << " -> " << save_slot_file_name(slot) << "\n";
	preferences::set_save_file_name(save_slot_file_name(slot));
}

void end_game_command::execute(level_view &lvl, custom_object &) const
{
	get_speech_host().end_game(lvl);
}

void achievement_command::execute(level_view &lvl, entity &) const
{
	// When this reports false, the statistics, the sound and the display are all skipped.
	if(!attain_achievement(id_)) {
		return;
	}
	const achievement_ptr a = achievement::get(id_);
	if(!a) {
		return;
	}
	{
		const entity_ptr player = lvl.player();
		// A named local because its address is passed below. Without a player null is passed
		// instead, so the default point is not taken for a real position.
		const point mid = player ? player->midpoint() : point();
		stats_entry("achievement", lvl.id()).set("achievement", variant(id_)).add_player_pos(player ? &mid : nullptr);
	}
	sound::play_sound("achievement-attained.wav", nullptr, 1.0f);
	get_scene_host().display_achievement(a);
}

namespace
{
variant save_game_function(const function_expression &, const formula_callable &)
{
	return variant(new save_game_command(true));
}

variant checkpoint_game_function(const function_expression &, const formula_callable &)
{
	return variant(new save_game_command(false));
}

variant load_game_function(const function_expression &f, const formula_callable &variables)
{
	std::string transition;
	// Stands for no slot given, which sends load_game_command straight to its candidates.
	int slot = -1;
	if(!f.args().empty()) {
		transition = f.args()[0]->evaluate(variables).as_string();
	}
	if(f.args().size() > 1) {
		slot = f.args()[1]->evaluate(variables).as_int();
	}
	return variant(new load_game_command(transition, slot));
}

variant can_load_game_function(const function_expression &, const formula_callable &)
{
	// The answer depends on the disk at the time of the call, so it must not be fixed in a static
	// context.
	game_logic::fail_if_static_context();
	return variant(sys::file_exists(preferences::save_file_path()) ? 1 : 0);
}

variant set_save_slot_function(const function_expression &f, const formula_callable &variables)
{
	// Scripts count slots from 1 here and the command from 0: 3 becomes 2, which is save3.cfg. No
	// argument and -1 both become -2, which opens the dialog; 0 and 5 fail the assertion.
	int slot = -2;
	if(!f.args().empty()) {
		const int n = f.args()[0]->evaluate(variables).as_int();
		ASSERT_MSG(n == -1 || (n >= 1 && n <= NUM_SAVE_SLOTS), "Invalid slot specified: ", n);
		slot = n == -1 ? -2 : n - 1;
	}
	return variant(new set_save_slot_command(slot));
}

// Counts from 0, unlike set_save_slot: 1 reads save2.cfg, the file set_save_slot(2) selects.
variant get_save_document_function(const function_expression &f, const formula_callable &variables)
{
	game_logic::fail_if_static_context();
	return read_save_document(save_slot_path(f.args()[0]->evaluate(variables).as_int()));
}

// Lists indexes from 0, fit for get_save_document and load_game: save.cfg and save3.cfg on disk
// give [0, 2].
variant available_save_slots_function(const function_expression &, const formula_callable &)
{
	game_logic::fail_if_static_context();
	std::vector<variant> slots;
	for(int slot = 0; slot < NUM_SAVE_SLOTS; ++slot) {
		if(sys::file_exists(save_slot_path(slot))) {
			slots.push_back(variant(slot));
		}
	}
	return variant(&slots);
}

variant end_game_function(const function_expression &, const formula_callable &)
{
	return variant(new end_game_command);
}

variant achievement_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new achievement_command(f.args()[0]->evaluate(variables).as_string()));
}

const function_table_entry save_game_table[] = {
    {"save_game", 0, 0, plain_function<save_game_function>, "save_game(): saves the current game state"},
    {"checkpoint_game", 0, 0, plain_function<checkpoint_game_function>,
     "checkpoint_game(): saves a checkpoint of the game"},
    {"load_game", 0, 2, plain_function<load_game_function>,
     "load_game(transition, slot): loads the saved game. If transition (a string) is given, it will use that type of "
     "transition."},
    {"can_load_game", 0, 0, plain_function<can_load_game_function>,
     "can_load_game(): returns true if there is a saved game available to load"},
    {"set_save_slot", 0, 1, plain_function<set_save_slot_function>,
     "set_save_slot((optional) int slot): Allows the user to select the save slot, if no slot is specified a dialog is "
     "displayed."},
    {"get_save_document", 1, 1, plain_function<get_save_document_function>,
     "get_save_document(int slot): gets the KSL document for the save in the given slot"},
    {"available_save_slots", 0, 0, plain_function<available_save_slots_function>,
     "available_save_slots(): returns a list of numeric indexes of available save slots"},
    {"end_game", 0, 0, plain_function<end_game_function>, "end_game(): exits the game"},
    {"achievement", 1, 1, plain_function<achievement_function>,
     "achievement(id): unlocks the achievement with the given id"},
};
// Registers under the same module as the object creation functions, so one symbol table finds both
// sets.
const int save_game_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, save_game_table);
} // namespace
