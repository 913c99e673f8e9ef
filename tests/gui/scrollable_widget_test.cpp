#include "gui/scrollable_widget.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/grid.hpp"
#include "gui/gui_section.hpp"
#include "gui_image_fixture.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"

namespace
{
using text_widget_fixture::press;
using widget_test::doc;

// Records every offset change it is told of.
struct recording_scrollable : gui::scrollable_widget {
	recording_scrollable() {}
	recording_scrollable(const variant &v, game_logic::formula_callable *e)
	    : gui::widget(v, e), gui::scrollable_widget(v, e)
	{
	}
	void on_set_yscroll(int old_value, int new_value) override { calls.emplace_back(old_value, new_value); }
	std::vector<std::pair<int, int>> calls;
};

class ScrollableGl : public gui_image_fixture::gui_image_test
{
protected:
	void SetUp() override
	{
		gui_image_fixture::gui_image_test::SetUp();
		gui_section::init(gui_image_fixture::gui_document());
	}
};

TEST_F(ScrollableGl, ScrollbarExactlyWhileTheContentIsTaller)
{
	recording_scrollable w;
	w.set_loc(20, 30);
	w.set_dim(100, 50);
	const struct {
		int virtual_height;
		bool scrollbar;
	} heights[] = {{50, false}, {51, true}, {200, true}, {49, false}};
	for(const auto &h : heights) {
		SCOPED_TRACE(h.virtual_height);
		w.set_virtual_height(h.virtual_height);
		EXPECT_EQ(bool(w.scrollbar()), h.scrollbar);
		if(h.scrollbar && w.scrollbar()) {
			EXPECT_EQ(w.scrollbar()->x(), 120);
			EXPECT_EQ(w.scrollbar()->y(), 30);
			EXPECT_EQ(w.scrollbar()->height(), 50);
			EXPECT_EQ(w.scrollbar()->total_size(), h.virtual_height);
			EXPECT_EQ(w.scrollbar()->window_size(), 50);
		}
	}
	// Through the script field the scrollbar goes at once.
	w.set_virtual_height(200);
	ASSERT_TRUE(w.scrollbar());
	w.set_value("virtual_height", variant(10));
	EXPECT_FALSE(w.scrollbar());
	EXPECT_TRUE(w.calls.empty());

	// The offset: stored unclamped, the hook called every time.
	for(int value : {0, 0, -5, 1000}) {
		w.set_yscroll(value);
	}
	w.set_value("yscroll", variant(7));
	EXPECT_EQ(w.calls, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, -5}, {-5, 1000}, {1000, 7}}));
	EXPECT_EQ(w.get_value("yscroll").as_int(), 7);

	// The scrollbar takes the step and offset at the next update, and its
	// movements come back through set_yscroll.
	w.calls.clear();
	w.set_virtual_height(200);
	w.set_value("step", variant(10));
	EXPECT_EQ(w.scrollbar()->step(), 0);
	w.update_scrollbar();
	EXPECT_EQ(w.scrollbar()->step(), 10);
	EXPECT_EQ(w.scrollbar()->window_pos(), 7);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(w.process_event(press(125, 31), false));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(w.calls, (std::vector<std::pair<int, int>>{{7, 0}}));
	// Outside the scrollbar the event passes as it came.
	EXPECT_FALSE(w.process_event(press(60, 40), false));
}

TEST_F(ScrollableGl, DocumentsAndAlignment)
{
	recording_scrollable w(doc(R"({"id": "list", "x": 5, "y": 6, "width": 40, "height": 30,
	                              "yscroll": 12, "virtual_height": 90, "step": 3})"),
	                       nullptr);
	EXPECT_EQ(w.id(), "list");
	EXPECT_EQ(w.x(), 5);
	EXPECT_EQ(w.y(), 6);
	EXPECT_EQ(w.width(), 40);
	EXPECT_EQ(w.yscroll(), 12);
	EXPECT_EQ(w.virtual_height(), 90);
	EXPECT_EQ(w.scroll_step(), 3);
	// No hook call and no scrollbar until the first update.
	EXPECT_TRUE(w.calls.empty());
	EXPECT_FALSE(w.scrollbar());
	w.set_dim(40, 30);
	ASSERT_TRUE(w.scrollbar());
	EXPECT_EQ(w.scrollbar()->window_pos(), 12);

	// Right-aligned: set_loc puts the scrollbar by the requested x, the
	// update by the aligned one.
	recording_scrollable right;
	right.set_halign(gui::widget::HALIGN_RIGHT);
	right.set_dim(40, 30);
	right.set_virtual_height(100);
	right.set_loc(200, 10);
	EXPECT_EQ(right.x(), 160);
	EXPECT_EQ(right.scrollbar()->x(), 240);
	right.update_scrollbar();
	EXPECT_EQ(right.scrollbar()->x(), 200);
	right.draw();
}

// The slot of a virtual function in the virtual table of the class that
// declares it, read from a pointer to it as g++ and clang lay one out (the
// Itanium C++ ABI: the slot's byte offset plus one); -1 when not virtual.
template <typename F> std::ptrdiff_t slot_of(F f)
{
	static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t), "a member pointer of the Itanium C++ ABI");
	std::ptrdiff_t words[2];
	std::memcpy(words, &f, sizeof(words));
	return (words[0] & 1) ? (words[0] - 1) / std::ptrdiff_t(sizeof(void *)) : -1;
}

// Reaches the protected operations.
struct scrollable_slots : gui::scrollable_widget {
	static std::vector<std::ptrdiff_t> own()
	{
		return {slot_of(&scrollable_slots::get_value),     slot_of(&scrollable_slots::set_dim),
		        slot_of(&scrollable_slots::handle_draw),   slot_of(&scrollable_slots::handle_event),
		        slot_of(&scrollable_slots::set_loc),       slot_of(&scrollable_slots::set_value),
		        slot_of(&scrollable_slots::on_set_yscroll)};
	}
};

struct grid_slots : gui::grid {
	static std::vector<std::ptrdiff_t> overridden()
	{
		return {slot_of(&grid_slots::get_value),   slot_of(&grid_slots::set_dim),
		        slot_of(&grid_slots::handle_draw), slot_of(&grid_slots::handle_event),
		        slot_of(&grid_slots::set_value),   slot_of(&grid_slots::on_set_yscroll)};
	}
	static std::vector<std::ptrdiff_t> added()
	{
		return {slot_of(&grid_slots::has_focus), slot_of(&grid_slots::get_widget_by_id),
		        slot_of(&grid_slots::handle_process)};
	}
};

// The editors derived from the scrollable widget rely on the order of its
// ten virtual operations: the destructor (slots 0 and 1), process_event and
// the listener's reset (the listener, a nearly empty base, starts the
// table), get_value, set_dim, handle_draw, handle_event, set_loc, set_value
// and on_set_yscroll last. A derived widget keeps those slots and puts its
// own overrides of widget operations after on_set_yscroll.
TEST(ScrollableWidget, VirtualOperationsKeepTheirOrder)
{
	EXPECT_EQ(slot_of(&input::listener::process_event), 2);
	EXPECT_EQ(slot_of(&input::listener::reset), 3);
	EXPECT_EQ(scrollable_slots::own(), (std::vector<std::ptrdiff_t>{4, 5, 6, 7, 8, 9, 10}));
	EXPECT_EQ(grid_slots::overridden(), (std::vector<std::ptrdiff_t>{4, 5, 6, 7, 9, 10}));
	EXPECT_EQ(grid_slots::added(), (std::vector<std::ptrdiff_t>{11, 12, 13}));
}
} // namespace
