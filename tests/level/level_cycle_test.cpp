#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "level/level.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/object_events.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"
#include "objects/record_prefetch.hpp"
#include "values/evaluation_budget.hpp"
#include "values/json_parser.hpp"

using object_cycle_fixture::logged_object;
using object_cycle_fixture::logged_object_ptr;

namespace
{
variant list_of(std::vector<variant> v)
{
	return variant(&v);
}

// Finished after `steps` steps.
class counted_dialog : public level_speech_dialog
{
public:
	explicit counted_dialog(int steps) : steps_(steps) {}
	bool process() override { return --steps_ <= 0; }

private:
	int steps_;
};

// Records the preloads it is asked for, with the cycle of each.
class preload_probe : public level
{
public:
	preload_probe() : level("probe.cfg", json::parse("{preloads: 'a,b,c', auto_move_camera: [0, 0]}")) {}
	void preload(const std::string &name) override { asked.emplace_back(cycle(), name); }
	std::vector<std::pair<int, std::string>> asked;
};
} // namespace

class LevelCycleGl : public ObjectCycleFixture
{
protected:
	// A player added to the level at (x, y) pixels.
	entity_ptr add_player(int x = 100, int y = 100)
	{
		const custom_object_ptr base(new custom_object("ghost", x, y, true));
		const entity_ptr p(new playable_custom_object(*base));
		p->set_label("player");
		level_.add_character(p);
		return p;
	}
};

TEST_F(LevelCycleGl, FirstCycleFiresStartEventsInOrderOnce)
{
	std::vector<std::string> order;
	const logged_object_ptr a = make("ghost", 10, 10), b = make("ghost", 50, 10);
	add_player();
	for(const logged_object_ptr &o : {a, b}) {
		const std::string name = o == a ? "a " : "b ";
		o->on["start_level"] = [&order, name](const game_logic::formula_callable *) {
			order.push_back(name + "start_level");
		};
		o->on["create"] = [&order, name](const game_logic::formula_callable *) { order.push_back(name + "create"); };
	}
	level_.process(last_draw_position());
	EXPECT_EQ(order, (std::vector<std::string>{"a start_level", "a create", "b start_level", "b create"}));
	EXPECT_EQ(level_.cycle(), 1);
	level_.process(last_draw_position());
	EXPECT_EQ(order.size(), 4u);
}

TEST_F(LevelCycleGl, StartEventsFireOnceWhenAHandlerCyclesTheLevel)
{
	const logged_object_ptr a = make("ghost", 10, 10);
	add_player();
	// As a speech dialog opened from the handler does.
	a->on["start_level"] = [&](const game_logic::formula_callable *) { level_.process(last_draw_position()); };
	level_.process(last_draw_position());
	EXPECT_EQ(a->count("start_level"), 1);
	EXPECT_EQ(level_.cycle(), 2);
}

// In play the handlers of a cycle share one budget: twenty handlers that
// each run away for the whole handler limit cost one budget's time, not
// twenty limits, and the ones that did not run are named. The same failure
// and the same skipped handlers, cycle after cycle, are reported once, and
// counted when that changes.
TEST_F(LevelCycleGl, HandlersOfACycleShareItsBudget)
{
	file("data/objects/runaway.cfg",
	     std::string("{id: 'runaway', always_active: true, "
	                 "on_process: 'def g(n) if(n <= 0, 1, g(n-1) + g(n-1)); if(cycle < 3, g(40 + x), 0)', "
	                 "animation: [{id: 'normal', ") +
	         object_cycle_fixture::CELL + "}]}");
	add_player();
	for(int i = 0; i != 20; ++i) {
		make("runaway", 100 + 10 * i, 100);
	}
	const game_logic::evaluation_limit_scope handler_limit(50);
	const game_logic::cycle_budget_limit_scope cycle_budget(20);
	const std::string ran_past = "ran past the budget of this cycle's handlers, 0.02 s";
	const std::string skipped = " SKIPPED HANDLERS: its handlers used up their 20 ms of processor time "
	                            "(--cycle-time-limit=MS), so these did not run: runaway process (19 times)\n";
	std::vector<std::string> errs;
	for(int cycle = 0; cycle != 3; ++cycle) {
		testing::internal::CaptureStderr();
		const std::clock_t start = std::clock();
		level_.process(last_draw_position());
		const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
		errs.push_back(testing::internal::GetCapturedStderr());
		// Twenty handler limits would be a second.
		EXPECT_LT(seconds, 0.3);
	}
	EXPECT_NE(errs[0].find(ran_past), std::string::npos) << errs[0];
	EXPECT_NE(errs[0].find(skipped), std::string::npos) << errs[0];
	EXPECT_EQ(errs[1], "");
	// The handlers run through now.
	EXPECT_NE(errs[2].find("HANDLER runaway process OF '"), std::string::npos) << errs[2];
	EXPECT_NE(errs[2].find("' FAILED THE SAME WAY 1 MORE TIME: "), std::string::npos) << errs[2];
	EXPECT_NE(errs[2].find(ran_past), std::string::npos) << errs[2];
	EXPECT_NE(errs[2].find("CYCLES 2 TO 2 OF "), std::string::npos) << errs[2];
	EXPECT_NE(errs[2].find(" SKIPPED THE SAME HANDLERS AGAIN (1 CYCLE)\n"), std::string::npos) << errs[2];
	EXPECT_FALSE(game_logic::cycle_budget_spent());
}

