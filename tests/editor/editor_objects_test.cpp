#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "editor/editor_test_access.hpp"
#include "editor_events.hpp"
#include "editor_fixture.hpp"

using editor_events::mod_keys;

namespace
{
// The labels of the active level's selection, "a,b".
std::string selection_of(const editor &e)
{
	std::string text;
	for(const entity_ptr &s : e.get_level().editor_selection()) {
		text += (text.empty() ? "" : ",") + s->label();
	}
	return text;
}

// Where each level holds the object: "x,y" per level, "-" when it has none.
std::string places_of(const editor &e, const std::string &label)
{
	std::string text;
	for(const level_ptr &lvl : e.get_level_list()) {
		const entity_ptr o = lvl->get_entity_by_label(label);
		text += (text.empty() ? "" : " ") + (o ? std::to_string(o->x()) + "," + std::to_string(o->y()) : "-");
	}
	return text;
}

// The labels of the objects of a type in a level, in order.
std::vector<entity_ptr> of_type(const level &lvl, const std::string &type)
{
	std::vector<entity_ptr> found;
	for(const entity_ptr &c : lvl.get_chars()) {
		if(c->get_value("type").as_string() == type) {
			found.push_back(c);
		}
	}
	return found;
}
} // namespace

// An editor with its playing copy over a level holding two overlapping
// "thing"s a and b at (300, 300), a parent p at (330, 300) with its child c
// at (360, 300), the hero at (100, 100); the camera at (280, 200), so that
// the objects are left of the tool palette (the dialogs take the clicks
// over them).
class EditorObjectsGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		// Wide enough that the clicks fall left of the editor's dialogs.
		GTEST_ASSERT_TRUE(gl_window::set_mode(1200, 800));
		// The palette of the run is built from these types.
		const editor::manager fresh_palette;
		const std::string opaque = "animation: [{id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}]";
		file("data/objects/thing.cfg", "{id: 'thing', " + opaque + ", editor_info: {category: 'things'}}");
		file("data/objects/far.cfg",
		     "{id: 'far', " + opaque + ", parallax_scale_x: 500, editor_info: {category: 'things'}}");
		file("data/objects/valued.cfg",
		     "{id: 'valued', " + opaque +
		         ", vars: {zb: 0, za: 0}, editor_info: {category: 'things', var: [{name: 'zb', value: 'x + 1'}, "
		         "{name: 'za', value: '7'}, {name: 'zb', value: '2 * 3'}]}}");
		file("data/objects/brick.cfg",
		     "{id: 'brick', solid_area: [0, 0, 15, 15], " + opaque + ", editor_info: {category: 'things'}}");
		file("data/objects/runner.cfg",
		     "{id: 'runner', is_human: true, " + opaque + ", editor_info: {category: 'people'}}");
	}
	editor *opened(const std::string &name, const std::string &extra = "")
	{
		file("data/level/" + name, "{preloads: '', auto_move_camera: [0, 0], dimensions: [-2000, -2000, 3999, 2999], "
		                           "character: [{_addr: '0x1', type: 'hero', x: 100, y: 100, is_human: true, "
		                           "label: 'hero'}, {_addr: '0x2', type: 'thing', x: 300, y: 300, label: 'a'}, "
		                           "{_addr: '0x3', type: 'thing', x: 300, y: 300, label: 'b'}, {_addr: '0x4', type: "
		                           "'thing', x: 330, y: 300, label: 'p'}, {_addr: '0x5', type: 'thing', x: 360, y: "
		                           "300, label: 'c'}]" +
		                               extra + "}");
		reload_level_paths();
		editor *e = open(name);
		editor_events::start_editing(*e, name);
		for(const level_ptr &lvl : e->get_level_list()) {
			lvl->get_entity_by_label("c")->set_spawned_by("p");
		}
		e->set_pos(280, 200);
		return e;
	}
	// Chooses the palette entry of the type.
	void choose(editor &e, const std::string &type)
	{
		const std::vector<editor::object_palette_entry> &palette = editor::all_characters();
		for(size_t n = 0; n != palette.size(); ++n) {
			if(palette[n].node["type"].as_string() == "core:" + type) {
				e.set_object(int(n));
				return;
			}
		}
		std::string types;
		for(const editor::object_palette_entry &entry : palette) {
			types += " " + entry.node["type"].as_string();
		}
		ADD_FAILURE() << "no palette entry of " << type << " among" << types;
	}
};

