#pragma once
// The message box: a framed text in the middle of the screen, typed out in
// the TrueType font (black on a beige panel, wrapped into lines), with an
// optional list of choices in a second panel below its right end. At most
// one box exists; while one does, the level runner hands it all input
// through process(). Nothing in the game opens one yet: a caller of show()
// also draws the box every frame. Main thread only.

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"

class message_dialog
{
public:
	// Replaces the current box, if any, with one centred on the screen,
	// 650 wide and three lines high. The choices may be null.
	static void show(const std::string &text, const std::vector<std::string> *options);
	// The current box, or null.
	static message_dialog *get();
	static void clear();

	message_dialog(const std::string &text, const rect &area, const std::vector<std::string> *options);

	// Once a frame: takes every pending event (a request to close the
	// window goes back on the queue for the game loop), then types on. Up
	// and Down move the highlighted choice; any other key once everything
	// is typed clears the box, which deletes it: nothing of it may be used
	// after a process() that cleared it.
	void process();
	void draw() const;

	int typing_line() const { return typing_line_; }
	int typed_chars() const { return typed_chars_; }
	int selected_option() const { return selected_option_; }
	size_t num_lines() const { return line_textures_.size(); }
	bool all_typed() const { return typing_line_ >= int(line_textures_.size()); }

private:
	std::string text_;
	rect area_;
	int line_height_;
	int typing_line_ = 0;
	int typed_chars_ = 0;
	int frame_counter_ = 0;
	std::vector<graphics::texture> line_textures_;
	std::vector<graphics::texture> option_textures_;
	int selected_option_ = 0;
};

// The lines a text wraps into at `cpl` characters a line: a line takes
// words while the text from its start to the next word's end is shorter
// than cpl (a longer word still gets a line of its own); a newline right
// after a word ends its line, one elsewhere stays in the line's text; the
// whitespace that starts a line is dropped.
std::vector<std::string> wrap_message_text(const std::string &text, int cpl);

// The box's rim, 14 pixels beyond the rectangle, and its panel, 10 beyond.
void draw_message_frame(const rect &r);
