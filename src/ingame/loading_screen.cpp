/*
 * Shows a splash or a progress bar while data loads, and fills the object and texture caches from
 * a list. The drawing calls meet in draw_frame, which clears, draws and swaps; draw alone may
 * decide to show nothing. The bar is the ratio of status_ to items_: load advances the first but
 * does not set the second, so the caller supplies the total. The construction time serves both the
 * delay before the first frame and the minimum time of a splash.
 */
#include "ingame/loading_screen.hpp"

#include <GL/glew.h>

#include <algorithm>

#include "core/geometry.hpp"
#include "core/i18n.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "objects/custom_object_type.hpp"
#include "values/variant.hpp"

loading_screen::loading_screen(int items) : items_(items), status_(0), frames_(0), started_at_(SDL_GetTicks())
{
	try {
		background_ = graphics::texture::get("backgrounds/loading_screen.png");
		// The height is tested before dividing by it. A screen of 800 by 600 has ratio 1.33 and
		// takes the narrow splash, 1280 by 720 has 1.78 and takes the wide one.
		const int w = graphics::screen_width(), h = graphics::screen_height();
		const char *const splash = h > 0 && double(w) / double(h) <= 1.4 ? "splash.jpg" : "splash-wide.jpg";
		// Most games have no splash: its absence is no failure to report.
		if(graphics::image_file_exists(splash)) {
			splash_ = graphics::texture::get(splash);
		}
	} catch(const graphics::load_image_error &) {
		// A screen without pictures still shows the bar and the text.
	}
}

loading_screen::~loading_screen()
{
	splash_ = graphics::texture();
	background_ = graphics::texture();
}

void loading_screen::draw(const std::string &message)
{
	// Once shown it keeps showing, so that the progress never stalls on screen.
	if(frames_ > 0 || splash_.valid() || SDL_GetTicks() - started_at_ >= SHOW_AFTER_MS) {
		draw_now(message);
	}
}

void loading_screen::draw_now(const std::string &message)
{
	draw_frame(message, true);
}

void loading_screen::draw_progress_now(const std::string &message)
{
	draw_frame(message, false);
}

void loading_screen::draw_frame(const std::string &message, bool splash)
{
	graphics::prepare_raster();
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	if(splash && splash_.valid()) {
		graphics::blit_texture(splash_, 0, 0, graphics::screen_width(), graphics::screen_height(), 0.0f);
	} else {
		draw_internal(message);
	}
	SDL_GL_SwapBuffers();
	// This count also opens the gate in draw: after one forced frame, later calls to draw show at
	// once.
	++frames_;
}

void loading_screen::draw_internal(const std::string &message)
{
	const int cx = graphics::screen_width() / 2, cy = graphics::screen_height() / 2;
	const int w = background_.width(), h = background_.height();
	if(background_.valid()) {
		// At double size, half the width is w and half the height h, so this centres the picture.
		// One taller than the screen starts at the top edge instead of above it.
		graphics::blit_texture(background_, cx - w, std::max(0, cy - h), 2 * w, 2 * h, 0.0f);
	}

	const SDL_Color groove = {96, 96, 96, 255}, bar = {255, 255, 255, 255};
	const SDL_Rect groove_area = {Sint16(cx - 50), Sint16(cy - 5), 100, 10};
	graphics::draw_rect(groove_area, groove, 255);
	// No items yet is no progress, not a division by zero.
	const int bar_width = items_ > 0 ? int(double(status_) / double(items_) * 100.0) : 0;
	// The groove is 100 pixels wide, so 5 of 20 items give a bar of 25. Nothing limits the width
	// here: status_ has to stay within items_ for the bar to stay in its groove.
	if(bar_width > 0) {
		const SDL_Rect bar_area = {Sint16(cx - 50), Sint16(cy - 5), Uint16(bar_width), 10};
		graphics::draw_rect(bar_area, bar, 255);
	}

	// Without the font the text is left out and the bar still shows.
	if(const const_graphical_font_ptr font = graphical_font::get("door_label")) {
		const std::string &text = translate(message);
		// Measured after translation, since the translated text has its own width.
		const rect size = font->dimensions(text, 2);
		font->draw(cx - size.w() / 2, cy + 10, text, 2);
	}
}

loading_screen &loading_screen::increment_status()
{
	++status_;
	return *this;
}

loading_screen &loading_screen::draw_and_increment(const std::string &message)
{
	// Drawn before counting, so the bar shows the steps finished before this one.
	draw(message);
	return increment_status();
}

void loading_screen::load(const variant &preload_document)
{
	if(!preload_document.is_map() || !preload_document.has_key("preload")) {
		return;
	}
	const variant list = preload_document["preload"];
	if(list.is_null()) {
		return;
	}
	for(int i = 0; i != list.num_elements(); ++i) {
		const variant item = list[size_t(i)];
		// Drawn before the load, so the message names the item that is about to take time. With 10
		// items and a status of 0 at the start, the third is announced at 20 percent.
		draw(item["message"].as_string());
		++status_;
		const std::string &type = item["type"].as_string();
		if(type == "object") {
			// The result is dropped: the call is made for the cache it fills.
			custom_object_type::get(item["name"].as_string());
		} else if(type == "texture") {
			graphics::texture::get(item["name"].as_string());
		}
	}
}

void loading_screen::finish_loading()
{
	if(!splash_.valid()) {
		return;
	}
	while(SDL_GetTicks() < started_at_ + 3000) {
		// With a splash, draw passes its gate and shows the picture, not this text or the bar.
		draw("Loading");
		++status_;
		SDL_Delay(20);
	}
}