TEST_F(EditorObjectsGl, ClicksWalkThroughOverlappingObjectsAndShiftAddsOrRemoves)
{
	editor *e = opened("cycle.cfg");
	editor_events::mouse m(*e);
	struct step {
		int mods;
		const char *selection;
	};
	const step steps[] = {
	    {0, "a"}, {0, "b"}, {0, "a"}, {KMOD_LSHIFT, "a,b"}, {KMOD_LSHIFT, "b"}, {KMOD_RSHIFT, "b,a"},
	};
	for(const step &s : steps) {
		const mod_keys held(s.mods);
		m.click(305, 305);
		EXPECT_EQ(selection_of(*e), s.selection) << "mods " << s.mods;
	}
	// The panel shows what the click selected; no object moved.
	EXPECT_EQ(e->current_dialog(), e->property_dialog());
	EXPECT_EQ(places_of(*e, "a"), "300,300 300,300");
	EXPECT_EQ(places_of(*e, "b"), "300,300 300,300");
	EXPECT_EQ(e->undo_depth(), 0u);
	m.click(370, 450);
	EXPECT_EQ(selection_of(*e), "");
}

TEST_F(EditorObjectsGl, AClickOnASpawnedObjectSelectsTheTopOfItsSpawners)
{
	editor *e = opened("spawned.cfg");
	editor_events::mouse m(*e);
	for(const level_ptr &lvl : e->get_level_list()) {
		// p itself was spawned by the hero: the chain is c, p, hero.
		lvl->get_entity_by_label("p")->set_spawned_by("hero");
	}
	{
		m.click(365, 305);
		EXPECT_EQ(selection_of(*e), "hero");
	}
	{
		const mod_keys ctrl(KMOD_LCTRL);
		m.click(365, 305);
		EXPECT_EQ(selection_of(*e), "c");
	}
	// With its spawner gone the child is taken itself.
	m.click(370, 450);
	e->get_level().remove_character(e->get_level().get_entity_by_label("p"));
	m.click(365, 305);
	EXPECT_EQ(selection_of(*e), "c");
}

TEST_F(EditorObjectsGl, AddingOnAnObjectSelectsItAndPlacesNothing)
{
	editor *e = opened("add_on.cfg");
	editor_events::mouse m(*e);
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "thing");
	testing::internal::CaptureStderr();
	m.click(335, 305);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(selection_of(*e), "p");
	EXPECT_EQ(e->chosen_tool(), editor::TOOL_SELECT_OBJECT);
	EXPECT_EQ(err.find("ADD OBJECT: "), std::string::npos) << err;
	// The playing level holds no ghost of the object under the mouse.
	EXPECT_EQ(of_type(*e->get_level_list()[1], "thing").size(), 4u);
	EXPECT_EQ(e->undo_depth(), 0u);
}

TEST_F(EditorObjectsGl, ARectangleSelectsParentsAndWithCtrlTheirChildren)
{
	editor *e = opened("rect.cfg");
	editor_events::mouse m(*e);
	struct row {
		int mods;
		int x1, y1, x2, y2;
		const char *selection;
	};
	const row rows[] = {
	    {0, 325, 280, 378, 340, "p"},
	    {KMOD_LCTRL, 378, 340, 325, 280, "p,c"},
	    // Both objects' midpoints lie in it: a and b, not the others.
	    {0, 285, 285, 318, 318, "a,b"},
	};
	for(const row &r : rows) {
		const mod_keys held(r.mods);
		m.drag(r.x1, r.y1, r.x2, r.y2);
		EXPECT_EQ(selection_of(*e), r.selection) << r.x1 << "," << r.y1;
	}
	// Over empty ground: the selection stays empty, the panel is not told
	// (it still shows the objects of the last rectangle).
	const std::vector<entity_ptr> shown = e->property_dialog()->get_entity_list();
	EXPECT_EQ(shown.size(), 2u);
	m.drag(285, 400, 378, 500);
	EXPECT_EQ(selection_of(*e), "");
	EXPECT_EQ(e->property_dialog()->get_entity_list(), shown);
	// Pressing on empty ground and dragging over objects moves none.
	m.drag(378, 400, 300, 300);
	EXPECT_EQ(places_of(*e, "p"), "330,300 330,300");
	EXPECT_EQ(places_of(*e, "a"), "300,300 300,300");
	EXPECT_EQ(e->undo_depth(), 0u);
}

TEST_F(EditorObjectsGl, PlacingSnapsToTheGridUnlessCtrlIsHeld)
{
	editor *e = opened("place.cfg");
	editor_events::mouse m(*e);
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "thing");
	e->set_pos(-100, 0);
	struct row {
		int mods;
		const char *place;
	};
	const row rows[] = {{0, "-32,64"}, {KMOD_RCTRL, "-5,70"}};
	for(const row &r : rows) {
		e->change_tool(editor::TOOL_ADD_OBJECT);
		const size_t steps = e->undo_depth();
		testing::internal::CaptureStderr();
		{
			const mod_keys held(r.mods);
			m.click(-5, 70);
		}
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(std::string("ADD OBJECT: ") + r.place), std::string::npos) << err;
		GTEST_ASSERT_EQ(e->undo_depth(), steps + 1);
		// The playing level: the editor's copy holds a ghost of the object
		// under the mouse too.
		const std::vector<entity_ptr> added = of_type(*e->get_level_list()[1], "thing");
		const std::string label = added.back()->label();
		EXPECT_EQ(places_of(*e, label), std::string(r.place) + " " + r.place);
		e->undo_command();
		EXPECT_EQ(places_of(*e, label), "- -");
		e->redo_command();
		EXPECT_EQ(places_of(*e, label), std::string(r.place) + " " + r.place);
		// Out of the way of the next click.
		e->undo_command();
	}
}

