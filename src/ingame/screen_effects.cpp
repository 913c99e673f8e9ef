/*
 * Keeps the scene's short-lived overlays in function-local statics and draws them with OpenGL.
 * Callers queue rectangles, flashes, a title or a banner, and the draw functions show whatever is
 * stored at that moment. Only age_screen_effects shortens the lives of flashes, title and banner,
 * so drawing the same state twice gives the same picture. The debug rectangles differ: drawing
 * them also empties their list once the level cycle has moved on.
 */
#include "ingame/screen_effects.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/prediction.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"

using namespace graphics;

namespace
{
// One flash in progress. Adding delta each cycle can carry a channel below 0 or past 255, so
// draw_screen_flashes clamps the values to bytes when it draws.
struct flash {
	graphics::color_transform color, delta;
	int duration;
};

std::vector<rect> &debug_rects()
{
	static std::vector<rect> rects;
	return rects;
}

// Level cycle of the latest draw_debug_rects call, -1 before the first.
int &debug_cycle()
{
	static int cycle = -1;
	return cycle;
}

std::vector<flash> &flashes()
{
	static std::vector<flash> list;
	return list;
}

// Number of open suppressions. Flashes are accepted only at exactly zero, so each begin needs its
// matching end.
int &flash_suppression()
{
	static int count = 0;
	return count;
}

std::string &title_text()
{
	static std::string text;
	return text;
}

int &title_duration()
{
	static int frames = 0;
	return frames;
}

achievement_ptr &displayed_achievement()
{
	static achievement_ptr a;
	return a;
}

int &banner_frames()
{
	static int frames = 0;
	return frames;
}

unsigned char clamp_byte(int v)
{
	return static_cast<unsigned char>(std::min(255, std::max(0, v)));
}

// A title with its frames left, this one included.
void draw_title(int frames)
{
	// The frames that follow this one set the fade.
	const int after = frames - 1;
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_MSG(font, "COULD NOT LOAD DEFAULT FONT");
	const std::string &text = title_text();
	const rect size = font->dimensions(text, 2);
	float fade = 1;
	int shadow_alpha = 128;
	// With frames at 6, after is 5: the fade is 0.5, the shadow's alpha 64 and the text's 127. In
	// the last frame after is 0 and both are fully transparent.
	if(after <= 10) {
		fade = after / 10.0f;
		shadow_alpha = int(fade * 128);
	}
	const int x = screen_width() / 2 - size.w() / 2, y = screen_height() / 2 - size.h() / 2;
	glColor4ub(0, 0, 0, GLubyte(shadow_alpha));
	font->draw(x + 2, y + 2, text, 2);
	glColor4ub(255, 255, 255, GLubyte(int(fade * 255)));
	font->draw(x, y, text, 2);
	glColor4ub(255, 255, 255, 255);
}

// Top right: the three banner sections around the heading, the name and
// the description. A missing font leaves its texts out of the banner and
// out of its width.
void draw_achievement_banner(const achievement &a, int frames_after)
{
	const const_gui_section_ptr left = gui_section::get("achievements_left");
	const const_gui_section_ptr right = gui_section::get("achievements_right");
	const const_gui_section_ptr middle = gui_section::get("achievements_main");
	const const_graphical_font_ptr heading_font = graphical_font::get("white_outline");
	const const_graphical_font_ptr text_font = graphical_font::get("door_label");

	const std::string heading = translate("Achievement Unlocked!");
	const std::string description = "(" + a.description() + ")";
	int width = 0;
	if(text_font) {
		width = std::max(text_font->dimensions(description, 2).w(), text_font->dimensions(a.name(), 2).w());
	}
	if(heading_font) {
		width = std::max(width, heading_font->dimensions(heading, 2).w());
	}
	width += 8;

	// Placed from the right, so the banner ends 16 pixels short of the screen's edge however wide
	// its texts are.
	const int start_x = screen_width() - 2 * left->width() - 2 * right->width() - width - 16;
	const float fade = frames_after <= 10 ? frames_after / 10.0f : 1.0f;
	glColor4f(1, 1, 1, fade);
	left->blit(start_x, 16, 2 * left->width(), 2 * left->height());
	middle->blit(start_x + 2 * left->width(), 16, width, 2 * middle->height());
	right->blit(start_x + 2 * left->width() + width, 16, 2 * right->width(), 2 * right->height());

	const int text_x = start_x + 2 * left->width();
	if(heading_font) {
		heading_font->draw(text_x, 6, heading, 2);
	}
	if(text_font) {
		text_font->draw(text_x, 40, a.name(), 2);
		glColor4f(0, 1, 0, fade);
		text_font->draw(text_x, 64, description, 2);
	}
	glColor4f(1, 1, 1, 1);
}
} // namespace

