/*
 * Gives tests a concrete entity whose answers are either fixed or read from public fields that the
 * test sets directly. A single frame serves as both default and current frame, while set_shape()
 * builds the body and platform shapes that solid() and platform() hand out. Collision questions
 * are answered from the inherited solid rect, so they depend on the shape set last. Player
 * information hangs on a flag and is created when first asked for, and backup() relies on the copy
 * constructor to duplicate all of this except the player information.
 */
#pragma once
// A bare entity for tests of the object layer: one shared frame, a body and
// platform shape from a shape node (the keys of a frame or type node), and
// switches for the answers collision tests ask of an object.

#include <memory>
#include <string>

#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/player_info.hpp"
#include "tiles/solid_map.hpp"
#include "values/variant.hpp"

namespace test_support
{
class test_entity : public entity
{
public:
	// The frame must not be null, since default_frame() and current_frame() dereference it. With
	// no shape given, the entity starts without body or platform.
	test_entity(std::shared_ptr<const frame> f, int x, int y, bool face_right, const variant &shape = variant())
	    : entity(x, y, face_right), frame_(std::move(f))
	{
		// Done in the constructor's body, where frame_ is already set and virtual calls reach the
		// overrides below; during the base constructor neither would hold.
		set_shape(shape);
	}
	test_entity(std::shared_ptr<const frame> f, const variant &node) : entity(node), frame_(std::move(f))
	{
		// The node goes to the base class only. No shape is taken from it, so a test that needs a
		// body calls set_shape() afterwards.
		set_shape(variant());
	}

	void set_shape(const variant &shape)
	{
		// Both shapes come from the same node, and a null node clears both, which lets a test
		// remove a body again.
		solid_shape_ = shape.is_null() ? const_solid_info_ptr() : solid_info::create(shape);
		platform_shape_ = shape.is_null() ? const_solid_info_ptr() : solid_info::create_platform(shape);
		// Has to follow both assignments, so that the rects match the new shapes.
		recalculate_rects();
	}
	void set_solid_dims(unsigned int strong, unsigned int weak = 0) { set_solid_dimensions(strong, weak); }
	void set_respawn(bool respawn) { respawn_ = respawn; }

	// Switches that the overrides below return as they stand; die_silently() also sets destroyed_.
	bool destroyed_ = false, allow_level_collisions_ = false, solid_platform_ = false, reverse_zorder_ = false;
	// A player object carries its player information, made on first use; a
	// copy starts with a fresh one.
	bool human_ = false;
	// Null means "not a player". Clearing human_ hides the record but keeps it, so setting the
	// flag again brings back the same player information.
	const player_info *is_human() const override { return human_ ? &info() : nullptr; }
	player_info *is_human() override { return human_ ? &info() : nullptr; }
	int zorder_ = 0, zsub_order_ = 0, time_ = 0, mass_ = 1;

	player_info &info() const
	{
		if(!info_.record) {
			// The const is_human() also ends up here, while player_info is built from a non-const
			// entity; hence the cast, and the mutable holder that lets a const object fill in its
			// record.
			info_.record.reset(new player_info(const_cast<test_entity &>(*this)));
		}
		return *info_.record;
	}
	// A bare unique_ptr member would delete the copy constructor that backup() uses. Copying
	// therefore leaves the record behind: a new copy starts empty and builds one for itself, and
	// an assigned-to holder keeps its own, because a record is made for one particular entity.
	struct info_holder {
		info_holder() = default;
		info_holder(const info_holder &) {}
		info_holder &operator=(const info_holder &) { return *this; }
		std::unique_ptr<player_info> record;
	};
	mutable info_holder info_;

	variant get_value(const std::string &) const override { return variant(); }
	variant write() const override { return variant(); }
	void draw(int, int) const override { draw_debug_rects(); }
	void draw_group() const override {}
	void set_zsub_order(int value) override { zsub_order_ = value; }
	int zorder() const override { return zorder_; }
	int zsub_order() const override { return zsub_order_; }
	bool destroyed() const override { return destroyed_; }
	bool reverse_global_vertical_zordering() const override { return reverse_zorder_; }
	// Tests the bounding rect and not the shape itself, so a point in an empty corner of the body
	// still counts as a hit. rect_collides() works the same way.
	bool point_collides(int x, int y) const override { return point_in_rect(point(x, y), solid_rect()); }
	bool rect_collides(const rect &r) const override { return rects_intersect(r, solid_rect()); }
	bool solid_platform() const override { return solid_platform_; }
	const frame &default_frame() const override { return *frame_; }
	const frame &current_frame() const override { return *frame_; }
	rect draw_rect() const override { return frame_rect(); }
	int time_in_frame() const override { return time_; }
	entity_ptr standing_on() const override { return entity_ptr(); }
	void die_silently() override { destroyed_ = true; }
	bool is_active(const rect &) const override { return true; }
	void set_sound_volume(int) override {}
	int mass() const override { return mass_; }
	// The copy shares the frame and the shapes through their pointers, while flags and numbers are
	// its own.
	entity_ptr backup() const override { return entity_ptr(new test_entity(*this)); }
	void resolve_delayed_events() override {}
	std::string debug_description() const override { return "test_entity"; }
	bool allow_level_collisions() const override { return allow_level_collisions_; }
	bool exists_at_difficulty(int) const override { return true; }
	bool editor_force_standing() const override { return false; }
	const light_list &lights() const override { return lights_; }
	void swap_lights(light_list &lights) override { lights_.swap(lights); }
	bool get_clip_area(rect *) const override { return false; }
	const_custom_object_type_ptr type() const override { return const_custom_object_type_ptr(); }
	bool create_object() override { return false; }
	bool use_absolute_screen_coordinates() const override { return false; }
	const const_solid_info_ptr &solid() const override { return solid_shape_; }
	const const_solid_info_ptr &platform() const override { return platform_shape_; }

private:
	std::shared_ptr<const frame> frame_;
	const_solid_info_ptr solid_shape_, platform_shape_;
	light_list lights_;
};
} // namespace test_support
