// The editor's overlay, drawn over the level every frame while the editor
// is open: where the neighbouring levels are, the ghost of what a click
// would place, the dragged rectangle, the handles of the edited object's
// position variables, the grid, the boundaries with their segments and
// difficulties, the tile selection, the selected segment, the mouse's level
// position, and last the editor's dialogs.
//
// Lines are gathered in the shared scratch arrays and sent in one draw call
// per kind: one for the whole grid, one for the boundaries with their
// segment lines (one colour per vertex), one per selection outline, one per
// variable. Texts come from the font cache.

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "editor/editor.hpp"
#include "editor/editor_handles.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_mode_dialog.hpp"
#include "editor/editor_panels.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/dialog.hpp"
#include "gui/tooltip.hpp"
#include "hex/hex_map.hpp"
#include "hex/hex_object.hpp"
#include "hex/hex_tile.hpp"
#include "level/level.hpp"
#include "objects/collision_utils.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "values/variant.hpp"

namespace
{
void set_color(const graphics::color &c)
{
	glColor4ub(GLubyte(c.r()), GLubyte(c.g()), GLubyte(c.b()), GLubyte(c.a()));
}

void set_white()
{
	glColor4ub(255, 255, 255, 255);
}

// Lines of one colour, the pairs of points gathered in the scratch array.
void draw_lines(const std::vector<float> &vertices)
{
	if(vertices.empty()) {
		return;
	}
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	graphics::draw_arrays(GL_LINES, 0, int(vertices.size() / 2));
}

void add_line(std::vector<float> &v, int x1, int y1, int x2, int y2)
{
	v.insert(v.end(), {float(x1), float(y1), float(x2), float(y2)});
}

// Untextured drawing while it lives, as lines and fills need.
class untextured
{
public:
	untextured()
	{
		glDisable(GL_TEXTURE_2D);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	}
	~untextured()
	{
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_TEXTURE_2D);
	}
	untextured(const untextured &) = delete;
	untextured &operator=(const untextured &) = delete;
};

void draw_text(const std::string &text, const SDL_Color &color, int size, int x, int y, int *width = nullptr)
{
	const graphics::texture t = font::render_text(text, color, size);
	graphics::blit_texture(t, x, y);
	if(width) {
		*width = t.width();
	}
}

// The step between segment lines and labels: never below one tile, so that
// a level of no width, being resized, still ends its row.
int segment_step(int size)
{
	return std::max(32, size);
}

// The difficulty stored for segment n: null 0, a boolean 1 or 0, a decimal
// truncated; any other kind is the value's type error.
int segment_difficulty(const level &lvl, int n)
{
	const variant &vars = lvl.vars();
	if(!vars.is_map()) {
		return 0;
	}
	const variant &d = vars["segment_difficulty_start_" + std::to_string(n)];
	if(d.is_null()) {
		return 0;
	}
	if(d.is_bool()) {
		return d.as_bool() ? 1 : 0;
	}
	if(d.is_decimal()) {
		return int(d.as_decimal().as_int());
	}
	return d.as_int();
}

// Segment n's level rectangle: columns or rows for a level cut one way,
// for one cut both ways numbered row by row as the difficulty labels are.
bool segment_area(const level &lvl, int n, rect *area)
{
	const rect &b = lvl.boundaries();
	const int sw = lvl.segment_width(), sh = lvl.segment_height();
	if(sw > 0 && sh > 0) {
		const int columns = std::max(1, (b.w() + segment_step(sw) - 1) / segment_step(sw));
		*area = rect(b.x() + (n % columns) * segment_step(sw), b.y() + (n / columns) * segment_step(sh), sw, sh);
	} else if(sw > 0) {
		*area = rect(b.x() + n * sw, b.y(), sw, b.h());
	} else if(sh > 0) {
		*area = rect(b.x(), b.y() + n * sh, b.w(), sh);
	} else {
		return false;
	}
	return true;
}

// The colours of the handles by how many earlier variables had their kind.
const graphics::color &handle_color(int occurrence)
{
	static const graphics::color colors[] = {graphics::color(255, 0, 0), graphics::color(0, 255, 0),
	                                         graphics::color(0, 0, 255), graphics::color(255, 255, 0),
	                                         graphics::color(255, 0, 255)};
	return colors[std::min(occurrence, 4)];
}

const graphics::color &hovered_color()
{
	static const graphics::color yellow(255, 255, 0);
	return yellow;
}
} // namespace

bool &editor::show_grid()
{
	static bool shown = true;
	return shown;
}

bool &editor::show_stats()
{
	static bool shown = false;
	return shown;
}

