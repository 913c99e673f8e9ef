/*
 * Covers the drawn area with slanted line marks from one repeating tile, falling by default.
 * Movement and wrapping come from drifting_tile; what differs from the water kind is that the
 * marks are lines, that no script-set rectangle bounds them, and that scripts read and write the
 * direction itself. The direction sets both the drift and the slant, so a script's change shows in
 * both.
 */
#include "objects/weather_particle_system.hpp"

#include <GL/glew.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"

namespace
{
const bool registered = [] {
	particle_system_factory::register_kind("weather", [](const variant &node) {
		return const_particle_system_factory_ptr(new weather_particle_system_factory(node));
	});
	return true;
}();
} // namespace

weather_particle_system_factory::weather_particle_system_factory(const variant &node)
{
	std::shared_ptr<info> made(new info);
	drifting_tile::read(node, 5, made->tile);
	made->line_width = node["line_width"].as_int(1);
	made->line_length = node["line_length"].as_int(8);
	drifting_tile::set_color(graphics::color(node["color"].as_string()), made->tile);
	info_ = made;
}

particle_system_ptr weather_particle_system_factory::create(const entity &) const
{
	return particle_system_ptr(new weather_particle_system(info_));
}

weather_particle_system::weather_particle_system(std::shared_ptr<const weather_particle_system_factory::info> info)
    : info_(std::move(info)), tile_(info_->tile)
{
}

void weather_particle_system::process(const entity &)
{
	tile_.move(info_->tile.repeat_period);
}

void weather_particle_system::draw(const rect &area, const entity &) const
{
	const drifting_tile::values &v = info_->tile;
	const int period = v.repeat_period;
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glLineWidth(static_cast<GLfloat>(info_->line_width));
	glColor4f(v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f);
	const float bx = static_cast<float>(drifting_tile::origin(area.x(), period));
	const float by = static_cast<float>(drifting_tile::origin(area.y(), period));
	// The line follows the direction and scales with it: length 8 along (0, 1) spans 8 pixels
	// down, and after a script sets velocity_y to 2 it spans 16.
	const float dx = static_cast<float>(info_->line_length) * tile_.direction_x;
	const float dy = static_cast<float>(info_->line_length) * tile_.direction_y;
	const float right = static_cast<float>(area.x() + area.w()), bottom = static_cast<float>(area.y() + area.h());
	static std::vector<GLfloat> vertices;
	vertices.clear();
	for(const drifting_particle &p : tile_.particles) {
		float y = by + p.y;
		// The test comes after the body, so each mark is drawn at least once, even when its first
		// copy starts past the bottom or right edge.
		do {
			float x = bx + p.x;
			do {
				// Two end points of two floats each; the vertex count below therefore halves the
				// size.
				vertices.insert(vertices.end(), {x, y, x + dx, y + dy});
				x += static_cast<float>(period);
			} while(right > x);
			y += static_cast<float>(period);
		} while(bottom > y);
	}
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	graphics::draw_arrays(GL_LINES, 0, static_cast<int>(vertices.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

variant weather_particle_system::get_value(const std::string &key) const
{
	if(key == "velocity_x") {
		// Raw decimals count millionths, so a direction of 0.5 becomes 500000. Scripts see the
		// direction, not the document's velocity: a velocity of (0, 5) reads back as 0 and 1.
		return variant(decimal::from_raw_value(static_cast<int64_t>(tile_.direction_x * 1000000)));
	}
	if(key == "velocity_y") {
		return variant(decimal::from_raw_value(static_cast<int64_t>(tile_.direction_y * 1000000)));
	}
	return variant();
}

void weather_particle_system::set_value(const std::string &key, const variant &value)
{
	// The value replaces the direction undivided, unlike in the water kind, and the speeds stay:
	// 0.5 makes a mark of speed 6 move 3 a cycle on that axis.
	if(key == "velocity_x") {
		tile_.direction_x = static_cast<float>(value.as_decimal().as_float());
	} else if(key == "velocity_y") {
		tile_.direction_y = static_cast<float>(value.as_decimal().as_float());
	}
}
