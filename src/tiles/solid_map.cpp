/*
 * Builds collision shapes from textures, object nodes and plain rectangles, and answers which
 * pixels are solid. Each map is made in a fixed order: area_ first, then solid_ sized to match,
 * then the pixels filled or cut, and last, where the map gets them, the edge points, which are
 * read off the finished pixels. Maps made from a texture skip that last step. solid_info then
 * gathers the maps of one shape and computes the box around them.
 */
#include "tiles/solid_map.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "graphics/texture.hpp"
#include "values/geometry_values.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
// A probe offset that lands outside any map: every solid pixel is an edge.
constexpr int FAR_AWAY = 100000;

// Fixed-point factor of the offsets polyline.
constexpr unsigned OFFSET_SCALE = 1024;

bool row_transparent(const graphics::texture &t, int x, int w, int y)
{
	for(int i = x; i < x + w; ++i) {
		if(!t.is_alpha(i, y)) {
			return false;
		}
	}
	return true;
}

bool column_transparent(const graphics::texture &t, int x, int y, int h)
{
	for(int j = y; j < y + h; ++j) {
		if(!t.is_alpha(x, j)) {
			return false;
		}
	}
	return true;
}

} // namespace

const_solid_map_ptr solid_map::create_from_texture(const graphics::texture &t, const rect &area)
{
	return make_from_texture(t, area);
}

std::shared_ptr<solid_map> solid_map::make_from_texture(const graphics::texture &t, const rect &area)
{
	int x = area.x(), y = area.y(), w = area.w(), h = area.h();
	while(h > 0 && row_transparent(t, x, w, y + h - 1)) {
		--h;
	}
	while(h > 0 && row_transparent(t, x, w, y)) {
		++y;
		--h;
	}
	// In a fully transparent area h is already 0 here. column_transparent then has no pixel to
	// test and returns true, so w drops to 0 too and the map ends up empty.
	while(w > 0 && column_transparent(t, x, y, h)) {
		++x;
		--w;
	}
	while(w > 0 && column_transparent(t, x + w - 1, y, h)) {
		--w;
	}

	std::shared_ptr<solid_map> m(new solid_map);
	m->area_ = rect(x * 2, y * 2, w * 2, h * 2);
	const int W = m->area_.w(), H = m->area_.h();
	m->solid_.resize(size_t(W) * H);
	const auto opaque = [&t](int sx, int sy) { return !t.is_alpha(sx, sy); };
	for(int j = 0; j < H; ++j) {
		for(int i = 0; i < W; ++i) {
			// Each texture pixel covers two columns and two rows of the map: with x = 3, both i =
			// 4 and i = 5 read column 5.
			const int sx = x + i / 2, sy = y + j / 2;
			bool solid = opaque(sx, sy);
			// A transparent pixel in a concave corner gets its lower outer
			// quarter filled, which smooths 45 degree slopes when doubled.
			if(!solid && (j & 1) && j < H - 1 && opaque(sx, sy + 1)) {
				// Example: texture pixel (0,0) of the trimmed area is transparent, (1,0) and (0,1)
				// are opaque. Of its four map pixels only (1,1) is filled. The limits on i and j
				// keep the neighbour reads inside the trimmed area.
				if((i & 1) && i < W - 1) {
					solid = opaque(sx + 1, sy);
				} else if(!(i & 1) && i > 0) {
					solid = opaque(sx - 1, sy);
				}
			}
			if(solid) {
				m->set_solid(i, j);
			}
		}
	}
	return m;
}

const_solid_map_ptr solid_map::create_from_node(const variant &node)
{
	const rect area = rect_from_variant(node["area"]);
	const graphics::texture t = graphics::texture::get(node["image"].as_string(), 0);
	const std::string &id = node["id"].as_string();
	std::shared_ptr<solid_map> made = make_from_texture(t, area);
	// The id can still be set because make_from_texture returns a pointer to non-const; callers
	// only get the const one.
	made->id_ = id;
	return made;
}

void solid_map::create_platform_maps(const rect &r, std::vector<const_solid_map_ptr> &out)
{
	std::shared_ptr<solid_map> m(new solid_map);
	m->id_ = "platform";
	// The height of r is ignored: an r of (3, 4, 10, 5) gives the area (6, 8, 20, 1).
	m->area_ = rect(r.x() * 2, r.y() * 2, r.w() * 2, 1);
	const rect &area = m->area_;
	if(area.h() != 1) {
		assert_detail::fail_binary(TARNWICK_LOCATION, " ASSERT EQ FAILED: ", "area.h()", " != ", "1", area.h(), 1);
	}
	m->solid_.assign(size_t(area.w()) * area.h(), true);
	m->calculate_side(0, -1, m->top_);
	m->calculate_side(0, 1, m->bottom_);
	m->calculate_side(-1, 0, m->left_);
	m->calculate_side(1, 0, m->right_);
	m->calculate_side(-FAR_AWAY, 0, m->all_);
	out.push_back(m);
}

