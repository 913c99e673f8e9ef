/*
 * Tests the script functions for events, scheduling, object state, groups and level shifts with
 * two listener objects, a_ and b_, on a small level. The listeners' handlers append to vars.log,
 * so a test runs a formula on one object and compares both logs to see who was told what. Looper
 * objects fire their own event from its handler to reach the recursion limits. The last event
 * error and the camera position outlive a single test, so the code here clears or restores them.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "formula/function_registry.hpp"
#include "level/screen_position.hpp"
#include "object_functions/event_functions.hpp"
#include "object_functions/object_level_fixture.hpp"
#include "objects/object_commands.hpp"

namespace
{
using object_level_fixture::log_of;
typedef std::vector<std::string> texts;

// Notes the frame address at each "loop" delivery, to measure how much stack
// one nested delivery takes.
class stack_probe : public custom_object
{
public:
	// The type "looper" is registered in the fixture's SetUp, so a probe can be made only after
	// that has run.
	stack_probe() : custom_object("looper", 300, 100, true) {}

	using custom_object::handle_event;
	// The using line above keeps the base's other handle_event overloads callable, which this
	// override would otherwise hide.
	bool handle_event(const std::string &event, const game_logic::formula_callable *context = nullptr) override
	{
		if(event == "loop") {
			// Taken before the base call, which runs the handler and so the next delivery: the
			// addresses are stored from the outermost frame inwards.
			frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
		}
		return custom_object::handle_event(event, context);
	}

	std::vector<uintptr_t> frames;
};

class EventFunctionsGl : public ObjectLevelFixture
{
protected:
	void SetUp() override
	{
		ObjectLevelFixture::SetUp();
		// on_hit logs the damage of its argument, or 'none' when the event came without one, which
		// lets the tests tell the two forms of fire_event apart. The handler with PROTO in its
		// name answers proto_event('base', 'hit'). The second animation, 'other', is there for the
		// animation command.
		type("listener",
		     "on_my_event: \"add(vars.log, ['my_event'])\", on_hit: \"add(vars.log, [if(arg, arg.damage, 'none')])\", "
		     "on_base_PROTO_hit: \"add(vars.log, ['proto hit'])\", on_cosmic_shift: \"add(vars.log, [arg.xshift, "
		     "arg.yshift])\"",
		     "other: null",
		     std::string(object_level_fixture::FRAME) +
		         ", {id: 'other', image: 'gui_64x64.png', rect: [0, 0, 39, 29]}");
		// Both handlers add to count before they fire themselves again, so count tells how many
		// handlers got to run their commands.
		type("looper",
		     "on_loop: \"[add(vars.count, 1), fire_event('loop')]\", on_ploop: \"[add(vars.count, 1), "
		     "fire_event('ploop'), proto_event('p', vars.ev)]\"",
		     "count: 0, ev: 'x'");
		a_ = make("listener", 100, 100);
		b_ = make("listener", 300, 100);
		a_->vars()->set_value("other", variant(b_.get()));
		// An error left by an earlier test would otherwise satisfy the searches in last_error().
		custom_object::clear_last_event_error();
	}
	void TearDown() override
	{
		custom_object::clear_last_event_error();
		ObjectLevelFixture::TearDown();
	}
	// Gives both objects an empty log, so that a case is compared with its own entries alone.
	void clear_logs()
	{
		std::vector<variant> empty;
		for(const custom_object_ptr &o : {a_, b_}) {
			o->vars()->set_value("log", variant(&empty));
		}
	}
	// Turns "no error recorded" into an empty string, in which the searches for a message find
	// nothing.
	std::string last_error() const
	{
		const std::string *e = custom_object::last_event_error();
		return e ? *e : "";
	}

	custom_object_ptr a_, b_;
};

TEST_F(EventFunctionsGl, FireEventTargetsNamesAndArguments)
{
	// In fire_event an object in first place is the target; without one the event goes to the
	// object running the formula. The third argument of proto_event is the handler's argument and
	// no target, so with vars.other the entry still lands in a_'s log.
	const struct {
		const char *formula;
		texts a_log, b_log;
	} cases[] = {
	    {"fire_event('my_event')", {"my_event"}, {}},
	    {"fire_event('hit', {damage: 3})", {"3"}, {}},
	    {"fire_event(vars.other, 'hit')", {}, {"none"}},
	    {"fire_event(vars.other, 'hit', {damage: 3})", {}, {"3"}},
	    // A null target gives no command at all.
	    {"fire_event(null, 'hit')", {}, {}},
	    {"fire_event(null, 'hit', {damage: 3})", {}, {}},
	    {"proto_event('base', 'hit')", {"proto hit"}, {}},
	    {"proto_event('base', 'hit', vars.other)", {"proto hit"}, {}},
	};
	for(const auto &c : cases) {
		clear_logs();
		run(a_, c.formula);
		EXPECT_EQ(log_of(*a_), c.a_log) << c.formula;
		EXPECT_EQ(log_of(*b_), c.b_log) << c.formula;
	}
	EXPECT_TRUE(eval(a_, "fire_event(null, 'hit')").is_null());
	// The depth has to be back at zero after the deliveries, or later events would start with part
	// of the limit used up.
	EXPECT_EQ(event_recursion_depth(), 0);

	const struct {
		const char *formula, *error;
	} errors[] = {
	    {"fire_event(5, 'hit')", "type error"},
	    {"fire_event(5, 'hit', 1)", "type error"},
	    {"fire_event(level, 'hit')", "could not convert type"},
	    {"fire_event(level, 'hit', {})", "could not convert type"},
	    {"fire_event(vars.other, 7)", "type error"},
	    {"proto_event('base', 'hit', 5)", "type error"},
	    {"group_size(5, 0)", "type error"},
	    {"group_size(me, 0)", "could not convert type"},
	};
	// These formulas are only evaluated, not run: the wrong types are refused before there is a
	// command. A value that is no object gives a type error, an object of the wrong kind a failed
	// conversion.
	for(const auto &c : errors) {
		const std::string msg = failure_of([&] { eval(a_, c.formula); });
		EXPECT_NE(msg.find(c.error), std::string::npos) << c.formula << ": " << msg;
	}
}

TEST_F(EventFunctionsGl, RecursionStopsAtItsLimitsAsAnEventError)
{
	const custom_object_ptr looper = make("looper", 300, 200);
	run(looper, "fire_event('loop')");
	// The add runs before the refused fire_event in the same list, so the last handler still
	// counts and the sum is the full limit.
	EXPECT_EQ(looper->vars()->get_value("count"), variant(MAX_FIRE_EVENT_DEPTH));
	EXPECT_NE(last_error().find("Runtime error executing event commands:"), std::string::npos) << last_error();
	EXPECT_NE(last_error().find("INFINITE (or too deep?) RECURSION FOR EVENT loop"), std::string::npos) << last_error();
	EXPECT_EQ(event_recursion_depth(), 0);

	// proto_event fails while its handler is evaluated, before that
	// handler's commands run: the 100th nested handler adds nothing.
	custom_object::clear_last_event_error();
	// The first half left count at its limit, so it has to start from zero again.
	looper->vars()->set_value("count", variant(0));
	run(looper, "fire_event('ploop')");
	// The nesting comes from fire_event('ploop'), but the limit of proto_event is met first. The
	// handler at that depth fails as a whole, which makes the count one less than the limit.
	EXPECT_EQ(looper->vars()->get_value("count"), variant(MAX_PROTO_EVENT_DEPTH - 1));
	EXPECT_NE(last_error().find("Runtime error evaluating formula:"), std::string::npos) << last_error();
	EXPECT_NE(last_error().find("Infinite (or too deep?) recursion in proto_event(p, x)"), std::string::npos)
	    << last_error();
	EXPECT_EQ(event_recursion_depth(), 0);
}

TEST_F(EventFunctionsGl, ThousandNestedDeliveriesFitOnTheStack)
{
	const boost::intrusive_ptr<stack_probe> probe(new stack_probe);
	level_->add_character(probe);
	run(probe, "fire_event('loop')");
	GTEST_ASSERT_EQ(probe->frames.size(), size_t(MAX_FIRE_EVENT_DEPTH));
	// The stack grows downwards, so the first address is the highest. N addresses have N - 1 gaps:
	// 9000, 8000 and 7000 would give (9000 - 7000) / 2 = 1000 bytes.
	const uintptr_t per_delivery = (probe->frames.front() - probe->frames.back()) / (probe->frames.size() - 1);
	rlimit limit{};
	GTEST_ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
	// An unlimited stack is printed as 0 KiB, and the bound below is then skipped.
	std::cerr << "stack per nested delivery: " << per_delivery << " bytes; " << MAX_FIRE_EVENT_DEPTH
	          << " deliveries: " << per_delivery * MAX_FIRE_EVENT_DEPTH / 1024 << " KiB of "
	          << (limit.rlim_cur == RLIM_INFINITY ? 0 : limit.rlim_cur / 1024) << " KiB\n";
	EXPECT_GT(per_delivery, 0u);
	if(limit.rlim_cur != RLIM_INFINITY) {
		// Half the stack at most, leaving the rest to what the handlers call.
		EXPECT_LT(per_delivery * MAX_FIRE_EVENT_DEPTH, limit.rlim_cur / 2);
	}
}

TEST_F(EventFunctionsGl, ScheduleRunsInTheCountedCycle)
{
	// A count of 3 runs in the third cycle; 0 and negative counts act like 1, so nothing runs in
	// the cycle that scheduled it.
	const struct {
		int count, runs_in;
	} cases[] = {{3, 3}, {1, 1}, {0, 1}, {-2, 1}};
	for(const auto &c : cases) {
		clear_logs();
		run(a_, "schedule(" + std::to_string(c.count) + ", add(vars.log, ['ran']))");
		// Going on to cycle 4 shows that the command runs once: for a count of 3 the log sizes are
		// 0, 0, 1, 1.
		for(int cycle = 1; cycle <= 4; ++cycle) {
			level_->advance_cycle();
			a_->process(*level_);
			EXPECT_EQ(log_of(*a_).size(), size_t(cycle >= c.runs_in ? 1 : 0))
			    << "count " << c.count << ", cycle " << cycle;
		}
	}
}

TEST_F(EventFunctionsGl, ObjectState)
{
	// set_var creates a variable the type does not declare, and the second call replaces its
	// integer with a string.
	run(a_, "set_var('fresh', 5)");
	EXPECT_EQ(a_->vars()->get_value("fresh"), variant(5));
	run(a_, "set_var('fresh', 'again')");
	EXPECT_EQ(a_->vars()->get_value("fresh"), variant("again"));

	// Processed once first, so that the time of 0 checked below is not simply that of a new
	// object.
	a_->process(*level_);
	run(a_, "animation('other')");
	EXPECT_EQ(a_->frame_name(), "other");
	EXPECT_EQ(a_->time_in_frame(), 0);

	const struct {
		const char *formula;
		bool face_right;
	} facings[] = {{"facing(0)", false}, {"facing(2)", true}, {"facing(-1)", false}, {"facing(1)", true}};
	for(const auto &c : facings) {
		run(a_, c.formula);
		EXPECT_EQ(a_->face_right(), c.face_right) << c.formula;
	}

	// From the air down to the floor.
	run(a_, "move_to_standing()");
	EXPECT_TRUE(a_->is_standing(*level_));
	// y is the object's upper edge: it ends above the floor at row 400 but well below the 100 it
	// started from.
	EXPECT_LT(a_->y(), 400);
	EXPECT_GT(a_->y(), 300);
}

TEST_F(EventFunctionsGl, GroupsAndTheirActiveMembers)
{
	GTEST_ASSERT_EQ(level_->groups().size(), 0u);
	// Without an argument a new group is made, and the first one gets number 0.
	run(a_, "set_group()");
	EXPECT_EQ(a_->group(), 0);
	EXPECT_EQ(level_->groups().size(), 1u);
	// Already in a group: nothing changes.
	run(a_, "set_group()");
	EXPECT_EQ(a_->group(), 0);
	EXPECT_EQ(level_->groups().size(), 1u);
	run(b_, "set_group(0)");
	EXPECT_EQ(b_->group(), 0);

	level_->set_active_chars(std::vector<entity_ptr>{a_});
	// Both objects are in group 0, but group_size counts the active ones, so the answer follows
	// the list set just before. A group that does not exist has size 0.
	EXPECT_EQ(eval(a_, "group_size(level, 0)"), variant(1));
	level_->set_active_chars(std::vector<entity_ptr>{a_, b_});
	EXPECT_EQ(eval(a_, "group_size(level, 0)"), variant(2));
	EXPECT_EQ(eval(a_, "group_size(level, 1)"), variant(0));

	const std::string msg = failure_of([&] { run(a_, "set_group(7)"); });
	EXPECT_NE(msg.find("group_num < static_cast<int>(groups_.size())"), std::string::npos) << msg;
	// The failed assertion comes before the object leaves its old group.
	EXPECT_EQ(a_->group(), 0);
}

TEST_F(EventFunctionsGl, CosmicShiftMovesEveryObjectAndTellsIt)
{
	const screen_position camera = last_draw_position();
	run(a_, "cosmic_shift(-500, 20)");
	// The camera position is in hundredths of a pixel: -500 * 100 = -50000 and 20 * 100 = 2000.
	EXPECT_EQ(last_draw_position().x, camera.x - 50000);
	EXPECT_EQ(last_draw_position().y, camera.y + 2000);
	// Puts the shared camera position back before the checks that follow, so later tests start
	// from the old one.
	last_draw_position() = camera;
	// From (100, 100) the shift leads to (-400, 120), and b_ goes from (300, 100) to (-200, 120).
	// The level's boundaries below move by the same amount and keep their size.
	EXPECT_EQ(point(a_->x(), a_->y()), point(-400, 120));
	EXPECT_EQ(point(b_->x(), b_->y()), point(-200, 120));
	EXPECT_EQ(log_of(*a_), (texts{"-500", "20"}));
	EXPECT_EQ(log_of(*b_), (texts{"-500", "20"}));
	EXPECT_EQ(level_->boundaries(), rect(-500, 20, 640, 480));
}

TEST_F(EventFunctionsGl, ArgumentCountsAndHelp)
{
	const struct {
		const char *name;
		int min_args, max_args;
	} functions[] = {
	    {"fire_event", 1, 3},
	    {"proto_event", 2, 3},
	    {"schedule", 2, 2},
	    {"set_var", 2, 2},
	    {"animation", 1, 1},
	    {"facing", 1, 1},
	    {"move_to_standing", 0, 0},
	    {"set_group", 0, 1},
	    {"group_size", 2, 2},
	    {"cosmic_shift", 2, 2},
	    {"spawn", 4, 5},
	    {"spawn_player", 4, 5},
	    {"object", 1, 5},
	    {"add_object", 1, 1},
	    {"remove_object", 1, 1},
	    {"get_object", 2, 2},
	    {"die", 0, 0},
	    {"teleport", 1, 5},
	    {"solid", 3, 6},
	    {"standable", 3, 5},
	    {"set_solid", 4, 5},
	    {"resolve_solid", 1, 4},
	    {"collides", 4, 4},
	    {"collides_with_level", 1, 1},
	    {"rotate_rect", 4, 4},
	    {"tiles_at", 2, 2},
	    {"scroll_to", 1, 1},
	};
	const std::vector<std::string> &help = game_logic::get_function_helpstrings(OBJECT_FUNCTIONS_MODULE);
	for(const auto &f : functions) {
		// Tries one argument fewer than allowed up to one more; for a minimum of 0 the count of -1
		// is skipped.
		for(int n = f.min_args - 1; n <= f.max_args + 1; ++n) {
			if(n < 0) {
				continue;
			}
			std::string call = std::string(f.name) + "(";
			for(int i = 0; i < n; ++i) {
				call += i ? ", x" : "x";
			}
			call += ")";
			// The call sits in a branch that is not taken and is merely compiled, so its undefined
			// x does no harm. Messages other than the one about the argument count do not count as
			// a refusal.
			const std::string msg = failure_of([&] { compile("if(false, " + call + ", 0)"); });
			const bool refused = msg.find("incorrect number of arguments") != std::string::npos;
			// object takes 1, 4 or 5 arguments, a gap that a minimum and a maximum cannot express.
			const bool object_gap = std::string(f.name) == "object" && (n == 2 || n == 3);
			EXPECT_EQ(refused, n < f.min_args || n > f.max_args || object_gap) << call << ": " << msg;
		}
		bool documented = false;
		for(const std::string &text : help) {
			// The bracket is part of the comparison, so the text for "collides_with_level(" does
			// not pass as one for "collides(".
			documented = documented || text.compare(0, std::string(f.name).size() + 1, std::string(f.name) + "(") == 0;
		}
		EXPECT_TRUE(documented) << f.name;
	}
}
} // namespace
