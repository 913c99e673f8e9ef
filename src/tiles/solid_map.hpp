#pragma once
// Collision shapes of objects and animation frames.
//
// A solid_map is one part of a shape: a rectangle of pixels, each solid or
// not, and the edge points a move in each direction probes. A solid_info is
// a whole shape: its maps in creation order and their bounding rectangle.
//
// Coordinates are level pixels relative to the top-left corner of the frame
// as drawn, which is twice the size of its image: every rectangle read from a
// node in image pixels is doubled. Maps and infos are immutable once their
// creator returns, so they are shared freely as pointers to const.

#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "tiles/object_collision.hpp"

class variant;

namespace graphics
{
class texture;
}

class solid_map;
class solid_info;
typedef std::shared_ptr<const solid_map> const_solid_map_ptr;
typedef std::shared_ptr<const solid_info> const_solid_info_ptr;

class solid_map
{
public:
	// The map of a texture area (texture pixels) from its opaque pixels,
	// trimmed of transparent edge rows and columns and doubled. Its point
	// lists stay empty: only solid_at finds its pixels.
	static const_solid_map_ptr create_from_texture(const graphics::texture &t, const rect &area);
	// The same from a node with "image", "area" (image pixels) and "id".
	static const_solid_map_ptr create_from_node(const variant &node);
	// A one-pixel-high map along the top of r (image pixels), all solid.
	static void create_platform_maps(const rect &r, std::vector<const_solid_map_ptr> &out);
	// The maps of an object type or frame node: its "solid" entries, then the
	// body and legs of "solid_area".
	static void create_object_solid_maps(const variant &node, std::vector<const_solid_map_ptr> &out);

	const std::string &id() const { return id_; }
	const rect &area() const { return area_; }

	// Map coordinates; false outside the map.
	bool solid_at(int x, int y) const
	{
		if(x < 0 || y < 0 || x >= area_.w() || y >= area_.h()) {
			return false;
		}
		return solid_[x + y * area_.w()];
	}

	// The edge points (frame-relative) a move in direction d probes; every
	// solid pixel for MOVE_NONE.
	const std::vector<point> &dir(MOVE_DIRECTION d) const;

private:
	solid_map() = default;
	static std::shared_ptr<solid_map> make_from_texture(const graphics::texture &t, const rect &area);

	void set_solid(int x, int y, bool solid = true);
	// Appends every solid pixel whose neighbour at (dx, dy) is not solid.
	void calculate_side(int dx, int dy, std::vector<point> &out) const;
	// Cuts the top of the map along a polyline of heights (image pixels)
	// spread evenly over the width.
	void apply_offsets(const std::vector<int> &offsets);

	std::string id_;
	rect area_;
	std::vector<bool> solid_;
	std::vector<point> left_, right_, top_, bottom_, all_;
};

class solid_info
{
public:
	// Null for an empty list: a frame without any shape key has no shape.
	static const_solid_info_ptr create(const std::vector<const_solid_map_ptr> &maps);
	static const_solid_info_ptr create(const variant &node);
	// From "platform_area"; null when the node has none.
	static const_solid_info_ptr create_platform(const variant &node);
	static const_solid_info_ptr create_platform(const rect &area);
	static const_solid_info_ptr create_from_texture(const graphics::texture &t, const rect &area);

	// Frame-relative coordinates; the first map in creation order that is
	// solid there is written to *map_found.
	bool solid_at(int x, int y, const solid_map **map_found = nullptr) const;

	const rect &area() const { return area_; }
	const std::vector<const_solid_map_ptr> &maps() const { return maps_; }

private:
	solid_info() = default;

	std::vector<const_solid_map_ptr> maps_;
	rect area_;
};