TEST_F(LevelCycleGl, WithoutAPlayerOnlyTheCycleAdvances)
{
	const logged_object_ptr a = make("ghost", 10, 10);
	for(int i = 0; i != 3; ++i) {
		level_.process(last_draw_position());
	}
	EXPECT_EQ(level_.cycle(), 3);
	EXPECT_EQ(a->count("process"), 0);
	EXPECT_TRUE(level_.active_chars().empty());
}

TEST_F(LevelCycleGl, TimeFreezeProcessesOnlyTheImmune)
{
	const logged_object_ptr immune = make("ghost", 10, 10), other = make("ghost", 50, 10);
	add_player();
	level_.set_value("chars_immune_from_freeze", list_of({variant(immune.get())}));
	level_.set_value("time_freeze", variant(2500));
	level_.process(last_draw_position());
	level_.process(last_draw_position());
	EXPECT_EQ(immune->count("process"), 2);
	EXPECT_EQ(other->count("process"), 0);
	EXPECT_EQ(level_.get_value("time_freeze"), variant(500));
	level_.process(last_draw_position());
	EXPECT_EQ(other->count("process"), 1);
}

TEST_F(LevelCycleGl, ObjectsAddedAndRemovedDuringTheCycle)
{
	const logged_object_ptr a = make("ghost", 10, 10), b = make("ghost", 50, 10);
	add_player();
	logged_object_ptr spawned;
	// Whichever of a and b goes first removes the other.
	a->on["process"] = [&](const game_logic::formula_callable *) {
		level_.remove_character(b);
		if(!spawned) {
			spawned = make("ghost", 20, 20);
		}
	};
	b->on["process"] = [&](const game_logic::formula_callable *) {
		level_.remove_character(a);
		if(!spawned) {
			spawned = make("ghost", 20, 20);
		}
	};
	level_.process(last_draw_position());
	EXPECT_EQ(a->count("process") + b->count("process"), 1);
	ASSERT_TRUE(spawned);
	EXPECT_EQ(spawned->count("process"), 1);
	const std::vector<entity_ptr> &active = level_.active_chars();
	EXPECT_NE(std::find(active.begin(), active.end(), entity_ptr(spawned)), active.end());
}

TEST_F(LevelCycleGl, DestroyedObjectsLeaveARecordUnlessTheyRespawn)
{
	file("data/objects/once.cfg",
	     "{id: 'once', respawns: false, animation: [{id: 'normal', " + std::string(object_cycle_fixture::CELL) + "}]}");
	const logged_object_ptr gone = make("once", 10, 10), back = make("ghost", 50, 10);
	gone->set_id(5);
	back->set_id(6);
	const entity_ptr player = add_player();
	gone->die_silently();
	back->die_silently();
	level_.process(last_draw_position());
	EXPECT_FALSE(level_.has_character(*gone));
	EXPECT_FALSE(level_.has_character(*back));
	EXPECT_EQ(level_.player_info()->objects_destroyed("fixture.cfg"), std::vector<int>{5});

	player->die_silently();
	level_.process(last_draw_position());
	EXPECT_TRUE(level_.has_character(*player));
}

TEST_F(LevelCycleGl, OneMemberOnScreenActivatesTheWholeGroup)
{
	const logged_object_ptr near = make("ghost", 10, 10), far = make("ghost", 9000, 9000),
	                        alone = make("ghost", 9000, 9100);
	add_player();
	const int group = level_.add_group();
	level_.set_character_group(near, group);
	level_.set_character_group(far, group);
	level_.level::set_active_chars(last_draw_position());
	const std::vector<entity_ptr> &active = level_.active_chars();
	EXPECT_EQ(std::count(active.begin(), active.end(), entity_ptr(near)), 1);
	EXPECT_EQ(std::count(active.begin(), active.end(), entity_ptr(far)), 1);
	EXPECT_EQ(std::count(active.begin(), active.end(), entity_ptr(alone)), 0);
}

