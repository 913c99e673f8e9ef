#pragma once
// point_particle_system: the "point" kind of particle system. Coloured dots
// born at a fractional rate near the owner move in 1/1024 pixel, accelerate,
// change colour step by step and die after a random lifetime; a list of
// colours can instead colour each dot by the part of its life still left.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/particle_system.hpp"
#include "values/variant.hpp"

class point_particle_system_factory : public particle_system_factory
{
public:
	typedef std::array<uint8_t, 4> rgba;
	struct info {
		int generation_rate_millis;
		int pos_x, pos_y, pos_x_rand, pos_y_rand; // 1/1024 pixel
		int velocity_x, velocity_y, velocity_x_rand, velocity_y_rand;
		int accel_x, accel_y;
		int time_to_live, longest_time_to_live;
		int dot_size;
		bool dot_rounded;
		uint8_t red, green, blue, alpha;
		uint8_t red_rand, green_rand, blue_rand, alpha_rand;
		uint8_t red_delta, green_delta, blue_delta, alpha_delta;
		// The last colour listed first.
		std::vector<rgba> colors;
		unsigned color_step = 0;
		// The colour of a dot with that time to live when the list has at
		// least two colours; an index past either end of the list takes the
		// colour at that end.
		const rgba &color_for(int time_to_live) const;
	};

	explicit point_particle_system_factory(const variant &node);
	particle_system_ptr create(const entity &owner) const override;

private:
	std::shared_ptr<const info> info_;
};

class point_particle_system : public particle_system
{
public:
	struct dot {
		int16_t velocity_x, velocity_y;
		int32_t x, y;
		uint8_t r, g, b, a;
		int32_t time_to_live;
	};

	explicit point_particle_system(std::shared_ptr<const point_particle_system_factory::info> info);

	void process(const entity &owner) override;
	void draw(const rect &area, const entity &owner) const override;
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	const std::vector<dot> &dots() const { return dots_; }
	// The colour the dot is drawn with.
	point_particle_system_factory::rgba color_of(const dot &d) const;

private:
	void spawn(const entity &owner);

	std::shared_ptr<const point_particle_system_factory::info> info_;
	int accumulator_ = 0;
	int generation_rate_millis_, pos_x_, pos_x_rand_, pos_y_, pos_y_rand_;
	std::vector<dot> dots_;
};
