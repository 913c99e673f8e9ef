/*
 * Tests a grid at four levels: the layout of its cells, its answers to mouse and keys, its
 * construction from documents, and the pixels it draws. The layout cases each fill a new grid and
 * compare sizes and one probed cell. The event steps instead share one grid and run in order, each
 * starting from the selection, scrolling and callback records the earlier ones left. Document
 * tests use an environment that records the commands run by formulas, and compare the text of
 * constructor failures.
 */
#include "gui/grid.hpp"

#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../graphics/gl_window.hpp"
#include "../values/value_test_support.hpp"
#include "gui/gui_section.hpp"
#include "gui/widget_factory.hpp"
#include "gui_image_fixture.hpp"
#include "test_widget.hpp"
#include "text_widget_fixture.hpp"

namespace
{
using text_widget_fixture::press;
using widget_test::doc;
using widget_test::motion;

using environment = widget_test::recording_environment;

// A plain widget of a fixed size, so that the expected layout follows from the given numbers
// alone.
gui::widget_ptr cell(int w, int h)
{
	gui::widget_ptr c(new widget_test::test_widget);
	c->set_dim(w, h);
	return c;
}

// Everything but the type and the key is zero, so no modifier is held.
SDL_Event key(SDLKey sym)
{
	SDL_Event e = {};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = sym;
	return e;
}

// Scrollbars are made of the test data's GUI sections.
class GridGl : public gui_image_fixture::gui_image_test
{
protected:
	void SetUp() override
	{
		// gtest runs this before each test body, so the sections are loaded before a grid taller
		// than its maximum needs a scrollbar.
		gui_image_fixture::gui_image_test::SetUp();
		gui_section::init(gui_image_fixture::gui_document());
	}
	// A document grid, or the failure's text after "ASSERTION FAILED: ".
	std::string failure(const std::string &document, game_logic::formula_callable *e)
	{
		testing::internal::CaptureStderr();
		// The grid is built inside the lambda so that failure_of sees its constructor fail. The
		// environment is passed as a plain pointer and stays the caller's to keep alive.
		const std::string text = test_support::failure_of([&] { gui::widget_ptr g(new gui::grid(doc(document), e)); });
		testing::internal::GetCapturedStderr();
		return value_test::failure_body(text);
	}
	// gtest builds a new fixture object for each test, so no commands carry over from one test to
	// the next.
	boost::intrusive_ptr<environment> env_{new environment};
};

TEST_F(GridGl, Layout)
{
	// The height is what shows on the screen, the virtual height that of all rows together; a
	// scrollbar is expected where the second is larger.
	const struct {
		const char *what;
		std::function<void(gui::grid &)> fill;
		int ncols;
		int rows, row_height;
		std::vector<int> col_widths;
		int width, height, virtual_height;
		bool scrollbar;
		// The cell looked at, where it lies and whether it is drawn.
		int probe, probe_x, probe_y;
		bool probe_visible;
	} cases[] = {
	    {"a partly filled row is completed",
	     [](gui::grid &g) { g.add_col(cell(10, 10)).add_col(cell(10, 10)).add_col(cell(10, 10)).finish_row(); },
	     2,
	     2,
	     10,
	     {10, 10},
	     20,
	     20,
	     20,
	     false,
	     2,
	     0,
	     10,
	     true},
	    {"a set width is a minimum",
	     [](gui::grid &g) {
		     // The cell needs only 40, so the column stays at 100.
		     g.set_col_width(0, 100);
		     g.add_col(cell(40, 10));
	     },
	     1,
	     1,
	     10,
	     {100},
	     100,
	     10,
	     10,
	     false,
	     0,
	     0,
	     0,
	     true},
	    {"padding counts for later cells",
	     [](gui::grid &g) {
		     g.set_col_width(0, 100);
		     g.set_hpad(12);
		     // The cell and its padding need 95 + 12 = 107, which is more than the 100 set, so the
		     // column grows.
		     g.add_col(cell(95, 10));
	     },
	     1,
	     1,
	     10,
	     {107},
	     107,
	     10,
	     10,
	     false,
	     0,
	     0,
	     0,
	     true},
	    {"cells centred in their rows",
	     [](gui::grid &g) { g.add_col(cell(10, 20)).add_col(cell(10, 30)).add_col(cell(10, 10)).finish_row(); },
	     2,
	     2,
	     30,
	     {10, 10},
	     20,
	     60,
	     60,
	     false,
	     2,
	     0,
	     40,
	     true},
	    {"max_height in whole rows",
	     [](gui::grid &g) {
		     // Only 100 / 30 = 3 whole rows fit, which makes the height 90 of a virtual 5 * 30 =
		     // 150. The probed cell 3 starts at 90, just below the visible part.
		     g.set_max_height(100);
		     for(int i = 0; i != 5; ++i)
			     g.add_col(cell(10, 30));
	     },
	     1,
	     5,
	     30,
	     {10},
	     10,
	     90,
	     150,
	     true,
	     3,
	     0,
	     90,
	     false},
	    {"max_height that divides",
	     [](gui::grid &g) {
		     // Here 90 / 30 is exactly 3, so nothing is cut off, and the probed cell 2, from 60 to
		     // 90, is the last one drawn.
		     g.set_max_height(90);
		     for(int i = 0; i != 5; ++i)
			     g.add_col(cell(10, 30));
	     },
	     1,
	     5,
	     30,
	     {10},
	     10,
	     90,
	     150,
	     true,
	     2,
	     0,
	     60,
	     true},
	    {"centred column",
	     [](gui::grid &g) {
		     // The space left over is 101 - 50 = 51; half of it, rounded down, puts the cell at
		     // 25.
		     g.set_col_width(0, 101);
		     g.set_align(0, gui::grid::ALIGN_CENTER);
		     g.add_col(cell(50, 10));
	     },
	     1,
	     1,
	     10,
	     {101},
	     101,
	     10,
	     10,
	     false,
	     0,
	     25,
	     0,
	     true},
	    {"right-aligned column",
	     [](gui::grid &g) {
		     // Column 1 starts after the 20 of column 0 and is 100 wide, so a cell of 40 lies at
		     // 20 + 100 - 40 = 80.
		     g.set_col_width(1, 100);
		     g.set_align(1, gui::grid::ALIGN_RIGHT);
		     g.add_col(cell(20, 10)).add_col(cell(40, 10));
	     },
	     2,
	     1,
	     10,
	     {20, 100},
	     120,
	     10,
	     10,
	     false,
	     1,
	     80,
	     0,
	     true},
	    {"a row scrolled above the top is not drawn",
	     [](gui::grid &g) {
		     g.set_max_height(60);
		     for(int i = 0; i != 4; ++i)
			     g.add_col(cell(10, 30));
		     // Scrolling comes after the cells are added. Row 0 moves to 0 - 30 = -30 and ends at
		     // the top edge, so none of it shows.
		     g.set_yscroll(30);
	     },
	     1,
	     4,
	     30,
	     {10},
	     10,
	     60,
	     120,
	     true,
	     0,
	     0,
	     -30,
	     false},
	    {"the row below it is",
	     [](gui::grid &g) {
		     g.set_max_height(60);
		     for(int i = 0; i != 4; ++i)
			     g.add_col(cell(10, 30));
		     g.set_yscroll(30);
	     },
	     1,
	     4,
	     30,
	     {10},
	     10,
	     60,
	     120,
	     true,
	     1,
	     0,
	     0,
	     true},
	    {"rows of no height",
	     [](gui::grid &g) {
		     g.set_max_height(50);
		     // A row height of 0 is an edge case for any sum that divides by it; the grid must
		     // still lay out and draw.
		     g.add_col(cell(10, 0));
	     },
	     1,
	     1,
	     0,
	     {10},
	     10,
	     0,
	     0,
	     false,
	     0,
	     0,
	     0,
	     false},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		gui::grid g(c.ncols);
		g.set_loc(30, 40);
		// Single-column cases never call finish_row, since each cell completes its row.
		c.fill(g);
		EXPECT_EQ(g.nrows(), c.rows);
		EXPECT_EQ(g.row_height(), c.row_height);
		EXPECT_EQ(g.col_widths(), c.col_widths);
		EXPECT_EQ(g.width(), c.width);
		EXPECT_EQ(g.height(), c.height);
		EXPECT_EQ(g.virtual_height(), c.virtual_height);
		EXPECT_EQ(bool(g.scrollbar()), c.scrollbar);
		const gui::widget_ptr &probe = g.cells()[c.probe];
		// Cell positions are relative to the grid, so the grid's place (30, 40) does not appear in
		// them, while the scrollbar below is compared with 30 added.
		EXPECT_EQ(probe->x(), c.probe_x);
		EXPECT_EQ(probe->y(), c.probe_y);
		const auto &visible = g.visible_cells();
		EXPECT_EQ(std::find(visible.begin(), visible.end(), probe) != visible.end(), c.probe_visible);
		if(g.scrollbar()) {
			EXPECT_EQ(g.scrollbar()->x(), 30 + c.width);
			EXPECT_EQ(g.scrollbar()->height(), c.height);
		}
		g.draw();
	}
	gui::grid two(2);
	two.add_col(cell(10, 10)).add_col(cell(10, 10)).add_col(cell(10, 10)).finish_row();
	EXPECT_EQ(two.get_value("children").to_debug_string().substr(0, 1), "[");
	// Three cells in two columns leave one place open. finish_row fills it, and a script sees that
	// place as null, so the list has four entries.
	const std::vector<variant> children = two.get_value("children").as_list();
	ASSERT_EQ(children.size(), 4u);
	EXPECT_TRUE(children[3].is_null());
	EXPECT_FALSE(children[2].is_null());
	EXPECT_EQ(two.row_at(35, 15), -1) << "rows of no height answer -1 only";
}

TEST_F(GridGl, SelectionAndEvents)
{
	// Five rows of 30 at (10, 20), 90 high: rows 0 to 2 show.
	gui::grid g(1);
	// 150 of rows in 90 leaves a scroll range of 0 to 60. Once the grid is placed, the scrollbar
	// starts at x = 10 + 100 = 110, which is why a press at 115 hits it.
	g.set_max_height(90);
	for(int i = 0; i != 5; ++i) {
		g.add_col(cell(100, 30));
	}
	g.set_loc(10, 20);
	g.allow_selection();
	// These lists are never cleared, so each step states the whole history of calls up to then.
	std::vector<int> selects, hovers, row_calls;
	g.register_selection_callback([&](int r) { selects.push_back(r); });
	g.register_mouseover_callback([&](int r) { hovers.push_back(r); });
	// The callbacks belong to rows in the order they are registered. The row number is captured by
	// value because the loop variable is gone when they run.
	for(int r = 0; r != 3; ++r) {
		g.register_row_selection_callback([&row_calls, r] { row_calls.push_back(r); });
	}
	const Uint8 LEFT = SDL_BUTTON_LEFT, WHEEL_UP = SDL_BUTTON_WHEELUP, WHEEL_DOWN = SDL_BUTTON_WHEELDOWN;
	// The selected row follows the mouse, not the press: pressing at y = 85 reports row (85 - 20)
	// / 30 = 2 while row 0 stays selected. The wheel moves the selection by three rows too,
	// without a hover call, and scrolling stops at 150 - 90 = 60. Inserting or moving a step
	// changes what the later ones must expect.
	const struct {
		const char *what;
		std::function<void()> before;
		SDL_Event event;
		bool claimed;
		int selected, yscroll;
		const char *printed;
		std::vector<int> selects, hovers, row_calls;
	} steps[] = {
	    {"hover row 0", nullptr, motion(50, 25), false, 0, 0, "", {}, {0}, {}},
	    {"press row 2", nullptr, press(50, 85, LEFT), false, 0, 0, "SELECT ROW: 2\nROW CB: 2\n", {2}, {0}, {2}},
	    {"the left edge is outside", nullptr, press(10, 50, LEFT), false, 0, 0, "SELECT ROW: -1\n", {2, -1}, {0}, {2}},
	    {"wheel down: three rows, up to the end",
	     nullptr,
	     press(50, 50, WHEEL_DOWN),
	     true,
	     3,
	     60,
	     "",
	     {2, -1},
	     {0},
	     {2}},
	    {"wheel up", nullptr, press(50, 50, WHEEL_UP), true, 0, 0, "", {2, -1}, {0}, {2}},
	    {"wheel up at the top", nullptr, press(50, 50, WHEEL_UP), true, 0, 0, "", {2, -1}, {0}, {2}},
	    {"a press on the scrollbar is its own",
	     nullptr,
	     press(115, 25, LEFT),
	     true,
	     0,
	     0,
	     "HANDLE: 28, 44\n",
	     {2, -1},
	     {0},
	     {2}},
	    {"leaving selects none", nullptr, motion(300, 25), false, -1, 0, "", {2, -1}, {0, -1}, {2}},
	    {"keys need must_select", nullptr, key(SDLK_UP), false, -1, 0, "", {2, -1}, {0, -1}, {2}},
	    {"Up at row 0 wraps", [&] { g.must_select(true, 0); }, key(SDLK_UP), true, 4, 0, "", {2, -1}, {0, -1}, {2}},
	    {"Down at the last wraps", nullptr, key(SDLK_DOWN), true, 0, 0, "", {2, -1}, {0, -1}, {2}},
	    {"swallowed clicks",
	     [&] { g.set_swallow_clicks(); },
	     press(300, 300, LEFT),
	     true,
	     0,
	     0,
	     "SELECT ROW: -1\n",
	     {2, -1, -1},
	     {0, -1},
	     {2}},
	    {"a script's yscroll does not scroll",
	     [&] { g.set_value("yscroll", variant(30)); },
	     motion(50, 25),
	     false,
	     0,
	     0,
	     "",
	     {2, -1, -1},
	     {0, -1},
	     {2}},
	    {"without selection no press is seen",
	     [&] {
		     // Swallowing was turned on two steps earlier and still holds on this shared grid, so
		     // it is turned off as well.
		     g.allow_selection(false);
		     g.set_swallow_clicks(false);
	     },
	     press(50, 85, LEFT),
	     false,
	     0,
	     0,
	     "",
	     {2, -1, -1},
	     {0, -1},
	     {2}},
	};
	for(const auto &s : steps) {
		SCOPED_TRACE(s.what);
		// A step given nullptr holds an empty function, and calling that would throw
		// std::bad_function_call.
		if(s.before) {
			s.before();
		}
		// Captured anew for each step, so the printed text, unlike the lists, is that of this one
		// event.
		testing::internal::CaptureStderr();
		EXPECT_EQ(g.process_event(s.event, false), s.claimed);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), s.printed);
		EXPECT_EQ(g.selected_row(), s.selected);
		EXPECT_EQ(g.yscroll(), s.yscroll);
		EXPECT_EQ(selects, s.selects);
		EXPECT_EQ(hovers, s.hovers);
		EXPECT_EQ(row_calls, s.row_calls);
	}
	// Turning selection off did not clear the selected row, and a script still reads it.
	EXPECT_EQ(g.get_value("selected_row").as_int(), 0);
}

