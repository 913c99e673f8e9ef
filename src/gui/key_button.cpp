/*
 * Turns SDL key codes into captions and document names into codes, and runs a button that rebinds
 * itself to the next key pressed. The drawn frame doubles as the state of a click: a press inside
 * sets the pressed frame, and a release inside with that frame still set starts the capture. While
 * capturing_ is set, key presses go into key_. Both constructors make the label before sizing the
 * button, because the size comes from the label.
 */
#include "gui/key_button.hpp"

#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "core/asserts.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/widget_factory.hpp"
#include "input/touch_controls.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// Searched before SDL's own names, so an entry here wins: SDLK_DELETE gives "DEL", not "DELETE".
const std::pair<int, const char *> FIXED_CAPTIONS[] = {
    {SDLK_BACKSPACE, "BKSP"}, {SDLK_HASH, "HASH"},   {SDLK_LESS, "LESS"},     {SDLK_GREATER, "GREATER"},
    {SDLK_CARET, "CARET"},    {SDLK_DELETE, "DEL"},  {SDLK_UP, "\u2191"},     {SDLK_DOWN, "\u2193"},
    {SDLK_RIGHT, "\u2192"},   {SDLK_LEFT, "\u2190"}, {SDLK_INSERT, "INS"},    {SDLK_PAGEUP, "PGUP"},
    {SDLK_PAGEDOWN, "PGDN"},  {SDLK_NUMLOCK, "NUM"}, {SDLK_CAPSLOCK, "CAPS"}, {SDLK_MODE, "ALTGR"},
    {SDLK_COMPOSE, "COMP"},
};

const std::pair<const char *, int> NAMED_KEYS[] = {
    {"UP", SDLK_UP},         {"\u2191", SDLK_UP},         {"DOWN", SDLK_DOWN},   {"\u2193", SDLK_DOWN},
    {"LEFT", SDLK_LEFT},     {"\u2190", SDLK_LEFT},       {"RIGHT", SDLK_RIGHT}, {"\u2192", SDLK_RIGHT},
    {"PGDN", SDLK_PAGEDOWN}, {"PAGEDOWN", SDLK_PAGEDOWN}, {"PGUP", SDLK_PAGEUP}, {"PAGEUP", SDLK_PAGEUP},
    {"INSERT", SDLK_INSERT}, {"HOME", SDLK_HOME},         {"END", SDLK_END},
};

// Read after the numbered families.
const std::pair<const char *, int> SPECIAL_KEYS[] = {
    {"KP_PERIOD", SDLK_KP_PERIOD}, {"KP_DIVIDE", SDLK_KP_DIVIDE}, {"KP_MULTIPLY", SDLK_KP_MULTIPLY},
    {"KP_MINUS", SDLK_KP_MINUS},   {"KP_PLUS", SDLK_KP_PLUS},     {"KP_ENTER", SDLK_KP_ENTER},
    {"KP_EQUALS", SDLK_KP_EQUALS}, {"HELP", SDLK_HELP},           {"PRINT", SDLK_PRINT},
    {"SYSRQ", SDLK_SYSREQ},        {"BREAK", SDLK_BREAK},         {"POWER", SDLK_POWER},
    {"UNDO", SDLK_UNDO},           {"NUMLOCK", SDLK_NUMLOCK},     {"CAPSLOCK", SDLK_CAPSLOCK},
    {"SCROLLOCK", SDLK_SCROLLOCK},
};

[[noreturn]] void unrecognised(const std::string &name)
{
	ASSERT_MSG(false, "Unreconised key '", name, "'");
}

template <size_t N> const int *find_name(const std::pair<const char *, int> (&table)[N], const std::string &name)
{
	for(const auto &entry : table) {
		if(name == entry.first) {
			return &entry.second;
		}
	}
	return nullptr;
}

// The code of a numbered key: the decimal digits after `prefix` added to
// `base`; false when the name is not of that family. Anything but digits
// after the prefix, or a code past SDL's last, is not a key.
bool numbered_key(const std::string &name, const std::string &prefix, int base, int *code)
{
	if(name.compare(0, prefix.size(), prefix) != 0) {
		return false;
	}
	const char *first = name.data() + prefix.size(), *last = name.data() + name.size();
	int n = 0;
	const auto read = std::from_chars(first, last, n);
	// from_chars accepts a leading minus, hence the digit test. It reports a number too big for an
	// int through ec and stops before last on trailing text such as "12x". The limit is tested by
	// subtraction, so n + base is formed only once it is known to fit.
	if(first == last || !std::isdigit(static_cast<unsigned char>(*first)) || read.ec != std::errc() ||
	   read.ptr != last || n >= SDLK_LAST - base) {
		unrecognised(name);
	}
	*code = n + base;
	return true;
}
} // namespace

std::string get_key_name(SDLKey key)
{
	for(const auto &entry : FIXED_CAPTIONS) {
		if(entry.first == key) {
			return entry.second;
		}
	}
	const char *sdl_name = SDL_GetKeyName(key);
	std::string name = sdl_name ? sdl_name : "";
	for(char &c : name) {
		c = char(std::toupper(static_cast<unsigned char>(c)));
	}
	const size_t space = name.find(' ');
	if(space != std::string::npos) {
		// In "LEFT SHIFT" the space is at index 4; erasing 4 characters from index 1 removes "EFT
		// " and leaves "LSHIFT".
		name.erase(1, space);
	}
	return name;
}

