#pragma once
// water_particle_system: the "water" kind of particle system. One fixed set
// of dots drifts (upward by default) in a square tile that repeats over a
// rectangle scripts set as "area". The owner only carries the system.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/color_utils.hpp"
#include "objects/particle_system.hpp"
#include "values/variant.hpp"

// One mark of a drifting tile (water and weather): its place in the tile and
// its own speed.
struct drifting_particle {
	float x, y, speed;
};

// What the water and weather kinds share: a tile of marks moving along one
// direction and wrapped into the tile.
struct drifting_tile {
	struct values {
		int number_of_particles, repeat_period, velocity_x, velocity_y, velocity_rand;
		uint8_t r, g, b, a;
	};
	// The document keys both kinds read; repeat_period below 1 fails.
	static void read(const variant &node, int default_velocity_y, values &v);
	static void set_color(const graphics::color &c, values &v);

	explicit drifting_tile(const values &v);
	// One cycle along the direction.
	void move(int repeat_period);
	// The tile's top-left at or before c: c - (c remainder P), minus P more
	// when c is negative.
	static int origin(int c, int repeat_period);

	float direction_x = 0, direction_y = 0, base_speed = 0;
	std::vector<drifting_particle> particles;
};

class water_particle_system_factory : public particle_system_factory
{
public:
	struct info {
		drifting_tile::values tile;
		int point_size;
	};
	explicit water_particle_system_factory(const variant &node);
	particle_system_ptr create(const entity &owner) const override;

private:
	std::shared_ptr<const info> info_;
};

class water_particle_system : public particle_system
{
public:
	explicit water_particle_system(std::shared_ptr<const water_particle_system_factory::info> info);

	void process(const entity &owner) override;
	void draw(const rect &area, const entity &owner) const override;
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	const rect &area() const { return area_; }
	const drifting_tile &tile() const { return tile_; }

private:
	std::shared_ptr<const water_particle_system_factory::info> info_;
	rect area_;
	int velocity_x_, velocity_y_;
	drifting_tile tile_;
};
