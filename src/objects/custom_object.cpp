#include "objects/custom_object.hpp"

#include <exception>
#include <iostream>
#include <new>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/profiler.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "graphics/sound.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "values/type_error.hpp"

namespace
{
std::map<std::string, std::set<custom_object *>> &objects_by_type()
{
	static auto *by_type = new std::map<std::string, std::set<custom_object *>>;
	return *by_type;
}

std::string &last_error_text()
{
	static std::string text;
	return text;
}

std::vector<custom_object::event_call_stack_entry> &call_stack()
{
	static std::vector<custom_object::event_call_stack_entry> stack;
	return stack;
}

// Names for the sampling profiler's report of what the objects were doing.
class object_annotator : public profiler_annotator
{
public:
	std::string object_type_id(const void *type) const override
	{
		return static_cast<const custom_object_type *>(type)->id();
	}
	std::string object_event_name(int event_id) const override
	{
		return event_id >= 0 ? object_event_name_from_id(event_id) : std::to_string(event_id);
	}
};

template <typename T> std::shared_ptr<T> deep_copy(const std::shared_ptr<T> &p)
{
	return p ? std::make_shared<T>(*p) : std::shared_ptr<T>();
}

game_logic::formula_variable_storage_ptr copy_storage(const game_logic::formula_variable_storage_ptr &p)
{
	return game_logic::formula_variable_storage_ptr(p ? new game_logic::formula_variable_storage(*p)
	                                                  : new game_logic::formula_variable_storage);
}

// Undoes one step of a dispatch on every way out of it.
struct die_depth_guard {
	int *depth;
	~die_depth_guard()
	{
		if(depth) {
			--*depth;
		}
	}
};

struct arg_stack_guard {
	std::vector<const game_logic::formula_callable *> &stack;
	~arg_stack_guard() { stack.pop_back(); }
};

struct call_stack_guard {
	bool pushed = true;
	void pop()
	{
		if(pushed) {
			call_stack().pop_back();
			pushed = false;
		}
	}
	~call_stack_guard() { pop(); }
};

// The text a handler's failure leaves behind, or false for failures that are
// not the script's (memory exhaustion goes on up).
bool script_error_text(std::string &text)
{
	try {
		throw;
	} catch(const validation_failure_exception &e) {
		text = e.msg;
	} catch(const type_error &e) {
		text = e.message;
	} catch(const std::bad_alloc &) {
		return false;
	} catch(const std::exception &e) {
		text = e.what();
	}
	return true;
}
} // namespace

std::set<custom_object *> &all_custom_objects()
{
	static auto *all = new std::set<custom_object *>;
	return *all;
}

std::set<custom_object *> &custom_objects_of_type(const std::string &id)
{
	return objects_by_type()[id];
}

void custom_object::init()
{
	static const object_annotator annotator;
	set_profiler_annotator(&annotator);
}

const std::vector<custom_object::event_call_stack_entry> &custom_object::event_call_stack()
{
	return call_stack();
}

int &custom_object::handler_run_counter()
{
	static int count = 0;
	return count;
}

const std::string *custom_object::last_event_error()
{
	return last_error_text().empty() ? nullptr : &last_error_text();
}

void custom_object::clear_last_event_error()
{
	last_error_text().clear();
}

custom_object::custom_object(const std::string &type, int x, int y, bool face_right)
    : entity(x, y, face_right), previous_y_(y), type_(custom_object_type::get_or_die(type)), base_type_(type_),
      frame_(&type_->default_frame()), frame_name_("normal"), time_in_frame_(0), time_in_frame_delta_(1),
      velocity_x_(0), velocity_y_(0), accel_x_(0), accel_y_(0), gravity_shift_(0), zorder_(type_->zorder()),
      zsub_order_(type_->zsub_order()), hitpoints_(type_->hitpoints()), max_hitpoints_(0), was_underwater_(false),
      has_feet_(type_->has_feet()), invincible_(0),
      use_absolute_screen_coordinates_(type_->use_absolute_screen_coordinates()), sound_volume_(128),
      last_hit_by_anim_(0), animation_change_count_(0), cycle_(0), created_(false), loaded_(false),
      standing_on_prev_x_(INT_MIN), standing_on_prev_y_(INT_MIN), activation_border_(type_->activation_border()),
      can_interact_with_(false), fall_through_platforms_(0), always_active_(false), last_cycle_active_(0),
      parent_prev_x_(INT_MIN), parent_prev_y_(INT_MIN), parent_prev_facing_(true), min_difficulty_(-1),
      max_difficulty_(-1), swallow_mouse_event_(false), die_event_depth_(0)
{
	init_from_type();
	set_solid_dimensions(type_->solid_dimensions(), type_->solid_dimensions() | type_->weak_solid_dimensions());
	set_collide_dimensions(type_->collide_dimensions(), type_->collide_dimensions() | type_->weak_collide_dimensions());
	respawn_ = type_->respawns();
	set_random_label();
	const auto &parallax = type_->parallax_scale_millis();
	parallax_scale_millis_.reset(parallax ? new std::pair<int, int>(*parallax) : new std::pair<int, int>(1000, 1000));
	ASSERT_MSG(type_.get(), "type_.get()");
	apply_frame(frame_name_);
	// Last: a constructor that throws leaves nothing filed.
	register_object();
}

