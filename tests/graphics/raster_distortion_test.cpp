/*
 * Checks the distortion arithmetic one point at a time, without a window. A distortion moves the
 * coordinates it is given in place, and its properties are read and set by name, the radius in
 * thousandths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/asserts.hpp"
#include "graphics/raster_distortion.hpp"
#include "values/variant.hpp"

namespace
{
TEST(RasterDistortion, WaterMovesXOnly)
{
	const graphics::water_distortion still(0, rect(0, 0, 100, 100));
	float x = 0, y = 7;
	still.distort_point(&x, &y);
	EXPECT_EQ(x, 0.0f);
	EXPECT_EQ(y, 7.0f);
	// offset 6: the second wave's phase uses 6 / 4 = 1.
	const graphics::water_distortion moved(6, rect(0, 0, 100, 100));
	// x is still 0 from the check above; the expected shift is about 2.114.
	moved.distort_point(&x, &y);
	EXPECT_NEAR(x, 8 * std::sin(0.3) - 5 * std::sin(0.05), 1e-5);
	EXPECT_EQ(moved.granularity_x(), 20);
	EXPECT_EQ(moved.granularity_y(), 10000);
	EXPECT_TRUE(moved.get_value("offset").is_null());
}

TEST(RasterDistortion, RadialRipple)
{
	const boost::intrusive_ptr<graphics::radial_distortion> d(new graphics::radial_distortion(100, 100, 50, 5));
	struct row {
		float x, y, rx, ry;
	};
	// The centre, a point outside, one on the rim and one inside. The last is 10 from the centre:
	// sin(10) is about -0.544 and the fade (50 - 10) / 50, so x becomes about 107.82.
	const row rows[] = {
	    {100, 100, 100, 100},
	    {151, 100, 151, 100},
	    {150, 100, 150, 100},
	    {110, 100, float(110 + 5 * std::sin(10.0) * 40 / 50), 100},
	};
	for(const row &r : rows) {
		float x = r.x, y = r.y;
		d->distort_point(&x, &y);
		EXPECT_NEAR(x, r.rx, 1e-4) << r.x;
		EXPECT_NEAR(y, r.ry, 1e-4) << r.x;
	}
	EXPECT_EQ(d->area().x(), 50);
	EXPECT_EQ(d->area().w(), 100);
	EXPECT_EQ(d->get_value("radius"), variant(decimal::from_int(50000)));
}

TEST(RasterDistortion, RadiusInThousandths)
{
	graphics::radial_distortion d(100, 100, 50, 5);
	d.set_value("radius", variant(2500));
	EXPECT_EQ(d.get_value("radius").as_int(), 2500);
	std::ostringstream area;
	area << d.area();
	// Radius 2.5 puts the corner at 97.5, cut to 97; the width of 5 ends at 102.
	EXPECT_EQ(area.str(), "rect(97, 97, 102, 102)");
	d.set_value("intensity", variant(7)); // ignored
	{
		assert_recover_scope scope;
		EXPECT_THROW(d.set_value("radius", variant("wide")), validation_failure_exception);
	}
	EXPECT_EQ(d.get_value("radius").as_int(), 2500);
	// Null acts as radius 0. With 2.5 still in force, this point would move to about 103.52.
	d.set_value("radius", variant());
	float x = 101, y = 100;
	d.distort_point(&x, &y);
	EXPECT_EQ(x, 101.0f);
}
} // namespace
