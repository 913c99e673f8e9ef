#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "editor/editor_handles.hpp"
#include "editor_events.hpp"
#include "editor_fixture.hpp"
#include "objects/editor_variable_info.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"

using editor_events::mod_keys;

namespace
{
variant parsed(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// A variable's value in every level, "v1 v2".
std::string values_of(const editor &e, const std::string &label, const std::string &name)
{
	std::string text;
	for(const level_ptr &lvl : e.get_level_list()) {
		const entity_ptr o = lvl->get_entity_by_label(label);
		text += (text.empty() ? "" : " ") + (o ? o->get_value(name).write_json(false) : "-");
	}
	return text;
}
} // namespace

// An editor with its playing copy over a level with the object "m" of the
// type "marks": an x "px" at 300, a y "py" at 500, an x "qx" at 304 over px,
// points "pts" [[100, 100], [200, 100], [300, 100]], a decimal "dx" and a
// string "sx" declared as x positions. The property panel shows m.
class EditorHandlesGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		GTEST_ASSERT_TRUE(gl_window::set_mode(1200, 800));
		file("data/objects/marks.cfg",
		     "{id: 'marks', animation: [{id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}], vars: {px: "
		     "300, py: 500, qx: 304, pts: [[100, 100], [200, 100], [300, 100]], dx: 1.5, sx: 'a'}, "
		     "editor_info: {category: 'marks', var: [{name: 'px', type: 'x'}, {name: 'py', type: 'y'}, "
		     "{name: 'qx', type: 'x'}, {name: 'pts', type: 'points'}, {name: 'dx', type: 'x'}, "
		     "{name: 'sx', type: 'y'}]}}");
	}
	editor *opened(const std::string &name)
	{
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: [-2000, -2000, 3999, 2999], "
		                           "character: [{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, "
		                           "label: 'hero'}, {_addr: '0x2', type: 'marks', x: 600, y: 600, label: 'm'}]}");
		reload_level_paths();
		editor *e = open(name);
		editor_events::start_editing(*e, name);
		// The panel shows m: a click on it, away from its handles.
		e->set_pos(0, 0);
		return e;
	}
	void show_marks(editor &, editor_events::mouse &m) { m.click(610, 610); }
	entity_ptr marks(editor &e) { return e.get_level().get_entity_by_label("m"); }
};

TEST_F(EditorHandlesGl, TheHitTestNamesTheFirstHandleUnderThePoint)
{
	editor *e = opened("hits.cfg");
	const entity_ptr m = marks(*e);
	struct row {
		int zoom, x, y;
		const char *name;
		int point;
	};
	const row rows[] = {
	    // A line is 6 screen pixels wide on each side.
	    {2, 288, 0, "px", -1},
	    {2, 312, 0, "px", -1},
	    // 313 is past px (300 + 12) but still on qx (304 + 12).
	    {2, 313, 0, "qx", -1},
	    {2, 317, 0, "", -1},
	    {1, 306, 0, "px", -1},
	    {1, 0, 494, "py", -1},
	    {1, 0, 507, "", -1},
	    // A point is 10 level pixels each way at every zoom.
	    {1, 90, 90, "pts", 0},
	    {8, 90, 90, "pts", 0},
	    {1, 110, 100, "", -1},
	    {8, 110, 100, "", -1},
	    {4, 209, 109, "pts", 1},
	    // Decimal and string values have no handle.
	    {1, 1, 1000, "", -1},
	};
	for(const row &r : rows) {
		int point = 7;
		const editor_variable_info *hit = editor_handles::variable_handle_at(m, r.x, r.y, r.zoom, &point);
		EXPECT_EQ(hit ? hit->name() : "", r.name) << r.zoom << " " << r.x << "," << r.y;
		EXPECT_EQ(point, r.point) << r.zoom << " " << r.x << "," << r.y;
	}
	EXPECT_FALSE(editor_handles::variable_handle_at(entity_ptr(), 300, 0, 1, nullptr));
	EXPECT_FALSE(editor_handles::variable_handle_at(e->get_level().get_entity_by_label("hero"), 0, 0, 1, nullptr));
}

TEST_F(EditorHandlesGl, ADraggedValueMovesTowardZeroToMultiplesOf16)
{
	editor *e = opened("values.cfg");
	const editor_entity_info &info = *marks(*e)->editor_info();
	const editor_variable_info &px = *info.get_var_info("px"), &py = *info.get_var_info("py");
	const editor_variable_info &pts = *info.get_var_info("pts");
	struct row {
		const editor_variable_info *var;
		const char *start;
		int point, dx, dy;
		bool snap;
		const char *value;
	};
	const row rows[] = {
	    {&px, "300", -1, 37, 5, true, "336"},
	    {&px, "300", -1, 37, 5, false, "337"},
	    {&px, "-40", -1, 10, 0, true, "-16"},
	    {&px, "20", -1, 0, 0, true, "16"},
	    {&px, "-20", -1, 0, 0, true, "-16"},
	    {&px, "15", -1, 0, 0, true, "0"},
	    {&px, "-15", -1, 0, 0, false, "-15"},
	    {&py, "300", -1, 37, 5, true, "304"},
	    {&pts, "[[1,2],[100,100]]", 1, 37, -20, true, "[[1,2],[128,80]]"},
	    {&pts, "[[1,2],[100,100]]", 0, 0, 0, false, "[[1,2],[100,100]]"},
	};
	for(const row &r : rows) {
		EXPECT_EQ(editor_handles::dragged_value(*r.var, parsed(r.start), r.point, r.dx, r.dy, r.snap).write_json(),
		          parsed(r.value).write_json())
		    << r.var->name() << " " << r.start << " by " << r.dx << "," << r.dy;
	}
	// Indexes outside the list: what the hit test can never give.
	const variant two = parsed("[[1,2],[3,4]]");
	EXPECT_NE(test_support::failure_of([&] {
		          editor_handles::dragged_value(pts, two, 2, 0, 0, true);
	          }).find("Variable editing points invalid: 2 / 2"),
	          std::string::npos);
	EXPECT_NE(test_support::failure_of([&] {
		          editor_handles::without_point(two, -1);
	          }).find("INVALID VALUE WHEN EDITING POINTS: -1 / 2"),
	          std::string::npos);
	EXPECT_EQ(editor_handles::without_point(two, 0).write_json(), parsed("[[3,4]]").write_json());
}

