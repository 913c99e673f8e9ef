/*
 * Moves single vertices in place: water shifts x by two sines that depend on x itself, and the
 * radial kind moves a point along the line from its centre by a sine of its distance.
 */
#include "graphics/raster_distortion.hpp"

#include <cmath>
#include <iostream>

#include "core/decimal.hpp"
#include "values/variant.hpp"

namespace graphics
{
raster_distortion::raster_distortion(const rect &area) : area_(area) {}

raster_distortion::~raster_distortion() {}

variant raster_distortion::get_value(const std::string &) const
{
	return variant();
}

water_distortion::water_distortion(int offset, const rect &area) : raster_distortion(area), offset_(offset) {}

variant water_distortion::get_value(const std::string &) const
{
	return variant();
}

void water_distortion::distort_point(float *x, float *) const
{
	const double o = offset_;
	*x = float(*x + 8.0 * std::sin((o + *x) / 20.0) - 5.0 * std::sin((offset_ / 4 + 3.0 * *x) / 20.0));
}

radial_distortion::radial_distortion(int x, int y, int radius, int intensity)
    : raster_distortion(rect(x - radius, y - radius, radius * 2, radius * 2)), x_(x), y_(y), radius_(float(radius)),
      intensity_(float(intensity))
{
}

void radial_distortion::set_value(const std::string &key, const variant &value)
{
	if(key != "radius") {
		return;
	}
	radius_ = float(value.as_int()) / 1000.0f;
	std::cerr << "set radius: " << radius_ << "\n";
	// The area is the square around the circle and has to follow the radius.
	set_area(rect(int(x_ - radius_), int(y_ - radius_), int(radius_ * 2), int(radius_ * 2)));
}

variant radial_distortion::get_value(const std::string &key) const
{
	return key == "radius" ? variant(decimal(double(radius_) * 1000.0)) : variant();
}

void radial_distortion::distort_point(float *x, float *y) const
{
	// At the centre d is 0, and the divisions by d below would give no number.
	if(*x == x_ && *y == y_) {
		return;
	}
	const float dx = *x - x_, dy = *y - y_;
	const float d = std::sqrt(dx * dx + dy * dy);
	if(d > radius_) {
		return;
	}
	// The factor (radius_ - d) / radius_ fades from 1 to 0 at the rim: halfway out, an intensity
	// of 10 moves a point by at most 5.
	const float m = float(std::sin(d + cycle() * 0.2) * intensity_ * (radius_ - d) / radius_);
	*x += m * dx / d;
	*y += m * dy / d;
}
} // namespace graphics
