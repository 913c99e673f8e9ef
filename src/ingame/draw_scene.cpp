#include "ingame/draw_scene.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "formula/profiler.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "ingame/debug_charts.hpp"
#include "ingame/debug_messages.hpp"
#include "ingame/hud_overlay.hpp"
#include "ingame/performance_data.hpp"
#include "ingame/screen_effects.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

using namespace graphics;

namespace
{
// Thousandths of a degree, from the level's rotation formula evaluated on
// the level; a result that is not a number is the script's type error.
int camera_rotation(const level &lvl)
{
	const game_logic::const_formula_ptr f = lvl.camera_rotation();
	return f ? f->execute(lvl).as_int() : 0;
}
} // namespace

void render_scene(const level &lvl, const screen_position &pos)
{
	const instrument probe("DRAW");
	// Beside the editor's side panel the view is narrower.
	const int sw = lvl.view_width();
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

	draw_debug_rects(lvl.cycle());

	clear_raster_distortions();
	glPopMatrix();

	draw_screen_flashes();

	// The developer's messages and charts lie under the level's GUI, the
	// title and the banner.
	debug_console::draw_messages();
	debug_console::draw_graph();

	draw_level_overlays(lvl);

	draw_screen_texts();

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
		age_screen_effects();
	}
}

namespace
{
// Draws the text from (x, y) in lines no wider than `width`, broken after
// "; " where it must be; the area drawn.
rect draw_wrapped(const graphical_font &font, int x, int y, int width, const std::string &text)
{
	std::vector<std::string> lines(1);
	size_t start = 0;
	while(start < text.size()) {
		size_t end = text.find("; ", start);
		end = end == std::string::npos ? text.size() : end + 2;
		const std::string part = text.substr(start, end - start);
		if(!lines.back().empty() && font.dimensions(lines.back() + part, 2).w() > width) {
			lines.emplace_back();
		}
		lines.back() += part;
		start = end;
	}
	rect area(x, y, 0, 0);
	for(const std::string &line : lines) {
		area = font.draw(x, area.h() ? area.y2() + 5 : y, line, 2);
	}
	return rect::from_coordinates(x, y, area.x2(), area.y2());
}
} // namespace

void draw_fps(const level &lvl, const performance_data &d)
{
	if(!preferences::debug()) {
		return;
	}
	const const_graphical_font_ptr font = graphical_font::get("door_label");
	if(!font) {
		return;
	}
	// The overlay keeps to the window, however narrow.
	const int x = 10, width = std::max(1, screen_width() - 2 * x);
	std::ostringstream line;
	line << d.fps << "/" << d.cycles_per_second << "fps; " << d.draw / 10 << "% draw; " << d.flip / 10 << "% flip; "
	     << d.process / 10 << "% process; " << d.delay / 10 << "% idle; " << lvl.get_chars().size() << " objects; "
	     << d.nevents << " events";
	rect area = draw_wrapped(*font, x, 60, width, line.str());
	if(controls::num_players() > 1) {
		std::ostringstream net;
		net << controls::packets_received() << " packets received; " << controls::num_errors() << " errors; "
		    << controls::cycles_behind() << " behind; " << controls::remote_confirmed_cycles() << " remote cycles "
		    << controls::last_packet_size() << " packet";
		area = draw_wrapped(*font, x, area.y2() + 5, width, net.str());
	}
	if(!d.text.empty()) {
		draw_wrapped(*font, x, area.y2() + 5, width, d.text);
	}
}
