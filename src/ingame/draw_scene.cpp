#include "ingame/draw_scene.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/i18n.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "formula/profiler.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "gui/gui_section.hpp"
#include "ingame/performance_data.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "object_functions/save_game_functions.hpp"
#include "objects/entity.hpp"

using namespace graphics;

namespace
{
struct flash {
	graphics::color_transform color, delta;
	int duration;
};

std::vector<rect> &debug_rects()
{
	static std::vector<rect> rects;
	return rects;
}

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

// A divisor of at least 1: above zoom 10 (30 horizontally) the plain
// truncated quotient would be 0.
int camera_steps(decimal numerator, decimal zoom)
{
	if(zoom.value() <= 0) {
		return 1;
	}
	return std::max<int64_t>(1, (numerator / zoom).as_int());
}

void ease_shake(int &offset, int &vel)
{
	if(vel > -50 && vel < 50 && offset > -50 && offset < 50) {
		offset = vel = 0;
	} else if(offset != 0) {
		vel = vel - vel / 15 - offset / 3;
	}
}

int clamp_to(int value, int lo, int hi)
{
	return std::min(std::max(value, lo), hi);
}

unsigned char clamp_byte(int v)
{
	return static_cast<unsigned char>(std::min(255, std::max(0, v)));
}

// The achievement command sits below this layer and shows its banner
// through this hook, filled before the program runs.
const bool banner_hook_installed = (
    save_game_hooks::displayed_achievement() = [](const achievement_ptr &a) { set_displayed_achievement(a); }, true);

// Thousandths of a degree, from the level's rotation formula evaluated on
// the level; a result that is not a number is the script's type error.
int camera_rotation(const level &lvl)
{
	const game_logic::const_formula_ptr f = lvl.camera_rotation();
	return f ? f->execute(lvl).as_int() : 0;
}

void draw_title()
{
	--title_duration();
	const const_graphical_font_ptr font = graphical_font::get("default");
	ASSERT_MSG(font, "COULD NOT LOAD DEFAULT FONT");
	const std::string &text = title_text();
	const rect size = font->dimensions(text, 2);
	float fade = 1;
	int shadow_alpha = 128;
	if(title_duration() <= 10) {
		fade = title_duration() / 10.0f;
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
void draw_achievement_banner(const achievement &a, int frames)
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

	const int start_x = screen_width() - 2 * left->width() - 2 * right->width() - width - 16;
	const float fade = frames <= 10 ? frames / 10.0f : 1.0f;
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

bool update_camera(const level &lvl, screen_position &pos, const entity *focus, bool do_draw)
{
	const bool result = do_draw && pos.init;
	if(!focus && lvl.player() && lvl.player()->is_human()) {
		focus = lvl.player().get();
	}
	// The editor's panels are not open while the game runs: no sidebar.
	const int sw = screen_width();
	const int sh = screen_height();
	if(!focus) {
		last_draw_position() = pos;
		return result;
	}

	pos.x += lvl.auto_move_camera().x * 100;
	pos.y += lvl.auto_move_camera().y * 100;

	const rect &b = lvl.boundaries();
	const int excess_w = std::max(0, sw - b.w());
	const int excess_h = std::max(0, sh - b.h());
	const int min_x = b.x() + sw / 2 - excess_w / 2;
	const int max_x = b.x2() - sw / 2 + excess_w / 2;
	const int min_y = b.y() + sh / 2 - excess_h / 2;
	const int max_y = b.y2() - sh / 2 + excess_h / 2;

	int lead_x = 0, lead_y = 0;
	if(pos.focus_x || pos.focus_y) {
		lead_x = (focus->feet_x() - pos.focus_x) * 20;
		lead_y = (focus->feet_y() - pos.focus_y) * 5;
	}
	pos.focus_x = focus->feet_x();
	pos.focus_y = focus->feet_y();

	const decimal zoom = lvl.zoom_level();
	const decimal rise =
	    zoom.value() > 0 ? decimal::from_int(sh) / (decimal::from_int(5) * zoom) : decimal::from_int(0);

	int target_x, target_y;
	if(lvl.focus().empty()) {
		target_x = clamp_to(focus->feet_x() + lead_x, min_x, max_x);
		target_y = clamp_to(focus->feet_y() - int(rise.as_int()) + lead_y + focus->vertical_look(), min_y, max_y);
	} else {
		int lo_x = INT_MAX, hi_x = INT_MIN, lo_y = INT_MAX, hi_y = INT_MIN;
		for(const entity_ptr &e : lvl.focus()) {
			lo_x = std::min(lo_x, e->feet_x());
			hi_x = std::max(hi_x, e->feet_x());
			lo_y = std::min(lo_y, e->feet_y());
			hi_y = std::max(hi_y, e->feet_y());
		}
		target_x = clamp_to((lo_x + hi_x) / 2, min_x, max_x);
		target_y = clamp_to(int((decimal::from_int((lo_y + hi_y) / 2) - rise).as_int()), min_y, max_y);
	}
	if(const point *lock = lvl.lock_screen()) {
		target_x = lock->x;
		target_y = lock->y;
	}
	// A short view lowers the camera so the dialog box, drawn for a
	// 600-pixel screen, does not hide what speaks.
	if(lvl.current_speech_dialog() && preferences::virtual_screen_height() < 600) {
		const decimal z = zoom.value() > 0 ? zoom : decimal::from_int(1);
		const decimal lowered = decimal::from_int(target_y) + decimal::from_int(600 - sh) / (decimal::from_int(2) * z);
		target_y = std::min(int(lowered.as_int()), max_y);
	}

	const int goal_x = (target_x - sw / 2) * 100;
	const int goal_y = (target_y - sh / 2) * 100;
	int new_x, new_y;
	if(pos.init) {
		new_x = pos.x + (goal_x - pos.x) / camera_steps(decimal::from_int(30), zoom);
		new_y = pos.y + (goal_y - pos.y) / camera_steps(decimal::from_int(10), zoom);
	} else {
		pos.init = true;
		new_x = goal_x;
		new_y = goal_y;
	}

	pos.x = new_x + pos.shake_x_offset;
	pos.y = new_y + pos.shake_y_offset;
	pos.shake_x_offset += pos.shake_x_vel;
	pos.shake_y_offset += pos.shake_y_vel;
	ease_shake(pos.shake_x_offset, pos.shake_x_vel);
	ease_shake(pos.shake_y_offset, pos.shake_y_vel);

	const float target_zoom = float(zoom.as_float());
	if(std::fabs(target_zoom - pos.zoom) < 0.03f) {
		pos.zoom = target_zoom;
	} else {
		pos.zoom += target_zoom > pos.zoom ? 0.03f : -0.03f;
	}

	last_draw_position() = pos;
	return result;
}

void render_scene(const level &lvl, const screen_position &pos)
{
	const instrument probe("DRAW");
	const int sw = screen_width();
	const int sh = screen_height();
	// Evaluated first: a failing formula leaves the GL state as it was.
	const int rotation = camera_rotation(lvl);
	prepare_raster();
	glPushMatrix();
	if(rotation != 0) {
		glRotatef(GLfloat(rotation) / 1000, 0, 0, 1);
	}

	const int actual_w = preferences::actual_screen_width();
	const int actual_h = preferences::actual_screen_height();
	if(pos.flip_rotate) {
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		const int squeeze = int((actual_w / 2) * std::sin(pos.flip_rotate * 1.5707963267945 / 1000));
		glViewport(squeeze, 0, actual_w - 2 * squeeze, actual_h);
	}

	glScalef(pos.zoom, pos.zoom, 0);
	const int mask = preferences::xypos_draw_mask();
	const int xpos = int(((pos.x / 100) & mask) + (sw / 2) * (1 - 1 / pos.zoom));
	const int ypos = int(((pos.y / 100) & mask) + (sh / 2) * (1 - 1 / pos.zoom));
	glTranslatef(-xpos, -ypos, 0);

	lvl.draw_background(xpos, ypos, rotation);
	int w = sw, h = sh;
	if(pos.zoom < 1) {
		w = int(w / pos.zoom);
		h = int(h / pos.zoom);
	}
	lvl.draw(xpos, ypos, w, h);

	for(const rect &r : debug_rects()) {
		draw_rect(r, color(0, 0, 255, 175));
	}
	if(lvl.cycle() != debug_cycle()) {
		debug_rects().clear();
	}
	debug_cycle() = lvl.cycle();

	clear_raster_distortions();
	glPopMatrix();

	std::vector<flash> &list = flashes();
	for(size_t i = 0; i < list.size();) {
		flash &f = list[i];
		const color c(clamp_byte(f.color.r()), clamp_byte(f.color.g()), clamp_byte(f.color.b()),
		              clamp_byte(f.color.a()));
		if(c.a() != 0) {
			draw_rect(rect(0, 0, sw, sh), c);
		}
		f.color = graphics::color_transform(f.color.r() + f.delta.r(), f.color.g() + f.delta.g(),
		                                    f.color.b() + f.delta.b(), f.color.a() + f.delta.a());
		if(--f.duration <= 0) {
			list.erase(list.begin() + i);
		} else {
			++i;
		}
	}

	lvl.draw_gui_overlays();

	if(title_duration() > 0) {
		draw_title();
	}
	if(displayed_achievement() && banner_frames() > 0) {
		--banner_frames();
		draw_achievement_banner(*displayed_achievement(), banner_frames());
	}

	if(pos.flip_rotate) {
		const int squeeze = int((actual_w / 2) * std::sin(pos.flip_rotate * 1.5707963267945 / 1000));
		glViewport(0, 0, actual_w, actual_h);
		glDisable(GL_TEXTURE_2D);
		glColor4ub(0, 0, 0, 255);
		glRecti(0, 0, squeeze, actual_h);
		glRecti(actual_w - squeeze, 0, actual_w, actual_h);
		glEnable(GL_TEXTURE_2D);
		glColor4ub(255, 255, 255, 255);
	}
}

void draw_scene(const level &lvl, screen_position &pos, const entity *focus, bool do_draw)
{
	if(update_camera(lvl, pos, focus, do_draw)) {
		render_scene(lvl, pos);
	}
}

void add_debug_rect(const rect &r)
{
	debug_rects().push_back(r);
}

void screen_color_flash(const graphics::color_transform &color, const graphics::color_transform &delta, int duration)
{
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
	title_text() = text.empty() ? std::string() : translate(text);
	title_duration() = duration;
}

int scene_title_duration()
{
	return title_duration();
}

void set_displayed_achievement(achievement_ptr a)
{
	displayed_achievement() = a;
	banner_frames() = 250;
}

bool achievement_displayed()
{
	return displayed_achievement() && banner_frames() > 0;
}

void draw_fps(const level &lvl, const performance_data &d)
{
	if(!preferences::debug()) {
		return;
	}
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	if(!font) {
		return;
	}
	std::ostringstream line;
	line << d.fps << "/" << d.cycles_per_second << "fps; " << d.draw / 10 << "% draw; " << d.flip / 10 << "% flip; "
	     << d.process / 10 << "% process; " << d.delay / 10 << "% idle; " << lvl.get_chars().size() << " objects; "
	     << d.nevents << " events";
	rect area = font->draw(10, 60, line.str(), 2);
	if(controls::num_players() > 1) {
		std::ostringstream net;
		net << controls::packets_received() << " packets received; " << controls::num_errors() << " errors; "
		    << controls::cycles_behind() << " behind; " << controls::remote_confirmed_cycles() << " remote cycles "
		    << controls::last_packet_size() << " packet";
		area = font->draw(10, area.y2() + 5, net.str(), 2);
	}
	if(!d.text.empty()) {
		font->draw(10, area.y2() + 5, d.text, 2);
	}
}
