/*
 * Keeps a short queue of ready-made text textures, so drawing a frame renders no text.
 */
#include "ingame/debug_messages.hpp"

#include <SDL.h>

#include <iostream>

#include "graphics/font.hpp"
#include "graphics/raster.hpp"

namespace debug_console
{
namespace
{
const size_t MAX_MESSAGES = 8;
const int FONT_SIZE = 14;
const int TOP = 100;

std::deque<graphics::texture> &messages()
{
	static std::deque<graphics::texture> list;
	return list;
}
} // namespace

const std::deque<graphics::texture> &message_list()
{
	return messages();
}

void show_message(const std::string &text)
{
	const SDL_Color white = {255, 255, 255, 255};
	try {
		// Before the fonts have started (a utility's run) nothing renders.
		if(!font::is_initialized()) {
			// Thrown to the handler below, so missing fonts and a failed rendering end in the same
			// report.
			throw font::error();
		}
		messages().push_back(font::render_text_uncached(text, white, FONT_SIZE));
	} catch(const font::error &) {
		std::cerr << "FAILED TO ADD MESSAGE DUE TO FONT RENDERING FAILURE\n";
		return;
	}
	// One message comes in per call, so dropping one is enough to keep the limit.
	if(messages().size() > MAX_MESSAGES) {
		messages().pop_front();
	}
}

void draw_messages()
{
	const SDL_Color black = {0, 0, 0, 255};
	int y = TOP;
	for(const graphics::texture &t : messages()) {
		// Boxes meet without overlapping, which would darken the seam: at text height 16 the first
		// spans 98 to 119 and the next starts at 119.
		const SDL_Rect box = {0, Sint16(y - 2), Uint16(t.width() + 10), Uint16(t.height() + 5)};
		graphics::draw_rect(box, black, 128);
		graphics::blit_texture(t, 5, y);
		y += t.height() + 5;
	}
}

void clear_messages()
{
	messages().clear();
}
} // namespace debug_console
