// custom_object: one cycle of an object, and animation changes.

#include "objects/custom_object.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "gui/widget.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "objects/particle_system.hpp"
#include "scenery/blur_info.hpp"
#include "scenery/light.hpp"
#include "tiles/object_collision.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

// ---------------------------------------------------------------------------
// One cycle.

namespace
{
int first_cycle_event()
{
	static const int id = object_event_id_from_name("first_cycle");
	return id;
}

// Interpolates a schedule's entries: the value of step, moved phase / speed
// of the way towards the next entry.
int scheduled_value(const std::vector<int> &values, int step, int phase, int speed)
{
	const int n = static_cast<int>(values.size());
	int v = values[((step % n) + n) % n];
	if(phase != 0 && step + 1 != n) {
		v = (phase * values[(((step + 1) % n) + n) % n] + v * (speed - phase)) / speed;
	}
	return v;
}

// Failure resolutions of animation changes in progress, across all objects.
int &animation_failure_depth()
{
	static int depth = 0;
	return depth;
}

// Raises the depth for its lifetime, whatever way the handlers leave.
struct animation_failure_scope {
	animation_failure_scope() { ++animation_failure_depth(); }
	~animation_failure_scope() { --animation_failure_depth(); }
	animation_failure_scope(const animation_failure_scope &) = delete;
	animation_failure_scope &operator=(const animation_failure_scope &) = delete;
};
} // namespace

int custom_object::standing_at_cycle_start(const level_view &lvl, collision_info &stand_info, bool &collide_feet_fired)
{
	const int standing = is_standing(lvl, &stand_info);
	if(standing != 0 ? !standing_on_ && stand_info.collide_with : bool(standing_on_)) {
		note_standing_at_cycle_start(standing != 0, stand_info, collide_feet_fired);
	}
	return standing;
}

void custom_object::process(level_view &lvl)
{
	if(type_->use_image_for_collisions()) {
		return;
	}
	const bool is_static = type_->static_object();
	const bool editing = lvl.kept_in_editor();
	if(editing && waits_in_editor(lvl, is_static)) {
		return;
	}
	const bool can_move = editing || is_static || settle_clear_of_ground(lvl);
	enter_cycle(lvl);

	collision_info stand_info;
	bool collide_feet_fired = false;
	const int standing = standing_at_cycle_start(lvl, stand_info, collide_feet_fired);
	raise_outside_level(lvl);
	// The trail starts where the object is before its schedule, its
	// handlers and its movement move it this cycle (the counters move
	// nothing). In hundredths: the pixels are needed only with a trail.
	const int blur_start_x = centi_x(), blur_start_y = centi_y();
	const decimal blur_start_rotate = rotate_;
	advance_counters(standing != 0);
	run_scripted_steps(stand_info);
	const bool underwater = solid_shape() && track_water(lvl);

	if(is_static) {
		process_cycle_events(lvl);
		return;
	}
	if(can_move) {
		move_and_collide(lvl, stand_info, standing != 0, underwater, collide_feet_fired);
	}
	after_move(lvl, blur_start_x, blur_start_y, blur_start_rotate);
	process_cycle_events(lvl);
}

bool custom_object::waits_in_editor(level_view &lvl, bool is_static) const
{
	// Placed objects wait, unprocessed, until they are clear of the ground.
	if(!is_static && entity_collides(lvl, *this, MOVE_NONE)) {
		return true;
	}
	return lvl.editor_dragging_objects() && lvl.editor_selected(*this);
}

