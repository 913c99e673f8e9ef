#include "scenery/background.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/file_watcher.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/surface_palette.hpp"
#include "values/json_file.hpp"
#include "values/variant_utils.hpp"

namespace
{
const std::string DOCUMENT_DIR = "data/backgrounds/";

std::string document_path(const std::string &id)
{
	return DOCUMENT_DIR + id + ".cfg";
}

typedef std::pair<std::string, int> cache_key;

std::map<cache_key, background_ptr> &cache()
{
	static std::map<cache_key, background_ptr> entries;
	return entries;
}

std::set<std::string> &watched_files()
{
	static std::set<std::string> files;
	return files;
}

std::set<std::string> &changed_files()
{
	static std::set<std::string> files;
	return files;
}

// The cache size the last reload pass saw: a pass with no new entries and no
// changed files has nothing to do.
size_t &entries_seen()
{
	static size_t n = 0;
	return n;
}

// Consecutive layers wait here until a layer that cannot share their draw
// call comes; empty between drawing calls.
graphics::blit_queue &shared_queue()
{
	static graphics::blit_queue queue;
	return queue;
}

std::vector<rect> &visible_pieces()
{
	static std::vector<rect> pieces;
	return pieces;
}

SDL_Color read_color(const variant &v, int palette)
{
	const SDL_Color c = graphics::string_to_color(v.as_string());
	return palette == -1 ? c : map_palette(c, palette);
}

std::string color_text(const SDL_Color &c)
{
	char buf[8];
	std::snprintf(buf, sizeof(buf), "%02x%02x%02x", c.r, c.g, c.b);
	return buf;
}

float read_component(const variant &v)
{
	return float(v.as_decimal(decimal::from_int(1)).as_float());
}

variant component_value(float f)
{
	return variant(decimal::from_raw_value(std::llround(double(f) * 1000000.0)));
}

// Text names of the layer blend equations a document may give; anything
// else means plain addition.
unsigned int read_mode(const std::string &text)
{
	if(text == "GL_MAX") {
		return GL_MAX;
	}
	if(text == "GL_MIN") {
		return GL_MIN;
	}
	return GL_FUNC_ADD;
}

// The min/max blend equations, and glBlendEquation to select them.
bool blend_modes_supported()
{
	return GLEW_EXT_blend_minmax && (GLEW_ARB_imaging || GLEW_VERSION_1_4) && glBlendEquation != nullptr;
}

// The drawing space to window pixels: the two differ when the virtual
// screen is not the window's size, and glScissor takes window pixels.
int to_window(int units, int window, int space)
{
	return space <= 0 ? units : int(std::lround(double(units) * window / space));
}

void clear_with(const SDL_Color &c)
{
	glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
}

// Clears a box given in drawing units relative to the view, y measured up
// from the view's bottom edge.
void clear_box(int x, int y, int w, int h, const SDL_Color &c)
{
	const int ww = preferences::actual_screen_width(), wh = preferences::actual_screen_height();
	const int sw = graphics::screen_width(), sh = graphics::screen_height();
	const int x0 = to_window(x, ww, sw), x1 = to_window(x + w, ww, sw);
	const int y0 = to_window(y, wh, sh), y1 = to_window(y + h, wh, sh);
	glEnable(GL_SCISSOR_TEST);
	glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
	clear_with(c);
	glDisable(GL_SCISSOR_TEST);
}

bool same_state(const background::layer &a, const background::layer &b)
{
	return a.blend == b.blend && a.mode == b.mode && a.color[0] == b.color[0] && a.color[1] == b.color[1] &&
	       a.color[2] == b.color[2] && a.color[3] == b.color[3];
}

// Draws the queued quads with the layer's colour, blend equation and blend
// flag in force (only layers that agree on them share the queue), then
// restores the common state.
void flush_queue(const background::layer &bg, bool switch_blending)
{
	graphics::blit_queue &queue = shared_queue();
	const bool no_blend = switch_blending && !bg.blend;
	const bool equation = bg.mode != GL_FUNC_ADD && blend_modes_supported();
	if(no_blend) {
		glDisable(GL_BLEND);
	}
	if(equation) {
		glBlendEquation(bg.mode);
	}
	glColor4f(bg.color[0], bg.color[1], bg.color[2], bg.color[3]);
	queue.texture = bg.texture.get_id();
	queue.do_blit();
	queue.clear();
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	if(equation) {
		glBlendEquation(GL_FUNC_ADD);
	}
	if(no_blend) {
		glEnable(GL_BLEND);
	}
}
} // namespace

