/*
 * Runs the formulas that create, add, remove, kill and teleport objects, using real objects in a
 * real level, and checks where they land and which events they receive. Handlers append a text to
 * their object's "log" variable, so comparing logs checks both which events fired and their order.
 * The spawner parent_ runs most formulas and keeps the newest child in vars.child, from where
 * child() reads it back. Since parent_ and the level outlive a single table row, the loops clear
 * the log or remove the child between rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_functions/object_level_fixture.hpp"
#include "objects/object_commands.hpp"
#include "objects/playable_custom_object.hpp"

namespace
{
using object_level_fixture::log_of;
typedef std::vector<std::string> texts;

// The spawner stands at (500, 100), clear of the places near x 100, 200 and 300 where the tests
// put children, as solid objects would push each other away.
class ObjectCreationFunctionsGl : public ObjectLevelFixture
{
protected:
	// The base SetUp comes first because it creates the level that make adds to, and the types are
	// written before make builds an object from one.
	void SetUp() override
	{
		ObjectLevelFixture::SetUp();
		// The spawner keeps its last child and writes every event of the
		// spawn, its own and the child's, into its log.
		type("parent",
		     "on_child_spawned: \"[set(vars.child, arg.child), add(vars.log, ['child_spawned:' + "
		     "arg.child.vars.tag])]\", on_add_object_fail: \"add(vars.log, ['caller_fail'])\"",
		     "child: null");
		// With into_wall set, the create handler makes the object's own 80 x 60 box solid: at (60,
		// 70) that is x 60 to 139 and y 70 to 129. The fail handler logs the label of the object
		// in the way, or "level" if there is none, and fragile then makes it kill itself by
		// setting its hitpoints to 0.
		type("kid",
		     "on_spawned: \"add(arg.spawner.vars.log, ['spawned:' + vars.tag])\", on_create: "
		     "\"[add(vars.log, ['create']), if(vars.into_wall, set_solid(x, y, x + 79, y + 59, true))]\", "
		     "on_add_object_fail: \"[add(vars.log, ['fail:' + if(arg.collide_with, arg.collide_with.label, "
		     "'level')]), if(vars.fragile, set(hitpoints, 0))]\"",
		     "tag: 'none', into_wall: false, fragile: false");
		// Each setter logs its own key, so the log shows the order in which properties were
		// assigned.
		type("props",
		     "properties: {a: {get: 'vars.a', set: \"[set(vars.a, value), add(vars.log, ['a'])]\"}, b: {get: "
		     "'vars.b', set: \"[set(vars.b, value), add(vars.log, ['b'])]\"}}",
		     "a: 0, b: 0");
		// With rise set, the death handler restores 5 hitpoints, which tests whether an object can
		// survive its own die().
		type("phoenix", "on_die: \"[add(vars.log, ['die']), if(vars.rise, set(hitpoints, 5))]\"", "rise: false");
		parent_ = make("parent", 500, 100);
	}

	// Rock far beyond the level's edges, so that nothing finds room nearby.
	static void fill_with_rock(level &lvl) { lvl.add_solid_rect(-320, -320, 960, 800, 0, 0, 0, ""); }

	// Null when no child is stored or the value is not an entity. The variable is read on each
	// call, so the result follows the latest spawn.
	entity_ptr child() const
	{
		const variant c = parent_->vars()->get_value("child");
		return entity_ptr(c.is_null() ? nullptr : dynamic_cast<entity *>(c.mutable_callable()));
	}

	custom_object_ptr parent_;
};

TEST_F(ObjectCreationFunctionsGl, SpawnPlacesTheChildRunsItsCommandsFirstAndDropsItFromAWall)
{
	// Row order matters: the wall built by the third row stays in the level, so the rows at (100,
	// 100) come before it and the last one spawns elsewhere. In that last row the corner would be
	// (300 - 40, 390 - 30) = (260, 360), which reaches into the floor at y 400; x stays and y
	// becomes 341.
	const struct {
		const char *formula;
		bool in_level;
		point at;
		texts parent_log, child_log;
	} cases[] = {
	    // The 80 x 60 frame centred on (100, 100).
	    {"spawn('kid', 100, 100, 1)", true, point(60, 70), {"child_spawned:none", "spawned:none"}, {"create"}},
	    // The commands run first, with child naming the new object.
	    {"spawn('kid', 100, 100, 1, [set_var('tag', 'cmd'), set(child.vars.log, ['was child'])])",
	     true,
	     point(60, 70),
	     {"child_spawned:cmd", "spawned:cmd"},
	     {"was child", "create"}},
	    // Its create handler walls it in: every event is delivered, then it goes.
	    {"spawn('kid', 100, 100, 1, set_var('into_wall', true))",
	     false,
	     point(60, 70),
	     {"child_spawned:none", "spawned:none"},
	     {"create"}},
	    // Spawned into the floor, it is pushed out above it.
	    {"spawn('kid', 300, 390, 1)", true, point(260, 341), {"child_spawned:none", "spawned:none"}, {"create"}},
	};
	for(const auto &c : cases) {
		run(parent_, "set(vars.log, [])");
		run(parent_, c.formula);
		const entity_ptr kid = child();
		// The child is found even when it was dropped from the level, because the spawner's
		// variable still refers to it.
		ASSERT_TRUE(kid) << c.formula;
		EXPECT_EQ(level_->has_character(*kid), c.in_level) << c.formula;
		EXPECT_EQ(point(kid->x(), kid->y()), c.at) << c.formula;
		EXPECT_EQ(kid->spawned_by(), parent_->label()) << c.formula;
		EXPECT_EQ(log_of(*parent_), c.parent_log) << c.formula;
		EXPECT_EQ(log_of(*kid), c.child_log) << c.formula;
		EXPECT_TRUE(kid->face_right()) << c.formula;
		// Children are solid to each other: each case starts without one.
		level_->remove_character(kid);
	}
}

TEST_F(ObjectCreationFunctionsGl, SpawnPlayerAndASpawnThatCannotBePlaced)
{
	// A facing of -1 turns the object to the left; spawn_player differs from spawn in that the
	// child is a human player.
	run(parent_, "spawn_player('kid', 100, 100, -1)");
	ASSERT_TRUE(child());
	EXPECT_TRUE(child()->is_human());
	EXPECT_FALSE(child()->face_right());
	EXPECT_EQ(point(child()->x(), child()->y()), point(60, 70));

	// Ground everywhere: no place nearby, so nothing is added and no event fires.
	fill_with_rock(*level_);
	// Counted after the player was added, so an equal count later means that the second spawn
	// added nothing.
	const size_t before = level_->chars().size();
	// An empty log also shows that spawn does not call the spawner's on_add_object_fail, unlike
	// add_object, whose failure is reported to its caller.
	run(parent_, "[set(vars.log, []), spawn('kid', 100, 100, 1)]");
	EXPECT_EQ(level_->chars().size(), before);
	EXPECT_EQ(log_of(*parent_), texts{});
}

TEST_F(ObjectCreationFunctionsGl, ObjectMakesAnObjectOutsideTheLevel)
{
	// Without coordinates the midpoint is (0, 0), which puts the corner at (-40, -30), and the
	// object faces right. A given facing means right only when positive: 2 is right, 0 and -1 are
	// left. The empty logs of the "kid" rows show that making an object does not fire its create
	// handler.
	const struct {
		const char *formula;
		point at;
		bool face_right, playable;
		texts log;
	} cases[] = {
	    {"object('kid')", point(-40, -30), true, false, {}},
	    {"object('kid', 100, 100, 0)", point(60, 70), false, false, {}},
	    {"object('kid', 100, 100, 2)", point(60, 70), true, false, {}},
	    // Map key order: a is set before b.
	    {"object('props', 10, 10, 1, {b: 2, a: 1})", point(-30, -20), true, false, {"a", "b"}},
	    {"object_playable('kid', 100, 100, -1)", point(60, 70), false, true, {}},
	    {"object_playable('kid')", point(-40, -30), true, true, {}},
	};
	for(const auto &c : cases) {
		const variant v = eval(parent_, c.formula);
		// A plain pointer into v; no level holds this object, so it is used only while v lives.
		const entity *obj = dynamic_cast<const entity *>(v.as_callable());
		ASSERT_TRUE(obj) << c.formula;
		EXPECT_EQ(point(obj->x(), obj->y()), c.at) << c.formula;
		EXPECT_EQ(obj->face_right(), c.face_right) << c.formula;
		// is_human gives a pointer, so it is compared with null to get a bool.
		EXPECT_EQ(obj->is_human() != nullptr, c.playable) << c.formula;
		EXPECT_FALSE(level_->has_character(*obj)) << c.formula;
		EXPECT_EQ(log_of(*obj), c.log) << c.formula;
	}
	const variant props = eval(parent_, "object('props', 10, 10, 1, {b: 2, a: 1})");
	EXPECT_EQ(props.as_callable()->get_value("a"), variant(1));
	EXPECT_EQ(props.as_callable()->get_value("b"), variant(2));
	// Never folded into a constant: each evaluation is a new object.
	EXPECT_NE(eval(parent_, "object('kid')"), eval(parent_, "object('kid')"));
}

TEST_F(ObjectCreationFunctionsGl, ArgumentErrors)
{
	// These are wrong argument counts. The first row shows that object accepts 1, 4 or 5
	// arguments, which leaves a gap at 2 and 3.
	const struct {
		const char *formula, *error;
	} cases[] = {
	    {"object('kid', 1)", "incorrect number of arguments to function 'object': expected 1 or between 4 and 5"},
	    {"object('kid', 1, 2)", "incorrect number of arguments to function 'object'"},
	    {"object_playable('kid', 1, 2)", "incorrect number of arguments to function 'object_playable'"},
	    {"object()", "incorrect number of arguments to function 'object'"},
	    {"spawn('kid', 1, 2)", "incorrect number of arguments to function 'spawn'"},
	    {"get_object(level)", "incorrect number of arguments to function 'get_object'"},
	    {"teleport()", "incorrect number of arguments to function 'teleport'"},
	    {"die(1)", "incorrect number of arguments to function 'die'"},
	};
	for(const auto &c : cases) {
		// Nothing is executed here and the call sits in a branch that is not taken, so the message
		// has to come from parsing.
		const std::string msg = failure_of([&] { compile(std::string("if(false, ") + c.formula + ", 0)"); });
		EXPECT_NE(msg.find(c.error), std::string::npos) << c.formula << ": " << msg;
	}
	// Counts are right here but a type is wrong, which shows up on evaluation, so these rows go
	// through eval. The expected text is just the name of the wanted type.
	const struct {
		const char *formula, *error;
	} type_errors[] = {
	    {"spawn(1, 2, 3, 4)", "string"},
	    {"spawn('kid', 'a', 3, 4)", "int"},
	    {"object('kid', 1, 2, 3, [1])", "map"},
	};
	for(const auto &c : type_errors) {
		const std::string msg = failure_of([&] { eval(parent_, c.formula); });
		EXPECT_NE(msg.find(c.error), std::string::npos) << c.formula << ": " << msg;
	}
}

TEST_F(ObjectCreationFunctionsGl, AddObjectAndItsFailures)
{
	// Placed: pushed out of the floor.
	run(parent_, "set(vars.child, object('kid', 200, 420, 1))");
	// Kept apart from the set above: run evaluates a whole formula before executing its commands,
	// so vars.child has to be stored before this one reads it.
	run(parent_, "add_object(vars.child)");
	ASSERT_TRUE(child());
	EXPECT_TRUE(level_->has_character(*child()));
	// The midpoint y 420 gives a corner at 390, inside the floor, and the object ends at 341, the
	// same height as the child spawned into the floor.
	EXPECT_EQ(child()->y(), 341);
	EXPECT_EQ(child()->spawned_by(), parent_->label());

	// The object's own handler runs before the caller's. If it leaves the object alive, the
	// spawner logs "caller_fail"; if fragile kills it, the spawner's log stays empty.
	const struct {
		bool fragile;
		texts child_log, parent_log;
	} cases[] = {
	    {false, {"fail:level"}, {"caller_fail"}},
	    // Dead after its own handler: the caller is not told.
	    {true, {"fail:level"}, {}},
	};
	// Filled in only now, since the placement above needed free room.
	fill_with_rock(*level_);
	for(const auto &c : cases) {
		run(parent_, std::string("[set(vars.log, []), set(vars.child, object('kid', 100, 100, 1, {fragile: ") +
		                 (c.fragile ? "true" : "false") + "}))]");
		run(parent_, "add_object(vars.child)");
		ASSERT_TRUE(child());
		EXPECT_FALSE(level_->has_character(*child())) << c.fragile;
		EXPECT_EQ(log_of(*child()), c.child_log) << c.fragile;
		EXPECT_EQ(log_of(*parent_), c.parent_log) << c.fragile;
	}

	testing::internal::CaptureStderr();
	// A value that is no object gives null and a line on stderr instead of a failure. The line is
	// written during evaluation, as eval executes no command.
	EXPECT_TRUE(eval(parent_, "add_object(null)").is_null());
	EXPECT_TRUE(eval(parent_, "add_object(5)").is_null());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "NOT AN OBJECT!\nNOT AN OBJECT!\n");
}

TEST_F(ObjectCreationFunctionsGl, AddObjectAsksTheLevelItAddsTo)
{
	// The target level is rock but for the hole where a solid object sits;
	// the current level is empty, so only the target knows what blocks.
	const object_level_fixture::fixture_level_ptr target(new test_support::fixture_level(rect(0, 0, 640, 480)));
	fill_with_rock(*target);
	// The hole covers x 100 to 179 and y 100 to 159, exactly the box of the blocker placed at
	// (100, 100).
	target->clear(rect(100, 100, 80, 60));
	const custom_object_ptr blocker(new custom_object("kid", 100, 100, true));
	blocker->set_label("blocker");
	target->add_character(blocker);

	// The midpoint (140, 130) gives the corner (100, 100), so the new object would lie right on
	// top of the blocker. eval only builds the command; nothing is added yet.
	const variant cmd = eval(parent_, "add_object(object('kid', 140, 130, 1))");
	const custom_object *kid = nullptr;
	// Executed directly, because run would pass through the object and its current level instead
	// of the target.
	static_cast<const entity_command_callable *>(cmd.as_callable())->execute(*target, *parent_);
	// The refused object is in no level and no variable, so it is searched for among all objects
	// of its type, leaving out the blocker.
	for(custom_object *o : custom_objects_of_type("kid").in_address_order()) {
		if(o != blocker.get() && o->spawned_by() == parent_->label()) {
			kid = o;
		}
	}
	ASSERT_TRUE(kid);
	// The label proves that the blocker was found in the target level; plain rock would have
	// logged "fail:level".
	EXPECT_EQ(log_of(*kid), texts{"fail:blocker"});
	EXPECT_FALSE(target->has_character(*kid));
}

TEST_F(ObjectCreationFunctionsGl, RemoveGetAndDie)
{
	// Created outside the level so that it has its label before add_character takes it.
	const custom_object_ptr kid = make("kid", 100, 100, false);
	kid->set_label("k1");
	level_->add_character(kid);
	EXPECT_EQ(eval(parent_, "get_object(level, 'k1')"), variant(kid.get()));
	EXPECT_TRUE(eval(parent_, "get_object(level, 'nobody')").is_null());
	// Not a level: null, and the label is not even evaluated.
	EXPECT_TRUE(eval(parent_, "get_object(5, 1 / 0)").is_null());
	// Null and a text are both ignored; remove_object wants the object itself, not its label.
	EXPECT_TRUE(eval(parent_, "remove_object(null)").is_null());
	EXPECT_TRUE(eval(parent_, "remove_object('k1')").is_null());

	run(parent_, "remove_object(get_object(level, 'k1'))");
	EXPECT_FALSE(level_->has_character(*kid));
	EXPECT_TRUE(eval(parent_, "get_object(level, 'k1')").is_null());
	// It can come back.
	parent_->vars()->set_value("child", variant(kid.get()));
	// The removed object is still held by kid and by the variable, so the same object returns to
	// the level, label included.
	run(parent_, "add_object(vars.child)");
	EXPECT_EQ(eval(parent_, "get_object(level, 'k1')"), variant(kid.get()));
	const custom_object_ptr bird = make("phoenix", 300, 100);
	run(bird, "die()");
	EXPECT_TRUE(bird->destroyed());
	EXPECT_EQ(log_of(*bird), texts{"die"});
	const custom_object_ptr reborn = make("phoenix", 300, 100);
	reborn->vars()->set_value("rise", variant(true));
	// The handler sets hitpoints to 5 during the death, and the object is then kept.
	run(reborn, "die()");
	EXPECT_FALSE(reborn->destroyed());
	EXPECT_EQ(reborn->hitpoints(), 5);
}

TEST_F(ObjectCreationFunctionsGl, TeleportForcesAPortal)
{
	// The map form defaults the transition to "iris", while the positional form leaves it empty.
	// The map's stand is the reverse of no_move_to_standing: false turns the flag on, but the text
	// 'no' does not. The fifth positional argument sets the flag directly. A null level or label
	// becomes an empty text.
	const struct {
		const char *formula, *dest, *label, *transition;
		bool no_move_to_standing;
		const char *playable;
	} cases[] = {
	    {"teleport({level: 'next.cfg'})", "next.cfg", "", "iris", false, ""},
	    {"teleport({level: 'next.cfg', label: 'door', transition: 'flip', stand: false})", "next.cfg", "door", "flip",
	     true, ""},
	    {"teleport({level: 'next.cfg', stand: 'no'})", "next.cfg", "", "iris", false, ""},
	    {"teleport({level: null, player: 'kid'})", "", "", "iris", false, "kid"},
	    {"teleport('next.cfg')", "next.cfg", "", "", false, ""},
	    {"teleport(null, 'door')", "", "door", "", false, ""},
	    {"teleport('next.cfg', '', 'fade', 'kid')", "next.cfg", "", "fade", false, "kid"},
	    {"teleport('next.cfg', '', 'fade', null, true)", "next.cfg", "", "fade", true, ""},
	};
	for(const auto &c : cases) {
		// From the second row on, this holds only if reading the portal in the row before used it
		// up, which is why p is fetched once and kept.
		EXPECT_EQ(level_->get_portal(), nullptr) << c.formula;
		run(parent_, c.formula);
		const level::portal *p = level_->get_portal();
		ASSERT_TRUE(p) << c.formula;
		EXPECT_EQ(p->level_dest, c.dest) << c.formula;
		EXPECT_EQ(p->dest_label, c.label) << c.formula;
		EXPECT_EQ(p->transition, c.transition) << c.formula;
		EXPECT_EQ(p->no_move_to_standing, c.no_move_to_standing) << c.formula;
		EXPECT_TRUE(p->automatic && p->dest_starting_pos && !p->saved_game) << c.formula;
		EXPECT_EQ(p->area, rect(0, 0, 0, 0)) << c.formula;
		// An empty text in the table means that no playable is expected; otherwise it is the type
		// id of a new human object facing left.
		if(*c.playable) {
			ASSERT_TRUE(p->new_playable) << c.formula;
			EXPECT_TRUE(p->new_playable->is_human()) << c.formula;
			EXPECT_FALSE(p->new_playable->face_right()) << c.formula;
			EXPECT_EQ(p->new_playable->type()->id(), c.playable) << c.formula;
		} else {
			EXPECT_FALSE(p->new_playable) << c.formula;
		}
	}
	// An object given as the playable is taken as it is.
	run(parent_, "teleport('next.cfg', 'door', '', me)");
	// Compares pointers, so the portal has to carry this very object and not a copy.
	EXPECT_EQ(level_->get_portal()->new_playable, entity_ptr(parent_.get()));
}
} // namespace