bool custom_object::settle_clear_of_ground(level_view &lvl)
{
	// An object that meets no other object, known clear of this ground
	// since its rectangles last changed, is clear still.
	const uint64_t ground = lvl.solidity_stamp();
	if(weak_solid_dimensions() == 0 && known_clear_of_ground(ground)) {
		return true;
	}
	collision_info overlap;
	if(!entity_collides(lvl, *this, MOVE_NONE, &overlap)) {
		// The test asked the ground only when the object may not overlap it.
		if(!allow_level_collisions()) {
			set_clear_of_ground(ground);
			feet_clear_at_ = 0;
		}
		return true;
	}
	// Bad content (an object placed or moved into the ground), not a
	// reason to end the game: say so and put the object clear.
	std::cerr << "ENTITY " << debug_description() << " COLLIDES WITH "
	          << (overlap.collide_with ? overlap.collide_with->debug_description() : "THE LEVEL")
	          << " AT START OF PROCESS\n";
	const bool can_move = place_entity_in_level_nearby(lvl, *this);
	if(!can_move) {
		std::cerr << "ENTITY " << debug_description() << " COULD NOT BE PLACED CLEAR: IT DOES NOT MOVE THIS CYCLE\n";
	}
	return can_move;
}

void custom_object::enter_cycle(level_view &lvl)
{
	if(rare_ && rare_->parent) {
		follow_parent();
	}
	track_activity(lvl);
	note_cycle_start();
}

void custom_object::follow_parent()
{
	rare_state &r = *rare_;
	const point p = r.parent->pivot(r.parent_pivot);
	if(r.parent_prev_x != INT_MIN) {
		move_centipixels((p.x - r.parent_prev_x) * 100, (p.y - r.parent_prev_y) * 100);
	}
	r.parent_prev_x = p.x;
	r.parent_prev_y = p.y;
	r.parent_prev_facing = r.parent->face_right();
}

void custom_object::track_activity(level_view &lvl)
{
	const int level_cycle = lvl.kept_cycle();
	if(last_cycle_active_ < level_cycle - 5) {
		handle_event(OBJECT_EVENT_BECOME_ACTIVE);
		// Its handlers may have moved the level on.
		last_cycle_active_ = lvl.kept_cycle();
	} else {
		last_cycle_active_ = level_cycle;
	}
}

void custom_object::raise_outside_level(const level_view &lvl)
{
	const rect &bounds = lvl.kept_boundaries();
	if(x() < bounds.x() || x() > bounds.x2() || y() < bounds.y() || y() > bounds.y2()) {
		handle_event(OBJECT_EVENT_OUTSIDE_LEVEL);
	}
}

void custom_object::advance_counters(bool standing)
{
	previous_y_ = y();
	if(standing && velocity_y_ > 0) {
		velocity_y_ = 0;
	}

	++cycle_;
	if(invincible_ > 0) {
		--invincible_;
	}
}

void custom_object::run_scripted_steps(const collision_info &stand_info)
{
	// Once past its first cycle an object has nothing left to raise here.
	if(!loaded_ || !created_ || cycle_ == 1) {
		raise_creation_events();
	}
	// Most objects have none: no list is made for them.
	if(has_scheduled_commands()) {
		run_scheduled_commands();
	}
	if(position_schedule_) {
		follow_position_schedule();
	}
	if(stand_info.damage != 0) {
		handle_event(OBJECT_EVENT_SURFACE_DAMAGE);
	}
	advance_animation();
}

void custom_object::raise_creation_events()
{
	if(!loaded_) {
		handle_event(OBJECT_EVENT_LOAD);
		loaded_ = true;
	}
	create_object();
	if(cycle_ == 1) {
		handle_event(first_cycle_event());
		handle_event(OBJECT_EVENT_DONE_CREATE);
	}
}

void custom_object::run_scheduled_commands()
{
	for(const variant &command : pop_scheduled_commands()) {
		execute_command(command);
	}
}