background::layer::layer() : mode(GL_FUNC_ADD) {}

bool background::is_valid_id(const std::string &id)
{
	if(id.empty() || id[0] == '/') {
		return false;
	}
	for(const char c : id) {
		const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
		                c == '.' || c == '/' || c == '-';
		if(!ok) {
			return false;
		}
	}
	// No ".." component anywhere: "a/../b", "../a", "a/..".
	size_t start = 0;
	while(start <= id.size()) {
		size_t end = id.find('/', start);
		if(end == std::string::npos) {
			end = id.size();
		}
		if(id.compare(start, end - start, "..") == 0) {
			return false;
		}
		start = end + 1;
	}
	return true;
}

background::background(const variant &node, int palette) : palette_(palette)
{
	top_ = read_color(node["top"], palette);
	bottom_ = read_color(node["bottom"], palette);
	width_ = node["width"].as_int(0);
	height_ = node["height"].as_int(0);

	for(const variant &l : node["layer"].as_list()) {
		layer bg;
		bg.image = l["image"].as_string();
		bg.image_formula = l["image_formula"].as_string_or_default();
		bg.xscale = l["xscale"].as_int(100);
		bg.yscale = l["yscale"].as_int(100);
		bg.xspeed = l["xspeed"].as_int(0);
		bg.xpad = l["xpad"].as_int(0);
		bg.scale = std::max(1, l["scale"].as_int(1));
		bg.xoffset = l["xoffset"].as_int(0);
		bg.yoffset = l["yoffset"].as_int(0);
		bg.color[0] = read_component(l["red"]);
		bg.color[1] = read_component(l["green"]);
		bg.color[2] = read_component(l["blue"]);
		bg.color[3] = read_component(l["alpha"]);
		if(l.has_key("color_above")) {
			bg.color_above = std::make_shared<const SDL_Color>(read_color(l["color_above"], palette));
		}
		if(l.has_key("color_below")) {
			bg.color_below = std::make_shared<const SDL_Color>(read_color(l["color_below"], palette));
		}
		bg.mode = read_mode(l["mode"].as_string_or_default());
		bg.y1 = l["y1"].as_int(0);
		bg.y2 = l["y2"].as_int(0);
		bg.foreground = l["foreground"].as_bool(false);
		bg.blend = l["blend"].as_bool(true);
		bg.notile = l["notile"].as_bool(false);
		bg.tile_upwards = l["tile_upwards"].as_bool(false);
		bg.tile_downwards = l["tile_downwards"].as_bool(false);
		layers_.push_back(bg);
	}
}

background_ptr background::get(const std::string &id, int palette)
{
	const cache_key key(id, palette);
	const auto found = cache().find(key);
	if(found != cache().end()) {
		return found->second;
	}
	ASSERT_MSG(is_valid_id(id), "Invalid background id '", id,
	           "': use letters, digits, '_', '.', '/' and '-', with no '..' part and no leading '/'");
	const std::string path = document_path(id);
	const background_ptr bg(new background(json::parse_from_file(path), palette));
	bg->id_ = id;
	bg->file_ = module::map_file(path);
	cache()[key] = bg;
	return bg;
}

std::vector<std::string> background::get_available_backgrounds()
{
	std::vector<std::string> files;
	module::get_files_in_dir(DOCUMENT_DIR, &files, nullptr, 1);
	std::vector<std::string> ids;
	for(const std::string &name : files) {
		if(name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) {
			ids.push_back(name.substr(0, name.size() - 4));
		}
	}
	return ids;
}

void background::load_modified_backgrounds()
{
	if(cache().size() == entries_seen() && changed_files().empty()) {
		return;
	}
	entries_seen() = cache().size();
	for(const auto &entry : cache()) {
		background &bg = *entry.second;
		if(bg.file_.empty()) {
			continue;
		}
		if(watched_files().insert(bg.file_).second) {
			const std::string path = bg.file_;
			sys::watch_file(path, [path] { changed_files().insert(path); });
		}
		if(changed_files().count(bg.file_) == 0) {
			continue;
		}
		const std::string id = bg.id_, file = bg.file_;
		try {
			// Broken content must not end the game: a failed check throws here.
			const assert_recover_scope recover;
			const background fresh(json::parse_from_file(document_path(id)), entry.first.second);
			bg = fresh;
		} catch(...) {
			std::cerr << "ERROR REFRESHING BACKGROUND\n";
		}
		bg.id_ = id;
		bg.file_ = file;
	}
	changed_files().clear();
}

