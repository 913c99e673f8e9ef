#pragma once
// What the level needs of the speech dialog boxes and the scripted
// heads-up displays. Both are built by the in-game interface, which sits
// above the level; the level keeps them through these bases and drives
// them from its processing cycle.

#include <SDL.h>

#include <memory>

#include "core/reference_counted_object.hpp"
#include "values/variant.hpp"

class level;

// A dialog box on the level's stack of speech dialogs.
class speech_dialog
{
public:
	virtual ~speech_dialog() {}
	// One step of the box; true once it has finished.
	virtual bool process() = 0;
	virtual void draw() const {}
};

typedef std::shared_ptr<speech_dialog> speech_dialog_ptr;

// A scripted heads-up display of the level.
class level_gui_display : public reference_counted_object
{
public:
	// One cycle of the display.
	virtual void process(level &lvl) = 0;
	// The script object the display carries, as the level's "gui" lists it.
	virtual variant script_object() const = 0;
	// Offers a mouse event to the display; true when it claimed it.
	virtual bool gui_event(level & /*lvl*/, const SDL_Event & /*event*/) { return false; }
};

typedef boost::intrusive_ptr<level_gui_display> level_gui_display_ptr;