void add_debug_rect(const rect &r)
{
	debug_rects().push_back(r);
}

void screen_color_flash(const graphics::color_transform &color, const graphics::color_transform &delta, int duration)
{
	// A flash refused here is lost, not kept for later.
	if(flash_suppression() == 0 && !prediction::predicting()) {
		flashes().push_back(flash{color, delta, duration});
	}
}

void begin_disable_flashes()
{
	++flash_suppression();
}
void end_disable_flashes()
{
	--flash_suppression();
}
int screen_flash_count()
{
	return int(flashes().size());
}

void set_scene_title(const std::string &text, int duration)
{
	// Translated once here, so the frames that follow draw the stored string. A new title replaces
	// one still showing.
	title_text() = text.empty() ? std::string() : translate(text);
	title_duration() = duration;
}

int scene_title_duration()
{
	return title_duration();
}

void set_displayed_achievement(achievement_ptr a)
{
	// A null achievement hides the banner at once, because the frame count matters only together
	// with a pointer.
	displayed_achievement() = a;
	banner_frames() = 250;
}

bool achievement_displayed()
{
	return displayed_achievement() && banner_frames() > 0;
}

void draw_debug_rects(int level_cycle)
{
	for(const rect &r : debug_rects()) {
		draw_rect(r, color(0, 0, 255, 175));
	}
	// If cycle 7 was drawn last, the first frame of cycle 8 draws the list and empties it; a
	// second frame of cycle 8 shows only what was added since.
	if(level_cycle != debug_cycle()) {
		debug_rects().clear();
	}
	debug_cycle() = level_cycle;
}

void age_screen_effects()
{
	std::vector<flash> &list = flashes();
	// After an erase the next flash has moved into slot i, so i advances only when the flash
	// stays.
	for(size_t i = 0; i < list.size();) {
		flash &f = list[i];
		f.color = graphics::color_transform(f.color.r() + f.delta.r(), f.color.g() + f.delta.g(),
		                                    f.color.b() + f.delta.b(), f.color.a() + f.delta.a());
		// A duration of 1 or less ends at the first ageing.
		if(--f.duration <= 0) {
			list.erase(list.begin() + i);
		} else {
			++i;
		}
	}
	if(title_duration() > 0) {
		--title_duration();
	}
	if(banner_frames() > 0) {
		--banner_frames();
	}
}

void draw_screen_flashes()
{
	const rect screen(0, 0, screen_width(), screen_height());
	for(const flash &f : flashes()) {
		const color c(clamp_byte(f.color.r()), clamp_byte(f.color.g()), clamp_byte(f.color.b()),
		              clamp_byte(f.color.a()));
		if(c.a() != 0) {
			draw_rect(screen, c);
		}
	}
}

void draw_screen_texts()
{
	if(title_duration() > 0) {
		draw_title(title_duration());
	}
	// The banner gets the frames left after this one, while draw_title subtracts the current frame
	// itself, so both fade over the same counts.
	if(displayed_achievement() && banner_frames() > 0) {
		draw_achievement_banner(*displayed_achievement(), banner_frames() - 1);
	}
}
