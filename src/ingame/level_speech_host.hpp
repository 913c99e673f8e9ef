#pragma once
// The speech and save functions' host over the running level: the boxes are
// speech_dialogs on the level's stack, and a dialog's own frame draws the
// scene around the level's player. Installed when the program starts.

#include "object_functions/speech_host.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

#include <string>

class level_speech_host : public speech_host
{
public:
	speech_dialog_box_ptr create_dialog() override;
	void push_dialog(level_view &lvl, const speech_dialog_box_ptr &box) override;
	void pop_dialog(level_view &lvl, const speech_dialog_box_ptr &box) override;
	bool has_dialog(const level_view &lvl) const override;
	void process_level(level_view &lvl) override;
	void draw_frame(level_view &lvl) override;
	bool in_dialog(const level_view &lvl) const override;
	void set_in_dialog(level_view &lvl, bool value) override;
	variant write_level(const level_view &lvl) const override;
	void enter_saved_game(level_view &lvl, const std::string &file, const std::string &transition) override;
	void end_game(level_view &lvl) override;
};