custom_object::custom_object(variant node)
    : entity(node), previous_y_(y()), custom_type_(node["custom_type"]),
      type_(custom_type_.is_map() ? const_custom_object_type_ptr(new custom_object_type(custom_type_))
                                  : custom_object_type::get_or_die(node["type"].as_string())),
      base_type_(type_), frame_(&type_->default_frame()),
      frame_name_(node.has_key("current_frame") ? node["current_frame"].as_string() : "normal"),
      time_in_frame_(node["time_in_frame"].as_int()), time_in_frame_delta_(node["time_in_frame_delta"].as_int(1)),
      velocity_x_(node["velocity_x"].as_int()), velocity_y_(node["velocity_y"].as_int()),
      accel_x_(node["accel_x"].as_int()), accel_y_(node["accel_y"].as_int()),
      gravity_shift_(node["gravity_shift"].as_int()), zorder_(node["zorder"].as_int(type_->zorder())),
      zsub_order_(node["zsub_order"].as_int(type_->zsub_order())),
      hitpoints_(node["hitpoints"].as_int(type_->hitpoints())),
      max_hitpoints_(node.has_key("max_hitpoints") ? node["max_hitpoints"].as_int() - type_->hitpoints() : 0),
      was_underwater_(false), has_feet_(node["has_feet"].as_bool(type_->has_feet())), invincible_(0),
      use_absolute_screen_coordinates_(
          node["use_absolute_screen_coordinates"].as_bool(type_->use_absolute_screen_coordinates())),
      sound_volume_(128), last_hit_by_anim_(0), animation_change_count_(0), cycle_(node["cycle"].as_int()),
      created_(node["created"].as_bool(false)), loaded_(false), standing_on_prev_x_(INT_MIN),
      standing_on_prev_y_(INT_MIN), activation_border_(node["activation_border"].as_int(type_->activation_border())),
      can_interact_with_(false), fall_through_platforms_(0), always_active_(node["always_active"].as_bool(false)),
      last_cycle_active_(0), parent_pivot_(node["pivot"].is_null() ? std::string() : node["pivot"].as_string()),
      parent_prev_x_(INT_MIN), parent_prev_y_(INT_MIN), parent_prev_facing_(true), min_difficulty_(-1),
      max_difficulty_(-1), swallow_mouse_event_(false), die_event_depth_(0)
{
	init_from_type();
	if(!type_->respawns()) {
		respawn_ = false;
	}
	set_solid_dimensions(type_->solid_dimensions(), type_->solid_dimensions() | type_->weak_solid_dimensions());
	set_collide_dimensions(type_->collide_dimensions(), type_->collide_dimensions() | type_->weak_collide_dimensions());
	const auto &parallax = type_->parallax_scale_millis();
	parallax_scale_millis_.reset(parallax ? new std::pair<int, int>(*parallax) : new std::pair<int, int>(1000, 1000));
	if(node.has_key("label")) {
		set_label(node["label"].as_string());
	} else {
		set_random_label();
	}
	vars_->read(node["vars"]);

	for(const auto &item : node.as_map()) {
		const std::string &key = item.first.as_string();
		if(key.size() > 3 && key.compare(0, 3, "on_") == 0) {
			set_event_handler(object_event_id_from_name(key.substr(3)),
			                  game_logic::make_optional_formula(item.second, type_->get_function_symbols(),
			                                                    &type_->callable_definition()));
			if(key == "on_interact") {
				can_interact_with_ = true;
			}
		}
	}

	frame_ = &type_->get_frame(frame_name_);
	recalculate_rects();
	register_object();
}

