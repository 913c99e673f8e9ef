/*
 * Wraps small child widgets in a border widget and checks the result from outside: its size and
 * colour, the failures of bad documents, what it passes on to the child and the pixels it draws. A
 * child that records what reaches it stands in where forwarding is tested; the drawing test uses a
 * real image section. Widgets come either from a ready child or from a document, and the two ways
 * differ in how they set size and child position.
 */
#include "gui/border_widget.hpp"

#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../values/value_test_support.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/widget_factory.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"
#include "values/variant.hpp"

namespace
{
using text_widget_fixture::press;
using widget_test::doc;

// A child that notes where the last event reached it and how often it was
// processed, and claims what it is handed.
struct recording_child : widget_test::test_widget {
	bool handle_event(const SDL_Event &e, bool) override
	{
		// Reads the button member whatever the event type, so the recorded position means
		// something only for mouse button events, the kind sent here.
		seen_x = e.button.x;
		seen_y = e.button.y;
		return true;
	}
	void handle_process() override { ++processed; }
	// -1 marks that no event has arrived, since 0 would be a valid position.
	int seen_x = -1, seen_y = -1, processed = 0;
};

gui::widget_ptr sized(int w, int h, const std::string &id = "")
{
	gui::widget_ptr child(new recording_child);
	child->set_dim(w, h);
	child->set_id(id);
	return child;
}

std::string failure_body(const std::function<void()> &f)
{
	return value_test::failure_body(test_support::failure_of(f));
}

class BorderWidgetGl : public text_widget_fixture::text_widget_test
{
protected:
	gui::widget_ptr from_document(const std::string &document)
	{
		// Keeps what the construction logs out of the test output. Googletest allows one stderr
		// capture at a time, so the caller must not have one open.
		testing::internal::CaptureStderr();
		gui::widget_ptr w(new gui::border_widget(doc(document), nullptr));
		testing::internal::GetCapturedStderr();
		return w;
	}
};

TEST_F(BorderWidgetGl, SizeColourAndChild)
{
	// The border is added on both sides: 100 + 2 * 3 = 106 and 20 + 2 * 3 = 26, with the child
	// moved in by 3. A border of 0 changes nothing.
	const struct {
		int border;
		int w, h, child_x, child_y;
	} wrapped[] = {
	    {3, 106, 26, 3, 3},
	    {0, 100, 20, 0, 0},
	};
	for(const auto &t : wrapped) {
		SCOPED_TRACE(t.border);
		const gui::widget_ptr child = sized(100, 20);
		gui::border_widget b(child, graphics::color(1, 2, 3), t.border);
		EXPECT_EQ(b.width(), t.w);
		EXPECT_EQ(b.height(), t.h);
		EXPECT_EQ(child->x(), t.child_x);
		EXPECT_EQ(child->y(), t.child_y);
		EXPECT_EQ(b.child(), child);
	}
	const SDL_Color translucent = {10, 20, 30, 40};
	// rgba() puts red in the top byte: 10, 20, 30, 40 are 0a, 14, 1e, 28 in hex.
	EXPECT_EQ(gui::border_widget(sized(1, 1), translucent).color().rgba(), 0x0a141e28u);

	// Documents: the widget keys alone give the size; the child keeps its
	// own place.
	const struct {
		const char *document;
		uint32_t colour;
		int border, w, h;
	} documents[] = {
	    {R"({"child": {"type": "section", "name": "button"}})", 0x000000ffu, 2, 0, 0},
	    {R"({"color": [255, 0, 0], "border_size": 7.9, "child": {"type": "section", "name": "button"}})", 0xff0000ffu,
	     7, 0, 0},
	    {R"({"color": "white", "width": 50, "height": 50, "border_size": 9,
	         "child": {"type": "section", "name": "button"}})",
	     0xffffffffu, 9, 50, 50},
	};
	for(const auto &t : documents) {
		SCOPED_TRACE(t.document);
		const gui::widget_ptr w = from_document(t.document);
		const gui::border_widget &b = dynamic_cast<const gui::border_widget &>(*w);
		// Without a "color" key the border is opaque black.
		EXPECT_EQ(b.color().rgba(), t.colour);
		// The default is 2, and a fraction is cut off, not rounded: 7.9 gives 7.
		EXPECT_EQ(b.border_size(), t.border);
		EXPECT_EQ(b.width(), t.w);
		EXPECT_EQ(b.height(), t.h);
		// Unlike a child handed to the other constructor, one from a document is not moved in by
		// the border.
		EXPECT_EQ(b.child()->x(), 0);
		EXPECT_EQ(b.child()->y(), 0);
		EXPECT_EQ(b.child()->width(), 16);
	}

	// The factory's row.
	testing::internal::CaptureStderr();
	const gui::widget_ptr made = widget_factory::create(
	    doc(R"({"type": "border_widget", "child": {"type": "section", "name": "button"}})"), nullptr);
	testing::internal::GetCapturedStderr();
	// The pointer form of the cast gives null for another widget type, so this checks the type as
	// well as that something was made.
	EXPECT_NE(dynamic_cast<gui::border_widget *>(made.get()), nullptr);

	// The cases fail at different depths: the document is no map, the map has no "child", and the
	// child names an unknown type.
	const struct {
		const char *document;
		const char *message;
	} failures[] = {
	    {R"([1])", "TYPE ERROR: parameter to border widget must be a map\n"},
	    {R"({"color": [0, 0, 0]})", "TYPE ERROR: widget must be specified by a map\n"},
	    {R"({"child": {"type": "no_such_widget"}})",
	     "Unknown widget type 'no_such_widget' for \"child\" at  1 (column 3)\n"},
	};
	testing::internal::CaptureStderr();
	for(const auto &t : failures) {
		SCOPED_TRACE(t.document);
		EXPECT_EQ(failure_body([&] { gui::widget_ptr w(new gui::border_widget(doc(t.document), nullptr)); }),
		          t.message);
	}
	testing::internal::GetCapturedStderr();
}

