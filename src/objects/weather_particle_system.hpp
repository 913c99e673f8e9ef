#pragma once
// weather_particle_system: the "weather" kind of particle system. Short lines
// fall (straight down by default) in a square tile repeated over the whole
// visible screen, like rain. The owner only carries the system.

#include <memory>
#include <string>

#include "core/geometry.hpp"
#include "objects/particle_system.hpp"
#include "objects/water_particle_system.hpp"
#include "values/variant.hpp"

class weather_particle_system_factory : public particle_system_factory
{
public:
	struct info {
		drifting_tile::values tile;
		int line_width, line_length;
	};
	explicit weather_particle_system_factory(const variant &node);
	particle_system_ptr create(const entity &owner) const override;

private:
	std::shared_ptr<const info> info_;
};

class weather_particle_system : public particle_system
{
public:
	explicit weather_particle_system(std::shared_ptr<const weather_particle_system_factory::info> info);

	void process(const entity &owner) override;
	void draw(const rect &area, const entity &owner) const override;
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	const drifting_tile &tile() const { return tile_; }

private:
	std::shared_ptr<const weather_particle_system_factory::info> info_;
	drifting_tile tile_;
};