custom_object::custom_object(const custom_object &o)
    : entity(o), previous_y_(o.previous_y_), custom_type_(o.custom_type_), type_(o.type_), base_type_(o.base_type_),
      current_variations_(o.current_variations_), frame_(o.frame_), frame_name_(o.frame_name_),
      time_in_frame_(o.time_in_frame_), time_in_frame_delta_(o.time_in_frame_delta_), velocity_x_(o.velocity_x_),
      velocity_y_(o.velocity_y_), accel_x_(o.accel_x_), accel_y_(o.accel_y_), gravity_shift_(o.gravity_shift_),
      rotate_(o.rotate_),
      parallax_scale_millis_(o.parallax_scale_millis_ ? new std::pair<int, int>(*o.parallax_scale_millis_) : nullptr),
      zorder_(o.zorder_), zsub_order_(o.zsub_order_), hitpoints_(o.hitpoints_), max_hitpoints_(o.max_hitpoints_),
      was_underwater_(o.was_underwater_), has_feet_(o.has_feet_), invincible_(o.invincible_),
      use_absolute_screen_coordinates_(o.use_absolute_screen_coordinates_), sound_volume_(o.sound_volume_),
      next_animation_formula_(o.next_animation_formula_), vars_(copy_storage(o.vars_)),
      tmp_vars_(copy_storage(o.tmp_vars_)), tags_(new game_logic::map_formula_callable(*o.tags_)),
      last_hit_by_(o.last_hit_by_), last_hit_by_anim_(o.last_hit_by_anim_),
      animation_change_count_(o.animation_change_count_), cycle_(o.cycle_), created_(o.created_), loaded_(o.loaded_),
      event_handlers_(o.event_handlers_), standing_on_(o.standing_on_), standing_on_prev_x_(o.standing_on_prev_x_),
      standing_on_prev_y_(o.standing_on_prev_y_), distortion_(o.distortion_), draw_color_(deep_copy(o.draw_color_)),
      draw_scale_(deep_copy(o.draw_scale_)), draw_area_(deep_copy(o.draw_area_)),
      activation_area_(deep_copy(o.activation_area_)), clip_area_(deep_copy(o.clip_area_)),
      activation_border_(o.activation_border_), can_interact_with_(o.can_interact_with_), driver_(o.driver_),
      fall_through_platforms_(o.fall_through_platforms_), always_active_(o.always_active_), last_cycle_active_(0),
      parent_(o.parent_), parent_pivot_(o.parent_pivot_), parent_prev_x_(o.parent_prev_x_),
      parent_prev_y_(o.parent_prev_y_), parent_prev_facing_(o.parent_prev_facing_), min_difficulty_(o.min_difficulty_),
      max_difficulty_(o.max_difficulty_), custom_draw_(o.custom_draw_), platform_offsets_(o.platform_offsets_),
      swallow_mouse_event_(o.swallow_mouse_event_), die_event_depth_(0)
{
	register_object();
}

custom_object::~custom_object()
{
	all_custom_objects().erase(this);
	custom_objects_of_type(base_type_->id()).erase(this);
	sound::stop_looped_sounds(this);
}

void custom_object::register_object()
{
	all_custom_objects().insert(this);
	custom_objects_of_type(base_type_->id()).insert(this);
}

void custom_object::init_from_type()
{
	vars_ = new game_logic::formula_variable_storage(type_->variables());
	tmp_vars_ = new game_logic::formula_variable_storage(type_->tmp_variables());
	tags_ = new game_logic::map_formula_callable(type_->tags());
	next_animation_formula_ = type_->next_animation_formula();
}

void custom_object::apply_frame(const std::string &name)
{
	frame_ = &type_->get_frame(name);
	frame_name_ = name;
	time_in_frame_ = 0;
	if(frame_->velocity_x() != INT_MIN) {
		velocity_x_ = frame_->velocity_x() * (face_right() ? 1 : -1);
	}
	if(frame_->velocity_y() != INT_MIN) {
		velocity_y_ = frame_->velocity_y();
	}
	if(frame_->accel_x() != INT_MIN) {
		accel_x_ = frame_->accel_x();
	}
	if(frame_->accel_y() != INT_MIN) {
		accel_y_ = frame_->accel_y();
	}
	recalculate_rects();
}

