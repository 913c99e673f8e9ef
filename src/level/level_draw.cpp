// The level's drawing: background, tile layers interleaved with objects and
// water, foreground and darkness, and the overlays above them.

#include "level/level_draw.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "graphics/texture_frame_buffer.hpp"
#include "level/hex_layer.hpp"
#include "level/level.hpp"
#include "level/level_solid_map.hpp"
#include "objects/collision_utils.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "scenery/background.hpp"
#include "scenery/light.hpp"
#include "scenery/water.hpp"
#include "tiles/level_object.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/tile_map.hpp"
#include "values/variant.hpp"

namespace
{
int level_draw_count = 0;

// The editor's highlights pulse with the frames drawn, between 0 and 1.
GLfloat pulse()
{
	return GLfloat(std::sin(level_draw_count / 5.0) * 0.5 + 0.5);
}

// Drawn again over themselves, the objects glow in the colour.
template <typename Draw> void glow(GLfloat r, GLfloat g, GLfloat b, Draw draw)
{
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glColor4f(r, g, b, pulse());
	draw();
	glColor4f(1, 1, 1, 1);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Floor division by the 32-pixel tile size.
int tile_floor(int n)
{
	return n >= 0 ? n / 32 : -((-n + 31) / 32);
}

void add_quad_indexes(std::vector<uint32_t> &list, uint32_t v)
{
	const uint32_t quad[6] = {v, v + 1, v + 2, v + 1, v + 2, v + 3};
	list.insert(list.end(), quad, quad + 6);
}

// The triangle indexes of the layer's tiles in the view, which lies in the
// cells of key.
void pick_view_indexes(const layer_blit_info &blit_info, const rect &key, const rect &view)
{
	const int x = view.x(), y = view.y(), w = view.w(), h = view.h();
	blit_info.draw_area = key;
	blit_info.draw_area_set = true;
	blit_info.opaque_indexes.clear();
	blit_info.translucent_indexes.clear();
	const int rows = int(blit_info.vertex_index.size());
	const int nvertexes = int(blit_info.blit_vertexes.size());
	for(int r = std::max(0, (y - blit_info.ybase) / 32), r_end = std::min((y + h - blit_info.ybase) / 32 + 1, rows);
	    r < r_end; ++r) {
		const std::vector<int> &row = blit_info.vertex_index[size_t(r)];
		for(int c = std::max(0, (x - blit_info.xbase) / 32),
		        c_end = std::min((x + w - blit_info.xbase) / 32 + 1, int(row.size()));
		    c < c_end; ++c) {
			const int entry = row[size_t(c)];
			if(entry == layer_blit_info::NO_TILE) {
				continue;
			}
			const int index = entry > 0 ? entry : -entry;
			ASSERT_INDEX_INTO_VECTOR(index, blit_info.blit_vertexes);
			const int index_plus_3 = index + 3;
			if(index_plus_3 >= nvertexes) {
				ASSERT_INDEX_INTO_VECTOR(index_plus_3, blit_info.blit_vertexes);
			}
			add_quad_indexes(entry > 0 ? blit_info.opaque_indexes : blit_info.translucent_indexes, uint32_t(index));
		}
	}
}

void draw_index_list(const layer_blit_info &info, const std::vector<uint32_t> &list)
{
	if(list.empty()) {
		return;
	}
	if(info.texture_id != -1) {
		graphics::texture::set_current_texture(static_cast<unsigned int>(info.texture_id));
		graphics::draw_elements(GL_TRIANGLES, int(list.size()), list.data());
		return;
	}
	for(size_t n = 0; n < list.size(); n += 6) {
		graphics::texture::set_current_texture(info.vertex_textures[list[n] / 4]);
		graphics::draw_elements(GL_TRIANGLES, 6, list.data() + n);
	}
}
} // namespace

int level::draw_count()
{
	return level_draw_count;
}

water &level::get_or_create_water()
{
	if(!water_) {
		water_.reset(new water);
	}
	return *water_;
}

void level::fire_draw_event()
{
	const std::vector<entity_ptr> active = active_chars_;
	for(const entity_ptr &e : active) {
		e->handle_event(OBJECT_EVENT_DRAW);
	}
}

std::string level::get_background_id() const
{
	if(background_obj_) {
		return background_obj_->id();
	}
	return background_.is_string() ? background_.as_string() : std::string();
}

void level::set_background_by_id(const std::string &id)
{
	background_ = variant(id);
	background_obj_ = background::get(id, background_palette_);
	background_obj_->set_offset(background_offset_);
}

void level::draw_background(int x, int y, int rotation) const
{
	if(!editor_view_.show_background) {
		return;
	}
	if(water_) {
		water_->begin_drawing();
	}
	if(!background_obj_ && !background_.is_null()) {
		background_obj_ = background_.is_string() ? background::get(background_.as_string(), background_palette_)
		                                          : background_ptr(new background(background_, background_palette_));
		background_obj_->set_offset(background_offset_);
	}
	if(!background_obj_) {
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		return;
	}

	rect area(x, y, graphics::screen_width(), graphics::screen_height());
	static std::vector<rect> opaque_areas;
	opaque_areas.clear();
	for(const rect &r : opaque_rects_) {
		if(!rects_intersect(r, area)) {
			continue;
		}
		const rect cover = intersection_rect(r, area);
		if(cover.w() == area.w() || cover.h() == area.h()) {
			rect pieces[4];
			const int n = rect_difference(area, cover, pieces);
			ASSERT_MSG(n <= 2, "TOO MANY RESULTS ", n, " IN ", area, " - ", cover);
			if(n <= 0) {
				return;
			}
			if(n == 1) {
				area = pieces[0];
			} else {
				opaque_areas.push_back(cover);
			}
		} else if(cover.w() * cover.h() >= 8192) {
			opaque_areas.push_back(cover);
		}
	}
	background_obj_->draw(x, y, area, opaque_areas, rotation, cycle_);
}

void level::draw_object(const entity &e, int x, int y) const
{
	const std::pair<int, int> *scale = e.parallax_scale_millis();
	if(!scale) {
		e.draw(x, y);
		return;
	}
	const int dx = x * (scale->first - 1000) / 1000, dy = y * (scale->second - 1000) / 1000;
	glPushMatrix();
	glTranslatef(GLfloat(dx), GLfloat(dy), 0);
	e.draw(x, y);
	glPopMatrix();
}

void level::draw_editor_highlights(int x, int y, const rect &view) const
{
	// Objects stuck in the ground glow red: the author sees what will not
	// move as placed.
	static std::vector<const entity *> stuck;
	stuck.clear();
	for(const entity_ptr &e : chars_) {
		if(!e->allow_level_collisions() && rects_intersect(e->draw_rect(), view) &&
		   entity_collides_with_level(*this, *e, MOVE_NONE)) {
			stuck.push_back(e.get());
		}
	}
	if(!stuck.empty()) {
		glow(1, 0, 0, [&] {
			for(const entity *e : stuck) {
				draw_object(*e, x, y);
			}
		});
	}

	const entity *highlight =
	    editor_view_.highlight && has_character(*editor_view_.highlight) ? editor_view_.highlight.get() : nullptr;
	static std::vector<const entity *> selected;
	selected.clear();
	for(const entity_ptr &e : editor_view_.selection) {
		if(has_character(*e)) {
			selected.push_back(e.get());
		}
	}
	if(!highlight && selected.empty()) {
		return;
	}
	if(highlight) {
		draw_object(*highlight, x, y);
		highlight->draw_group();
	}
	for(const entity *e : selected) {
		draw_object(*e, x, y);
		e->draw_group();
	}
	if(highlight) {
		// What another object spawned glows yellow: it is not in the
		// level's file.
		const bool spawned = !highlight->spawned_by().empty();
		glow(1, 1, spawned ? 0 : 1, [&] { draw_object(*highlight, x, y); });
	}
	glow(1, 1, 1, [&] {
		for(const entity *e : selected) {
			draw_object(*e, x, y);
		}
	});
}

void level::draw(int x, int y, int w, int h) const
{
	// Once per drawn frame: the sounds that arrived start playing.
	sound::flush_sound_cache();
	++level_draw_count;
	// The active sub-levels draw their tiles from their own layers; their
	// rebuilds leave the tile palettes at theirs, so this level's are set
	// again after them.
	bool sub_level_rebuilt = false;
	for(const auto &entry : sub_levels_.levels) {
		level &sub = *entry.second.lvl;
		if(entry.second.active && sub.draw_cache_.stale) {
			sub.rebuild_tile_draw_layers();
			sub_level_rebuilt = true;
		}
	}
	if(draw_cache_.stale) {
		const_cast<level *>(this)->rebuild_tile_draw_layers();
	} else if(sub_level_rebuilt) {
		level_object::set_palette_for_all(palettes_used_);
	}
	const rect view(x, y, w, h);
	for(const auto &layer : hex_maps_) {
		layer.second->draw(view);
	}

	const int wx = x - solidity_.widest_tile, wy = y - solidity_.highest_tile, ww = w + solidity_.widest_tile,
	          wh = h + solidity_.highest_tile;
	const rect widened(wx, wy, ww, wh);

	const std::vector<entity_ptr> *objects = &active_chars_;
	static std::vector<entity_ptr> editor_objects;
	if(editor_view_.active) {
		editor_objects = active_chars_;
		for(const entity_ptr &e : chars_) {
			if(std::find(active_chars_.begin(), active_chars_.end(), e) == active_chars_.end() &&
			   rects_intersect(e->draw_rect(), widened)) {
				editor_objects.push_back(e);
			}
		}
		std::sort(editor_objects.begin(), editor_objects.end(), entity::zorder_compare);
		objects = &editor_objects;
	}

	const bool marks = editor_view_.active && editor_view_.show_marks;
	bool water_drawn = !water_;
	auto next = objects->begin();
	for(const int z : layers_) {
		if(!water_drawn && water_->zorder() < z) {
			water_->draw(wx, wy, ww, wh);
			water_drawn = true;
		}
		for(; next != objects->end() && (*next)->zorder() <= z; ++next) {
			draw_object(**next, x, y);
			if(marks) {
				(*next)->draw_group();
			}
		}
		draw_layer(z, wx, wy, ww, wh);
	}
	if(!water_drawn) {
		water_->draw(wx, wy, ww, wh);
	}
	for(; next != objects->end(); ++next) {
		draw_object(**next, x, y);
		if(marks) {
			(*next)->draw_group();
		}
	}
	if(editor_view_.active) {
		editor_objects.clear();
	}
	if(marks) {
		draw_editor_highlights(x, y, widened);
	}

	if(preferences::show_debug_hitboxes()) {
		draw_debug_solid(wx, wy, ww, wh);
	}
	if(background_obj_) {
		background_obj_->draw_foreground(x, y, 0, cycle_);
	}
	draw_darkness(x, y, w, h);
}

void level::draw_layer(int z, int x, int y, int w, int h) const
{
	if(editor_view_.active && z > 999 && !editor_view_.show_foreground) {
		return;
	}
	// Under this level's own tiles of the layer: those of each active
	// sub-level.
	draw_sub_level_layers(z, x, y, w, h);
	if(editor_view_.active) {
		if(z == editor_view_.highlight_layer) {
			glColor4f(1, 1, 1, GLfloat((std::sin(level_draw_count / 5.0) + 1) * 0.35 + 0.3));
		} else if(editor_view_.hidden_layers.count(z)) {
			glColor4f(1, 1, 1, 0.3f);
		}
	}

	glPushMatrix();
	graphics::distortion_translation distort;
	const auto layer = tile_maps_.find(z);
	if(layer != tile_maps_.end()) {
		// From the camera, not the view widened by the largest tile: the
		// layer must not move with the tile sizes.
		const int cx = x + solidity_.widest_tile, cy = y + solidity_.highest_tile;
		const int dx = (layer->second.x_speed() - 100) * cx / 100, dy = (layer->second.y_speed() - 100) * cy / 100;
		glTranslatef(GLfloat(dx), GLfloat(dy), 0);
		distort.translate(dx, dy);
		x -= dx;
		y -= dy;
	}

	const auto first = std::lower_bound(tiles_.begin(), tiles_.end(), std::make_pair(z, y),
	                                    [](const level_tile &t, const std::pair<int, int> &key) {
		                                    return t.zorder != key.first ? t.zorder < key.first : t.y < key.second;
	                                    });
	if(first == tiles_.end() || first->zorder != z) {
		glPopMatrix();
		glColor4f(1, 1, 1, 1);
		return;
	}
	const rect view(x, y, w, h);
	// A hidden or highlighted layer fades in the editor: its opaque tiles
	// are blended too, or the colour's alpha would not show on them.
	const bool faded =
	    editor_view_.active && (z == editor_view_.highlight_layer || editor_view_.hidden_layers.count(z));
	if(!faded) {
		glDisable(GL_BLEND);
	}
	for(const solid_color_rect &r : draw_cache_.solid_color_rects) {
		if(r.zorder == z && rects_intersect(r.area, view)) {
			graphics::draw_rect(intersection_rect(r.area, view), r.colour);
		}
	}
	// A layer of plain colours alone has no vertex arrays.
	const auto cache = draw_cache_.blit.find(z);
	if(cache == draw_cache_.blit.end()) {
		glEnable(GL_BLEND);
		glPopMatrix();
		glColor4f(1, 1, 1, 1);
		return;
	}
	const layer_blit_info &blit_info = cache->second;

	const rect key(tile_floor(x), tile_floor(y), tile_floor(x + w) - tile_floor(x) + 1,
	               tile_floor(y + h) - tile_floor(y) + 1);
	if(editor_view_.active || !blit_info.draw_area_set || blit_info.draw_area != key) {
		pick_view_indexes(blit_info, key, rect(x, y, w, h));
	}

	if(!blit_info.blit_vertexes.empty()) {
		glVertexPointer(2, GL_SHORT, sizeof(tile_corner), blit_info.blit_vertexes[0].vertex);
		glTexCoordPointer(2, GL_FLOAT, sizeof(tile_corner), blit_info.blit_vertexes[0].uv);
		draw_index_list(blit_info, blit_info.opaque_indexes);
		glEnable(GL_BLEND);
		draw_index_list(blit_info, blit_info.translucent_indexes);
	}
	glEnable(GL_BLEND);
	glPopMatrix();
	glColor4f(1, 1, 1, 1);
}

void level::draw_sub_level_layers(int z, int x, int y, int w, int h) const
{
	// Where its offset puts them, seen a tile higher so that the row cut by
	// the top of the view is drawn too.
	for(const auto &entry : sub_levels_.levels) {
		const sub_level_data &sub = entry.second;
		if(sub.active) {
			glPushMatrix();
			glTranslatef(GLfloat(sub.xoffset), GLfloat(sub.yoffset), 0);
			sub.lvl->draw_layer(z, x - sub.xoffset, y - sub.yoffset - 32, w, h + 32);
			glPopMatrix();
		}
	}
}

namespace
{
// Which placed tiles the draw layers take, and which of those are drawn from
// their textures rather than as plain colours.
struct tile_choice {
	bool editor;
	rect boundaries;
	bool segmented;
	// Outside the editor, tiles beyond the boundaries are never seen.
	bool skipped(const level_tile &t) const
	{
		return !editor && (t.x < boundaries.x() - 31 || t.y < boundaries.y() - 31 || t.x >= boundaries.x2() ||
		                   t.y >= boundaries.y2());
	}
	bool textured(const level_tile &t) const { return segmented || !t.object->solid_color(); }
};

// Each layer's texture (while one serves it all) and smallest tile position.
void find_layer_bases(tile_draw_cache &cache, const std::vector<level_tile> &tiles, const tile_choice &choice)
{
	for(const level_tile &t : tiles) {
		if(choice.skipped(t) || !choice.textured(t)) {
			continue;
		}
		layer_blit_info &info = cache.blit[t.zorder];
		if(info.xbase == -1) {
			info.texture_id = long(t.object->texture().get_id());
			info.xbase = t.x;
			info.ybase = t.y;
		} else {
			info.xbase = std::min(info.xbase, t.x);
			info.ybase = std::min(info.ybase, t.y);
		}
	}
}

// A plain-colour tile joins the rectangle to its left when that ends at it
// in its colour, or starts one of its own.
void add_colour_cell(std::vector<solid_color_rect> &rects, const level_tile &t)
{
	const graphics::color &colour = *t.object->solid_color();
	if(!rects.empty()) {
		solid_color_rect &last = rects.back();
		if(last.zorder == t.zorder && last.colour.rgba() == colour.rgba() && last.area.y() == t.y &&
		   last.area.x2() == t.x) {
			last.area = rect(last.area.x(), last.area.y(), last.area.w() + 32, last.area.h());
			return;
		}
	}
	rects.push_back({colour, rect(t.x, t.y, 32, 32), t.zorder});
}

// A textured tile's quad, its texture and its cell in the layer's grid.
void add_tile_quad(layer_blit_info &info, const level_tile &t)
{
	const size_t first = info.blit_vertexes.size();
	info.blit_vertexes.resize(first + 4);
	if(t.object->calculate_tile_corners(&info.blit_vertexes[first], t) == 0) {
		info.blit_vertexes.resize(first);
		return;
	}
	const unsigned int id = t.object->texture().get_id();
	info.vertex_textures.push_back(id);
	if(long(id) != info.texture_id) {
		info.texture_id = -1;
	}
	const int xtile = (t.x - info.xbase) / 32, ytile = (t.y - info.ybase) / 32;
	ASSERT_GE(xtile, 0);
	ASSERT_GE(ytile, 0);
	if(int(info.vertex_index.size()) <= ytile) {
		info.vertex_index.resize(size_t(ytile) + 1);
	}
	std::vector<int> &row = info.vertex_index[size_t(ytile)];
	if(int(row.size()) <= xtile) {
		row.resize(size_t(xtile) + 1, layer_blit_info::NO_TILE);
	}
	row[size_t(xtile)] = t.object->opaque() ? int(first) : -int(first);
}

void place_tiles(tile_draw_cache &cache, std::vector<level_tile> &tiles, const tile_choice &choice)
{
	for(level_tile &t : tiles) {
		if(choice.skipped(t)) {
			continue;
		}
		// A plain colour is drawn as part of a rectangle, never as a tile.
		t.draw_disabled = !choice.textured(t);
		if(t.draw_disabled) {
			add_colour_cell(cache.solid_color_rects, t);
		} else {
			add_tile_quad(cache.blit[t.zorder], t);
		}
	}
}

// Each rectangle joins the one below it when that has its columns, zorder
// and colour.
void merge_colour_rects_down(std::vector<solid_color_rect> &rects)
{
	for(size_t i = 1; i < rects.size(); ++i) {
		solid_color_rect &above = rects[i - 1];
		solid_color_rect &below = rects[i];
		if(above.area.w() > 0 && above.area.x() == below.area.x() && above.area.x2() == below.area.x2() &&
		   above.area.y2() == below.area.y() && above.zorder == below.zorder &&
		   above.colour.rgba() == below.colour.rgba()) {
			above.area = rect(above.area.x(), above.area.y(), above.area.w(), above.area.h() + below.area.h());
			below.area = rect();
		}
	}
	rects.erase(std::remove_if(rects.begin(), rects.end(), [](const solid_color_rect &r) { return r.area.w() <= 0; }),
	            rects.end());
}

// What an opaque tile of a higher zorder covers is never seen; the writer
// leaves it out. Layers that scroll at their own speed hide nothing.
void hide_covered_tiles(std::vector<level_tile> &tiles, const std::map<int, tile_map> &tile_maps)
{
	std::unordered_set<uint64_t> opaque_positions;
	for(auto t = tiles.rbegin(); t != tiles.rend();) {
		const auto layer = tile_maps.find(t->zorder);
		if(layer != tile_maps.end() && (layer->second.x_speed() != 100 || layer->second.y_speed() != 100)) {
			const int z = t->zorder;
			while(t != tiles.rend() && t->zorder == z) {
				++t;
			}
			continue;
		}
		const uint64_t position = (uint64_t(uint32_t(t->x)) << 32) | uint32_t(t->y);
		if(!t->draw_disabled && opaque_positions.count(position)) {
			t->draw_disabled = true;
		} else if(t->object->opaque()) {
			opaque_positions.insert(position);
		}
		++t;
	}
}
} // namespace

void level::rebuild_tile_draw_layers()
{
	draw_cache_.stale = false;
	level_object::set_palette_for_all(palettes_used_);
	draw_cache_.solid_color_rects.clear();
	draw_cache_.blit.clear();
	const tile_choice choice{editor_view_.active, boundaries_, segment_width_ != 0 || segment_height_ != 0};
	find_layer_bases(draw_cache_, tiles_, choice);
	place_tiles(draw_cache_, tiles_, choice);
	merge_colour_rects_down(draw_cache_.solid_color_rects);
	hide_covered_tiles(tiles_, tile_maps_);
}

void level::draw_debug_solid(int x, int y, int w, int h) const
{
	// The solid ground in view and two cells around it: a fully solid cell
	// as a square, any other cell pixel by pixel, one pixel right and down;
	// red where the ground does damage, white elsewhere.
	static const SDL_Color colours[2] = {{255, 255, 255, 196}, {255, 0, 0, 196}};
	static std::vector<GLfloat> points[2];
	points[0].clear();
	points[1].clear();
	const int cx1 = x / 32 - 2, cy1 = y / 32 - 2;
	solidity_.solid.any_cell_in(cx1, cx1 + w / 32 + 3, cy1, cy1 + h / 32 + 3,
	                            [](int cx, int cy, const tile_solid_info &c) {
		                            const bool hurts = c.info->damage != 0;
		                            if(c.all_solid()) {
			                            const SDL_Rect square = {Sint16(cx * 32), Sint16(cy * 32), 32, 32};
			                            graphics::draw_rect(square, colours[hurts], colours[hurts].unused);
			                            return false;
		                            }
		                            for(int row = 0; row != 32; ++row) {
			                            for(uint32_t bits = c.bits[row]; bits != 0; bits &= bits - 1) {
				                            points[hurts].push_back(GLfloat(cx * 32 + __builtin_ctz(bits) + 1));
				                            points[hurts].push_back(GLfloat(cy * 32 + row + 1));
			                            }
		                            }
		                            return false;
	                            });
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glPointSize(1.0f);
	for(const bool hurts : {false, true}) {
		const std::vector<GLfloat> &p = points[hurts];
		if(!p.empty()) {
			const SDL_Color &c = colours[hurts];
			glColor4ub(c.r, c.g, c.b, c.unused);
			glVertexPointer(2, GL_FLOAT, 0, p.data());
			graphics::draw_arrays(GL_POINTS, 0, GLsizei(p.size() / 2));
		}
	}
	glColor4ub(255, 255, 255, 255);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

void level::draw_darkness(int x, int y, int w, int h) const
{
	if(!dark_ || editor_view_.active || texture_frame_buffer::unsupported()) {
		return;
	}
	const int sw = preferences::actual_screen_width(), sh = preferences::actual_screen_height();
	if(texture_frame_buffer::width() != sw || texture_frame_buffer::height() != sh) {
		texture_frame_buffer::init(sw, sh);
		if(texture_frame_buffer::unsupported()) {
			return;
		}
	}
	{
		const texture_frame_buffer::render_scope scope;
		glClearColor(dark_color_.r() / 255.0f, dark_color_.g() / 255.0f, dark_color_.b() / 255.0f,
		             dark_color_.a() / 255.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		// Added up: where lights meet the buffer reaches full alpha and the
		// scene shows through.
		glBlendFunc(GL_ONE, GL_ONE);
		const rect view(x, y, w, h);
		const graphics::color c = dark_color_.to_color();
		const unsigned char dark[4] = {(unsigned char)c.r(), (unsigned char)c.g(), (unsigned char)c.b(),
		                               (unsigned char)c.a()};
		for(const entity_ptr &e : chars_) {
			for(const light_ptr &l : e->lights()) {
				if(l->on_screen(view)) {
					l->draw(view, dark);
				}
			}
		}
	}

	glPushMatrix();
	glLoadIdentity();
	glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
	texture_frame_buffer::set_as_current_texture();
	// The frame buffer's first row is the bottom of the view.
	const GLshort vertexes[] = {0, 0, 0, GLshort(h), GLshort(w), 0, GLshort(w), GLshort(h)};
	const GLfloat uv[] = {0, 1, 0, 0, 1, 1, 1, 0};
	glVertexPointer(2, GL_SHORT, 0, vertexes);
	glTexCoordPointer(2, GL_FLOAT, 0, uv);
	graphics::draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glPopMatrix();
	graphics::texture::forget_current_texture();
}
