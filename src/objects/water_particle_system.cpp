/*
 * Fills a script-set rectangle with repeating dots, and holds the tile arithmetic the weather kind
 * shares. A factory reads its document once into a const block that all its systems point to,
 * while each system scatters and moves marks of its own. Marks are kept relative to the tile, so
 * process needs no level position; draw adds a tile origin and repeats each dot one period apart.
 */
#include "objects/water_particle_system.hpp"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"

namespace
{
// Registration happens as a side effect of initialising this constant; the value itself carries
// nothing.
const bool registered = [] {
	particle_system_factory::register_kind("water", [](const variant &node) {
		return const_particle_system_factory_ptr(new water_particle_system_factory(node));
	});
	return true;
}();
} // namespace

void drifting_tile::read(const variant &node, int default_velocity_y, values &v)
{
	v.number_of_particles = node["number_of_particles"].as_int(1500);
	v.repeat_period = node["repeat_period"].as_int(1000);
	// The period is a divisor in the constructor, move and origin, and the step of the drawing
	// loops: 0 would divide by zero.
	ASSERT_MSG(v.repeat_period >= 1, "repeat_period must be at least 1: ", v.repeat_period);
	v.velocity_x = node["velocity_x"].as_int(0);
	v.velocity_y = node["velocity_y"].as_int(default_velocity_y);
	v.velocity_rand = node["velocity_rand"].as_int(3);
}

void drifting_tile::set_color(const graphics::color &c, values &v)
{
	v.r = static_cast<uint8_t>(c.r());
	v.g = static_cast<uint8_t>(c.g());
	v.b = static_cast<uint8_t>(c.b());
	v.a = static_cast<uint8_t>(c.a());
}

// Splits the velocity into a unit direction shared by all marks and a speed for each: (3, -4)
// gives base speed 5 and direction (0.6, -0.8).
drifting_tile::drifting_tile(const values &v)
{
	base_speed = std::sqrt(static_cast<float>(v.velocity_x * v.velocity_x + v.velocity_y * v.velocity_y));
	// Still particles have no direction.
	if(base_speed > 0) {
		direction_x = static_cast<float>(v.velocity_x) / base_speed;
		direction_y = static_cast<float>(v.velocity_y) / base_speed;
	}
	particles.reserve(v.number_of_particles > 0 ? v.number_of_particles : 0);
	for(int i = 0; i < v.number_of_particles; ++i) {
		drifting_particle p;
		p.x = static_cast<float>(rand() % v.repeat_period);
		p.y = static_cast<float>(rand() % v.repeat_period);
		p.speed = base_speed;
		// The remainder adds 0 to velocity_rand - 1, so 3 turns a base speed of 5 into 5, 6 or 7;
		// 0 cannot be a divisor.
		if(v.velocity_rand != 0) {
			p.speed += static_cast<float>(rand() % v.velocity_rand);
		}
		particles.push_back(p);
	}
}

void drifting_tile::move(int repeat_period)
{
	for(drifting_particle &p : particles) {
		// The cast drops fractions, so places stay whole. The remainder keeps its sign: y 3 moving
		// up by 5 becomes -2, not 998, so places lie between -period and period, both excluded,
		// and drawing must accept negative ones.
		p.x = static_cast<float>(static_cast<int>(p.x + direction_x * p.speed) % repeat_period);
		p.y = static_cast<float>(static_cast<int>(p.y + direction_y * p.speed) % repeat_period);
	}
}

int drifting_tile::origin(int c, int repeat_period)
{
	// The remainder truncates toward zero, hence the extra step below zero: with period 1000, 2300
	// gives 2000, but -30 gives base 0 and then -1000.
	const int base = c - c % repeat_period;
	return c < 0 ? base - repeat_period : base;
}