TEST_F(EditorHandlesGl, DraggingAHandleIsOneStepInEveryLevel)
{
	editor *e = opened("drag.cfg");
	editor_events::mouse m(*e);
	show_marks(*e, m);
	GTEST_ASSERT_EQ(e->property_dialog()->get_entity_list().size(), 1u);
	struct row {
		int mods, by;
		const char *value;
	};
	// The value snaps, not the travel: 300 itself goes to 288 once moved.
	const row rows[] = {{0, 37, "336"}, {KMOD_LCTRL, 37, "337"}, {0, 0, "288"}};
	for(const row &r : rows) {
		const size_t steps = e->undo_depth();
		{
			const mod_keys held(r.mods);
			m.move_to(300, 50);
			m.press();
			// Frames of the drag change both levels and record nothing.
			m.move_to(300 + r.by / 2, 50);
			EXPECT_EQ(e->undo_depth(), steps);
			m.move_to(300 + r.by, 50);
			m.release();
		}
		EXPECT_EQ(values_of(*e, "m", "px"), std::string(r.value) + " " + r.value) << r.by;
		EXPECT_EQ(e->undo_depth(), steps + 1) << r.by;
		// The object stayed where it was and the selection as it was.
		EXPECT_EQ(marks(*e)->x(), 600);
		e->undo_command();
		EXPECT_EQ(values_of(*e, "m", "px"), "300 300");
	}
	// A press and release with no frame between records one step too.
	const size_t steps = e->undo_depth();
	m.press();
	m.release();
	EXPECT_EQ(values_of(*e, "m", "px"), "300 300");
	EXPECT_EQ(e->undo_depth(), steps + 1);
}

TEST_F(EditorHandlesGl, ARightPressOnAPointRemovesItInOneStep)
{
	editor *e = opened("remove.cfg");
	editor_events::mouse m(*e);
	show_marks(*e, m);
	m.move_to(202, 98);
	m.press(SDL_BUTTON_RIGHT);
	EXPECT_EQ(values_of(*e, "m", "pts"), "[[100,100],[300,100]] [[100,100],[300,100]]");
	EXPECT_EQ(e->undo_depth(), 1u);
	// The release is the right-button rectangle's, which removes nothing
	// here and is a step of its own; no drag is committed.
	m.release(SDL_BUTTON_RIGHT);
	EXPECT_EQ(e->undo_depth(), 2u);
	EXPECT_EQ(values_of(*e, "m", "pts"), "[[100,100],[300,100]] [[100,100],[300,100]]");
	e->undo_command();
	e->undo_command();
	EXPECT_EQ(values_of(*e, "m", "pts"), "[[100,100],[200,100],[300,100]] [[100,100],[200,100],[300,100]]");
}

TEST_F(EditorHandlesGl, ThePointsAddingModeAppendsUnsnappedPointsUntilAnotherButton)
{
	editor *e = opened("adding.cfg");
	editor_events::mouse m(*e);
	show_marks(*e, m);
	e->start_adding_points("pts");
	testing::internal::CaptureStderr();
	m.click(401, 203);
	m.click(405, 333);
	m.click(-7, 77);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ADD POINT: 401, 203"), std::string::npos) << err;
	EXPECT_EQ(values_of(*e, "m", "pts"), "[[100,100],[200,100],[300,100],[401,203],[405,333],[-7,77]] "
	                                     "[[100,100],[200,100],[300,100],[401,203],[405,333],[-7,77]]");
	EXPECT_EQ(e->undo_depth(), 3u);
	EXPECT_EQ(e->adding_points(), "pts");
	m.move_to(450, 450);
	m.press(SDL_BUTTON_RIGHT);
	EXPECT_EQ(e->adding_points(), "");
	EXPECT_EQ(e->undo_depth(), 3u);
	m.release(SDL_BUTTON_RIGHT);
	// The rectangle of the release holds none of the points.
	EXPECT_EQ(values_of(*e, "m", "pts"), "[[100,100],[200,100],[300,100],[401,203],[405,333],[-7,77]] "
	                                     "[[100,100],[200,100],[300,100],[401,203],[405,333],[-7,77]]");
}
