/*
 * Checks small operations of custom objects one at a time, then how an object passes mouse events
 * to its widgets and what its group overlay puts on the screen. The small checks are closures in
 * one table, run in turn by a single loop that puts the case's name on any failure. Mouse events
 * go through the object to probe widgets, which store what reached them for the test to compare.
 * The overlay is judged by reading back the frame and collecting the rows that hold yellow pixels,
 * so it needs the fixture's window and a font file in place before text is drawn.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formula/formula_variable_storage.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"
#include "scenery/blur_info.hpp"
#include "values/json_parser.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
// Records the mouse positions it is given and claims what it is told to.
class probe_widget : public gui::widget
{
public:
	explicit probe_widget(bool claims) : claims_(claims) {}
	std::vector<std::pair<int, int>> seen;
	std::vector<bool> claimed_before;

protected:
	void handle_draw() const override {}
	// Passes an earlier claim on even when this widget makes none itself, so a claim once made
	// lasts to the end of the chain. The incoming flag is stored before it is merged with the
	// widget's own.
	bool handle_event(const SDL_Event &event, bool claimed) override
	{
		seen.emplace_back(event.button.x, event.button.y);
		claimed_before.push_back(claimed);
		return claims_ || claimed;
	}

private:
	bool claims_;
};

class CustomObjectOperationsGl : public ObjectCycleFixture
{
};
} // namespace

TEST_F(CustomObjectOperationsGl, SmallOperations)
{
	struct operation_case {
		const char *name;
		std::function<void()> check;
	};
	// Each closure builds its own objects, so the cases do not depend on their order. A fatal
	// assertion inside one returns from that closure alone, and the loop goes on with the next
	// case.
	const operation_case cases[] = {
	    {"exists_at_difficulty",
	     [&] {
		     const custom_object_ptr any(new custom_object("ghost", 0, 0, true));
		     for(int d = -1; d != 6; ++d) {
			     EXPECT_TRUE(any->exists_at_difficulty(d)) << d;
		     }
		     // Both limits are inclusive: with 2 and 4 given, difficulties 2, 3 and 4 pass while 1
		     // and 5 do not. The object above, made without limits, exists at every value tried,
		     // even -1.
		     const custom_object_ptr some(new custom_object(json::parse(
		         "{type: 'ghost', x: 0, y: 0, min_difficulty: 2, max_difficulty: 4}", json::JSON_PARSE_PLAIN)));
		     const bool expected[] = {false, true, true, true, false};
		     for(int d = 1; d != 6; ++d) {
			     EXPECT_EQ(some->exists_at_difficulty(d), expected[d - 1]) << d;
		     }
	     }},
	    {"parent_depth",
	     [&] {
		     // Each object hangs on the one before it, so the last of the 16 has 15 ancestors. Its
		     // expected depth is 11, which shows that the count stops early on a long chain.
		     std::vector<custom_object_ptr> chain;
		     for(int i = 0; i != 16; ++i) {
			     chain.emplace_back(new custom_object("ghost", 0, 0, true));
			     if(i > 0) {
				     chain.back()->set_parent(chain[size_t(i - 1)], "");
			     }
		     }
		     // Starts as the opposite of the expected answer, so the call has to write the flag
		     // itself. The player check below relies on the same thing, as the flag is false by
		     // then.
		     bool human = true;
		     EXPECT_EQ(chain.front()->parent_depth(&human), 0);
		     EXPECT_FALSE(human);
		     EXPECT_EQ(chain.back()->parent_depth(), 11);
		     const custom_object_ptr base(new custom_object("ghost", 0, 0, true));
		     const custom_object_ptr player(new playable_custom_object(*base));
		     EXPECT_EQ(player->parent_depth(&human), 0);
		     EXPECT_TRUE(human);
	     }},
	    {"draw_rect",
	     [&] {
		     const custom_object_ptr obj(new custom_object("ghost", 30, 10, true));
		     EXPECT_EQ(obj->draw_rect(), rect(30, 10, 32, 32));
		     // The expected 20 by 10 is twice the area's last two numbers. Its 1 and 2 do not
		     // shift the corner, and the scale of 3 does not enter the size, which would otherwise
		     // be larger.
		     obj->set_value("draw_area", json::parse("[1, 2, 10, 5]"));
		     obj->set_value("scale", variant(3));
		     EXPECT_EQ(obj->draw_rect(), rect(30, 10, 20, 10));
	     }},
	    {"has_feet",
	     [&] {
		     const custom_object_ptr ghost(new custom_object("ghost", 0, 0, true));
		     // Setting the property is not enough to give a ghost feet, whereas the walker has
		     // them without being told.
		     ghost->set_value("has_feet", variant(true));
		     EXPECT_FALSE(ghost->has_feet());
		     const custom_object_ptr walker(new custom_object("walker", 0, 0, true));
		     EXPECT_TRUE(walker->has_feet());
	     }},
	    {"debug_description",
	     [&] {
		     const custom_object_ptr obj(new custom_object("walker", 0, 0, true));
		     EXPECT_EQ(obj->debug_description(), "walker");
		     EXPECT_EQ(obj->get_value("type"), variant("walker"));
	     }},
	    {"die",
	     [&] {
		     const logged_object_ptr obj = make("ghost", 0, 0, true, false);
		     // Dying takes the hitpoints to 0 and raises the event once. The silent way below must
		     // still leave the object destroyed, but without the event, so handlers do not run.
		     obj->die();
		     EXPECT_EQ(obj->hitpoints(), 0);
		     EXPECT_EQ(obj->count("die"), 1);
		     const logged_object_ptr quiet = make("ghost", 0, 0, true, false);
		     quiet->die_silently();
		     EXPECT_TRUE(quiet->destroyed());
		     EXPECT_EQ(quiet->count("die"), 0);
	     }},
	    {"set_blur",
	     [&] {
		     const custom_object_ptr obj(new custom_object("ghost", 0, 0, true));
		     obj->set_blur(nullptr);
		     EXPECT_EQ(obj->blur(), nullptr);
		     // One frame is recorded before the trail is handed over, so the frame count can show
		     // two things: the first set_blur brings the frames along, and the second keeps them
		     // although next_frame was not called on its argument.
		     blur_info trail(0.5, 0.25, 1);
		     trail.next_frame(0, 0, 0, 0, obj->current_frame().shared_from_this(), 0, true, false, 0, 0);
		     obj->set_blur(&trail);
		     GTEST_ASSERT_NE(obj->blur(), nullptr);
		     EXPECT_EQ(obj->blur()->frames().size(), 1u);
		     // Again: only the settings change.
		     const blur_info settings(0.8, 0.1, 4);
		     obj->set_blur(&settings);
		     EXPECT_EQ(obj->blur()->frames().size(), 1u);
		     EXPECT_EQ(obj->blur()->granularity(), 4);
		     EXPECT_DOUBLE_EQ(obj->blur()->alpha(), 0.8);
		     obj->set_blur(nullptr);
		     EXPECT_EQ(obj->blur(), nullptr);
	     }},
	    {"make_draw_color",
	     [&] {
		     const custom_object_ptr obj(new custom_object("ghost", 0, 0, true));
		     EXPECT_EQ(obj->own_draw_color(), nullptr);
		     obj->make_draw_color();
		     // Stops the case on null, because the following lines read through the pointer.
		     GTEST_ASSERT_NE(obj->own_draw_color(), nullptr);
		     // The address is kept so that the second make_draw_color can be shown to leave the
		     // existing colour in place; comparing values would not notice a fresh one with equal
		     // contents.
		     const graphics::color_transform *kept = obj->own_draw_color().get();
		     EXPECT_EQ(obj->own_draw_color()->to_color().a(), 255);
		     obj->make_draw_color();
		     EXPECT_EQ(obj->own_draw_color().get(), kept);
	     }},
	};
	for(const operation_case &c : cases) {
		SCOPED_TRACE(c.name);
		c.check();
	}
}

TEST_F(CustomObjectOperationsGl, MouseEventsReachTheWidgetsInTheObjectsFrame)
{
	const custom_object_ptr obj(new custom_object("ghost", 30, 10, true));
	// The first widget claims and the second does not, so both the second's true flag and the
	// object's own true result can come from nothing but the first one's claim being passed along.
	const boost::intrusive_ptr<probe_widget> first(new probe_widget(true)), second(new probe_widget(false));
	obj->set_widgets({first, second});

	SDL_Event ev{};
	ev.type = SDL_MOUSEBUTTONDOWN;
	ev.button.x = 50;
	ev.button.y = 40;
	// The widgets should see the position relative to the object at (30, 10): 50 - 30 = 20 and 40
	// - 10 = 30.
	EXPECT_TRUE(obj->handle_sdl_event(ev, false));
	// In order, each told what the ones before it claimed.
	EXPECT_EQ(first->seen, (std::vector<std::pair<int, int>>{{20, 30}}));
	EXPECT_EQ(second->seen, (std::vector<std::pair<int, int>>{{20, 30}}));
	EXPECT_EQ(first->claimed_before, std::vector<bool>{false});
	EXPECT_EQ(second->claimed_before, std::vector<bool>{true});
	// The caller's event is left alone.
	EXPECT_EQ(ev.button.x, 50);

	// Left of the object the coordinate wraps.
	ev.button.x = 10;
	obj->handle_sdl_event(ev, false);
	// 10 - 30 is -20, which arrives as an unsigned 16-bit number: 65536 - 20 = 65516.
	EXPECT_EQ(first->seen.back().first, 65516);
}

TEST_F(CustomObjectOperationsGl, GroupOverlayShowsChosenLabelsAndGroups)
{
	// The engine's font file, from the repository root into the game folder.
	std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf");
	const font::manager ttf;
	// Yellow pixels drawn by the overlay of an object at (40, 40).
	const auto yellow_rows = [](const custom_object &obj) {
		gl_window::clear_frame();
		obj.draw_group();
		const std::vector<uint32_t> s = gl_window::read_screen();
		std::vector<int> rows;
		for(size_t i = 0; i != s.size(); ++i) {
			const uint32_t p = s[i];
			// The low byte is red, the next green and the third blue, so yellow is the first two
			// high and the third low. The loose bounds let through the blended edges of letters.
			if((p & 0xff) > 128 && (p >> 8 & 0xff) > 128 && (p >> 16 & 0xff) < 64) {
				// One entry per pixel, so a row can appear many times; the checks need just the
				// smallest and largest.
				rows.push_back(int(i) / gl_window::WIDTH);
			}
		}
		return rows;
	};
	const custom_object_ptr obj(new custom_object("ghost", 40, 40, true));
	EXPECT_TRUE(yellow_rows(*obj).empty());
	obj->set_label("hero");
	std::vector<int> rows = yellow_rows(*obj);
	// Must come before min_element is dereferenced, since an empty range has no smallest element.
	GTEST_ASSERT_NE(rows.size(), 0u);
	EXPECT_GE(*std::min_element(rows.begin(), rows.end()), 66);
	// The group's text belongs in rows 40 to 65, above where the label "hero" was drawn. The upper
	// bound also proves that the label "_1f" is left out, as it would add rows from 66 on.
	obj->set_group(3);
	obj->set_label("_1f");
	rows = yellow_rows(*obj);
	GTEST_ASSERT_NE(rows.size(), 0u);
	EXPECT_GE(*std::min_element(rows.begin(), rows.end()), 40);
	EXPECT_LT(*std::max_element(rows.begin(), rows.end()), 66);
}
