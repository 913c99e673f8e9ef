// The "render_level" utility: draws whole levels into PNG images at one
// pixel per level unit, screen by screen through the off-screen frame buffer
// with the game's own level drawing, and prints each level's name and
// dimensions as a JSON list on standard output.
//
//   --utility=render_level a.cfg,b.cfg a.png,b.png

#include <GL/glew.h>
#include <SDL.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/png_writer.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture_frame_buffer.hpp"
#include "level/level.hpp"
#include "values/variant.hpp"

namespace
{
// Pixels stored as the bytes red, green, blue.
constexpr Uint32 IMAGE_RED_MASK = 0x0000FF, IMAGE_GREEN_MASK = 0x00FF00, IMAGE_BLUE_MASK = 0xFF0000;

struct surface_deleter {
	void operator()(SDL_Surface *s) const { SDL_FreeSurface(s); }
};
using surface_holder = std::unique_ptr<SDL_Surface, surface_deleter>;

void print_level_summary(const level &lvl, bool first)
{
	const rect &b = lvl.boundaries();
	// The name as a JSON string, quotes and escapes included.
	std::cout << (first ? "" : ",") << "\n  {\n  \"name\": " << variant(lvl.id()).write_json(false)
	          << ",\n  \"dimensions\": [" << b.x() << "," << b.y() << "," << b.w() << "," << b.h() << "]\n  }";
}

// The level's boundaries, drawn screen by screen into one image.
surface_holder render_boundaries(const level &lvl)
{
	const rect &b = lvl.boundaries();
	const int w = graphics::screen_width(), h = graphics::screen_height();
	// Blit positions are 16-bit.
	ASSERT_MSG(b.w() > 0 && b.h() > 0 && b.w() <= 32767 && b.h() <= 32767, "LEVEL ", lvl.id(), " IS ", b.w(), "x",
	           b.h(), ": IMAGES OF 1 TO 32767 PIXELS EACH WAY CAN BE RENDERED");
	surface_holder image(
	    SDL_CreateRGBSurface(SDL_SWSURFACE, b.w(), b.h(), 24, IMAGE_RED_MASK, IMAGE_GREEN_MASK, IMAGE_BLUE_MASK, 0));
	ASSERT_MSG(image, "COULD NOT CREATE A ", b.w(), "x", b.h(), " IMAGE FOR LEVEL ", lvl.id(), ": ", SDL_GetError());
	texture_frame_buffer::init(w, h);
	for(int y = b.y(); y < b.y2(); y += h) {
		for(int x = b.x(); x < b.x2(); x += w) {
			const texture_frame_buffer::render_scope scope;
			graphics::prepare_raster();
			glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
			glClear(GL_COLOR_BUFFER_BIT);
			glPushMatrix();
			glTranslatef(-x, -y, 0.0f);
			lvl.draw(x, y, w, h);
			glPopMatrix();
			SDL_GL_SwapBuffers();

			const surface_holder part(read_frame_buffer(w, h));
			ASSERT_MSG(part, "COULD NOT READ THE FRAME BUFFER: ", SDL_GetError());
			// The blit clips what falls outside the boundaries.
			SDL_Rect dst = {Sint16(x - b.x()), Sint16(y - b.y()), Uint16(w), Uint16(h)};
			SDL_BlitSurface(part.get(), nullptr, image.get(), &dst);
		}
	}
	return image;
}
} // namespace

VIDEO_UTILITY(render_level)
{
	if(args.size() != 2) {
		std::cerr << "render_level usage: <level> <output_file>\n";
		return;
	}
	const std::vector<std::string> names = split(args[0], ',', REMOVE_EMPTY | STRIP_SPACES);
	const std::vector<std::string> outputs = split(args[1], ',', REMOVE_EMPTY | STRIP_SPACES);
	for(const std::string &name : names) {
		std::cerr << "FILENAME (" << name << ")\n";
	}
	if(names.size() != outputs.size()) {
		std::cerr << "ERROR: " << names.size() << " FILES " << outputs.size() << "outputs\n";
	}
	// Surplus outputs are ignored; a level without one has nowhere to go.
	ASSERT_MSG(outputs.size() >= names.size(), "render_level: ", names.size(), " levels but only ", outputs.size(),
	           " output files");

	std::cout << "[";
	for(size_t i = 0; i != names.size(); ++i) {
		const level_ptr lvl(new level(names[i], variant()));
		// Every object, as the editor shows them, without the editor's marks.
		lvl->set_editor();
		lvl->set_show_editor_marks(false);
		lvl->rebuild_tile_draw_layers();
		lvl->finish_loading();
		const current_level_scope current(lvl.get());
		print_level_summary(*lvl, i == 0);

		const surface_holder image = render_boundaries(*lvl);
		if(save_png_file(outputs[i], image.get(), 5) != 0) {
			std::cerr << "COULD NOT WRITE " << outputs[i] << "\n";
		}
	}
	std::cout << "]";
	std::cout.flush();
}
