#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/raster.hpp"
#include "level/level.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"

using object_cycle_fixture::logged_object_ptr;

// The level keeps its active objects from one choice to the next; after
// every kind of change the kept choice must be the one made from scratch.
class KeptActiveSetGl : public ObjectCycleFixture
{
protected:
	// The active objects chosen from scratch: every object active for the
	// screen at the camera, in drawing order.
	std::vector<entity_ptr> from_scratch(const screen_position &camera) const
	{
		const rect screen(camera.x / 100, camera.y / 100, graphics::screen_width(), graphics::screen_height());
		std::vector<entity_ptr> active;
		for(const entity_ptr &e : level_.chars()) {
			if(e->is_active(screen) || e->use_absolute_screen_coordinates()) {
				active.push_back(e);
			}
		}
		entity::sort_unique_by_zorder(active);
		return active;
	}
};

TEST_F(KeptActiveSetGl, KeptChoiceEqualsAFreshOneAcrossChanges)
{
	const int w = graphics::screen_width(), h = graphics::screen_height();
	const logged_object_ptr on = make("ghost", 10, 10), off = make("ghost", w + 500, 10),
	                        edge = make("ghost", w + 50, h / 2), low = make("ghost", 40, h - 40);
	logged_object_ptr spawned;
	screen_position camera;
	const struct {
		const char *change;
		std::function<void()> apply;
	} steps[] = {
	    {"first choice", [] {}},
	    {"an object moves onto the screen", [&] { off->set_pos(w / 2, 20); }},
	    {"an object moves off the screen", [&] { on->set_pos(-400, 10); }},
	    {"an object moves within it, past another", [&] { low->set_pos(40, 5); }},
	    {"a script narrows an object's border", [&] { edge->set_value("activation_border", variant(0)); }},
	    {"a script widens it again", [&] { edge->set_value("activation_border", variant(400)); }},
	    {"a script raises an object's zorder", [&] { low->set_value("zorder", variant(5)); }},
	    {"an object gets an activation area off the screen",
	     [&] {
		     std::vector<variant> area{variant(-900), variant(-900), variant(-800), variant(-800)};
		     low->set_value("activation_area", variant(&area));
	     }},
	    {"an object is spawned on the screen", [&] { spawned = make("ghost", 30, 30); }},
	    {"an object is removed", [&] { level_.remove_character(off); }},
	    {"the screen moves", [&] { camera.x = (w + 300) * 100; }},
	    {"an object off the moved screen comes back into it", [&] { on->set_pos(w + 320, 20); }},
	    {"the screen moves back", [&] { camera.x = 0; }},
	    // Scripts write fields that the choice reads, beside ones it does not.
	    {"a script puts an object in another sublayer",
	     [&] {
		     edge->set_value("velocity_x", variant(300));
		     edge->set_value("zsub_order", variant(2));
	     }},
	    {"an object moves far off the screen", [&] { on->set_pos(w + 2000, 20); }},
	    {"a script makes it follow the screen",
	     [&] {
		     on->set_value("accel_y", variant(80));
		     on->set_value("use_absolute_screen_coordinates", variant::from_bool(true));
	     }},
	    {"a script makes an object whose area is off the screen always active",
	     [&] {
		     low->set_value("alpha", variant(100));
		     low->set_value("always_active", variant::from_bool(true));
	     }},
	};
	for(const auto &step : steps) {
		step.apply();
		level_.level::set_active_chars(camera);
		EXPECT_EQ(level_.active_chars(), from_scratch(camera)) << step.change;
	}
}

// Objects move in their own handlers as the cycle runs them and in others':
// the choices that follow are the ones made from scratch, also while the
// screen stays where it was and nothing else changes, and while many of
// them change places in the drawing order.
TEST_F(KeptActiveSetGl, ChoicesAfterCyclesOfMovesEqualFreshOnes)
{
	const int w = graphics::screen_width();
	const custom_object_ptr base(new custom_object("ghost", 100, 100, true));
	const entity_ptr player(new playable_custom_object(*base));
	player->set_label("player");
	level_.add_character(player);
	const logged_object_ptr leaving = make("ghost", w - 200, 40), pushed = make("ghost", w + 900, 80),
	                        raised = make("ghost", 60, 120), still = make("ghost", 200, 200);
	int cycle = 0;
	// A crowd in one layer whose drawing order changes every cycle: each
	// member steps through the rows in a phase of its own, so that rows of
	// them pass one another; some leave the screen by their own move and
	// are brought back by another object's.
	std::vector<logged_object_ptr> crowd;
	for(int i = 0; i != 70; ++i) {
		crowd.push_back(make("ghost", 20 + i * 6, 150));
	}
	const auto away = [](int i) { return i % 10 == 3; };
	for(int i = 0; i != 70; ++i) {
		object_cycle_fixture::logged_object &member = *crowd[size_t(i)];
		member.on["process"] = [&member, &cycle, away, i, w](const game_logic::formula_callable *) {
			const bool leaves = away(i) && cycle == 4;
			member.set_pos(leaves ? w + 2000 : member.x(), 150 + (cycle + i) % 6 * 12);
		};
	}
	// Out past the screen's edge and its border by its own motion.
	leaving->set_value("velocity_x", variant(6000));
	raised->on["process"] = [&](const game_logic::formula_callable *) {
		raised->set_pos(60, 120 + (cycle % 5) * 30);
		if(cycle == 7) {
			raised->set_value("zorder", variant(3));
		}
		// Another object pushed onto the screen and off it again.
		if(cycle == 9 || cycle == 15) {
			pushed->set_pos(cycle == 9 ? w / 2 : w + 900, 80);
		}
		if(cycle == 11) {
			for(int i = 0; i != 70; ++i) {
				if(away(i)) {
					crowd[size_t(i)]->set_pos(20 + i * 6, 150);
				}
			}
		}
	};
	const screen_position camera;
	const auto active = [this](const entity_ptr &e) {
		return std::count(level_.active_chars().begin(), level_.active_chars().end(), e) != 0;
	};
	for(cycle = 0; cycle != 24; ++cycle) {
		level_.process(camera);
		level_.level::set_active_chars(camera);
		EXPECT_EQ(level_.active_chars(), from_scratch(camera)) << "after cycle " << cycle;
		if(cycle == 10) {
			EXPECT_TRUE(active(pushed));
			EXPECT_FALSE(active(crowd[3]));
		}
		if(cycle == 12) {
			EXPECT_TRUE(active(crowd[3]));
		}
	}
	EXPECT_FALSE(active(leaving));
	EXPECT_FALSE(active(pushed));
}