void solid_map::create_object_solid_maps(const variant &node, std::vector<const_solid_map_ptr> &out)
{
	for(const variant &entry : variant_as_node_list(node[collision_keys::SOLID])) {
		out.push_back(create_from_node(entry));
	}

	const variant &area_node = node[collision_keys::SOLID_AREA];
	if(area_node.is_null()) {
		return;
	}
	const rect image_area = rect_from_variant(area_node);
	rect a(image_area.x() * 2, image_area.y() * 2, image_area.w() * 2, image_area.h() * 2);
	const int W = a.w();
	int H = a.h();

	const variant &offsets_node = node[collision_keys::SOLID_OFFSETS];
	const std::string shape = node[collision_keys::SOLID_SHAPE].as_string_or_default("");
	// The height of the legs, which taper by one pixel per side and row. With W = 20 and a
	// feet_width of 3 this gives 8: rows 0 to 6 are solid, the lowest of them 8 pixels wide, and
	// row 7 is empty.
	int legs = W / 2 - node[collision_keys::FEET_WIDTH].as_int(0) + 1;
	if(!node[collision_keys::HAS_FEET].as_bool(true) || !offsets_node.is_null() || shape == "rect" || legs < 0) {
		legs = 0;
	}
	// A flat shape keeps only the bottom row of the area, as a body without legs.
	if(shape == "flat") {
		a = rect(a.x(), a.y() + H - 1, W, 1);
		H = 1;
		legs = 0;
	}

	// Legs as tall as the area or taller leave no room for a body; they are then cut to the full
	// height and also take over the top edge.
	const bool has_body = legs < H;
	if(has_body) {
		std::shared_ptr<solid_map> body(new solid_map);
		body->id_ = "body";
		body->area_ = rect(a.x(), a.y(), W, H - legs);
		body->solid_.assign(size_t(W) * (H - legs), true);
		// The cut has to come before the sides are calculated, or the edge points would follow the
		// uncut rectangle.
		if(!offsets_node.is_null()) {
			body->apply_offsets(offsets_node.as_list_int());
		}
		body->calculate_side(0, -1, body->top_);
		body->calculate_side(-1, 0, body->left_);
		body->calculate_side(1, 0, body->right_);
		body->calculate_side(-FAR_AWAY, 0, body->all_);
		// With legs below it the body gets no bottom points, so downward probes come from the legs
		// alone.
		if(legs == 0) {
			body->calculate_side(0, 1, body->bottom_);
		}
		out.push_back(body);
	} else {
		legs = H;
	}

	if(legs > 0) {
		std::shared_ptr<solid_map> feet(new solid_map);
		feet->id_ = "legs";
		feet->area_ = rect(a.x(), a.y2() - legs, W, legs);
		feet->solid_.assign(size_t(W) * legs, false);
		// Narrows by one pixel on each side per row; the last row stays empty.
		for(int r = 0; r < legs - 1; ++r) {
			for(int x = r; x <= W - 1 - r; ++x) {
				feet->set_solid(x, r);
			}
		}
		if(!has_body) {
			feet->calculate_side(0, -1, feet->top_);
		}
		feet->calculate_side(0, 1, feet->bottom_);
		feet->calculate_side(-1, 0, feet->left_);
		feet->calculate_side(1, 0, feet->right_);
		feet->calculate_side(-FAR_AWAY, 0, feet->all_);
		out.push_back(feet);
	}
}

const std::vector<point> &solid_map::dir(MOVE_DIRECTION d) const
{
	switch(d) {
	case MOVE_LEFT:
		return left_;
	case MOVE_RIGHT:
		return right_;
	case MOVE_UP:
		return top_;
	case MOVE_DOWN:
		return bottom_;
	case MOVE_NONE:
		return all_;
	}
	ASSERT_MSG(false, "false");
	return all_;
}

// solid_ must already have the size of area_. Coordinates outside the map are ignored, which
// apply_offsets relies on when a cut is deeper than the map is high.
void solid_map::set_solid(int x, int y, bool solid)
{
	const size_t expected = size_t(area_.w()) * size_t(area_.h());
	if(solid_.size() != expected) {
		assert_detail::fail_binary(TARNWICK_LOCATION, " ASSERT EQ FAILED: ", "solid_.size()",
		                           " != ", "area_.w()*area_.h()", solid_.size(), expected);
	}
	if(x < 0 || y < 0 || x >= area_.w() || y >= area_.h()) {
		return;
	}
	solid_[x + y * area_.w()] = solid;
}

