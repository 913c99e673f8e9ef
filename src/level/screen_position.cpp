/*
 * Keeps one program-wide camera, built on first use and shared by reference.
 */
#include "level/screen_position.hpp"

screen_position &last_draw_position()
{
	static screen_position pos;
	return pos;
}