TEST(LevelCycle, PreloadsAreAskedEveryFiveHundredCycles)
{
	const boost::intrusive_ptr<preload_probe> lvl(new preload_probe);
	for(int i = 0; i != 1600; ++i) {
		lvl->process(last_draw_position());
	}
	EXPECT_EQ(lvl->asked, (std::vector<std::pair<int, std::string>>{{0, "a"}, {500, "b"}, {1000, "c"}}));
}

TEST_F(LevelCycleGl, EdgeExitsAndArrivalPoints)
{
	test_support::fixture_level wide{rect(0, 0, 2000, 1000)};
	const custom_object_ptr base(new custom_object("ghost", 100, 0, true));
	const entity_ptr p(new playable_custom_object(*base));
	p->set_label("player");
	wide.add_character(p);
	p->set_centi_y(34567);
	EXPECT_EQ(wide.get_dest_from_str("right"), point(1872, 345));
	EXPECT_EQ(wide.get_dest_from_str("left"), point(32, 345));
	EXPECT_EQ(wide.get_dest_from_str("up"), point(0, 0));

	p->set_pos(-40, 100);
	EXPECT_EQ(wide.get_portal(), nullptr);
	wide.set_previous_level("before.cfg");
	const level::portal *exit = wide.get_portal();
	ASSERT_NE(exit, nullptr);
	EXPECT_EQ(exit->level_dest, "before.cfg");
	EXPECT_EQ(exit->dest_str, "right");
	EXPECT_TRUE(exit->automatic);

	level::portal forced;
	forced.level_dest = "saved.cfg";
	wide.force_enter_portal(forced);
	EXPECT_EQ(wide.get_portal()->level_dest, "saved.cfg");
	EXPECT_EQ(wide.get_portal()->level_dest, "before.cfg");
}

TEST_F(LevelCycleGl, FinishedSpeechDialogsRetireOnePerCycle)
{
	level_.add_speech_dialog(speech_dialog_ptr(new counted_dialog(1)));
	level_.add_speech_dialog(speech_dialog_ptr(new counted_dialog(1)));
	level_.process(last_draw_position());
	EXPECT_TRUE(level_.current_speech_dialog());
	level_.process(last_draw_position());
	EXPECT_FALSE(level_.current_speech_dialog());
	level_.remove_speech_dialog();
}

TEST_F(LevelCycleGl, NestedCycleFromAHandler)
{
	const logged_object_ptr a = make("ghost", 10, 10), b = make("ghost", 50, 10);
	add_player();
	level_.process(last_draw_position());
	int nested = 0;
	a->on["process"] = [&](const game_logic::formula_callable *) {
		if(nested++ == 0) {
			level_.remove_character(b);
			level_.process(last_draw_position());
		}
	};
	level_.process(last_draw_position());
	EXPECT_EQ(level_.cycle(), 3);
	EXPECT_EQ(nested, 2);
	EXPECT_FALSE(level_.has_character(*b));
	EXPECT_TRUE(level_.has_character(*a));
}

// The cycle's list of objects borrows the active list's references: a
// cycle run from a handler, whose choice drops an object removed meanwhile,
// must leave that object alive for the outer cycle to pass over.
TEST_F(LevelCycleGl, ANestedCycleLeavesTheOuterCyclesObjectsAlive)
{
	int processed = 0;
	entity *first = nullptr;
	{
		const logged_object_ptr a = make("ghost", 10, 10), b = make("ghost", 50, 10);
		add_player();
		level_.process(last_draw_position());
		// Whichever goes first removes the other and runs a cycle.
		const auto remove_other = [&](logged_object *self, logged_object *other) {
			return [&, self, other](const game_logic::formula_callable *) {
				if(processed++ == 0) {
					first = self;
					level_.remove_character(entity_ptr(other));
					level_.process(last_draw_position());
				}
			};
		};
		a->on["process"] = remove_other(a.get(), b.get());
		b->on["process"] = remove_other(b.get(), a.get());
	}
	// The level alone holds them now.
	level_.process(last_draw_position());
	// The first, in the outer cycle and in the nested one; the other in neither.
	EXPECT_EQ(processed, 2);
	ASSERT_TRUE(first);
	EXPECT_TRUE(level_.has_character(*first));
	EXPECT_EQ(level_.chars().size(), 2u);
	level_.process(last_draw_position());
	EXPECT_EQ(processed, 3);
}

