#pragma once
// The save, load and progress functions: save_game, checkpoint_game,
// load_game, can_load_game, set_save_slot, get_save_document,
// available_save_slots, end_game and achievement.
//
// There are four save slots, 0 to 3 here ("save.cfg", "save2.cfg",
// "save3.cfg", "save4.cfg" in the preferences directory); set_save_slot
// takes the numbers 1 to 4 that the player sees. Save files are read as
// plain documents: a saved game is data the player can edit, so it never
// runs the preprocessor's includes and formulas.

#include <string>
#include <utility>

#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

// The file name of a save slot, for any slot number.
std::string save_slot_file_name(int slot);
// The slot's file in the preferences directory.
std::string save_slot_path(int slot);
// The document of a save file, or null when it cannot be read or parsed.
variant read_save_document(const std::string &path);

class save_game_command : public entity_command_callable
{
public:
	explicit save_game_command(bool persistent) : persistent_(persistent) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	bool persistent_;
};

class load_game_command : public entity_command_callable
{
public:
	load_game_command(std::string transition, int slot) : transition_(std::move(transition)), slot_(slot) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string transition_;
	int slot_;
};

// slot_: 0 to 3, or -2 to let the player choose.
class set_save_slot_command : public entity_command_callable
{
public:
	explicit set_save_slot_command(int slot) : slot_(slot) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	int slot_;
};

class end_game_command : public custom_object_command_callable
{
public:
	void execute(level_view &lvl, custom_object &obj) const override;
};

class achievement_command : public entity_command_callable
{
public:
	explicit achievement_command(std::string id) : id_(std::move(id)) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string id_;
};