variant background::write() const
{
	variant_map_builder res;
	res.add("top", variant(color_text(top_)));
	res.add("bottom", variant(color_text(bottom_)));
	res.add("width", variant(width_));
	res.add("height", variant(height_));
	for(const layer &bg : layers_) {
		variant_map_builder node;
		node.add("image", variant(bg.image));
		if(!bg.image_formula.empty()) {
			node.add("image_formula", variant(bg.image_formula));
		}
		node.add("xscale", variant(bg.xscale));
		node.add("yscale", variant(bg.yscale));
		node.add("xspeed", variant(bg.xspeed));
		node.add("xpad", variant(bg.xpad));
		node.add("xoffset", variant(bg.xoffset));
		node.add("yoffset", variant(bg.yoffset));
		node.add("y1", variant(bg.y1));
		// As read: the image height filled in by drawing is not the document's.
		node.add("y2", variant(bg.y2));
		node.add("scale", variant(bg.scale));
		node.add("red", component_value(bg.color[0]));
		node.add("green", component_value(bg.color[1]));
		node.add("blue", component_value(bg.color[2]));
		node.add("alpha", component_value(bg.color[3]));
		if(bg.color_above) {
			node.add("color_above", variant(color_text(*bg.color_above)));
		}
		if(bg.color_below) {
			node.add("color_below", variant(color_text(*bg.color_below)));
		}
		if(bg.mode == GL_MAX) {
			node.add("mode", variant("GL_MAX"));
		} else if(bg.mode == GL_MIN) {
			node.add("mode", variant("GL_MIN"));
		}
		if(bg.foreground) {
			node.add("foreground", variant::from_bool(true));
		}
		if(!bg.blend) {
			node.add("blend", variant::from_bool(false));
		}
		if(bg.notile) {
			node.add("notile", variant::from_bool(true));
		}
		if(bg.tile_upwards) {
			node.add("tile_upwards", variant::from_bool(true));
		}
		if(bg.tile_downwards) {
			node.add("tile_downwards", variant::from_bool(true));
		}
		res.add("layer", node.build());
	}
	return res.build();
}

void subtract_opaque_areas(const rect &area, const rect *begin, const rect *end, std::vector<rect> &pieces)
{
	rect remaining = area;
	for(const rect *opaque = begin; opaque != end; ++opaque) {
		rect parts[4];
		const int n = rect_difference(remaining, *opaque, parts);
		if(n == -1) {
			continue;
		}
		if(n == 0) {
			return;
		}
		if(n == 1) {
			remaining = parts[0];
			continue;
		}
		for(int i = 0; i != n; ++i) {
			subtract_opaque_areas(parts[i], opaque + 1, end, pieces);
		}
		return;
	}
	pieces.push_back(remaining);
}

void background::draw(int x, int y, const rect &area, const std::vector<rect> &opaque_areas, int rotation,
                      int cycle) const
{
	const int horizon = height_ + 2 * offset_.y;
	const int sh = graphics::screen_height();
	if(horizon < y) {
		clear_with(bottom_);
	} else if(horizon > y + sh) {
		clear_with(top_);
	} else {
		const int dist = y + sh - horizon;
		const int sw = graphics::screen_width();
		clear_box(0, dist, sw, sh - dist, top_);
		clear_box(0, 0, sw, dist, bottom_);
	}
	draw_layers(x, y, area, opaque_areas, rotation, cycle);
}

