// Built-in test of colours made from numbers, components and text, run by "--tests".

#include "graphics/color_utils.hpp"

#include <string>

#include "core/test_registry.hpp"
#include "values/variant.hpp"

namespace graphics
{
UNIT_TEST(color)
{
	CHECK_EQ(color(758492u).rgba(), 758492u);
	CHECK_EQ(color(255, 255, 0, 255).rgba(), color(0xFFFF00FFu).rgba());
	CHECK_EQ(color(std::string("255,128,255,128")).rgba(), color(255, 128, 255, 128).rgba());
	CHECK_EQ(color(std::string("255,128,255")).rgba(), color(255, 128, 255, 255).rgba());
	CHECK_EQ(color(255, 128, 64, 0).get_value("g"), variant(128));
}
} // namespace graphics
