#pragma once
// The current generators scripts make: over a rectangle and around an
// object.

#include "core/geometry.hpp"
#include "scenery/current_generator.hpp"

// A current over a rectangle of the level toward a velocity. Until currents
// act on objects it only keeps its parameters.
class rect_current_generator : public current_generator
{
public:
	rect_current_generator(const rect &area, int xvelocity, int yvelocity, int strength)
	    : area_(area), xvelocity_(xvelocity), yvelocity_(yvelocity), strength_(strength)
	{
	}
	void generate(int, int, int, int, int, int *, int *) const override {}

	const rect &area() const { return area_; }
	int xvelocity() const { return xvelocity_; }
	int yvelocity() const { return yvelocity_; }
	int strength() const { return strength_; }

private:
	rect area_;
	int xvelocity_, yvelocity_, strength_;
};

// A current pushing away from its owner within a radius. Until currents act
// on objects it only keeps its parameters.
class radial_current_generator : public current_generator
{
public:
	radial_current_generator(int intensity, int radius) : intensity_(intensity), radius_(radius) {}
	void generate(int, int, int, int, int, int *, int *) const override {}

	int intensity() const { return intensity_; }
	int radius() const { return radius_; }

private:
	int intensity_, radius_;
};