TEST_F(GridGl, Documents)
{
	testing::internal::CaptureStderr();
	// The document asks for a width of 300, but the columns decide the size in the end. The child
	// inside a list of its own joins the first one in the same row, hence one row of two cells.
	const gui::widget_ptr w =
	    widget_factory::create(doc(R"({"type": "grid", "id": "table", "x": 7, "y": 9, "width": 300, "columns": 2,
	        "column_widths": [50], "allow_selection": true, "on_select": "[selection]",
	        "children": [{"type": "grid", "id": "inner", "columns": 1}, [{"type": "grid", "columns": 1}]]})"),
	                           env_.get());
	testing::internal::GetCapturedStderr();
	gui::grid *g = dynamic_cast<gui::grid *>(w.get());
	// Ends the test here if the factory made something else, before the pointer is used. The grid
	// itself is owned by w.
	ASSERT_NE(g, nullptr);
	EXPECT_EQ(g->id(), "table");
	EXPECT_EQ(g->x(), 7);
	EXPECT_EQ(g->y(), 9);
	// The short width list is padded: the columns add up to 50, and that
	// size is fixed.
	EXPECT_EQ(g->col_widths(), (std::vector<int>{50, 0}));
	EXPECT_EQ(g->width(), 50);
	EXPECT_EQ(g->nrows(), 1);
	EXPECT_EQ(g->get_widget_by_id("inner").get(), g->cells()[0].get());
	// New children replace the old ones; the column widths, and with them the grid's width, stay.
	g->set_value("children", doc(R"([{"type": "grid", "columns": 3}])"));
	EXPECT_EQ(g->width(), 50);
	// A press reaches "on_select" with the row.
	env_->commands.clear();
	testing::internal::CaptureStderr();
	// The point lies just inside the corner (7, 9), yet the row reported is -1, as the only child
	// left is an empty grid. The formula "[selection]" turns that into the recorded "[-1] ".
	g->process_event(press(8, 10), false);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(env_->commands, "[-1] ");

	// Every document here is built with an environment, so the failure comes from the key in
	// question. Wrong types, words and counts each have their own message.
	const struct {
		const char *document;
		const char *message;
	} failures[] = {
	    {R"({"columns": 0})", "grid: columns must be at least 1"},
	    {R"({"column_widths": "wide"})", "grid: column_widths must be an int or list of ints"},
	    {R"({"column_alignments": [true]})", "grid: column alignment members must be an integer or a string."},
	    {R"({"column_alignments": 1.5})", "grid: column_alignments must be an int or list of ints"},
	    {R"({"column_alignments": "up"})", "grid: column_alignments must be \"left\", \"right\" or \"center\""},
	    {R"({"columns": 2, "column_alignments": [0, "left", "right"]})",
	     "grid: column_alignments has more entries than columns"},
	    {R"({"header_rows": "top"})", "grid: header_rows must be an int or list of ints"},
	};
	for(const auto &f : failures) {
		SCOPED_TRACE(f.document);
		EXPECT_EQ(failure(f.document, env_.get()), std::string(f.message) + "\n");
	}
	// The reverse case: an empty document is fine in itself, but a document grid needs an
	// environment.
	EXPECT_EQ(failure("{}", nullptr), "You must specify a callable environment\n");

	// A grid built from code has no environment. Its delegates then print a message and return
	// instead of failing.
	gui::grid code(1);
	testing::internal::CaptureStderr();
	code.select_delegate(1);
	code.mouseover_delegate(1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "grid::select_delegate() called without environment!\n"
	                                                  "grid::mouseover_delegate() called without environment!\n");
}