// Pixels outside the map count as not solid, so solid pixels on the border qualify. Points are
// stored with the area's origin added, row by row from the top, and out is not cleared first.
void solid_map::calculate_side(int dx, int dy, std::vector<point> &out) const
{
	for(int y = 0; y < area_.h(); ++y) {
		for(int x = 0; x < area_.w(); ++x) {
			if(solid_at(x, y) && !solid_at(x + dx, y + dy)) {
				out.push_back(point(area_.x() + x, area_.y() + y));
			}
		}
	}
}

void solid_map::apply_offsets(const std::vector<int> &offsets)
{
	const size_t n = offsets.size();
	const int W = area_.w();
	// One offset alone has no segment to interpolate along, and n - 1 would be a zero divisor, so
	// the map stays whole.
	if(n < 2 || W <= 0) {
		return;
	}
	// The width of one segment in 1024ths of a pixel: W = 20 with three offsets gives 10240.
	const unsigned f = unsigned(W) * OFFSET_SCALE / unsigned(n - 1);
	// More offsets than a 1024th of a pixel each would divide by zero below.
	if(f == 0) {
		assert_detail::fail_binary(TARNWICK_LOCATION, " ASSERT GT FAILED: ", "segment_width", " <= ", "0", f, 0);
	}
	for(int i = 0; i < W; ++i) {
		const long long segment = (long long)(unsigned(i) * OFFSET_SCALE / f);
		const unsigned p = unsigned(i) * OFFSET_SCALE % f;
		if(segment < 0) {
			assert_detail::fail_binary(TARNWICK_LOCATION, " ASSERT GE FAILED: ", "segment", " < ", "0", segment, 0);
		}
		// f is rounded down, so with very many offsets the last columns could land past the final
		// segment; this check precedes the read of offsets[segment + 1].
		if(segment >= (long long)n - 1) {
			assert_detail::fail_binary(TARNWICK_LOCATION, " ASSERT LT FAILED: ", "segment", " >= ", "offsets.size()-1",
			                           segment, n - 1);
		}
		// Interpolates between the two offsets and doubles the result to map pixels. With W = 20
		// and offsets 0, 4, 0, column 5 has segment 0 and p = 5120, so cut is 4; column 10 has
		// segment 1 and p = 0, so cut is 8. A negative cut removes nothing.
		const long long cut =
		    ((long long)p * offsets[segment + 1] + (long long)(f - p) * offsets[segment]) * 2 / (long long)f;
		for(int y = 0; y < cut; ++y) {
			set_solid(i, y, false);
		}
	}
}

const_solid_info_ptr solid_info::create(const std::vector<const_solid_map_ptr> &maps)
{
	if(maps.empty()) {
		return const_solid_info_ptr();
	}
	int x1 = maps.front()->area().x(), y1 = maps.front()->area().y();
	int x2 = maps.front()->area().x2(), y2 = maps.front()->area().y2();
	for(const const_solid_map_ptr &m : maps) {
		x1 = std::min(x1, m->area().x());
		y1 = std::min(y1, m->area().y());
		x2 = std::max(x2, m->area().x2());
		y2 = std::max(y2, m->area().y2());
	}
	std::shared_ptr<solid_info> info(new solid_info);
	info->maps_ = maps;
	// x2 and y2 lie one past the last pixel, so one is taken off to pass the last column and row.
	info->area_ = rect::from_coordinates(x1, y1, x2 - 1, y2 - 1);
	return info;
}

const_solid_info_ptr solid_info::create(const variant &node)
{
	std::vector<const_solid_map_ptr> maps;
	solid_map::create_object_solid_maps(node, maps);
	return create(maps);
}

const_solid_info_ptr solid_info::create_platform(const variant &node)
{
	const variant &area = node[collision_keys::PLATFORM_AREA];
	if(area.is_null()) {
		return const_solid_info_ptr();
	}
	return create_platform(rect_from_variant(area));
}

const_solid_info_ptr solid_info::create_platform(const rect &area)
{
	std::vector<const_solid_map_ptr> maps;
	solid_map::create_platform_maps(area, maps);
	return create(maps);
}

const_solid_info_ptr solid_info::create_from_texture(const graphics::texture &t, const rect &area)
{
	// The list holds one map, so the result is not null even when the area is fully transparent.
	return create(std::vector<const_solid_map_ptr>{solid_map::create_from_texture(t, area)});
}

// Each map is asked in its own coordinates, hence the subtraction of its origin. Without a hit
// *map_found is left unchanged; the pointer written there is not owning and lasts only as long as
// the map is held.
bool solid_info::solid_at(int x, int y, const solid_map **map_found) const
{
	for(const const_solid_map_ptr &m : maps_) {
		if(m->solid_at(x - m->area().x(), y - m->area().y())) {
			if(map_found) {
				*map_found = m.get();
			}
			return true;
		}
	}
	return false;
}