TEST(LevelCycle, CurrentLevelScopesNest)
{
	const level_ptr outer(new level("outer.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]}")));
	const level_ptr inner(new level("inner.cfg", json::parse("{preloads: '', auto_move_camera: [0, 0]}")));
	level::clear_current_level();
	{
		current_level_scope first(outer.get());
		EXPECT_EQ(level::current_ptr(), outer.get());
		{
			current_level_scope second(inner.get());
			EXPECT_EQ(level::current_ptr(), inner.get());
		}
		EXPECT_EQ(level::current_ptr(), outer.get());
	}
	EXPECT_EQ(level::current_ptr(), nullptr);
}

namespace
{
// Forty objects and a player, each at its own zsub_order so that the drawing
// order, and with it the order the processing sort is given, does not hang
// on addresses. From a handler, parents are set and cleared, zsub_orders
// swapped, and objects added and removed, so that the processing order's
// keys change in kind, in place, or not at all between cycles.
std::vector<std::string> processing_orders(bool reuse)
{
	test_support::fixture_level lvl{rect(0, 0, 640, 480)};
	test_support::build_movement_level(lvl);
	level_view *const outer = current_level_slot();
	current_level_slot() = &lvl;
	lvl.set_reuse_processing_order(reuse);

	std::string order;
	std::vector<logged_object_ptr> objects;
	const auto add = [&](int k) {
		const logged_object_ptr o(new logged_object("ghost", 20 + 9 * k, 40 + (k % 4) * 30));
		o->set_label("o" + std::to_string(k));
		o->set_value("zsub_order", variant(1 + (k * 17) % 61));
		o->on["process"] = [&order, label = o->label()](const game_logic::formula_callable *) { order += label + " "; };
		lvl.add_character(o);
		objects.push_back(o);
	};
	for(int k = 0; k != 40; ++k) {
		add(k);
	}
	const custom_object_ptr base(new custom_object("ghost", 300, 100, true));
	const entity_ptr player(new playable_custom_object(*base));
	player->set_label("player");
	lvl.add_character(player);

	const auto parent = [&](int child, int of) {
		objects[size_t(child)]->set_value("parent", of < 0 ? variant() : variant(objects[size_t(of)].get()));
	};
	objects[7]->on["process"] = [&](const game_logic::formula_callable *) {
		order += "o7 ";
		switch(lvl.cycle()) {
		case 2:
			for(int k = 10; k != 16; ++k) {
				parent(k, 30);
			}
			parent(30, 3);
			break;
		case 4: // The same keys in the same places, other objects in them.
			objects[12]->set_value("zsub_order", objects[13]->get_value("zsub_order"));
			objects[13]->set_value("zsub_order", variant(1 + (12 * 17) % 61));
			break;
		case 5:
			parent(11, -1);
			parent(14, -1);
			break;
		case 6:
			add(40);
			lvl.remove_character(objects[20]);
			break;
		case 8:
			parent(30, -1);
			break;
		}
	};

	std::vector<std::string> orders;
	for(int i = 0; i != 11; ++i) {
		lvl.process(last_draw_position());
		orders.push_back(order);
		order.clear();
	}
	current_level_slot() = outer;
	return orders;
}
} // namespace

TEST_F(LevelCycleGl, ProcessingOrderReusedBetweenCyclesIsTheOrderSortedAfresh)
{
	const std::vector<std::string> fresh = processing_orders(false), reused = processing_orders(true);
	ASSERT_EQ(fresh.size(), reused.size());
	for(size_t i = 0; i != fresh.size(); ++i) {
		EXPECT_EQ(reused[i], fresh[i]) << "cycle " << i + 1;
	}
	// The parents really moved the order: children after them, and back.
	EXPECT_NE(fresh[2], fresh[1]);
	EXPECT_LT(fresh[3].find("o30 "), fresh[3].find("o10 "));
	EXPECT_NE(fresh[6].find("o40 "), std::string::npos);
	EXPECT_EQ(fresh[6].find("o20 "), std::string::npos);
}