// ---------------------------------------------------------------------------
// Events.

bool custom_object::handle_event(const std::string &event, const game_logic::formula_callable *context)
{
	return dispatch(object_event_id_from_name(event), context, true);
}

bool custom_object::handle_event(int event, const game_logic::formula_callable *context)
{
	return dispatch(event, context, true);
}

bool custom_object::handle_event_delay(int event, const game_logic::formula_callable *context)
{
	return dispatch(event, context, false);
}

game_logic::const_formula_ptr custom_object::get_event_handler(int event) const
{
	if(event < 0 || static_cast<size_t>(event) >= event_handlers_.size()) {
		return game_logic::const_formula_ptr();
	}
	return event_handlers_[event];
}

void custom_object::set_event_handler(int event, game_logic::const_formula_ptr handler)
{
	ASSERT_GE(event, 0);
	if(static_cast<size_t>(event) >= event_handlers_.size()) {
		event_handlers_.resize(event + 1);
	}
	event_handlers_[event] = std::move(handler);
}

bool custom_object::dispatch(int event, const game_logic::formula_callable *context, bool execute)
{
	die_depth_guard die_guard{nullptr};
	if(event == OBJECT_EVENT_DIE) {
		++die_event_depth_;
		die_guard.depth = &die_event_depth_;
	}
	if(hitpoints_ <= 0 && die_event_depth_ == 0) {
		return false;
	}

	if(event != OBJECT_EVENT_ANY &&
	   ((!event_handlers_.empty() && event_handlers_.front()) || type_->get_event_handler(OBJECT_EVENT_ANY))) {
		const boost::intrusive_ptr<game_logic::map_formula_callable> any_context(new game_logic::map_formula_callable);
		any_context->add("event", variant(object_event_name_from_id(event)));
		dispatch(OBJECT_EVENT_ANY, any_context.get(), true);
	}

	// The object's own handler first, then the type's.
	const game_logic::formula *handlers[2];
	int nhandlers = 0;
	if(event >= 0 && static_cast<size_t>(event) < event_handlers_.size() && event_handlers_[event]) {
		handlers[nhandlers++] = event_handlers_[event].get();
	}
	if(const game_logic::formula *f = type_->get_event_handler(event).get()) {
		handlers[nhandlers++] = f;
	}
	if(nhandlers == 0) {
		return false;
	}

	swallow_mouse_event_ = false;
	event_arg_stack_.push_back(context);
	const arg_stack_guard arg_guard{event_arg_stack_};

	for(int n = 0; n != nhandlers; ++n) {
		call_stack().push_back(event_call_stack_entry{type_.get(), event, false});
		call_stack_guard stack_guard;
		++handler_run_counter();
		profiler_event_scope profiling(type_.get(), event);

		variant result;
		{
			// A script-reachable assertion ends this handler, not the game.
			const assert_recover_scope recover;
			try {
				const instrument probe("KSL");
				result = handlers[n]->execute(*this);
			} catch(...) {
				std::string text;
				if(!script_error_text(text)) {
					throw;
				}
				stack_guard.pop();
				last_error_text() = "Runtime error evaluating formula: " + text;
				break;
			}
		}

		call_stack().back().executing_commands = true;
		profiling.set_executing_commands();
		if(!execute) {
			delayed_commands_.push_back(result);
			break;
		}

		bool go_on = false;
		{
			const assert_recover_scope recover;
			try {
				const instrument probe("COMMANDS");
				go_on = execute_command(result);
			} catch(...) {
				std::string text;
				if(!script_error_text(text)) {
					throw;
				}
				last_error_text() = "Runtime error executing event commands: " + text;
			}
		}
		if(!go_on) {
			break;
		}
	}
	return true;
}

bool custom_object::execute_command(const variant &value)
{
	if(value.is_null()) {
		return true;
	}
	return execute_object_command(*this, value, &swallow_mouse_event_);
}

void custom_object::resolve_delayed_events()
{
	if(delayed_commands_.empty()) {
		return;
	}
	// Values queued while these run are dropped with them.
	const std::vector<variant> commands = delayed_commands_;
	{
		const assert_recover_scope recover;
		try {
			for(const variant &cmd : commands) {
				execute_command(cmd);
			}
		} catch(...) {
			std::string text;
			if(!script_error_text(text)) {
				throw;
			}
			last_error_text() = "Runtime error executing event commands: " + text;
		}
	}
	delayed_commands_.clear();
}