namespace
{
// Loads a layer's image if it has none yet; false while it has none.
bool load_texture(background::layer &bg, int palette)
{
	if(bg.texture.valid()) {
		return true;
	}
	try {
		bg.texture = palette == -1 ? graphics::texture::get(bg.image, bg.image_formula)
		                           : graphics::texture::get_palette_mapped(bg.image, palette);
	} catch(const graphics::load_image_error &) {
		// Left undrawn; the next frame tries again.
		return false;
	}
	bg.y2_drawn = bg.y2 != 0 ? bg.y2 : bg.texture.height();
	return bg.texture.valid();
}

// Document values may be anything an int holds: the sums are taken wide
// and cut to the 16-bit vertex positions.
typedef long long wide;

// A layer's strip on the screen: its first and end rows, and the image rows
// it shows there as texture coordinates. The steps of draw_layer below run
// for every layer and visible piece of every frame: they are inlined into
// it, so that it costs what one function does.
struct strip_rows {
	int top, bottom;
	float t_top, t_bottom;
};

// The strip of a layer with a loaded image, for the view's top at y;
// false when none of it can show in the area.
[[gnu::always_inline]] inline bool place_strip(const background::layer &bg, int y, int offset_y, const rect &area,
                                               strip_rows &rows)
{
	rows.top = short(wide(y) + 2 * (wide(bg.yoffset) + offset_y) - (wide(bg.yscale) * y) / 100);
	rows.bottom = short(rows.top + 2 * (wide(bg.y2_drawn) - bg.y1));
	if(!bg.tile_downwards && (rows.bottom <= y || rows.bottom <= area.y())) {
		return false;
	}
	if(!bg.tile_upwards && rows.top > area.y2()) {
		return false;
	}
	ASSERT_GT(bg.texture.height(), 0);
	ASSERT_GT(bg.texture.width(), 0);
	const int W = bg.texture.width(), H = bg.texture.height();
	// An empty strip, or repeats that do not move forward, draw nothing
	// (and would divide by zero or never end below).
	if(rows.bottom <= rows.top || wide(W) + bg.xpad <= 0) {
		return false;
	}
	rows.t_top = bg.texture.translate_coord_y(float(bg.y1) / H);
	rows.t_bottom = bg.texture.translate_coord_y(float(bg.y2_drawn) / H);
	return true;
}

// Cuts the strip to the area's rows, or stretches it to them where the
// layer repeats upwards or downwards; where it fills colour above or below
// itself instead, clears those rows of the area with it. False when no row
// is left.
[[gnu::always_inline]] inline bool fit_strip_to_area(const background::layer &bg, int x, int y, const rect &area,
                                                     strip_rows &rows)
{
	int &top = rows.top, &bottom = rows.bottom;
	float &t_top = rows.t_top, &t_bottom = rows.t_bottom;
	const int sh = graphics::screen_height();
	if(top < area.y()) {
		const int new_top = area.y() == bottom ? area.y() - 1 : area.y();
		t_top = float(t_top + double(t_bottom - t_top) * (new_top - top) / (bottom - top));
		top = new_top;
	}
	if(bg.tile_upwards && top > area.y()) {
		t_top = float(t_top - double(t_bottom - t_top) * (top - area.y()) / (bottom - top));
		top = area.y();
	} else if(bg.color_above && top > area.y()) {
		clear_box(area.x() - x, sh - (top - y), area.w(), top - area.y(), *bg.color_above);
	}
	if(bg.tile_downwards && area.y2() > bottom) {
		t_bottom = float(t_bottom + double(t_bottom - t_top) * (area.y2() - bottom) / (bottom - top));
		bottom = area.y2();
	} else if(bg.color_below && area.y2() > bottom) {
		clear_box(area.x() - x, sh - (area.y2() - y), area.w(), area.y2() - bottom, *bg.color_below);
	}
	if(bottom > area.y2()) {
		t_bottom = float(t_bottom - double(t_bottom - t_top) * (bottom - area.y2()) / (bottom - top));
		bottom = area.y2();
	}
	return !(top >= bottom || t_top > t_bottom);
}

// Rows beyond the strip repeat the image: brings the start into [0, 1].
[[gnu::always_inline]] inline void wrap_image_rows(strip_rows &rows)
{
	if(rows.t_top > 1.0f) {
		const float whole = std::floor(rows.t_top);
		rows.t_top -= whole;
		rows.t_bottom -= whole;
	}
	if(rows.t_top < 0.0f) {
		const float d = rows.t_bottom - rows.t_top;
		rows.t_top = 1.0f - (-rows.t_top - std::floor(-rows.t_top));
		rows.t_bottom = d + rows.t_top;
	}
}

// The position in the image, in image widths, at the area's left edge.
[[gnu::always_inline]] inline float phase_at_area(const background::layer &bg, int x, const rect &area, int cycle)
{
	const int W = bg.texture.width();
	const wide base = wide((double(x) + bg.xoffset) * (bg.xscale / 100.0));
	const float period = float(2 * (wide(W) + bg.xpad));
	float phase = float((base - double(bg.xspeed) * cycle / 1000.0) / period);
	phase = float(phase + double(area.x() - x) / period);
	phase = phase - std::floor(phase);
	if(bg.xpad > 0) {
		// From here on a phase of 1 or more lies in the gap after the image.
		phase = float(double(phase) * (wide(W) + bg.xpad) / W);
	}
	return phase;
}

// The strip's quads across the area, one per repeat of the image, the
// first from the phase.
[[gnu::always_inline]] inline void queue_repeats(graphics::blit_queue &queue, const background::layer &bg,
                                                 const rect &area, const strip_rows &rows, float phase)
{
	const int W = bg.texture.width();
	wide cx = area.x(), remaining = area.w();
	for(;;) {
		wide pw = wide(2.0 * W * (1.0 - phase));
		if(pw > remaining) {
			pw = remaining;
		}
		if(pw > 0) {
			const float s_left = bg.texture.translate_coord_x(phase);
			const float s_right = bg.texture.translate_coord_x(float(phase + double(pw) / (2 * W)));
			queue.repeat_last();
			queue.add(short(cx), short(rows.top), s_left, rows.t_top);
			queue.repeat_last();
			queue.add(short(cx + pw), short(rows.top), s_right, rows.t_top);
			queue.add(short(cx), short(rows.bottom), s_left, rows.t_bottom);
			queue.add(short(cx + pw), short(rows.bottom), s_right, rows.t_bottom);
		}
		// A piece that reaches the area's right edge is the last one; without
		// this a negative xpad would step back onto the same piece forever.
		if(pw >= remaining) {
			break;
		}
		cx += pw + 2 * wide(bg.xpad);
		remaining -= pw + 2 * wide(bg.xpad);
		if(remaining <= 0) {
			break;
		}
		phase = 0.0f;
	}
}
} // namespace

