#pragma once
// What the level needs of a speech dialog box. The boxes are built by the
// in-game interface, which sits above the level; the level keeps its stack
// of them through this base (the box derives from it) and steps the top one
// each cycle.

#include <memory>

// A dialog box on the level's stack of speech dialogs.
class level_speech_dialog
{
public:
	virtual ~level_speech_dialog() {}
	// One step of the box; true once it has finished.
	virtual bool process() = 0;
	virtual void draw() const {}
};

typedef std::shared_ptr<level_speech_dialog> speech_dialog_ptr;
