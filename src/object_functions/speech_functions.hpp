#pragma once
// The speech dialog functions: speech_dialog and paused_speech_dialog run a
// scripted sequence of pages, speakers, choices and commands modally,
// transient_speech_dialog schedules boxes that stay up for some cycles while
// play goes on, begin/end_skip_dialog_sequence bracket a storyline the
// player can skip whole. Also the question runner that the save functions
// ask the player with.

#include <string>
#include <utility>
#include <vector>

#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

class custom_object;

// Runs a sequence; while a sequence runs, its commands see the level's
// in_dialog set and the local controls released.
class speech_dialog_command : public custom_object_command_callable
{
public:
	speech_dialog_command(std::vector<variant> args, bool paused) : args_(std::move(args)), paused_(paused) {}
	void execute(level_view &lvl, custom_object &obj) const override;
	bool paused() const { return paused_; }

private:
	std::vector<variant> args_;
	bool paused_;
};

// Pushes one box that expires after duration_ cycles; the executing object
// speaks when no speaker was given.
class transient_speech_dialog_command : public custom_object_command_callable
{
public:
	transient_speech_dialog_command(entity_ptr speaker, std::vector<std::string> text, int duration)
	    : speaker_(std::move(speaker)), text_(std::move(text)), duration_(duration)
	{
	}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	entity_ptr speaker_;
	std::vector<std::string> text_;
	int duration_;
};

class skip_sequence_command : public custom_object_command_callable
{
public:
	explicit skip_sequence_command(bool begin) : begin_(begin) {}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	bool begin_;
};

// Shows the values of a sequence in a box of its own, frame by frame,
// until the sequence is over.
void run_speech_dialog(const speech_dialog_command &cmd, level_view &lvl, custom_object &obj,
                       const std::vector<variant> &values);
// Asks one question; the index of the option picked (0 unless the player
// moved the highlight). A quit request leaves by interrupt_game_exception.
int run_option_dialog(level_view &lvl, const std::string &text, const std::vector<std::string> &options);