SDLKey get_key_from_name(const std::string &name)
{
	// The character is its own key code: "a" gives 97, SDLK_a. The cast keeps bytes of 128 and up
	// from passing as negative chars.
	if(name.size() == 1 && static_cast<unsigned char>(name[0]) < 128) {
		return SDLKey(name[0]);
	}
	if(const int *code = find_name(NAMED_KEYS, name)) {
		return SDLKey(*code);
	}
	int code = 0;
	// F keys count from 1, so their base is one below SDLK_F1: "SDLK_F3" gives SDLK_F1 + 2. The
	// keypad counts from 0. A name with either prefix but a bad number fails inside numbered_key
	// and never reaches the special keys.
	if(numbered_key(name, "SDLK_F", SDLK_F1 - 1, &code) || numbered_key(name, "SDLK_KP", SDLK_KP0, &code)) {
		return SDLKey(code);
	}
	if(const int *special = find_name(SPECIAL_KEYS, name)) {
		return SDLKey(*special);
	}
	unrecognised(name);
}

key_button::key_button(int key, int resolution)
    : button_resolution_(resolution), label_(new graphical_font_label(get_key_name(SDLKey(key)), "door_label", 2)),
      key_(SDLKey(key))
{
	take_frames();
	take_size();
}

key_button::key_button(const variant &v, game_logic::formula_callable *e) : widget(v, e), button_resolution_(0)
{
	take_frames();
	const std::string name = v["key"].as_string();
	key_ = get_key_from_name(name);
	if(v.has_key("label")) {
		label_ = widget_factory::create_part(v["label"], e, "label");
	} else {
		label_ = new graphical_font_label(name, "door_label", 2);
	}
	if(v.has_key("resolution") && v["resolution"].as_string() != "normal") {
		button_resolution_ = 1;
	}
	take_size();
}

void key_button::take_frames()
{
	normal_frame_ = framed_gui_element::get("regular_button");
	pressed_frame_ = framed_gui_element::get("regular_button_pressed");
	focus_frame_ = framed_gui_element::get("regular_button_focus");
	current_frame_ = normal_frame_;
}

// Needs label_ to be set. A 40 by 12 label gives a 60 by 20 button, 10 pixels spare at each side
// and 4 above and below.
void key_button::take_size()
{
	set_dim(label_->width() + 20, label_->height() + 8);
}

// A widget built from "label" that is not a graphical_font_label keeps its look through a capture.
void key_button::set_caption(const std::string &text)
{
	if(graphical_font_label *caption = dynamic_cast<graphical_font_label *>(label_.get())) {
		caption->set_text(text);
	}
}

bool key_button::inside(int x, int y) const
{
	translate_mouse_coords(&x, &y);
	return in_widget(x, y);
}

variant key_button::get_value(const std::string &key) const
{
	if(key == "key") {
		return variant(int(key_));
	}
	return widget::get_value(key);
}

void key_button::set_value(const std::string &key, const variant &value)
{
	widget::set_value(key, value);
}

void key_button::handle_draw() const
{
	// Centred again at every draw, since a new caption can change the label's width while the
	// button keeps its size.
	label_->set_loc(x() + width() / 2 - label_->width() / 2, y() + height() / 2 - label_->height() / 2);
	current_frame_->blit(x(), y(), width(), height(), button_resolution_ != 0);
	label_->draw();
}

bool key_button::handle_event(const SDL_Event &event, bool claimed)
{
	// An event claimed elsewhere cancels a press: without the pressed frame, the release below
	// cannot start a capture.
	if(claimed) {
		current_frame_ = normal_frame_;
	}
	switch(event.type) {
	case SDL_MOUSEMOTION:
		// The pressed frame is left alone, so dragging off the button and back before the release
		// still counts as a click.
		if(!capturing_ && current_frame_ != pressed_frame_) {
			current_frame_ = inside(event.motion.x, event.motion.y) ? focus_frame_ : normal_frame_;
		}
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		if(inside(event.button.x, event.button.y)) {
			current_frame_ = pressed_frame_;
		}
		return claimed;
	case SDL_MOUSEBUTTONUP:
		if(current_frame_ == pressed_frame_) {
			if(inside(event.button.x, event.button.y)) {
				current_frame_ = focus_frame_;
				capturing_ = true;
				set_caption("...");
				return true;
			}
			current_frame_ = normal_frame_;
		} else if(capturing_) {
			// Names the old binding, or Escape or Return if one of them was pressed during the
			// capture.
			set_caption(get_key_name(key_));
			current_frame_ = normal_frame_;
			capturing_ = false;
		}
		return claimed;
	case SDL_KEYDOWN:
		if(!capturing_) {
			return claimed;
		}
		key_ = event.key.keysym.sym;
		// key_ has changed already, but the capture and its "..." caption go on, so a further key
		// replaces it.
		if(key_ == SDLK_ESCAPE || key_ == SDLK_RETURN) {
			return claimed;
		}
		set_caption(get_key_name(key_));
		current_frame_ = normal_frame_;
		capturing_ = false;
		return true;
	default:
		return claimed;
	}
}
} // namespace gui