std::function<unsigned()> &editor::overlay_clock()
{
	static std::function<unsigned()> clock;
	return clock;
}

void editor::draw_selection(int xoffset, int yoffset) const
{
	if(tile_selection_.empty()) {
		return;
	}
	const unsigned millis = overlay_clock() ? overlay_clock()() : SDL_GetTicks();
	const unsigned p = 0xFFu << ((millis / 40) % 16);
	const untextured lines;
	set_white();
	glEnable(GL_LINE_STIPPLE);
	glLineStipple(1, GLushort((p | (p >> 16)) & 0xFFFF));
	const int k = 32 / zoom_;
	const auto selected = [this](int x, int y) {
		return std::binary_search(tile_selection_.begin(), tile_selection_.end(), point(x, y));
	};
	std::vector<float> &v = graphics::global_vertex_array();
	v.clear();
	for(const point &c : tile_selection_) {
		const int sx = c.x * k + xoffset / zoom_ - xpos_ / zoom_, sy = c.y * k + yoffset / zoom_ - ypos_ / zoom_;
		if(!selected(c.x, c.y - 1)) {
			add_line(v, sx, sy, sx + k, sy);
		}
		if(!selected(c.x, c.y + 1)) {
			add_line(v, sx + k, sy + k, sx, sy + k);
		}
		if(!selected(c.x - 1, c.y)) {
			add_line(v, sx, sy + k, sx, sy);
		}
		if(!selected(c.x + 1, c.y)) {
			add_line(v, sx + k, sy, sx + k, sy + k);
		}
	}
	draw_lines(v);
	glDisable(GL_LINE_STIPPLE);
	glLineStipple(1, 0xFFFF);
}

void editor::draw_gui() const
{
	ASSERT_MSG(lvl_, "the editor draws without an active level");
	ASSERT_MSG(editor_menu_dialog_ && editor_mode_dialog_, "the editor draws without its menu bar or tool palette");
	int mx = 0, my = 0;
	get_mouse_state(&mx, &my);
	const int mousex = xpos_ + zoom_ * mx, mousey = ypos_ + zoom_ * my;
	const EDIT_TOOL current = tool();

	glPushMatrix();
	glScalef(1.0f / float(zoom_), 1.0f / float(zoom_), 1.0f);
	glTranslatef(float(-xpos_), float(-ypos_), 0.0f);
	draw_neighbour_levels();
	draw_placing_ghosts(current, mousex, mousey);
	if(drawing_rect_) {
		const int x = std::min(anchorx_, mousex), y = std::min(anchory_, mousey);
		const SDL_Rect area = {Sint16(x), Sint16(y), Uint16(std::abs(anchorx_ - mousex)),
		                       Uint16(std::abs(anchory_ - mousey))};
		graphics::draw_hollow_rect(area, color_white(), 255);
	}
	draw_variable_handles(mousex, mousey);
	glPopMatrix();

	// Difficulties, grid and boundaries, in drawing coordinates.
	draw_boundaries(mousex, mousey);

	// The tile selection, and where a drag would put it.
	draw_selection(0, 0);
	if(dragging_) {
		const int dx = (mousex - anchorx_) / 32, dy = (mousey - anchory_) / 32;
		if(dx != 0 || dy != 0) {
			std::cerr << "DRAW DIFF: " << dx << "," << dy << "\n";
			draw_selection(dx * 32, dy * 32);
		}
	}

	if(current == TOOL_EDIT_SEGMENTS && selected_segment_ >= 0) {
		draw_selected_segment();
	}
	draw_mouse_position(current, mousex, mousey);
	draw_dialogs();
}

void editor::draw_neighbour_levels() const
{
	const level &lvl = *lvl_;
	const rect &bounds = lvl.boundaries();
	const std::string prev = lvl.previous_level().empty() ? "(no previous level)" : "To " + lvl.previous_level();
	const std::string next = lvl.next_level().empty() ? "(no next level)" : "To " + lvl.next_level();
	const int y = ypos_ + graphics::screen_height() / 2;
	const graphics::texture left = font::render_text(prev, color_black(), 24);
	graphics::blit_texture(left, bounds.x() - left.width(), y);
	draw_text(next, color_black(), 24, bounds.x2(), y);
}

