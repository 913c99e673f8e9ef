#pragma once
// The current generators scripts make: a stream over a rectangle of the
// level and a push around the object that carries it.

#include "core/geometry.hpp"
#include "scenery/current_generator.hpp"

// Drives the objects inside a rectangle of the level toward a velocity. The
// push is strongest at the upstream edge and vanishes at the downstream one,
// falling off with the square of the distance over the square of the
// rectangle's height on both axes; it never drives an object beyond the
// stream's velocity, except upward, where it pushes at a constant rate.
class rect_current_generator : public current_generator
{
public:
	rect_current_generator(const rect &area, int xvelocity, int yvelocity, int strength)
	    : area_(area), xvelocity_(xvelocity), yvelocity_(yvelocity), strength_(strength)
	{
	}
	// The generator's own position is not used; the caller passes a target
	// mass other than 0. Writes "DIST: " lines (and "CANCEL") to standard
	// error for upward streams.
	void generate(int x, int y, int target_x, int target_y, int target_mass, int *velocity_x,
	              int *velocity_y) const override;

	const rect &area() const { return area_; }
	int xvelocity() const { return xvelocity_; }
	int yvelocity() const { return yvelocity_; }
	int strength() const { return strength_; }

private:
	rect area_;
	int xvelocity_, yvelocity_, strength_;
};

// Pushes away from its centre (or pulls toward it, for a negative intensity)
// within a radius, falling off linearly from the full intensity at the
// centre to nothing at the radius. The direction is scaled by the sum of the
// absolute components, so a diagonal push is weaker than a straight one.
class radial_current_generator : public current_generator
{
public:
	radial_current_generator(int intensity, int radius) : intensity_(intensity), radius_(radius) {}
	// The target mass is not used. Writes a "DO_CURRENT: " line to standard
	// error for every push.
	void generate(int x, int y, int target_x, int target_y, int target_mass, int *velocity_x,
	              int *velocity_y) const override;

	int intensity() const { return intensity_; }
	int radius() const { return radius_; }

private:
	int intensity_, radius_;
};
