/*
 * Holds the numbering of the built-in slots of custom_object_callable to a literal list, then
 * checks how properties added to one definition extend that numbering. The first test only reads
 * the shared instance and goes through the list slot by slot. The second builds a definition of
 * its own and looks back at the shared one to show that nothing added has leaked into it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "objects/custom_object_callable.hpp"

namespace
{
// Compiled formulas store these numbers: a change here breaks every stored
// slot, so the whole table is written out once more, ten to a line.
const char *const PINNED_SLOTS =
    "consts type active time_in_animation time_in_animation_delta frame_in_animation level animation "
    "available_animations hitpoints "
    "max_hitpoints mass label x y xy z relative_x relative_y spawned_by "
    "spawned_children parent pivot zorder zsub_order previous_y x1 x2 y1 y2 "
    "w h mid_x mid_y mid_xy midpoint_x midpoint_y midpoint_xy solid_rect solid_mid_x "
    "solid_mid_y solid_mid_xy img_mid_x img_mid_y img_mid_xy img_w img_h img_wh front back "
    "cycle facing upside_down up down velocity_x velocity_y velocity_xy velocity_magnitude velocity_angle "
    "accel_x accel_y accel_xy gravity_shift platform_motion_x registry globals vars tmp group "
    "rotate me self red green blue alpha text_alpha damage hit_by "
    "distortion is_standing standing_info near_cliff_edge distance_to_cliff slope_standing_on underwater "
    "previous_water_bounds water_bounds water_object "
    "driver is_human invincible sound_volume destroyed is_standing_on_platform standing_on shader effects "
    "variations "
    "attached_objects call_stack lights solid_dimensions_in solid_dimensions_not_in collide_dimensions_in "
    "collide_dimensions_not_in brightness current_generator tags "
    "draw_area scale activation_area clip_area always_active activation_border fall_through_platforms has_feet "
    "x_schedule y_schedule "
    "rotation_schedule schedule_speed schedule_expires platform_area platform_offsets custom_draw event_handlers "
    "use_absolute_screen_coordinates widgets textv "
    "ctrl_up ctrl_down ctrl_left ctrl_right ctrl_attack ctrl_jump ctrl_grab";
} // namespace

TEST(CustomObjectCallable, BuiltinSlotsArePinned)
{
	// The adjacent literals join into one string that is split at white space, so each line of the
	// table needs its trailing space: without it two names would fuse and the count would drop to
	// 136.
	std::istringstream in(PINNED_SLOTS);
	std::vector<std::string> names;
	for(std::string name; in >> name;) {
		names.push_back(name);
	}
	// Fatal on failure, because the loop below indexes names up to 136 and would read past the end
	// of a shorter list.
	GTEST_ASSERT_EQ(names.size(), 137u);

	const custom_object_callable &shared = custom_object_callable::instance();
	EXPECT_EQ(shared.num_slots(), 137);
	EXPECT_EQ(int(custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS), 137);
	// A name's position in the list is its slot: consts is 0, x is 13, parent is 21. Both
	// directions are checked, from name to slot and from slot to entry.
	for(int slot = 0; slot != 137; ++slot) {
		EXPECT_EQ(shared.get_slot(names[slot]), slot) << names[slot];
		GTEST_ASSERT_NE(shared.get_entry(slot), nullptr);
		EXPECT_EQ(shared.get_entry(slot)->id, names[slot]);
		// Only parent describes its value.
		EXPECT_EQ(shared.get_entry(slot)->type_definition != nullptr, slot == 21) << names[slot];
		EXPECT_FALSE(shared.get_entry(slot)->owned_definition);
	}
	// The loop compares only names with slots, so a few enumerators are tied to their numbers
	// separately.
	EXPECT_EQ(custom_object_callable::CUSTOM_OBJECT_X, 13);
	EXPECT_EQ(custom_object_callable::CUSTOM_OBJECT_PARENT, 21);
	EXPECT_EQ(custom_object_callable::CUSTOM_OBJECT_VARS, 67);
	EXPECT_EQ(custom_object_callable::CUSTOM_OBJECT_TMP, 68);
	EXPECT_EQ(custom_object_callable::CUSTOM_OBJECT_CTRL_GRAB, 136);

	// An unknown name gives -1 and a slot outside 0..136 gives null. 137 is the first number past
	// the end.
	EXPECT_EQ(shared.get_slot("no_such_field"), -1);
	EXPECT_EQ(shared.get_slot(""), -1);
	EXPECT_EQ(shared.get_entry(-1), nullptr);
	EXPECT_EQ(shared.get_entry(137), nullptr);
	EXPECT_EQ(shared.get_entry(21)->type_definition, &shared);
}

TEST(CustomObjectCallable, PropertiesFollowTheBuiltins)
{
	custom_object_callable def;
	// A per-type instance's parent is the shared instance, not itself.
	EXPECT_EQ(def.get_entry(21)->type_definition, &custom_object_callable::instance());

	def.add_property("A");
	def.add_property("B");
	def.add_property("x");
	// Added properties are numbered on from the last built-in, 136, in the order of the calls: A
	// is 137, B is 138, x is 139, which makes 140 slots.
	EXPECT_EQ(def.get_slot("A"), 137);
	EXPECT_EQ(def.get_slot("B"), 138);
	EXPECT_EQ(def.num_slots(), 140);
	EXPECT_EQ(def.get_entry(138)->id, "B");
	EXPECT_EQ(def.get_entry(138)->type_definition, nullptr);

	// The property hides the built-in for this type only.
	EXPECT_EQ(def.get_slot("x"), 139);
	EXPECT_EQ(def.get_slot("y"), 14);
	const custom_object_callable &shared = custom_object_callable::instance();
	EXPECT_EQ(shared.get_slot("x"), 13);
	EXPECT_EQ(shared.get_slot("A"), -1);
	EXPECT_EQ(shared.num_slots(), 137);

	// A name added twice maps to its later slot; the earlier entry stays.
	def.add_property("A");
	// The fourth property takes slot 140 even though its name is known. Entry 137 is neither
	// reused nor removed, so a slot number handed out earlier still finds its entry.
	EXPECT_EQ(def.get_slot("A"), 140);
	EXPECT_EQ(def.get_entry(137)->id, "A");
	EXPECT_EQ(def.num_slots(), 141);
}
