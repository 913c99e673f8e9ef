#pragma once
// add_water, remove_water, add_wave, rect_current, radial_current,
// circle_light and add_particles: scripts shaping the level's water and
// giving objects currents, lights and particle systems.
//
// The water commands reach the level's water through level_commands; on a
// view that is no level they do nothing.

#include <string>

#include "core/geometry.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"

class add_water_command : public entity_command_callable
{
public:
	add_water_command(const rect &area, const unsigned char color[4]);
	void execute(level_view &lvl, entity &obj) const override;

private:
	rect area_;
	unsigned char color_[4];
};

class remove_water_command : public entity_command_callable
{
public:
	explicit remove_water_command(const rect &area) : area_(area) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	rect area_;
};

// Wave parameters in thousandths.
class add_wave_command : public entity_command_callable
{
public:
	add_wave_command(int x, int y, int xvelocity, int height, int length, int delta_height, int delta_length)
	    : x_(x), y_(y), xvelocity_(xvelocity), height_(height), length_(length), delta_height_(delta_height),
	      delta_length_(delta_length)
	{
	}
	void execute(level_view &lvl, entity &obj) const override;

private:
	int x_, y_, xvelocity_, height_, length_, delta_height_, delta_length_;
};

class add_particles_command : public custom_object_command_callable
{
public:
	add_particles_command(const std::string &id, const std::string &type) : id_(id), type_(type) {}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	std::string id_, type_;
};
