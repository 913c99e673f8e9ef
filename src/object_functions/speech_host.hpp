#pragma once
// What the speech and save functions need of the dialog box, the level and
// the scene, all of which live above this folder. The in-game interface
// fills the host when the program starts; tests may put their own in place.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/entity.hpp"
#include "values/variant.hpp"

class level_view;

typedef boost::intrusive_ptr<const entity> const_entity_ptr;

// A speech dialog box as the runners drive it: speakers, text and choices
// in, one frame of animation and the input events through, the choice out.
class speech_dialog_box
{
public:
	virtual ~speech_dialog_box();
	virtual void set_speaker(const const_entity_ptr &e, bool left_side) = 0;
	virtual void set_speaker_and_flip_side(const const_entity_ptr &e) = 0;
	virtual void set_text(const std::vector<std::string> &lines) = 0;
	virtual void set_options(const std::vector<std::string> &options) = 0;
	virtual int selected_option() const = 0;
	virtual void set_selected_option(int n) = 0;
	virtual void set_expiry(int cycles) = 0;
	// True once the box has finished.
	virtual bool process() = 0;
	// True when the event ends the box.
	virtual bool key_press(const SDL_Event &event) = 0;
	virtual bool detect_joystick_press() = 0;
};

typedef std::shared_ptr<speech_dialog_box> speech_dialog_box_ptr;

class speech_host
{
public:
	virtual ~speech_host();

	virtual speech_dialog_box_ptr create_dialog() = 0;
	// The level's stack of dialogs: the runners push a box, look whether the
	// level still shows one and take theirs off again. A box the level has
	// already dropped (a skip finishes boxes at once) is not on top, and
	// popping it leaves the stack as it is rather than taking another's.
	virtual void push_dialog(level_view &lvl, const speech_dialog_box_ptr &box) = 0;
	virtual void pop_dialog(level_view &lvl, const speech_dialog_box_ptr &box) = 0;
	virtual bool has_dialog(const level_view &lvl) const = 0;

	// One cycle of the level while a dialog runs: its processing, then its
	// draw events.
	virtual void process_level(level_view &lvl) = 0;
	// One frame of a dialog's own loop: the scene, the buffer swap and the
	// pause between frames.
	virtual void draw_frame(level_view &lvl) = 0;

	virtual bool in_dialog(const level_view &lvl) const = 0;
	virtual void set_in_dialog(level_view &lvl, bool value) = 0;

	// The level as a saved-game document.
	virtual variant write_level(const level_view &lvl) const = 0;
	// Hands the level a forced portal into the saved game of that file name.
	virtual void enter_saved_game(level_view &lvl, const std::string &file, const std::string &transition) = 0;
	virtual void end_game(level_view &lvl) = 0;
};

// The host in use; null until the in-game interface installs one, and the
// runners then fail an assertion.
speech_host *&current_speech_host();
speech_host &get_speech_host();