void editor::draw_placing_ghosts(EDIT_TOOL current, int mousex, int mousey) const
{
	// The ghost of the object a click would place, only where it can go.
	std::vector<object_palette_entry> &palette = all_characters();
	if(current == TOOL_ADD_OBJECT && !lvl_->editor_highlight() && cur_object_ >= 0 &&
	   size_t(cur_object_) < palette.size()) {
		object_palette_entry &entry = palette[size_t(cur_object_)];
		const entity_ptr &obj = entry.preview_object();
		ASSERT_MSG(obj, "the palette entry has no preview object");
		const bool snap = !editor::ctrl_held();
		obj->set_pos(snap ? snap32(mousex) : mousex, snap ? snap32(mousey) : mousey);
		if(place_entity_in_level(*lvl_, *obj)) {
			const std::shared_ptr<const frame> &picture = entry.preview_frame();
			ASSERT_MSG(picture, "the palette entry has no preview frame");
			glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
			picture->draw(obj->x(), obj->y(), face_right_, upside_down_, 0, 0.0f);
			set_white();
		}
	}

	// The ghost of the hex tile a click would paint.
	const std::vector<hex::hex_tile_ptr> &hex_tiles = hex::hex_object::get_editor_tiles();
	if(current == TOOL_EDIT_HEXES && cur_hex_tileset_ >= 0 && size_t(cur_hex_tileset_) < hex_tiles.size()) {
		const hex::hex_tile_ptr &tile = hex_tiles[size_t(cur_hex_tileset_)];
		ASSERT_MSG(tile, "an empty entry in the hex tile list");
		const point cell = hex::hex_map::pixel_to_tile_pos(mousex, mousey);
		glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
		tile->get_editor_info().draw(cell.x, cell.y);
		set_white();
	}
}

void editor::draw_selected_segment() const
{
	const level &lvl = *lvl_;
	const auto fill = [this](const rect &r, const graphics::color &c) {
		graphics::draw_rect(rect((r.x() - xpos_) / zoom_, (r.y() - ypos_) / zoom_, r.w() / zoom_, r.h() / zoom_), c);
	};
	rect area;
	if(segment_area(lvl, selected_segment_, &area)) {
		fill(area, graphics::color(255, 255, 0, 64));
	}
	const variant &vars = lvl.vars();
	const variant after = vars.is_map() ? vars["segments_after_" + std::to_string(selected_segment_)] : variant();
	if(after.is_list()) {
		for(const variant &n : after.as_list()) {
			if(n.is_int() && segment_area(lvl, n.as_int(), &area)) {
				fill(area, graphics::color(255, 0, 0, 64));
			}
		}
	}
}

void editor::draw_mouse_position(EDIT_TOOL current, int mousex, int mousey) const
{
	// Above the position, a download that runs.
	set_white();
	if(stats_download_) {
		draw_text("Downloading...", color_white(), 14, 10, 62);
	}
	int width = 0;
	draw_text(std::to_string(mousex) + ",", color_white(), 14, 10, 80, &width);
	draw_text(std::to_string(mousey), color_white(), 14, 10 + width, 80);
	if(current == TOOL_EDIT_HEXES) {
		const point cell = hex::hex_map::pixel_to_tile_pos(mousex, mousey);
		draw_text("(" + std::to_string(cell.x) + ",", color_white(), 14, 90, 80, &width);
		draw_text(std::to_string(cell.y) + ")", color_white(), 14, 90 + width, 80);
	}
}

void editor::draw_dialogs() const
{
	if(!code_dialog_) {
		if(current_dialog_) {
			current_dialog_->draw();
		}
		if(layers_dialog_) {
			layers_dialog_->draw();
		}
	}
	editor_menu_dialog_->draw();
	if(code_dialog_) {
		code_dialog_->draw();
	} else {
		editor_mode_dialog_->draw();
	}
	gui::draw_tooltip();
}

void editor::draw_variable_handles(int mousex, int mousey) const
{
	if(!property_dialog_ || current_dialog_ != property_dialog_.get()) {
		return;
	}
	const entity_ptr e = edited_object();
	if(!e || !e->editor_info()) {
		return;
	}
	const std::vector<entity_ptr> &chars = lvl_->get_chars();
	if(std::find(chars.begin(), chars.end(), e) == chars.end()) {
		return;
	}
	int hovered_point = -1;
	const editor_variable_info *hovered = editor_handles::variable_handle_at(e, mousex, mousey, zoom_, &hovered_point);
	int occurrences[editor_variable_info::VAR_POINTS + 1] = {};
	for(const editor_variable_info &var : e->editor_info()->vars()) {
		const graphics::color &own = handle_color(occurrences[var.type()]++);
		const variant value = e->get_value(var.name());
		std::vector<float> &v = graphics::global_vertex_array();
		v.clear();
		if(var.type() == editor_variable_info::VAR_X && value.is_int()) {
			add_line(v, value.as_int(), ypos_, value.as_int(), ypos_ + graphics::screen_height() * zoom_);
		} else if(var.type() == editor_variable_info::VAR_Y && value.is_int()) {
			add_line(v, xpos_, value.as_int(), xpos_ + graphics::screen_width() * zoom_, value.as_int());
		} else if(var.type() == editor_variable_info::VAR_POINTS && value.is_list()) {
			for(int n = 0; n != value.num_elements(); ++n) {
				point p;
				if(!editor_handles::read_point(value[n], &p)) {
					continue;
				}
				const graphics::color &c = &var == hovered && n == hovered_point ? hovered_color() : own;
				graphics::draw_rect(rect(p.x, p.y - 10, 1, 20), c);
				graphics::draw_rect(rect(p.x - 10, p.y, 20, 1), c);
				draw_text(std::to_string(n + 1), c.as_sdl_color(), 12, p.x + 4, p.y - 14);
			}
		}
		if(!v.empty()) {
			const untextured lines;
			set_color(&var == hovered ? hovered_color() : own);
			draw_lines(v);
		}
	}
	set_white();
}

