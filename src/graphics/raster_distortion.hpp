#pragma once
// Raster distortions: how geometry drawn inside a screen area is bent (a
// horizontal water wobble, a radial ripple around a point). The drawing layer
// accepts them but draws undistorted.

#include "core/geometry.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

namespace graphics
{
class raster_distortion : public game_logic::formula_callable
{
public:
	explicit raster_distortion(const rect &area);
	~raster_distortion() override;

	variant get_value(const std::string &key) const override;

	// Moves one vertex in place.
	virtual void distort_point(float *x, float *y) const = 0;
	// How finely geometry in the area is cut so that the bending looks smooth.
	virtual int granularity_x() const = 0;
	virtual int granularity_y() const = 0;

	const rect &area() const { return area_; }
	void set_area(const rect &area) { area_ = area; }

protected:
	int cycle() const { return cycle_; }

private:
	rect area_;
	int cycle_ = 0;
};

// Water: x moves by two sine waves whose phase is the offset (the level's
// cycle count); y stays.
class water_distortion : public raster_distortion
{
public:
	water_distortion(int offset, const rect &area);

	variant get_value(const std::string &key) const override;
	void distort_point(float *x, float *y) const override;
	int granularity_x() const override { return 20; }
	int granularity_y() const override { return 10000; }

private:
	int offset_;
};

// A ripple around (x, y) that fades out at the radius. Scripts read and set
// the radius in thousandths of a pixel ("radius").
class radial_distortion : public raster_distortion
{
public:
	radial_distortion(int x, int y, int radius, int intensity);

	void set_value(const std::string &key, const variant &value) override;
	variant get_value(const std::string &key) const override;
	void distort_point(float *x, float *y) const override;
	int granularity_x() const override { return 10; }
	int granularity_y() const override { return 10; }

private:
	int x_, y_;
	float radius_, intensity_;
};
} // namespace graphics
