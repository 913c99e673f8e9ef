/*
 * Keeps a single table of key codes indexed by control number; both functions check the index, so
 * a bad one never reaches it.
 */
#include "graphics/controls.hpp"

namespace controls
{
namespace
{
struct state {
	int keycodes[NUM_CONTROLS] = {273, 274, 276, 275, 100, 97, 115};
};

state &st()
{
	static state s;
	return s;
}
} // namespace

void set_keycode(int control, int key)
{
	if(control >= 0 && control < NUM_CONTROLS) {
		st().keycodes[control] = key;
	}
}

int get_keycode(int control)
{
	return control >= 0 && control < NUM_CONTROLS ? st().keycodes[control] : 0;
}
} // namespace controls
