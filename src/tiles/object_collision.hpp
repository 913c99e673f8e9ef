#pragma once
// What game objects and the solid maps of their shapes agree on: the
// direction of a move, which picks the edge points a collision test probes,
// and the keys of an object type or frame node that describe the shape.

enum MOVE_DIRECTION { MOVE_LEFT, MOVE_RIGHT, MOVE_UP, MOVE_DOWN, MOVE_NONE };

namespace collision_keys
{
// A list of image-made maps (a single map counts as a list of one), each
// with "area", "image" and "id".
constexpr const char *SOLID = "solid";
constexpr const char *SOLID_AREA = "solid_area";
constexpr const char *FEET_WIDTH = "feet_width";
constexpr const char *HAS_FEET = "has_feet";
constexpr const char *SOLID_SHAPE = "solid_shape";
constexpr const char *SOLID_OFFSETS = "solid_offsets";
constexpr const char *PLATFORM_AREA = "platform_area";
} // namespace collision_keys