TEST_F(EditorObjectsGl, PlacingFollowsParallaxAndTheValueFormulas)
{
	editor *e = opened("parallax.cfg");
	editor_events::mouse m(*e);
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "far");
	e->set_pos(1000, 0);
	testing::internal::CaptureStderr();
	m.click(1090, 100);
	choose(*e, "valued");
	m.click(1050, 150);
	testing::internal::GetCapturedStderr();
	const std::vector<entity_ptr> far = of_type(*e->get_level_list()[1], "far");
	GTEST_ASSERT_EQ(far.size(), 1u);
	// (1000 - 500) * 1000 / 1000 to the right of the snapped 1088.
	EXPECT_EQ(places_of(*e, far.front()->label()), "1588,96 1588,96");
	const std::vector<entity_ptr> valued = of_type(*e->get_level_list()[1], "valued");
	GTEST_ASSERT_EQ(valued.size(), 1u);
	for(const level_ptr &lvl : e->get_level_list()) {
		const entity_ptr v = lvl->get_entity_by_label(valued.front()->label());
		GTEST_ASSERT_TRUE(v);
		// The later "zb" replaces the earlier one.
		EXPECT_EQ(v->get_value("zb").as_int(), 6);
		EXPECT_EQ(v->get_value("za").as_int(), 7);
	}
}

TEST_F(EditorObjectsGl, ASpotThatCannotBeFreedOfSolidGroundChangesNothing)
{
	editor *e = opened("solid.cfg", ", solid_rect: [{rect: [-2000, -2000, 3999, 2999]}]");
	editor_events::mouse m(*e);
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "brick");
	const size_t objects = e->get_level().get_chars().size();
	e->set_pos(650, 650);
	m.click(700, 700);
	EXPECT_EQ(e->get_level().get_chars().size(), objects);
	EXPECT_EQ(e->undo_depth(), 0u);
	// An index that names no palette entry places nothing either.
	editor_test_access::set_object_index(*e, 1000);
	m.click(700, 700);
	EXPECT_EQ(e->undo_depth(), 0u);
}

TEST_F(EditorObjectsGl, APlayerTypeReplacesThePlayerOrWithShiftJoinsThem)
{
	editor *e = opened("players.cfg");
	editor_events::mouse m(*e);
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "runner");
	e->set_pos(650, 650);
	m.click(700, 700);
	for(const level_ptr &lvl : e->get_level_list()) {
		GTEST_ASSERT_TRUE(lvl->player());
		EXPECT_EQ(lvl->player()->get_value("type").as_string(), "runner");
		EXPECT_FALSE(lvl->get_entity_by_label("hero"));
	}
	e->undo_command();
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->player()->label(), "hero");
		EXPECT_TRUE(of_type(*lvl, "runner").empty());
	}
	{
		e->change_tool(editor::TOOL_ADD_OBJECT);
		const mod_keys shift(KMOD_LSHIFT);
		m.click(700, 700);
	}
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->player()->label(), "hero");
		EXPECT_EQ(lvl->players().size(), 2u);
	}
	e->undo_command();
	for(const level_ptr &lvl : e->get_level_list()) {
		EXPECT_EQ(lvl->players().size(), 1u);
		EXPECT_TRUE(of_type(*lvl, "runner").empty());
	}
}

TEST_F(EditorObjectsGl, APlayerPlacedWhereALevelHasNoneLeavesWithTheUndo)
{
	editor *e = opened("playerless.cfg");
	editor_events::mouse m(*e);
	// The playing level lost its player; the editor's copy keeps one.
	const level_ptr playing = e->get_level_list()[1];
	const entity_ptr hero = playing->get_entity_by_label("hero");
	playing->remove_character(hero);
	playing->remove_player(hero);
	GTEST_ASSERT_FALSE(playing->player());
	e->change_tool(editor::TOOL_ADD_OBJECT);
	choose(*e, "runner");
	e->set_pos(650, 650);
	m.click(700, 700);
	EXPECT_EQ(of_type(*playing, "runner").size(), 1u);
	e->undo_command();
	EXPECT_TRUE(of_type(*playing, "runner").empty());
	EXPECT_FALSE(playing->player());
	EXPECT_EQ(e->get_level_list()[0]->player()->label(), "hero");
}