TEST_F(LevelCycleGl, AnObjectIsProcessedOnlyWhileItsLabelIsTheLevels)
{
	const logged_object_ptr a = make("ghost", 10, 10), b = make("ghost", 50, 10);
	a->set_label("_a1");
	b->set_label("_b1");
	level_.remove_character(a);
	level_.remove_character(b);
	level_.add_character(a);
	level_.add_character(b);
	add_player();
	level_.process(last_draw_position());
	// Renamed behind the level's back, to names it does not know, of the
	// same length and of another; then back.
	const char *const names[] = {"_a2", "_b1x", "_a1"};
	const int processed[] = {1, 1, 2};
	for(size_t i = 0; i != 3; ++i) {
		a->set_label(names[i]);
		level_.process(last_draw_position());
		EXPECT_EQ(a->count("process"), processed[i]) << names[i];
	}
	EXPECT_EQ(b->count("process"), 4);

	// Known for cycles, then removed in the cycle by whichever goes first.
	bool removed = false;
	for(const logged_object_ptr &o : {a, b}) {
		const logged_object_ptr other = o == a ? b : a;
		o->on["process"] = [this, &removed, other](const game_logic::formula_callable *) {
			if(!removed) {
				removed = true;
				level_.remove_character(other);
			}
		};
	}
	level_.process(last_draw_position());
	EXPECT_EQ(a->count("process") + b->count("process"), 2 + 4 + 1);
	// Each handler holds the other object: dropped, so both can go.
	a->on.clear();
	b->on.clear();
}

// Past PREFETCH_FROM_OBJECTS the passes ask for records ahead of them: the
// cycle still processes every object once, those it adds included, up to
// the last of the list.
TEST_F(LevelCycleGl, ACycleOverManyObjectsProcessesEachOnce)
{
	const size_t count = PREFETCH_FROM_OBJECTS + 3;
	std::vector<int> processed(count + 1, 0);
	std::vector<logged_object_ptr> objects;
	const auto add = [&](size_t k) {
		const logged_object_ptr o(new logged_object("ghost", 20 + int(k % 40) * 9, 40 + int(k % 4) * 30));
		o->set_label("o" + std::to_string(k));
		o->on["process"] = [&processed, k](const game_logic::formula_callable *) { ++processed[k]; };
		level_.add_character(o);
		objects.push_back(o);
	};
	for(size_t k = 0; k != count; ++k) {
		add(k);
	}
	// The first processed adds one, which the same cycle processes last.
	bool added = false;
	for(const logged_object_ptr &o : objects) {
		o->on["process"] = [&, previous = o->on["process"]](const game_logic::formula_callable *context) {
			previous(context);
			if(!added) {
				added = true;
				add(count);
			}
		};
	}
	add_player();
	level_.process(last_draw_position());
	EXPECT_EQ(std::count(processed.begin(), processed.end(), 1), std::ptrdiff_t(count + 1));
	level_.process(last_draw_position());
	EXPECT_EQ(std::count(processed.begin(), processed.end(), 2), std::ptrdiff_t(count + 1));
}

// The choice of active objects notes which of them can meet another's
// areas, so that the collision pass reads no other record: every object with
// areas still gets its events, in an active list whose drawing order is not
// the level's order, with a group and an object that has none between them.
TEST_F(LevelCycleGl, UserCollisionsOfTheCycleReachEveryObjectWithAreas)
{
	const std::string cell = object_cycle_fixture::CELL;
	for(const char *z : {"3", "-2"}) {
		file(std::string("data/objects/fighter") + z + ".cfg",
		     std::string("{id: 'fighter") + z + "', zorder: " + z +
		         ", collide_dimensions: ['fight'], on_collide_object: 'add(vars.hits, 1)', vars: {hits: 0}, "
		         "animation: [{id: 'normal', " +
		         cell + ", body_area: 'all'}]}");
	}
	file("data/objects/bare.cfg", "{id: 'bare', zorder: 1, animation: [{id: 'normal', " + cell + "}]}");
	std::vector<logged_object_ptr> fighters;
	const int group = level_.add_group();
	for(int pair = 0; pair != 4; ++pair) {
		const int x = 20 + pair * 120;
		make(pair % 2 == 0 ? "bare" : "ghost", x, 200);
		fighters.push_back(make(pair % 2 == 0 ? "fighter3" : "fighter-2", x, 100));
		make("bare", x + 5, 100);
		fighters.push_back(make(pair % 2 == 0 ? "fighter-2" : "fighter3", x + 10, 100));
		if(pair == 2) {
			level_.set_character_group(fighters.back(), group);
			level_.set_character_group(fighters[fighters.size() - 2], group);
		}
	}
	add_player(600, 400);
	for(int cycle = 1; cycle <= 2; ++cycle) {
		level_.process(last_draw_position());
		for(size_t i = 0; i != fighters.size(); ++i) {
			EXPECT_EQ(fighters[i]->vars()->get_value("hits").as_int(), cycle) << "fighter " << i;
		}
	}
}
