#pragma once
// playable_custom_object: a player's avatar. Each cycle it reads the
// player's controls, turns every change of the seven controls into a
// "ctrl_<name>" (pressed) or "end_ctrl_<name>" (released) event and then
// runs the ordinary object cycle. Scripts see its control state, keys,
// mouse and difficulty, and can lock the local player's controls.

#include <memory>
#include <string>

#include "core/geometry.hpp"
#include "input/controls.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_view.hpp"
#include "objects/player_info.hpp"
#include "values/variant.hpp"

class playable_custom_object : public custom_object
{
public:
	// A copy of o with an empty player record.
	explicit playable_custom_object(const custom_object &o);
	// From a player's saved node.
	explicit playable_custom_object(variant node);
	// The record is copied and the checkpoint shared; the control settings
	// start afresh.
	playable_custom_object(const playable_custom_object &other);
	playable_custom_object &operator=(const playable_custom_object &) = delete;
	~playable_custom_object() override;

	int difficulty() const { return difficulty_; }
	bool underwater_controls() const { return underwater_controls_; }
	int can_interact() const { return can_interact_; }

	variant write() const override;
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	const player_info *is_human() const override { return &player_info_; }
	player_info *is_human() override { return &player_info_; }

	void process(level_view &lvl) override;
	bool is_active(const rect &) const override { return true; }
	activity_bounds activity() const override { return activity_bounds::always(); }
	int vertical_look() const override { return vertical_look_; }
	entity_ptr clone() const override;
	entity_ptr backup() const override;
	// Keeps a copy of the player as it is now, for the level runner to
	// restore.
	void save_checkpoint() override;
	entity_ptr saved_checkpoint() const override { return save_condition_; }
	// +1 while only down is held, -1 while only up is.
	int vertical_control() const override;

private:
	void set_control_lock(const variant &value);

	player_info player_info_;
	int difficulty_;
	entity_ptr save_condition_;
	int vertical_look_;
	int ctrl_x_, ctrl_y_;
	bool underwater_controls_;
	int can_interact_;
	bool reverse_ab_;
	std::unique_ptr<controls::local_controls_lock> control_lock_;
};
