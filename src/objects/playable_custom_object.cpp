/*
 * Adds player control to a custom object. Each process() call updates the touch controls, reads
 * the controls afresh, raises an event for every control that changed and then runs the base
 * object's cycle. Scripts reach the same state through get_value() and set_value(), which hand
 * keys they do not know to the base class. A control lock set by a script belongs to this object
 * and ends with it.
 */
#include "objects/playable_custom_object.hpp"

#include <cctype>
#include <climits>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "input/joystick.hpp"
#include "input/touch_controls.hpp"
#include "objects/entity.hpp"
#include "values/difficulty.hpp"
#include "values/variant_utils.hpp"

namespace
{
// Both arrays are indexed by control number, so they must list the controls in the same order; the
// position is also the control's bit in set_control_lock().
const char *const CONTROL_NAMES[controls::NUM_CONTROLS] = {"up", "down", "left", "right", "attack", "jump", "grab"};
const char *const CONTROL_FIELDS[controls::NUM_CONTROLS] = {"ctrl_up",     "ctrl_down", "ctrl_left", "ctrl_right",
                                                            "ctrl_attack", "ctrl_jump", "ctrl_grab"};
const std::string DIFFICULTY_PREFIX = "difficulty_";

// Pressed and released events of every control, by control, built once.
struct control_events {
	std::string pressed[controls::NUM_CONTROLS], released[controls::NUM_CONTROLS];
	// Control 0, "up", gets "ctrl_up" for the press and "end_ctrl_up" for the release.
	control_events()
	{
		for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
			pressed[n] = std::string("ctrl_") + CONTROL_NAMES[n];
			released[n] = std::string("end_ctrl_") + CONTROL_NAMES[n];
		}
	}
};

const control_events &events()
{
	static const control_events e;
	return e;
}

// Printable ASCII keys are listed as one-character strings and the others as their numeric code:
// code 97 gives "a", code 13 gives the number 13.
variant held_keys()
{
	int count = 0;
	const Uint8 *keys = SDL_GetKeyState(&count);
	std::vector<variant> held;
	for(int code = 0; code < count && code < SDLK_LAST; ++code) {
		if(!keys[code]) {
			continue;
		}
		if(code <= 127 && std::isprint(code)) {
			held.emplace_back(std::string(1, static_cast<char>(code)));
		} else {
			held.emplace_back(code);
		}
	}
	return variant(&held);
}

// The result is a list holding one mouse, itself a list of x, y and the names of the buttons held.
// Names follow the order of the table, not of the bits: a mask of 6 gives [[x, y, "right",
// "middle"]].
variant mouse_state()
{
	int x = 0, y = 0;
	const Uint8 buttons = SDL_GetMouseState(&x, &y);
	translate_mouse_coords(&x, &y);
	static const std::pair<int, const char *> NAMES[] = {{1, "left"}, {4, "right"}, {2, "middle"}, {32, "x1"},
	                                                     {64, "x2"},  {8, "up"},    {16, "down"}};
	std::vector<variant> mouse{variant(x), variant(y)};
	for(const auto &name : NAMES) {
		if(buttons & name.first) {
			mouse.emplace_back(name.second);
		}
	}
	std::vector<variant> mice{variant(&mouse)};
	return variant(&mice);
}
} // namespace

// Turns a plain object into a player, as boarding a vehicle does: the base state is copied and the
// player's own state starts afresh.
playable_custom_object::playable_custom_object(const custom_object &o)
    : custom_object(o), player_info_(*this), difficulty_(0), vertical_look_(0), ctrl_x_(0), ctrl_y_(0),
      underwater_controls_(false), can_interact_(0), reverse_ab_(false)
{
}

// Player info is read in the body, once the base and the members exist. The look, the interact
// countdown and the ctrl_x and ctrl_y values are not taken from the node and start at zero.
playable_custom_object::playable_custom_object(variant node)
    : custom_object(node), player_info_(*this), difficulty_(node["difficulty"].as_int()), vertical_look_(0), ctrl_x_(0),
      ctrl_y_(0), underwater_controls_(node["underwater_controls"].as_bool(false)), can_interact_(0), reverse_ab_(false)
{
	player_info_.read(*this, node);
}