void editor::draw_boundaries(int mousex, int mousey) const
{
	const level &lvl = *lvl_;
	const int seg_w = lvl.segment_width(), seg_h = lvl.segment_height();
	const rect r = dragged_boundaries(lvl.boundaries(), mousex, mousey);

	// The difficulty of each segment, row by row, over its top-left corner.
	if(seg_w > 0 || seg_h > 0) {
		const rect &b = lvl.boundaries();
		const int sw = segment_step(seg_w > 0 ? seg_w : b.w()), sh = segment_step(seg_h > 0 ? seg_h : b.h());
		int n = 0;
		for(int y = r.y(); y < r.y2(); y += sh) {
			for(int x = r.x(); x < r.x2(); x += sw) {
				draw_text("Difficulty: " + std::to_string(segment_difficulty(lvl, n++)), color_white(), 14,
				          (x - xpos_) / zoom_, y / zoom_ - ypos_ / zoom_ - 20);
			}
		}
	}

	const untextured lines;
	const int w = graphics::screen_width(), h = graphics::screen_height();
	if(show_grid()) {
		std::vector<float> &v = graphics::global_vertex_array();
		v.clear();
		const int step = 32 / zoom_;
		for(int x = -((xpos_ / zoom_) % 32) - 32; x < w; x += step) {
			add_line(v, x, 0, x, h);
		}
		for(int y = -((ypos_ / zoom_) % 32) - 32; y < h; y += step) {
			add_line(v, 0, y, w, y);
		}
		glColor4ub(255, 255, 255, 64);
		draw_lines(v);
	}

	// The outline a release would leave, its edge under the mouse or being
	// dragged in yellow, and the segment lines across it.
	const rect &now = lvl.boundaries();
	const int sx = r.x() / zoom_ - xpos_ / zoom_, sx2 = r.x2() / zoom_ - xpos_ / zoom_;
	const int sy = r.y() / zoom_ - ypos_ / zoom_, sy2 = r.y2() / zoom_ - ypos_ / zoom_;
	const boundary_drag &dragged = resizing_boundaries();
	std::vector<float> &v = graphics::global_vertex_array();
	std::vector<float> &colors = graphics::global_texcoords_array();
	v.clear();
	colors.clear();
	static const graphics::color white(255, 255, 255), yellow(255, 255, 0);
	const auto edge = [&](int x1, int y1, int x2, int y2, bool lit) {
		add_line(v, x1, y1, x2, y2);
		(lit ? yellow : white).add_to_vector(&colors);
		(lit ? yellow : white).add_to_vector(&colors);
	};
	const boundary_drag near = edges_near(now, mousex, mousey, zoom_);
	edge(sx, sy, sx2, sy, dragged.top || near.top);
	edge(sx, sy, sx, sy2, dragged.left || near.left);
	edge(sx2, sy, sx2, sy2, dragged.right || near.right);
	edge(sx, sy2, sx2, sy2, dragged.bottom || near.bottom);
	if(seg_w > 0) {
		for(int x = r.x() + segment_step(seg_w); x < r.x2(); x += segment_step(seg_w)) {
			edge((x - xpos_) / zoom_, sy, (x - xpos_) / zoom_, sy2, false);
		}
	}
	if(seg_h > 0) {
		for(int y = r.y() + segment_step(seg_h); y < r.y2(); y += segment_step(seg_h)) {
			edge(sx, (y - ypos_) / zoom_, sx2, (y - ypos_) / zoom_, false);
		}
	}
	glEnableClientState(GL_COLOR_ARRAY);
	glColorPointer(4, GL_FLOAT, 0, colors.data());
	draw_lines(v);
	glDisableClientState(GL_COLOR_ARRAY);
	set_white();
}