void custom_object::follow_position_schedule()
{
	const position_schedule *s = position_schedule_.get();
	// A zero speed would divide by zero: it steps every cycle.
	const int speed = std::max(1, s->speed);
	const int ticks = cycle_ - s->base_cycle, step = ticks / speed, phase = ticks % speed;
	if(s->expires && step >= static_cast<int>(s->x_pos.size()) && step >= static_cast<int>(s->y_pos.size()) &&
	   step >= static_cast<int>(s->rotation.size())) {
		handle_event(OBJECT_EVENT_SCHEDULE_FINISHED);
		// A handler may have set a schedule of its own: that one stays.
		if(position_schedule_.get() == s) {
			position_schedule_.reset();
		}
		return;
	}
	const bool has_x = !s->x_pos.empty(), has_y = !s->y_pos.empty();
	if(has_x && has_y) {
		set_centi_pos(scheduled_value(s->x_pos, step, phase, speed) * 100,
		              scheduled_value(s->y_pos, step, phase, speed) * 100);
	} else if(has_x) {
		set_centi_x(scheduled_value(s->x_pos, step, phase, speed) * 100);
	} else if(has_y) {
		set_centi_y(scheduled_value(s->y_pos, step, phase, speed) * 100);
	}
	if(!s->rotation.empty()) {
		const int n = static_cast<int>(s->rotation.size());
		rotate_ = s->rotation[((step % n) + n) % n];
		const decimal full_turn = decimal::from_int(360);
		while(rotate_ >= full_turn) {
			rotate_ -= full_turn;
		}
		if(phase != 0) {
			rotate_ = (decimal::from_int(phase) * s->rotation[(((step + 1) % n) + n) % n] +
			           rotate_ * decimal::from_int(speed - phase)) /
			          decimal::from_int(speed);
		}
	}
}

void custom_object::advance_animation()
{
	if(cycle_ != 1) {
		time_in_frame_ += time_in_frame_delta_;
	}
	const int duration = frame_->duration();
	time_in_frame_ = std::max(0, std::min(time_in_frame_, duration));
	if(time_in_frame_ == duration) {
		handle_event(frame_->end_event_id());
		handle_event(OBJECT_EVENT_END_ANIM);
		if(next_animation_formula_) {
			change_animation(next_animation_formula_->execute(*this).as_string());
		}
	}

	// Most frames have no timed events.
	if(frame_->event_frames().empty()) {
		return;
	}
	if(const std::string *event = frame_->get_event(time_in_frame_)) {
		handle_event(object_event_id_from_name(*event));
	}
}

bool custom_object::track_water(level_view &lvl)
{
	rect water;
	const bool underwater = lvl.is_underwater(solid_rect(), &water);
	const bool was_underwater = was_underwater_;
	if(underwater && !was_underwater_) {
		handle_event(OBJECT_EVENT_ENTER_WATER);
		was_underwater_ = true;
	} else if(!underwater && was_underwater_) {
		handle_event(OBJECT_EVENT_EXIT_WATER);
		was_underwater_ = false;
	}
	// Out of the water then and now: the bounds are empty already (only
	// here are they set, and a copy starts with them empty).
	if(underwater || was_underwater) {
		previous_water_bounds_ = underwater ? water : rect();
	}
	return underwater;
}

void custom_object::after_move(level_view &lvl, int blur_start_x, int blur_start_y, decimal blur_start_rotate)
{
	// Whichever player moved last, scripts see the first as the player.
	lvl.keep_script_player_first();
	if(fall_through_platforms_ > 0) {
		--fall_through_platforms_;
	}
	// A trail and widgets live in the rare state, which most objects lack.
	if(rare_) {
		if(rare_->blur) {
			advance_blur(blur_start_x, blur_start_y, blur_start_rotate);
		}
		process_widgets();
	}
}

void custom_object::advance_blur(int start_x, int start_y, decimal start_rotate)
{
	blur_info &blur = *rare_->blur;
	blur.next_frame(pixel(start_x), pixel(start_y), x(), y(), frame_->weak_from_this().lock(), time_in_frame_,
	                face_right(), upside_down(), float(start_rotate.as_float()), float(rotate_.as_float()));
	if(blur.destroyed()) {
		rare_->blur.reset();
	}
}

void custom_object::process_widgets()
{
	// By index: a widget's processing may change the list.
	const std::vector<gui::widget_ptr> &widgets = rare_->widgets;
	for(size_t i = 0; i < widgets.size(); ++i) {
		const gui::widget_ptr w = widgets[i];
		w->process();
	}
}