// clone(), backup() and save_checkpoint() all come through here. The player info is bound to the
// new object, and the control lock is not carried over, so a snapshot never holds the controls.
playable_custom_object::playable_custom_object(const playable_custom_object &o)
    : custom_object(o), player_info_(o.player_info_, *this), difficulty_(0), save_condition_(o.save_condition_),
      vertical_look_(0), ctrl_x_(0), ctrl_y_(0), underwater_controls_(false), can_interact_(0),
      reverse_ab_(o.reverse_ab_)
{
}

// The lock goes first, so the controls are restored before anything else.
playable_custom_object::~playable_custom_object()
{
	control_lock_.reset();
}

variant playable_custom_object::write() const
{
	variant_map_builder node;
	node.merge_object(custom_object::write());
	node.merge_object(player_info_.write());
	node.add("is_human", variant(1));
	// Default values are left out of the node; the reading constructor takes a missing
	// underwater_controls as false.
	if(difficulty_ != 0) {
		node.add("difficulty", variant(difficulty_));
	}
	if(underwater_controls_) {
		node.add("underwater_controls", variant(1));
	}
	return node.build();
}

entity_ptr playable_custom_object::clone() const
{
	return entity_ptr(new playable_custom_object(*this));
}

entity_ptr playable_custom_object::backup() const
{
	return entity_ptr(new playable_custom_object(*this));
}

void playable_custom_object::save_checkpoint()
{
	save_condition_ = clone();
	// Reset on the copy, so the live player keeps its transient state.
	save_condition_->reset_transient_state();
}

// Gives 1 for down, -1 for up, and 0 when neither or both are held.
int playable_custom_object::vertical_control() const
{
	return int(control_status(controls::CONTROL_DOWN)) - int(control_status(controls::CONTROL_UP));
}

void playable_custom_object::process(level_view &lvl)
{
	player_info_.set_current_level(lvl.id());
	// Counts down before the touch controls are told: after a script sets 3, the next two calls
	// report true (2, then 1) and the third reports false (0).
	if(can_interact_ > 0) {
		--can_interact_;
	}

	touch_controls_set_underwater(underwater_controls_);
	touch_controls_set_can_interact(can_interact_ != 0);
	touch_controls_set_on_platform(standing_on_platform(*this));
	touch_controls_set_standing(is_standing(lvl) != 0);

	float dx = 0, dy = 0;
	// The direction is asked for only under water. It is kept in thousandths, cut towards zero, so
	// 0.5 becomes 500; without a direction both values return to 0.
	if(underwater_controls_ && touch_controls_water_dir(&dx, &dy)) {
		ctrl_x_ = static_cast<int>(dx * 1000);
		ctrl_y_ = static_cast<int>(dy * 1000);
	} else {
		ctrl_x_ = ctrl_y_ = 0;
	}
	// Copied once a cycle, so a change of the preference shows in ctrl_reverse_ab from the next
	// cycle on.
	reverse_ab_ = preferences::reverse_ab();

	bool before[controls::NUM_CONTROLS];
	for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
		// The old state is saved before clearing. A control that read_controls() does not set
		// again stays false and counts as released.
		before[n] = control_status(static_cast<controls::CONTROL_ITEM>(n));
		set_control_status(static_cast<controls::CONTROL_ITEM>(n), false);
	}
	read_controls(lvl.cycle());
	// Events start only after all controls are read, so a handler sees the complete new state. A
	// control held since the last cycle raises nothing; one that went from false to true raises
	// its pressed event.
	for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
		if(before[n] != control_status(static_cast<controls::CONTROL_ITEM>(n))) {
			handle_event(before[n] ? events().released[n] : events().pressed[n]);
		}
	}

	custom_object::process(lvl);
}