bool custom_object::create_object()
{
	if(created_) {
		return false;
	}
	created_ = true;
	handle_event(OBJECT_EVENT_CREATE);
	return true;
}

// ---------------------------------------------------------------------------
// Script values.

variant custom_object::get_value(const std::string &key) const
{
	using game_logic::key_is;
	if(key_is(key, "arg")) {
		return event_arg_stack_.empty() || !event_arg_stack_.back()
		           ? variant()
		           : variant(const_cast<game_logic::formula_callable *>(event_arg_stack_.back()));
	}
	if(key_is(key, "me") || key_is(key, "self")) {
		return variant(const_cast<custom_object *>(this));
	}
	if(key_is(key, "vars")) {
		return variant(vars_.get());
	}
	if(key_is(key, "tmp")) {
		return variant(tmp_vars_.get());
	}
	if(key_is(key, "tags")) {
		return variant(tags_.get());
	}
	if(key_is(key, "type")) {
		return variant(type_->id());
	}
	if(key_is(key, "label")) {
		return variant(label());
	}
	if(key_is(key, "hitpoints")) {
		return variant(hitpoints_);
	}
	if(key_is(key, "animation")) {
		return variant(frame_name_);
	}
	if(key_is(key, "x")) {
		return variant(x());
	}
	if(key_is(key, "y")) {
		return variant(y());
	}
	variant v = tmp_vars_->get_value(key);
	if(!v.is_null()) {
		return v;
	}
	v = vars_->get_value(key);
	if(!v.is_null()) {
		return v;
	}
	if(!event_arg_stack_.empty() && event_arg_stack_.back()) {
		return event_arg_stack_.back()->get_value(key);
	}
	return variant();
}

variant custom_object::get_value_by_slot(int slot) const
{
	const std::vector<std::string> &names = custom_object_callable::builtin_field_names();
	if(slot >= 0 && static_cast<size_t>(slot) < names.size()) {
		return get_value(names[slot]);
	}
	const game_logic::formula_callable_definition::entry *e = type_->callable_definition().get_entry(slot);
	return e ? get_value(e->id) : variant();
}

void custom_object::set_value(const std::string &key, const variant &value)
{
	using game_logic::key_is;
	if(key_is(key, "hitpoints")) {
		hitpoints_ = value.as_int();
	} else if(key_is(key, "x")) {
		set_pos(value.as_int(), y());
	} else if(key_is(key, "y")) {
		set_pos(x(), value.as_int());
	} else if(key_is(key, "animation")) {
		apply_frame(value.as_string());
	} else {
		vars_->set_value(key, value);
	}
}

void custom_object::set_value_by_slot(int slot, const variant &value)
{
	const std::vector<std::string> &names = custom_object_callable::builtin_field_names();
	if(slot >= 0 && static_cast<size_t>(slot) < names.size()) {
		set_value(names[slot], value);
		return;
	}
	const game_logic::formula_callable_definition::entry *e = type_->callable_definition().get_entry(slot);
	if(e) {
		set_value(e->id, value);
	}
}

// ---------------------------------------------------------------------------
// Entity operations.

variant custom_object::write() const
{
	variant_map_type node;
	node[variant("type")] = variant(type_->id());
	node[variant("custom")] = variant("yes");
	node[variant("x")] = variant(x());
	node[variant("y")] = variant(y());
	node[variant("face_right")] = variant(face_right() ? 1 : 0);
	node[variant("velocity_x")] = variant(velocity_x_);
	node[variant("velocity_y")] = variant(velocity_y_);
	node[variant("time_in_frame")] = variant(time_in_frame_);
	if(frame_name_ != "default") {
		node[variant("current_frame")] = variant(frame_name_);
	}
	if(!label().empty()) {
		node[variant("label")] = variant(label());
	}
	if(hitpoints_ != type_->hitpoints() || max_hitpoints_ != 0) {
		node[variant("hitpoints")] = variant(hitpoints_);
		node[variant("max_hitpoints")] = variant(type_->hitpoints() + max_hitpoints_);
	}
	if(created_) {
		node[variant("created")] = variant(1);
	}
	for(size_t id = 0; id != event_handlers_.size(); ++id) {
		if(event_handlers_[id]) {
			node[variant("on_" + object_event_name_from_id(static_cast<int>(id)))] = event_handlers_[id]->str_var();
		}
	}
	return variant(std::move(node));
}

