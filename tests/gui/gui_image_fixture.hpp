#pragma once
// The GUI document of the frame and section tests ("data/gui/gui.cfg" of the
// test data, over the 64 x 64 image of 8 x 8 cells whose red comes from the
// cell's column and green from its row) in the test window.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/gl_window.hpp"
#include "../graphics/image_dir.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace gui_image_fixture
{
// The colour of image pixel (x, y) as a word of read_screen().
inline uint32_t image_colour(int x, int y)
{
	return uint32_t(30 * (x / 8)) | uint32_t(30 * (y / 8)) << 8 | 255u << 16 | 255u << 24;
}

const uint32_t BLACK = 255u << 24;

inline variant gui_document()
{
	return json::parse_from_file(std::string(TARNWICK_TEST_DATA) + "/gui/gui.cfg");
}

class gui_image_test : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		gl_window::clear_frame();
	}
	// Screen pixel (x, y) after the drawing so far.
	static uint32_t pixel(const std::vector<uint32_t> &screen, int x, int y)
	{
		return screen[x + y * gl_window::WIDTH];
	}

	scoped_image_dir images_;
};
} // namespace gui_image_fixture
