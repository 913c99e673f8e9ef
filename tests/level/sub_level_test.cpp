/*
 * Covers activating, removing and shifting parts of a level, and relocating single objects. The
 * fixture cuts one level into segments, empties the level itself and gives segment 0 some ground,
 * so objects and solid ground found later in the level come from activation. Scripts in the test
 * object append to a log variable, and the tests read it back to see which events ran and in what
 * order. Objects move by exact pixels while ground moves in whole 32 pixel cells, which is why the
 * two are checked with different numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/formula_variable_storage.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "values/json_parser.hpp"

using object_type_fixture::failure_of;

namespace
{
typedef std::vector<std::string> texts;

// Elements are turned into text, so logged numbers compare as strings such as "-500".
texts log_of(const entity &e)
{
	texts out;
	const variant log = e.vars()->get_value("log");
	for(int n = 0; n < log.num_elements(); ++n) {
		out.push_back(log[size_t(n)].string_cast());
	}
	return out;
}

// A 1280 x 480 level cut into two segments, "0" and "1"; segment 0 holds
// the objects "a" at (100, 100) and "b" at (300, 100) and has ground from
// y 416 over its whole width.
class SubLevelGl : public ObjectTypeFixture
{
protected:
	// The object files must exist before the level is built, since its characters name the type
	// 'kid'. The level becomes the current one last, when its contents are settled.
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		// The editor information marks px as an x position, py as a y position and pts as points,
		// while txt is plain text that a move must leave alone. Each handler adds its own mark to
		// the log.
		file("data/objects/kid.cfg",
		     "{id: 'kid', solid_area: [0, 0, 15, 15], animation: [{id: 'normal', image: 'frames/sheet.png', rect: "
		     "[0, 16, 15, 31]}], vars: {log: [], px: 10, py: 20, pts: [], txt: 'x'}, editor_info: {category: 'kids', "
		     "var: [{name: "
		     "'px', type: 'x'}, {name: 'py', type: 'y'}, {name: 'pts', type: 'points'}, {name: 'txt', type: "
		     "'text'}]}, on_start_level: \"add(vars.log, ['start_level'])\", on_cosmic_shift: \"add(vars.log, "
		     "[arg.xshift, arg.yshift])\", on_editor_changing_variable: \"add(vars.log, ['changing'])\", "
		     "on_editor_changed_variable: \"add(vars.log, ['changed'])\"}");
		// The counterpart without editor information or handlers.
		file("data/objects/plain.cfg", "{id: 'plain', solid_area: [0, 0, 15, 15], animation: [{id: 'normal', "
		                               "image: 'frames/sheet.png', rect: [0, 16, 15, 31]}], vars: {log: []}}");
		lvl_.reset(
		    new level("subs.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0], dimensions: [0, 0, 1279, 479], "
		                                      "segment_width: 640, character: [{_addr: '0x1', type: 'kid', x: 100, y: "
		                                      "100, label: 'a'}, {_addr: '0x2', type: 'kid', x: 300, y: 100, label: "
		                                      "'b'}]}",
		                                      json::JSON_PARSE_PLAIN)));
		lvl_->finish_loading();
		// The level's own objects leave it: what activation brings is all it
		// holds.
		const std::vector<entity_ptr> own = lvl_->chars();
		// Goes over a copy of the list, since removing a character changes the level's own.
		for(const entity_ptr &e : own) {
			lvl_->remove_character(e);
		}
		// Added to the segment's level, not to the outer one, so the outer level has no ground
		// until segment 0 is activated.
		lvl_->sub_levels().at("0").lvl->add_solid_rect(0, 416, 640, 448, 0, 0, 0, "");
		lvl_->set_as_current_level();
	}
	// Undoes SetUp in reverse: the level stops being the current one before it is released, and
	// the base fixture goes last.
	void TearDown() override
	{
		level::clear_current_level();
		lvl_.reset();
		ObjectTypeFixture::TearDown();
	}

	const level::sub_level_data &sub(const std::string &name) const { return lvl_->sub_levels().at(name); }
	// Keeps the order of chars(), so comparisons check the order of the objects as well as their
	// places.
	std::vector<point> positions() const
	{
		std::vector<point> out;
		for(const entity_ptr &e : lvl_->chars()) {
			out.push_back(point(e->x(), e->y()));
		}
		return out;
	}

	level_ptr lvl_;
};

TEST_F(SubLevelGl, ActivatingBringsCopiesAndGround)
{
	ASSERT_TRUE(lvl_->chars().empty());
	testing::internal::CaptureStderr();
	lvl_->add_sub_level("0", 1000, 0, true);
	const std::string err = testing::internal::GetCapturedStderr();
	// The log line is matched in two pieces, which leaves the text between the parentheses open.
	EXPECT_NE(err.find("ADDING SUB LEVEL: 0("), std::string::npos) << err;
	EXPECT_NE(err.find(") 0, 0 -> 1000, 0\n"), std::string::npos) << err;

	EXPECT_TRUE(sub("0").active);
	EXPECT_EQ(sub("0").xoffset, 1000);
	EXPECT_EQ(positions(), (std::vector<point>{point(1100, 100), point(1300, 100)}));
	GTEST_ASSERT_EQ(sub("0").objects.size(), 2u);
	for(const entity_ptr &e : lvl_->chars()) {
		// The copies have labels of their own instead of the originals' 'a' and 'b'.
		EXPECT_EQ(e->label().substr(0, 1), "_");
		// Relocated with its editor variables, then started.
		EXPECT_EQ(log_of(*e).back(), "start_level");
		// The variable moves with the object: 10 + 1000 = 1010.
		EXPECT_EQ(e->vars()->get_value("px"), variant(1010));
		EXPECT_EQ(lvl_->get_entity_by_label(e->label()), e);
	}
	// The originals stay in the sub-level.
	EXPECT_EQ(sub("0").lvl->chars().size(), 2u);
	EXPECT_EQ(sub("0").lvl->chars()[0]->x(), 100);
	// Ground at the offset rounded toward zero to whole cells: 1000 / 32 = 31.
	EXPECT_TRUE(lvl_->solid(992, 420));
	// The ground starts at 31 * 32 = 992, not at 1000, and is 640 wide, so 992 + 640 - 1 = 1631 is
	// its last solid column.
	EXPECT_FALSE(lvl_->solid(991, 420));
	EXPECT_TRUE(lvl_->solid(1631, 420));
	// The place the ground has inside the segment stays empty in the outer level.
	EXPECT_FALSE(lvl_->solid(10, 420));
	// A tile refresh keeps it.
	lvl_->refresh_tiles();
	EXPECT_TRUE(lvl_->solid(992, 420));
	EXPECT_FALSE(lvl_->solid(991, 420));

	// Again with objects: the inactive copies go first, new ones come.
	const std::string first = lvl_->chars()[0]->label();
	// No object was made active in between, so both earlier copies are replaced. The count stays
	// at 2, and the labels show that these are new objects.
	lvl_->add_sub_level("0", 1000, 0, true);
	EXPECT_EQ(lvl_->chars().size(), 2u);
	EXPECT_FALSE(lvl_->get_entity_by_label(first));
	EXPECT_NE(lvl_->chars()[0]->label(), first);

	const std::string missing = failure_of([&] { lvl_->add_sub_level("nope", 0, 0, true); });
	EXPECT_NE(missing.find("SUB LEVEL NOT FOUND: nope"), std::string::npos) << missing;
	EXPECT_NE(failure_of([&] { lvl_->remove_sub_level("nope"); }).find("SUB LEVEL NOT FOUND: nope"), std::string::npos);
}

TEST_F(SubLevelGl, DeactivatingKeepsCopiesOnScreenAndTakesTheGround)
{
	lvl_->add_sub_level("0", 0, 0, true);
	lvl_->add_sub_level("1", 640, 0, false);
	GTEST_ASSERT_EQ(lvl_->chars().size(), 2u);
	const entity_ptr on_screen = lvl_->chars()[0], off_screen = lvl_->chars()[1];
	// Both copies stand inside this rectangle, at x 100 and 300. What tells them apart is the
	// list, which names just the first.
	lvl_->set_active_chars(std::vector<entity_ptr>{on_screen}, rect(0, 0, 640, 480));
	EXPECT_TRUE(lvl_->solid(10, 420));

	lvl_->remove_sub_level("0");
	EXPECT_FALSE(sub("0").active);
	// The surviving copy stays in the level but no longer belongs to the segment.
	EXPECT_TRUE(sub("0").objects.empty());
	EXPECT_TRUE(lvl_->has_character(*on_screen));
	EXPECT_FALSE(lvl_->has_character(*off_screen));
	EXPECT_FALSE(lvl_->solid(10, 420));
	EXPECT_TRUE(sub("1").active);
}

TEST_F(SubLevelGl, ShiftingMovesObjectsBoundariesSubLevelsAndCamera)
{
	lvl_->add_sub_level("0", 1000, 0, true);
	// An object that came from no segment, to show that the shift moves everything in the level.
	const custom_object_ptr extra(new custom_object("kid", 50, 60, true));
	lvl_->add_character(extra);
	screen_position &camera = last_draw_position();
	// The camera is shared beyond this test, so it is saved here and put back at the end. The
	// checks in between do not stop the test, so a failed one still lets the restore run.
	const screen_position saved = camera;
	camera.x = 12345;
	camera.y = 600;
	camera.focus_x = 700;
	std::vector<variant> none;
	// The copies have already logged their start. Emptying the logs leaves just what the shift
	// adds.
	for(const entity_ptr &e : lvl_->chars()) {
		e->vars()->set_value("log", variant(&none));
	}

	lvl_->shift_level_position(-500, 0);
	EXPECT_EQ(positions(), (std::vector<point>{point(600, 100), point(800, 100), point(-450, 60)}));
	for(const entity_ptr &e : lvl_->chars()) {
		// Each object was told of the shift once, with its x and y amounts.
		EXPECT_EQ(log_of(*e), (texts{"-500", "0"}));
	}
	EXPECT_EQ(lvl_->boundaries(), rect(-500, 0, 1280, 480));
	// The segment's offset follows: 1000 - 500 = 500.
	EXPECT_EQ(sub("0").xoffset, 500);
	EXPECT_EQ(sub("0").objects.size(), 2u);
	// 500 / 32 = 15 cells.
	EXPECT_TRUE(lvl_->solid(480, 420));
	// 15 * 32 = 480 is the first solid column and 480 + 640 - 1 = 1119 the last. The ground thus
	// moved by 512 pixels, from 992, while the objects moved by 500.
	EXPECT_FALSE(lvl_->solid(479, 420));
	EXPECT_TRUE(lvl_->solid(1119, 420));
	EXPECT_FALSE(lvl_->solid(1120, 420));
	// The camera's x is in hundredths of a pixel, so 500 pixels are 50000, whereas focus_x counts
	// whole pixels: 700 - 500 = 200.
	EXPECT_EQ(camera.x, 12345 - 50000);
	EXPECT_EQ(camera.y, 600);
	EXPECT_EQ(camera.focus_x, 200);
	camera = saved;
}

TEST_F(SubLevelGl, RelocatingMovesPositionVariables)
{
	const custom_object_ptr e(new custom_object("kid", 100, 100, true));
	// Mixes two pairs with a list of three and a string, to show which elements count as points.
	e->vars()->set_value("pts", json::parse("[[10, 10], [20, 20, 1], 'tag', [1.5, 2]]", json::JSON_PARSE_PLAIN));
	lvl_->add_character(e);
	ASSERT_TRUE(lvl_->relocate_object(e, 105, 105));
	EXPECT_EQ(point(e->x(), e->y()), point(105, 105));
	// The object moved by 5 each way, so px goes from 10 to 15 and py from 20 to 25.
	EXPECT_EQ(e->vars()->get_value("px"), variant(15));
	EXPECT_EQ(e->vars()->get_value("py"), variant(25));
	// Pairs move; what is not a pair stays as it was.
	EXPECT_EQ(e->vars()->get_value("pts"),
	          json::parse("[[15, 15], [20, 20, 1], 'tag', [6.5, 7]]", json::JSON_PARSE_PLAIN));
	EXPECT_EQ(e->vars()->get_value("txt"), variant("x"));
	// One pair of events for each of px, py and pts; txt is not a position and causes none.
	EXPECT_EQ(log_of(*e), (texts{"changing", "changed", "changing", "changed", "changing", "changed"}));

	// Without editor information only the position changes.
	const custom_object_ptr p(new custom_object("plain", 10, 10, true));
	lvl_->add_character(p);
	EXPECT_TRUE(lvl_->relocate_object(p, 20, 30));
	EXPECT_EQ(point(p->x(), p->y()), point(20, 30));

	// Into rock it cannot leave: refused, back at its old whole pixel.
	lvl_->add_solid_rect(-640, -640, 1920, 1120, 0, 0, 0, "");
	// Gives the object a fraction of a pixel, 105.50 and 105.99. After the refusal both are 10500,
	// so the fraction is dropped, not restored.
	e->set_centi_pos(10550, 10599);
	EXPECT_FALSE(lvl_->relocate_object(e, 300, 300));
	EXPECT_EQ(e->centi_x(), 10500);
	EXPECT_EQ(e->centi_y(), 10500);
	// A refused move leaves the position variables alone too.
	EXPECT_EQ(e->vars()->get_value("px"), variant(15));
}
} // namespace