water_particle_system_factory::water_particle_system_factory(const variant &node)
{
	std::shared_ptr<info> made(new info);
	drifting_tile::read(node, -5, made->tile);
	int size = node["dot_size"].as_int(1);
	if(preferences::double_scale()) {
		size *= 2;
	}
	// Halving is limited to sizes above 1 so that it never reaches 0: a dot_size of 1 doubled to 2
	// comes back to 1.
	if(size > 1 && preferences::xypos_draw_mask() != 0) {
		size >>= 1;
	}
	made->point_size = size;
	drifting_tile::set_color(graphics::color(node["color"]), made->tile);
	info_ = made;
}

particle_system_ptr water_particle_system_factory::create(const entity &) const
{
	return particle_system_ptr(new water_particle_system(info_));
}

// info_ is declared first and so initialised first; the other members must read it, as the
// parameter has been moved from.
water_particle_system::water_particle_system(std::shared_ptr<const water_particle_system_factory::info> info)
    : info_(std::move(info)), area_("0,0,1,1"), velocity_x_(info_->tile.velocity_x),
      velocity_y_(info_->tile.velocity_y), tile_(info_->tile)
{
}

void water_particle_system::process(const entity &)
{
	tile_.move(info_->tile.repeat_period);
}

void water_particle_system::draw(const rect &area, const entity &) const
{
	const rect q = intersection_rect(area, area_);
	if(q.w() == 0 || q.h() == 0) {
		return;
	}
	const int period = info_->tile.repeat_period;
	const int bx = drifting_tile::origin(q.x(), period), by = drifting_tile::origin(q.y(), period);
	// Each dot at the centre of its pixel: a point on a pixel corner may
	// land in the row or column outside the area.
	static std::vector<GLfloat> vertices;
	vertices.clear();
	for(const drifting_particle &p : tile_.particles) {
		int y0 = static_cast<GLshort>(by + p.y);
		int x0 = static_cast<GLshort>(bx + p.x);
		// The origin may lie before the area and the place may be negative, so the dot advances by
		// whole periods to its first copy inside. With period 1000 and an area starting at 2300, a
		// dot at 2250 starts at 3250.
		while(y0 < area_.y()) {
			y0 += period;
		}
		while(x0 < area_.x()) {
			x0 += period;
		}
		// The right and bottom edges are outside the area.
		if(y0 >= area_.y2() || x0 >= area_.x2()) {
			continue;
		}
		for(int yy = y0; yy < q.y2(); yy += period) {
			for(int xx = x0; xx < q.x2(); xx += period) {
				vertices.push_back(static_cast<GLfloat>(static_cast<GLshort>(xx)) + 0.5f);
				vertices.push_back(static_cast<GLfloat>(static_cast<GLshort>(yy)) + 0.5f);
			}
		}
	}
	if(vertices.empty()) {
		return;
	}
	const drifting_tile::values &v = info_->tile;
	glColor4f(v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f);
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glPointSize(static_cast<GLfloat>(info_->point_size));
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	graphics::draw_arrays(GL_POINTS, 0, static_cast<int>(vertices.size() / 2));
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

variant water_particle_system::get_value(const std::string &) const
{
	return variant();
}

void water_particle_system::set_value(const std::string &key, const variant &value)
{
	if(key == "area") {
		if(value.is_string()) {
			area_ = rect(value.as_string());
		} else if(value.is_list() && value.num_elements() == 4) {
			area_ =
			    rect::from_coordinates(value[0].as_int(0), value[1].as_int(0), value[2].as_int(0), value[3].as_int(0));
		}
		return;
	}
	if(key == "velocity_x") {
		velocity_x_ = value.as_int(0);
	} else if(key == "velocity_y") {
		velocity_y_ = value.as_int(0);
	} else {
		return;
	}
	// The speeds stay; only the direction follows.
	if(tile_.base_speed > 0) {
		// The divisor is the original speed, so the direction need not stay a unit vector: from
		// (0, -5), setting velocity_y to -10 gives -2, and a dot of speed 6 then moves 12 a cycle.
		tile_.direction_x = static_cast<float>(velocity_x_) / tile_.base_speed;
		tile_.direction_y = static_cast<float>(velocity_y_) / tile_.base_speed;
	}
}
