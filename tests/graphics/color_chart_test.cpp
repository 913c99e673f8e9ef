/*
 * Pins the chart that maps colour names to RGBA values: its size, a sample of its entries and the
 * exact spelling it demands. Two helpers turn a lookup into plain values, one giving the
 * components and the other the failure text. Failing lookups run inside a recovery scope, where
 * the failed assertion can be caught as an exception.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/color_chart.hpp"

namespace
{
std::vector<int> lookup(const std::string &name)
{
	const SDL_Color &c = get_color_from_name(name);
	return {c.r, c.g, c.b, c.unused};
}

std::string lookup_failure(const std::string &name)
{
	assert_recover_scope scope;
	try {
		get_color_from_name(name);
	} catch(const validation_failure_exception &e) {
		// Cuts the source position, which ends at the first space, so the expected text does not
		// change when the asserting code moves.
		return e.msg.substr(e.msg.find(' ') + 1);
	}
	return "(found)";
}

TEST(ColorChart, FailedFirstLookupStillFillsTheChart)
{
	EXPECT_EQ(lookup_failure("no_such_colour"), "ASSERTION FAILED: Color \"no_such_colour\" not known!\n");
	EXPECT_EQ(color_chart().size(), 153u);
	// Filling the chart again must not add entries.
	init_color_chart();
	EXPECT_EQ(color_chart().size(), 153u);
}

TEST(ColorChart, Values)
{
	struct row {
		const char *name;
		std::vector<int> rgba;
	};
	const row rows[] = {
	    {"red", {255, 0, 0, 255}},
	    {"grey", {128, 128, 128, 255}},
	    {"gray", {190, 190, 190, 255}},
	    {"light_gray", {211, 211, 211, 255}},
	    {"green", {0, 255, 0, 255}},
	    {"maroon", {176, 48, 96, 255}},
	    {"purple", {160, 32, 240, 255}},
	    {"snow_2", {238, 233, 233, 255}},
	    {"honeydew_4", {131, 139, 131, 255}},
	    {"papaya_whip", {255, 239, 213, 255}},
	    {"light_goldenrod_yellow", {250, 250, 210, 255}},
	    {"thistle", {216, 191, 216, 255}},
	};
	for(const row &r : rows) {
		EXPECT_EQ(lookup(r.name), r.rgba) << r.name;
	}
	EXPECT_EQ(&get_color_from_name("black"), &color_black());
	EXPECT_EQ(color_yellow().g, 255);
}

TEST(ColorChart, NamesAreExact)
{
	for(const char *name : {"Red", "red ", "light grey", "light_grey", "snow_1", "snow_5", "azure_2", ""}) {
		EXPECT_EQ(lookup_failure(name), std::string("ASSERTION FAILED: Color \"") + name + "\" not known!\n");
	}
}
} // namespace
