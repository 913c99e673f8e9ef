#pragma once
// The developer messages at the left edge of the screen: each message
// rendered once, when it comes, in white at size 14; the newest 8 are kept
// and drawn every frame on darkened boxes from y 100 down, oldest first.
// Messages come through debug_console::add_message (the game's start-up
// makes show_message core_services' message_display). Main thread only.

#include <deque>
#include <string>

#include "graphics/texture.hpp"

namespace debug_console
{
// Oldest first.
const std::deque<graphics::texture> &message_list();
// Renders the text onto the list; a font failure is reported on standard
// error and adds nothing.
void show_message(const std::string &text);
void draw_messages();
// Empties the list (for tests).
void clear_messages();
} // namespace debug_console
