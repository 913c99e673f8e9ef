#pragma once
// The button of a key binding: a normal button face with the bound key's
// short name in the bitmap font "door_label". A click starts a capture (the
// caption becomes "...") and the next key pressed becomes the binding;
// Escape and Return are taken as the binding without ending the capture, so
// that they still reach the dialog, and a click anywhere else ends it.
//
// Also here: the captions of SDL key codes and the codes of key names as
// documents write them. The captions name the bound keys for scripts too.
// Main thread only.

#include <string>

#include <SDL.h>

#include "gui/framed_gui_element.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
// The short upper-case caption of a key: fixed ones for a few keys (the
// arrows as Unicode arrows), otherwise SDL's name upper-cased with the
// first word cut to its first letter ("left shift" gives "LSHIFT").
std::string get_key_name(SDLKey key);
// The code of a name as documents write it: one ASCII character, a few
// names ("UP" or "↑", "PGDN", "HOME", ...), "SDLK_F<n>", "SDLK_KP<n>" and
// the keypad and system keys. Anything else, a number that is not all
// decimal digits included, fails "Unreconised key '<name>'".
SDLKey get_key_from_name(const std::string &name);

class key_button : public widget
{
public:
	// Resolution 0 draws the frames as they are, any other upscaled.
	key_button(int key, int resolution);
	// The widget keys, then "key" (required, a name get_key_from_name reads;
	// the caption is the name as written until the first capture), "label"
	// (a widget document instead of the caption) and "resolution"
	// ("normal").
	key_button(const variant &document, game_logic::formula_callable *environment);

	SDLKey get_key() const { return key_; }
	bool capturing() const { return capturing_; }
	const widget_ptr &label() const { return label_; }
	// The frame drawn now: one of the "regular_button" frames.
	const const_framed_gui_element_ptr &current_frame() const { return current_frame_; }

	// "key" as an integer; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// Every key to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void take_frames();
	void take_size();
	void set_caption(const std::string &text);
	// Strictly inside, after the touch-screen mapping of the coordinates.
	bool inside(int x, int y) const;

	int button_resolution_;
	widget_ptr label_;
	SDLKey key_;
	bool capturing_ = false;
	const_framed_gui_element_ptr normal_frame_, pressed_frame_, focus_frame_, current_frame_;
};

typedef boost::intrusive_ptr<key_button> key_button_ptr;
} // namespace gui