void background::draw_layers(int x, int y, const rect &area, const std::vector<rect> &opaque_areas, int rotation,
                             int cycle) const
{
	std::vector<rect> &pieces = visible_pieces();
	pieces.clear();
	subtract_opaque_areas(area, opaque_areas.data(), opaque_areas.data() + opaque_areas.size(), pieces);
	graphics::blit_queue &queue = shared_queue();
	for(size_t i = 0; i != layers_.size(); ++i) {
		layer &bg = layers_[i];
		if(bg.foreground) {
			continue;
		}
		for(const rect &piece : pieces) {
			draw_layer(x, y, piece, rotation, bg, cycle);
		}
		if(queue.vertices.empty()) {
			continue;
		}
		// A run of layers shares one draw call when they agree on texture and
		// on every piece of state the flush sets. A next layer that fills
		// colour above or below itself clears the screen before its quads, so
		// what waits in the queue must be drawn first.
		if(i + 1 < layers_.size()) {
			layer &next = layers_[i + 1];
			if(!next.foreground && !next.color_above && !next.color_below && same_state(bg, next) &&
			   load_texture(next, palette_) && next.texture.get_id() == bg.texture.get_id()) {
				continue;
			}
		}
		flush_queue(bg, true);
	}
}

void background::draw_foreground(double x, double y, int rotation, int cycle) const
{
	graphics::blit_queue &queue = shared_queue();
	for(layer &bg : layers_) {
		if(!bg.foreground) {
			continue;
		}
		const int ix = int(x), iy = int(y);
		const rect area(ix, iy, graphics::screen_width(), graphics::screen_height());
		draw_layer(ix, iy, area, rotation, bg, cycle);
		if(!queue.vertices.empty()) {
			flush_queue(bg, false);
		}
	}
}

void background::draw_layer(int x, int y, const rect &area, int /*rotation*/, layer &bg, int cycle) const
{
	if(!load_texture(bg, palette_)) {
		return;
	}
	strip_rows rows;
	if(!place_strip(bg, y, offset_.y, area, rows) || !fit_strip_to_area(bg, x, y, area, rows)) {
		return;
	}
	wrap_image_rows(rows);
	const float phase = phase_at_area(bg, x, area, cycle);
	if(area.w() <= 0) {
		return;
	}
	queue_repeats(shared_queue(), bg, area, rows, phase);
}