void custom_object::draw(int /*x*/, int /*y*/) const {}

void custom_object::draw_group() const {}

int custom_object::parallax_scale_millis_x() const
{
	if(parallax_scale_millis_) {
		return parallax_scale_millis_->first;
	}
	return type_->parallax_scale_millis() ? type_->parallax_scale_millis()->first : 1000;
}

int custom_object::parallax_scale_millis_y() const
{
	if(parallax_scale_millis_) {
		return parallax_scale_millis_->second;
	}
	return type_->parallax_scale_millis() ? type_->parallax_scale_millis()->second : 1000;
}

bool custom_object::point_collides(int x, int y) const
{
	if(type_->use_image_for_collisions()) {
		return !is_alpha(x, y);
	}
	return point_in_rect(point(x, y), body_rect());
}

bool custom_object::rect_collides(const rect &r) const
{
	if(!type_->use_image_for_collisions()) {
		return rects_intersect(r, body_rect());
	}
	const rect area(x(), y(), frame_->width(), frame_->height());
	if(!rects_intersect(r, area)) {
		return false;
	}
	const rect overlap = intersection_rect(r, area);
	for(int yy = overlap.y(); yy < overlap.y2(); ++yy) {
		for(int xx = overlap.x(); xx < overlap.x2(); ++xx) {
			if(point_collides(xx, yy)) {
				return true;
			}
		}
	}
	return false;
}

rect custom_object::draw_rect() const
{
	if(draw_area_) {
		return rect(x(), y(), draw_area_->w() * 2, draw_area_->h() * 2);
	}
	return rect(x(), y(), frame_->width(), frame_->height());
}

bool custom_object::is_active(const rect & /*screen_area*/) const
{
	return true;
}

void custom_object::set_sound_volume(int volume)
{
	sound::change_sound_volume(this, volume);
	sound_volume_ = volume;
}

entity_ptr custom_object::clone() const
{
	custom_object *copy = new custom_object(*this);
	copy->set_random_label();
	return entity_ptr(copy);
}

entity_ptr custom_object::backup() const
{
	return entity_ptr(new custom_object(*this));
}

bool custom_object::exists_at_difficulty(int difficulty) const
{
	return (min_difficulty_ == -1 || difficulty >= min_difficulty_) &&
	       (max_difficulty_ == -1 || difficulty <= max_difficulty_);
}

int custom_object::parent_depth(bool *top_is_human, int depth) const
{
	if(parent_ && depth <= 10) {
		return parent_->parent_depth(top_is_human, depth + 1);
	}
	if(top_is_human) {
		*top_is_human = is_human() != nullptr;
	}
	return depth;
}

gui::widget_ptr custom_object::get_widget_by_id(const std::string &id) const
{
	for(const gui::widget_ptr &w : widgets_) {
		if(gui::widget_ptr found = w->get_widget_by_id(id)) {
			return found;
		}
	}
	return gui::widget_ptr();
}

bool custom_object::get_clip_area(rect *clip_area) const
{
	if(clip_area_ && clip_area) {
		*clip_area = *clip_area_;
		return true;
	}
	return false;
}

const_solid_info_ptr custom_object::solid() const
{
	if(!type_->has_solid()) {
		return const_solid_info_ptr();
	}
	return frame_->solid() ? frame_->solid() : type_->solid();
}

const_solid_info_ptr custom_object::platform() const
{
	if(platform_solid_info_) {
		return platform_solid_info_;
	}
	return platform_area_ ? const_solid_info_ptr() : type_->platform();
}

void custom_object::reset_transient_state()
{
	entity::reset_transient_state();
	standing_on_.reset();
}

void custom_object::finish_loading()
{
	if(parent_pending_.is_callable()) {
		if(entity *e = dynamic_cast<entity *>(parent_pending_.mutable_callable())) {
			parent_ = entity_ptr(e);
		}
	}
	parent_pending_ = variant();
}

bool custom_object::handle_sdl_event(const SDL_Event &event, bool claimed)
{
	// Topmost widget first.
	for(auto w = widgets_.rbegin(); w != widgets_.rend(); ++w) {
		claimed = (*w)->process_event(event, claimed) || claimed;
	}
	return claimed;
}