void custom_object::process_cycle_events(level_view &)
{
	handle_event(OBJECT_EVENT_PROCESS);
	handle_event(frame_->process_event_id());
	if(type_->timer_frequency() > 0 && cycle_ % type_->timer_frequency() == 0) {
		handle_event(OBJECT_EVENT_TIMER);
	}
	// Particle systems and lights live in the rare state, which most
	// objects lack, as they lack a driver: those are looked at here, each
	// when its turn comes, without a call.
	if(rare_) {
		process_particle_systems();
	}
	if(driver_) {
		set_driver_position();
	}
	if(rare_) {
		for(size_t i = 0; i < rare_->lights.size(); ++i) {
			const light_ptr l = rare_->lights[i];
			l->process();
		}
	}
}

void custom_object::process_particle_systems()
{
	// A system may remove itself or others through scripts it triggers; each
	// step looks the next key up afresh.
	if(!rare_) {
		return;
	}
	std::map<std::string, particle_system_ptr> &systems = rare_->particle_systems;
	std::string key;
	for(auto i = systems.begin(); i != systems.end(); i = systems.upper_bound(key)) {
		key = i->first;
		const particle_system_ptr system = i->second;
		system->process(*this);
		if(system->is_destroyed()) {
			const auto still = systems.find(key);
			if(still != systems.end() && still->second == system) {
				systems.erase(still);
			}
		}
	}
}

void custom_object::set_driver_position()
{
	if(!driver_) {
		return;
	}
	driver_->set_face_right(face_right());
	const int px = face_right() ? x() + type_->passenger_x()
	                            : x() + frame_->width() - driver_->current_frame().width() - type_->passenger_x();
	driver_->set_pos(px, y() + type_->passenger_y());
}

// ---------------------------------------------------------------------------
// Animation changes.

void custom_object::change_animation(const std::string &name)
{
	const std::string previous = frame_name_;
	if(frame_ && name != frame_name_) {
		handle_event(frame_->leave_event_id());
	}

	// What an unresolved change returns to.
	const frame *const old_frame = frame_;
	const std::string old_name = frame_name_;
	const int old_time = time_in_frame_, old_x = centi_x(), old_y = centi_y();
	const int old_vx = velocity_x_, old_vy = velocity_y_, old_ax = accel_x_, old_ay = accel_y_;

	const int feet_x0 = feet_x(), feet_y0 = feet_y();
	frame_ = &type_->get_frame(name);
	recalculate_rects();
	++animation_change_count_;
	if(type_->adjust_feet_on_animation_change()) {
		move_centipixels((feet_x0 - feet_x()) * 100, (feet_y0 - feet_y()) * 100);
	}
	apply_frame(name);
	frame_->play_sound(this);

	level_view *lvl = current_level();
	if(lvl && entity_collides(*lvl, *this, MOVE_NONE) && entity_in_current_level(this)) {
		game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
		arg->add("previous_animation", variant(previous));
		std::string failure;
		if(animation_failure_depth() > 4) {
			failure = "OBJECT " + type_->id() + " FAILS TO RESOLVE ANIMATION CHANGE FAILURES";
		} else {
			{
				const animation_failure_scope scope;
				handle_event(OBJECT_EVENT_CHANGE_ANIMATION_FAILURE, arg.get());
				handle_event(object_event_id_from_name("change_animation_failure_" + frame_name_), arg.get());
			}
			if(!destroyed() && entity_collides(*lvl, *this, MOVE_NONE)) {
				failure = "Object '" + type_->id() + "' has different solid areas when changing from frame " +
				          previous + " to " + frame_name_ + " and doesn't handle it properly";
			}
		}
		if(!failure.empty()) {
			// Content error: report it and keep the animation the object had.
			std::cerr << failure << ": KEEPING ANIMATION " << old_name << "\n";
			frame_ = old_frame;
			frame_name_ = old_name;
			time_in_frame_ = old_time;
			velocity_x_ = old_vx;
			velocity_y_ = old_vy;
			accel_x_ = old_ax;
			accel_y_ = old_ay;
			set_centi_pos(old_x, old_y);
			return;
		}
	}

	handle_event(OBJECT_EVENT_ENTER_ANIM);
	handle_event(frame_->enter_event_id());
}
