#include "object_functions/save_game_functions.hpp"

#include <iostream>
#include <vector>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/i18n.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "formula/formula_function.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/speech_functions.hpp"
#include "object_functions/speech_host.hpp"
#include "objects/custom_object.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

namespace
{
const int NUM_SAVE_SLOTS = 4;

std::string in_user_data(const std::string &name)
{
	const std::string &dir = preferences::user_data_path();
	return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The "title" of a save document; false when it has none that is a string,
// which counts as an unreadable save.
bool save_title(const variant &doc, std::string *title)
{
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
	return slot == 0 ? std::string("save.cfg") : "save" + std::to_string(slot + 1) + ".cfg";
}

std::string save_slot_path(int slot)
{
	return in_user_data(save_slot_file_name(slot));
}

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
	if(!persistent_) {
		return;
	}
	variant doc = get_speech_host().write_level(lvl);
	const std::string &music = sound::current_music();
	if(!music.empty()) {
		doc.add_attr_in_place(variant("music"), variant(music));
	}
	const std::string &path = preferences::save_file_path();
	// write_file replaces the file whole or leaves the old one untouched.
	if(!sys::write_file(path, doc.write_json(true))) {
		const std::string message = "Could not save the game to " + path;
		std::cerr << message << "\n";
		debug_console::add_message(message);
	}
}

void load_game_command::execute(level_view &lvl, entity &) const
{
	if(prediction::predicting()) {
		return;
	}
	std::string file;
	if(slot_ >= 0) {
		const std::string name = save_slot_file_name(slot_);
		if(sys::file_exists(in_user_data(name))) {
			preferences::set_save_file_name(name);
			file = name;
		}
	}
	if(file.empty()) {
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
				std::string title = "Tarnwick";
				const std::string path = in_user_data(candidates[k]);
				if(sys::file_exists(path)) {
					save_title(read_save_document(path), &title);
				}
				lines.push_back("Slot " + std::to_string(k + 1) + ": " + title);
			}
			chosen = size_t(run_option_dialog(lvl, translate("Select save slot to load."), lines));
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
		preferences::set_save_file_name(file);
	}
	get_speech_host().enter_saved_game(lvl, file, transition_);
}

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
		if(!any_save) {
			return;
		}
		slot = run_option_dialog(lvl, translate("Select save slot to use."), lines);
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

void achievement_command::execute(level_view &, entity &) const
{
	if(!attain_achievement(id_)) {
		return;
	}
	const achievement_ptr a = achievement::get(id_);
	if(!a) {
		return;
	}
	sound::play_sound("achievement-attained.wav", nullptr, 1.0f);
	if(save_game_hooks::displayed_achievement()) {
		save_game_hooks::displayed_achievement()(a);
	}
}

std::function<void(const achievement_ptr &)> &save_game_hooks::displayed_achievement()
{
	static std::function<void(const achievement_ptr &)> hook;
	return hook;
}

namespace
{
class save_game_function : public function_expression
{
public:
	explicit save_game_function(const args_list &args) : function_expression("save_game", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(new save_game_command(true)); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, save_game, "save_game(): saves the current game state");

class checkpoint_game_function : public function_expression
{
public:
	explicit checkpoint_game_function(const args_list &args) : function_expression("checkpoint_game", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(new save_game_command(false)); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, checkpoint_game, "checkpoint_game(): saves a checkpoint of the game");

class load_game_function : public function_expression
{
public:
	explicit load_game_function(const args_list &args) : function_expression("load_game", args, 0, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		std::string transition;
		int slot = -1;
		if(!args().empty()) {
			transition = args()[0]->evaluate(variables).as_string();
		}
		if(args().size() > 1) {
			slot = args()[1]->evaluate(variables).as_int();
		}
		return variant(new load_game_command(transition, slot));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, load_game,
                      "load_game(transition, slot): loads the saved game. If transition (a string) is given, it will "
                      "use that type of transition.");

class can_load_game_function : public function_expression
{
public:
	explicit can_load_game_function(const args_list &args) : function_expression("can_load_game", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override
	{
		game_logic::fail_if_static_context();
		return variant(sys::file_exists(preferences::save_file_path()) ? 1 : 0);
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, can_load_game,
                      "can_load_game(): returns true if there is a saved game available to load");

class set_save_slot_function : public function_expression
{
public:
	explicit set_save_slot_function(const args_list &args) : function_expression("set_save_slot", args, 0, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		int slot = -2;
		if(!args().empty()) {
			const int n = args()[0]->evaluate(variables).as_int();
			ASSERT_MSG(n == -1 || (n >= 1 && n <= NUM_SAVE_SLOTS), "Invalid slot specified: ", n);
			slot = n == -1 ? -2 : n - 1;
		}
		return variant(new set_save_slot_command(slot));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, set_save_slot,
                      "set_save_slot((optional) int slot): Allows the user to select the save slot, if no slot is "
                      "specified a dialog is displayed.");

class get_save_document_function : public function_expression
{
public:
	explicit get_save_document_function(const args_list &args) : function_expression("get_save_document", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		game_logic::fail_if_static_context();
		return read_save_document(save_slot_path(args()[0]->evaluate(variables).as_int()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, get_save_document,
                      "get_save_document(int slot): gets the KSL document for the save in the given slot");

class available_save_slots_function : public function_expression
{
public:
	explicit available_save_slots_function(const args_list &args)
	    : function_expression("available_save_slots", args, 0, 0)
	{
	}

private:
	variant execute(const formula_callable &) const override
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
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, available_save_slots,
                      "available_save_slots(): returns a list of numeric indexes of available save slots");

class end_game_function : public function_expression
{
public:
	explicit end_game_function(const args_list &args) : function_expression("end_game", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override { return variant(new end_game_command); }
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, end_game, "end_game(): exits the game");

class achievement_function : public function_expression
{
public:
	explicit achievement_function(const args_list &args) : function_expression("achievement", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new achievement_command(args()[0]->evaluate(variables).as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, achievement,
                      "achievement(id): unlocks the achievement with the given id");
} // namespace
