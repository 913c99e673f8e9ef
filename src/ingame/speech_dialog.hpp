#pragma once
// speech_dialog: the box in which game characters talk. It sits across the
// bottom of the screen (the top when the speaker stands high), points an
// arrow at the speaker, types its text one character per frame two lines at
// a time in the bitmap font "default", shows <em>emphasis</em> in a second
// colour, blinks a down arrow while more lines wait, and can offer choices
// in a window at the lower right, picked with the keys or a joystick.
//
// The level keeps it on its stack of speech dialogs (steps and draws the top
// one); the speech and save functions drive it through speech_dialog_box.
// Main thread only.

#include <SDL.h>

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "level/level_speech_dialog.hpp"
#include "object_functions/speech_host.hpp"

class graphical_font;

class speech_dialog : public level_speech_dialog, public speech_dialog_box
{
public:
	// A colour change inside a line: from begin to the next entry's begin;
	// a null colour is the default text colour.
	struct text_markup {
		int begin;
		boost::shared_ptr<graphics::color> color;
	};

	speech_dialog();
	~speech_dialog() override;

	// Resets the pane so that the next draw lays it out again; the side
	// shown stays as it was.
	void set_speaker(const const_entity_ptr &e, bool left_side) override;
	// The first call puts its speaker on the left, the next on the right...
	void set_speaker_and_flip_side(const const_entity_ptr &e) override;
	// One line per newline-separated piece (empty pieces dropped), with the
	// emphasis markup taken out.
	void set_text(const std::vector<std::string> &text) override;
	// The column is as wide as the widest choice plus 20, at least 150.
	void set_options(const std::vector<std::string> &options) override;
	int selected_option() const override { return selected_option_; }
	void set_selected_option(int n) override { selected_option_ = n; }
	// The box reports finished at the n-th working step; n <= 0 never.
	void set_expiry(int cycles) override { expiry_cycle_ = cycles; }

	// One frame of animation; true when the box has finished. While the game
	// fast-forwards it is finished at once.
	bool process() override;
	bool key_press(const SDL_Event &event) override;
	// Buttons 0 and 1, edge-triggered: a button held when the box opened
	// counts only after it is released.
	bool detect_joystick_press() override;
	// In screen coordinates, over the scene.
	void draw() const override;

	// Completes the page, scrolls it by one line, or (on the last page)
	// reports done.
	bool advance_text();
	void select_previous_option();
	void select_next_option();
	// The length of the first two lines together.
	int page_length() const;

	const std::vector<std::string> &lines() const { return lines_; }
	const std::vector<std::vector<text_markup>> &line_markup() const { return line_markup_; }
	const std::vector<std::string> &options() const { return options_; }
	int chars_shown() const { return chars_shown_; }
	int option_width() const { return option_width_; }
	const rect &pane_area() const { return pane_area_; }
	bool speaker_on_left() const { return speaker_on_left_; }
	// The speaker of the side shown.
	const const_entity_ptr &speaker() const { return speaker_on_left_ ? left_speaker_ : right_speaker_; }

private:
	bool page_complete() const { return chars_shown_ >= page_length(); }
	// Steps of draw.
	void draw_page(const graphical_font &font, const rect &outer) const;
	void draw_options(const graphical_font &font, int sw, int sh) const;

	int cycle_;
	const_entity_ptr left_speaker_, right_speaker_;
	bool speaker_on_left_;
	std::vector<std::vector<text_markup>> line_markup_;
	std::vector<std::string> lines_;
	int chars_shown_;
	std::vector<std::string> options_;
	int selected_option_;
	int option_width_;
	bool joystick_button_held_, joystick_up_held_, joystick_down_held_;
	int expiry_cycle_;
	// Laid out by draw, which is const.
	mutable rect pane_area_;
	mutable std::string shown_scratch_, span_scratch_;
};
