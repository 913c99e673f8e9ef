#pragma once
// The player's controls: seven control bits per player and game cycle, and
// the keys bound to them.

namespace controls
{
// The controls in bit and index order: control i is bit 1 << i of a control
// byte.
enum CONTROL_ITEM {
	CONTROL_UP,
	CONTROL_DOWN,
	CONTROL_LEFT,
	CONTROL_RIGHT,
	CONTROL_ATTACK,
	CONTROL_JUMP,
	CONTROL_GRAB,
	NUM_CONTROLS
};

// Binds an SDL key code to a control; an index outside the controls changes
// nothing.
void set_keycode(int control, int key);
// The key bound to the control (the arrows, 'd', 'a' and 's' at start); 0
// for an index outside the controls.
int get_keycode(int control);
} // namespace controls