TEST_F(GridGl, Pixels)
{
	// Two of the four rows show: row 0 at y = 20 to 49, row 1 at 50 to 79. The points read below
	// are chosen from these ranges.
	gui::grid g(1);
	g.set_show_background();
	g.set_max_height(60);
	for(int i = 0; i != 4; ++i) {
		g.add_col(cell(40, 30));
	}
	g.set_loc(20, 20);
	g.must_select(true, 1);
	// Row 0 becomes a header while row 1 is selected, so the first drawing still has a highlight.
	g.add_header_row(0);
	g.draw();
	const std::vector<uint32_t> screen = gl_window::read_screen();
	// Red is the lowest byte of a pixel and alpha the highest.
	const uint32_t GREY = 50u | 50u << 8 | 50u << 16 | 255u << 24;
	EXPECT_EQ(pixel(screen, 25, 25), GREY);
	// Half red over the grey.
	const uint32_t highlight = pixel(screen, 25, 55);
	// Red is (255 + 50) / 2 = 152, green and blue 50 / 2 = 25. The margin of 2 allows for rounding
	// in the blending.
	EXPECT_NEAR(int(highlight & 0xff), 152, 2);
	EXPECT_NEAR(int(highlight >> 8 & 0xff), 25, 2);
	EXPECT_NEAR(int(highlight >> 16 & 0xff), 25, 2);
	// The scrollbar at the grid's right, on top.
	EXPECT_NE(pixel(screen, 62, 25), gui_image_fixture::BLACK);
	// y = 85 is past the visible end at 20 + 60 = 80, so rows 2 and 3 and the background must not
	// reach it.
	EXPECT_EQ(pixel(screen, 25, 85), gui_image_fixture::BLACK);

	// A selected header row draws no highlight.
	gl_window::clear_frame();
	// The same pixel as in the first check is read again, now with its row selected, and must
	// still be the bare background.
	g.must_select(true, 0);
	g.draw();
	EXPECT_EQ(pixel(gl_window::read_screen(), 25, 25), GREY);
}
} // namespace