TEST_F(BorderWidgetGl, EventsProcessingAndLookupReachTheChild)
{
	const gui::widget_ptr child = sized(20, 20, "same");
	gui::border_widget_ptr b(new gui::border_widget(child, graphics::color(0, 0, 0), 3));
	b->set_loc(40, 30);
	b->set_id("same");
	const recording_child &seen = static_cast<const recording_child &>(*child);

	// Relative to the border widget's corner; the child's claim is returned.
	EXPECT_TRUE(b->process_event(press(45, 35), false));
	// 45 - 40 = 5 and 35 - 30 = 5. The border of 3 is not taken off as well, although the child
	// sits at (3, 3).
	EXPECT_EQ(seen.seen_x, 5);
	EXPECT_EQ(seen.seen_y, 5);

	b->process();
	EXPECT_EQ(seen.processed, 1);

	// The child is asked first, even under the border widget's own id.
	EXPECT_EQ(b->get_widget_by_id("same"), child);
	// Once the ids differ, the search of the child finds nothing and the border widget answers for
	// itself.
	b->set_id("outer");
	EXPECT_EQ(b->get_widget_by_id("outer"), b);
	EXPECT_EQ(b->get_widget_by_id("none"), nullptr);
}

TEST_F(BorderWidgetGl, DrawsARingInItsColourAroundTheChild)
{
	// The "button" section, 16 x 16, from image pixel (16, 16), in a border
	// of 3 at (20, 20): the ring covers (20, 20) to (41, 41).
	gui::border_widget b(gui::widget_ptr(new gui::gui_section_widget("button")), graphics::color(255, 0, 0), 3);
	// The whole is 16 + 2 * 3 = 22 wide, so its last pixel is 20 + 22 - 1 = 41, and the child
	// fills 23 to 38.
	b.set_loc(20, 20);
	const struct {
		int x, y;
		uint32_t colour; // 0: the image pixel of the section
		int ix, iy;
	} pixels[] = {
	    {20, 20, 0xff0000ffu, 0, 0},
	    {41, 41, 0xff0000ffu, 0, 0},
	    {22, 30, 0xff0000ffu, 0, 0},
	    {30, 39, 0xff0000ffu, 0, 0},
	    {23, 23, 0, 16, 16},
	    {38, 38, 0, 31, 31},
	    {42, 30, gui_image_fixture::BLACK, 0, 0},
	};
	for(int pass = 0; pass != 2; ++pass) {
		SCOPED_TRACE(pass);
		gl_window::clear_frame();
		b.draw();
		const std::vector<uint32_t> screen = gl_window::read_screen();
		for(const auto &p : pixels) {
			// The table holds the colours of the first pass; in the second only the red ring
			// entries turn green. Screen words keep alpha in the top byte and red in the lowest,
			// so opaque green is 0xff00ff00.
			const uint32_t ring = pass == 0 ? p.colour : (p.colour == 0xff0000ffu ? 0xff00ff00u : p.colour);
			EXPECT_EQ(pixel(screen, p.x, p.y), p.colour ? ring : gui_image_fixture::image_colour(p.ix, p.iy))
			    << p.x << ", " << p.y;
		}
		// The next frame in another colour, nothing else changed.
		b.set_color(graphics::color(0, 255, 0));
		EXPECT_EQ(b.width(), 22);
	}
}
} // namespace