variant playable_custom_object::get_value(const std::string &key) const
{
	// "difficulty_hard" looks up "hard". Plain "difficulty" is shorter than the prefix, so it does
	// not match and reaches the next test.
	if(key.compare(0, DIFFICULTY_PREFIX.size(), DIFFICULTY_PREFIX) == 0) {
		// An unknown name is the script's mistake: it reads as null.
		const int *value = difficulty_table().value_of(key.substr(DIFFICULTY_PREFIX.size()));
		return value ? variant(*value) : variant();
	}
	if(key == "difficulty") {
		// INT_MIN means that no difficulty is forced. A forced one hides the object's own value,
		// which write() still saves.
		return variant(preferences::force_difficulty() != INT_MIN ? preferences::force_difficulty() : difficulty_);
	}
	if(key == "can_interact") {
		return variant(can_interact_);
	}
	if(key == "underwater_controls") {
		return variant(underwater_controls_ ? 1 : 0);
	}
	if(key == "ctrl_mod_key") {
		return variant(static_cast<int>(SDL_GetModState()));
	}
	if(key == "ctrl_keys") {
		return held_keys();
	}
	if(key == "ctrl_mice") {
		return mouse_state();
	}
	if(key == "ctrl_tilt") {
		return variant(-joystick_iphone_tilt());
	}
	if(key == "ctrl_x") {
		return variant(ctrl_x_);
	}
	if(key == "ctrl_y") {
		return variant(ctrl_y_);
	}
	if(key == "ctrl_reverse_ab") {
		return variant(reverse_ab_ ? 1 : 0);
	}
	if(key == "control_scheme") {
		return variant(preferences::control_scheme());
	}
	for(int n = 0; n != controls::NUM_CONTROLS; ++n) {
		if(key == CONTROL_FIELDS[n]) {
			return variant(control_status(static_cast<controls::CONTROL_ITEM>(n)) ? 1 : 0);
		}
	}
	if(key == "player") {
		return variant(1);
	}
	if(key == "vertical_look") {
		return variant(vertical_look_);
	}
	return custom_object::get_value(key);
}

// Keys computed from input, such as ctrl_x, have no branch here and go to the base class.
// control_lock is the reverse: it can be set here, but get_value() has no branch for it.
void playable_custom_object::set_value(const std::string &key, const variant &value)
{
	if(key == "difficulty") {
		difficulty_ = value.as_int();
	} else if(key == "can_interact") {
		can_interact_ = value.as_int();
	} else if(key == "underwater_controls") {
		underwater_controls_ = value.as_bool();
	} else if(key == "vertical_look") {
		vertical_look_ = value.as_int();
	} else if(key == "control_lock") {
		set_control_lock(value);
	} else {
		custom_object::set_value(key, value);
	}
}

// Null releases the lock, while an empty list installs one with no bits set. Otherwise each name
// sets the bit of its control: ["ctrl_left", "ctrl_jump"] gives 4 | 32 = 36.
void playable_custom_object::set_control_lock(const variant &value)
{
	if(value.is_null()) {
		control_lock_.reset();
		return;
	}
	ASSERT_MSG(value.is_list(),
	           "BAD VALUE WHEN SETTING control_lock KEY. A LIST OR NULL IS REQUIRED: ", value.to_debug_string());
	int bits = 0;
	for(const variant &item : value.as_list()) {
		ASSERT_MSG(item.is_string(), "MEMBER OF control_lock LIST NOT A STRING");
		const std::string &name = item.as_string();
		int n = 0;
		// The bound is tested first, so an unknown name stops at NUM_CONTROLS without reading past
		// the array.
		while(n != controls::NUM_CONTROLS && name != CONTROL_FIELDS[n]) {
			++n;
		}
		ASSERT_MSG(n != controls::NUM_CONTROLS, "ILLEGAL STRING SET FOR control_lock: '", name,
		           "' LEGAL KEYS ARE ctrl_(up|down|left|right|attack|jump)");
		// Naming a control twice sets the same bit again and changes nothing.
		bits |= 1 << n;
	}
	// Checked in full before the old lock goes: a bad list changes nothing.
	control_lock_.reset();
	// The old lock must already be gone: a single reset would build the new lock first and then
	// destroy the old one, whose restoring of the controls would come last.
	control_lock_.reset(new controls::local_controls_lock(bits));
}
