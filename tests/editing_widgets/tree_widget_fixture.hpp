#pragma once
// Tree views and editors over small trees, with the engine's font, the
// drop-down's button image and the labels of their rows read back.

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../gui/test_widget.hpp"
#include "editing_widgets/tree_view_widget.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/font.hpp"
#include "gui/gui_section.hpp"
#include "gui/label.hpp"
#include "text_editor_fixture.hpp"

namespace tree_widget_fixture
{
class tree_test : public text_editor_fixture::text_editor_test
{
protected:
	void SetUp() override
	{
		text_editor_fixture::text_editor_test::SetUp();
		gui_section::get(widget_test::doc(
		    R"({"id": "dropdown_button", "rect": [16, 16, 27, 23], "image": "images/gui_64x64.png"})"));
		char_width = font::char_width(12);
		row_height = font::char_height(12);
	}
	// The middle of a row of a tree at (0, 0).
	int row_y(int row) const { return row * row_height + 1 + row_height / 2; }

	int char_width = 0, row_height = 0;
};

// Every label among the row widgets, as "text(w)@x,y" for white and
// "text(y)@x,y" for yellow.
inline std::vector<std::string> labels(const gui::tree_view_widget &tree)
{
	std::vector<std::string> out;
	for(const gui::widget_ptr &w : tree.row_widgets()) {
		if(const auto *l = dynamic_cast<const gui::label *>(w.get())) {
			const bool white = l->color().b == 255;
			out.push_back(l->text() + (white ? "(w)@" : "(y)@") + std::to_string(l->x()) + "," +
			              std::to_string(l->y()));
		}
	}
	return out;
}

// Runs f and returns what it wrote to standard error.
template <typename F> std::string stderr_of(F f)
{
	testing::internal::CaptureStderr();
	try {
		f();
	} catch(...) {
		testing::internal::GetCapturedStderr();
		throw;
	}
	return testing::internal::GetCapturedStderr();
}
} // namespace tree_widget_fixture
