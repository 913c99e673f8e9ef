#include "objects/custom_object.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/memory_pool.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "core/utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/game_registry.hpp"
#include "formula/profiler.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/raster_distortion.hpp"
#include "input/controls.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/event_handlers_callable.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "objects/widgets_callable.hpp"
#include "values/difficulty.hpp"
#include "values/geometry_values.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/rect_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant_utils.hpp"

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

// At namespace scope: an empty vector is constant-initialized, so every
// dispatch reaches it without the check a function-local one needs.
std::vector<custom_object::event_call_stack_entry> event_stack;

std::vector<custom_object::event_call_stack_entry> &call_stack()
{
	return event_stack;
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

// The handler of an event in a table of them (an object's own, or its
// type's), or null.
const game_logic::formula *handler_in(const std::vector<game_logic::const_formula_ptr> &handlers, int event)
{
	return event >= 0 && static_cast<size_t>(event) < handlers.size() ? handlers[event].get() : nullptr;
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

// The buffer a dispatch collects its handler's commands in, one per
// dispatch running now (dispatches nest through the commands they run).
// The buffers keep their storage, so a dispatch allocates no list of its
// own in steady state. Game thread only.
class command_buffer
{
public:
	command_buffer()
	{
		const std::size_t depth = depth_++;
		if(depth == buffers_.size()) {
			buffers_.emplace_back(new game_logic::command_list);
		}
		items_ = buffers_[depth].get();
	}
	~command_buffer()
	{
		items_->clear();
		--depth_;
	}
	command_buffer(const command_buffer &) = delete;
	command_buffer &operator=(const command_buffer &) = delete;

	// Stays in place while deeper dispatches add buffers of their own.
	game_logic::command_list &items() { return *items_; }

private:
	// Each buffer on its own, so that it stays in place as the pool grows.
	// Static members, not function-local ones: both are constant-initialized
	// and need no check on the way in.
	static std::vector<std::unique_ptr<game_logic::command_list>> buffers_;
	static std::size_t depth_;
	game_logic::command_list *items_;
};
std::vector<std::unique_ptr<game_logic::command_list>> command_buffer::buffers_;
std::size_t command_buffer::depth_ = 0;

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

void custom_object::swap_event_call_stack(std::vector<event_call_stack_entry> &other)
{
	call_stack().swap(other);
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
	read_saved_node(node);
	// Last: a constructor that throws leaves nothing filed.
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
      swallow_mouse_event_(o.swallow_mouse_event_), die_event_depth_(0), text_(deep_copy(o.text_)),
      particle_systems_(o.particle_systems_), blur_(o.blur_)
{
	register_object();
}

// --- Storage of objects. ---
namespace
{
struct free_object_block {
	free_object_block *next;
};
// One free list per object size; the few sizes of the object classes fit.
struct object_block_list {
	std::size_t size;
	free_object_block *head;
};
constexpr int OBJECT_BLOCK_SIZES = 4;
thread_local object_block_list object_blocks[OBJECT_BLOCK_SIZES];

object_block_list *object_block_list_for(std::size_t size)
{
	for(object_block_list &list : object_blocks) {
		if(list.size == size) {
			return &list;
		}
		if(list.size == 0) {
			list.size = size;
			return &list;
		}
	}
	return nullptr;
}
} // namespace

void *custom_object::operator new(std::size_t size)
{
#ifdef TARNWICK_POOL_BYPASSED
	// The sanitizers see every object.
	return ::operator new(size);
#endif
	object_block_list *list = object_block_list_for(size);
	if(list && list->head) {
		free_object_block *block = list->head;
		list->head = block->next;
		return block;
	}
	return ::operator new(size);
}

void custom_object::operator delete(void *p, std::size_t size)
{
	if(!p) {
		return;
	}
#ifdef TARNWICK_POOL_BYPASSED
	::operator delete(p);
	return;
#endif
	object_block_list *list = object_block_list_for(size);
	if(!list) {
		::operator delete(p);
		return;
	}
	free_object_block *block = static_cast<free_object_block *>(p);
	block->next = list->head;
	list->head = block;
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
	// Most events an object is sent have no handler at all (every cycle
	// sends the frame's process event): with neither one for the event nor
	// one for every event, a dispatch has no effect, and such an event costs
	// only this look.
	const std::vector<game_logic::const_formula_ptr> &typed = type_->event_handlers();
	const game_logic::formula *own = handler_in(event_handlers_, event);
	const game_logic::formula *of_type = handler_in(typed, event);
	const bool any = handler_in(event_handlers_, OBJECT_EVENT_ANY) || handler_in(typed, OBJECT_EVENT_ANY);
	if(own || of_type || any) {
		return run_handlers(event, context, execute, own, of_type, any);
	}
	return false;
}

// Kept out of line: the setting up a handler run needs would otherwise be
// paid by every event that has none.
__attribute__((noinline)) bool custom_object::run_handlers(int event, const game_logic::formula_callable *context,
                                                           bool execute, const game_logic::formula *own,
                                                           const game_logic::formula *of_type, bool any)
{
	die_depth_guard die_guard{nullptr};
	if(event == OBJECT_EVENT_DIE) {
		++die_event_depth_;
		die_guard.depth = &die_event_depth_;
	}
	if(hitpoints_ <= 0 && die_event_depth_ == 0) {
		return false;
	}

	if(event != OBJECT_EVENT_ANY && any) {
		const boost::intrusive_ptr<game_logic::map_formula_callable> any_context(new game_logic::map_formula_callable);
		any_context->add("event", variant(object_event_name_from_id(event)));
		dispatch(OBJECT_EVENT_ANY, any_context.get(), true);
		// Its handlers may have changed this event's.
		own = handler_in(event_handlers_, event);
		of_type = handler_in(type_->event_handlers(), event);
	}

	// The object's own handler first, then the type's.
	const game_logic::formula *handlers[2];
	int nhandlers = 0;
	if(own) {
		handlers[nhandlers++] = own;
	}
	if(of_type) {
		handlers[nhandlers++] = of_type;
	}
	if(nhandlers == 0) {
		return false;
	}

	swallow_mouse_event_ = false;
	event_arg_stack_.push_back(context);
	const arg_stack_guard arg_guard{event_arg_stack_};
	// Handlers that run now yield their commands as the elements of their
	// value: a list literal's commands are collected without making the list,
	// and some without being made at all (deferred, run in their places).
	// Every command is still evaluated before the first one runs.
	command_buffer buffer;
	game_logic::command_list &commands = buffer.items();
	std::vector<event_call_stack_entry> &stack = call_stack();

	for(int n = 0; n != nhandlers; ++n) {
		// Filled in place: a whole entry built first and copied in makes the
		// processor wait for its parts to be stored before it can load it.
		stack.emplace_back();
		stack.back().type = type_.get();
		stack.back().event_id = event;
		call_stack_guard stack_guard;
		++handler_run_counter();
		profiler_event_scope profiling(type_.get(), event);

		bool go_on = true;
		{
			// A script-reachable assertion ends this handler, not the game,
			// in its evaluation and its commands alike. The commands are let
			// go outside: a failure in a destructor must not become an
			// exception.
			const assert_recover_scope recover;
			try {
				const instrument probe("KSL");
				if(execute) {
					handlers[n]->execute_elements(*this, commands);
				} else {
					delayed_commands_.push_back(handlers[n]->execute(*this));
				}
			} catch(...) {
				std::string text;
				if(!script_error_text(text)) {
					throw;
				}
				stack_guard.pop();
				last_error_text() = "Runtime error evaluating formula: " + text;
				break;
			}

			stack.back().executing_commands = true;
			profiling.set_executing_commands();
			if(!execute) {
				break;
			}

			// As for a list: every command runs, and any that says so stops
			// the handlers after this one.
			try {
				const instrument probe("COMMANDS");
				go_on = commands.run(*this, [this](const variant &command) { return execute_command(command); });
			} catch(...) {
				std::string text;
				if(!script_error_text(text)) {
					throw;
				}
				go_on = false;
				last_error_text() = "Runtime error executing event commands: " + text;
			}
		}
		commands.clear();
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
// Script values: reading.

namespace
{
variant int_list(std::initializer_list<int> values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(int v : values) {
		items.emplace_back(v);
	}
	return variant(&items);
}

variant rect_list(const rect &r)
{
	return int_list({r.x(), r.y(), r.x2(), r.y2()});
}

template <typename Ptr> variant object_list(const std::vector<Ptr> &objects)
{
	std::vector<variant> items;
	items.reserve(objects.size());
	for(const Ptr &p : objects) {
		items.emplace_back(p.get());
	}
	return variant(&items);
}

// The storage behind the `globals` field, shared by every object.
game_logic::formula_variable_storage &globals_storage()
{
	static game_logic::formula_variable_storage *const globals = [] {
		game_logic::formula_variable_storage *g = new game_logic::formula_variable_storage;
		intrusive_ptr_add_ref(g);
		return g;
	}();
	return *globals;
}

// Whether the object rests on another object's platform that can be passed
// from below (a soft platform).
bool on_soft_platform(const entity_ptr &standing_on)
{
	return standing_on && standing_on->platform_shape() && !standing_on->solid_platform();
}

variant pair_list(int a, int b)
{
	return int_list({a, b});
}

} // namespace

const graphics::color_transform &custom_object::draw_color() const
{
	if(draw_color_) {
		return *draw_color_;
	}
	static const graphics::color_transform *const white = [] {
		graphics::color_transform *c = new graphics::color_transform(255, 255, 255, 255);
		intrusive_ptr_add_ref(c);
		return c;
	}();
	return *white;
}

variant custom_object::get_value(const std::string &key) const
{
	const int slot = type_->callable_definition().get_slot(key);
	if(slot >= 0 && slot < custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS) {
		return get_value_by_slot(slot);
	}

	// The definition numbers exactly the type's properties after the
	// built-ins, so its slot names the property without a second search.
	const int base = type_->slot_properties_base();
	if(slot >= base && base >= 0 && static_cast<size_t>(slot - base) < type_->slot_properties().size()) {
		const custom_object_type::property_entry &p = type_->slot_properties()[slot - base];
		if(p.getter || p.const_value) {
			return read_property(p);
		}
	}

	variant v = tmp_vars_->get_value(key);
	if(!v.is_null()) {
		return v;
	}
	v = vars_->get_value(key);
	if(!v.is_null()) {
		return v;
	}

	const std::map<std::string, variant> &declared = type_->variables();
	const auto d = declared.find(key);
	if(d != declared.end()) {
		return d->second;
	}

	const auto system = particle_systems_.find(key);
	if(system != particle_systems_.end()) {
		return variant(system->second.get());
	}
	if(event_arg_stack_.empty() || !event_arg_stack_.back()) {
		return variant();
	}
	const game_logic::formula_callable *arg = event_arg_stack_.back();
	if(game_logic::key_is(key, "arg")) {
		return variant(arg);
	}
	// An object handling an event it raised itself must not ask itself again.
	if(arg == this) {
		return variant();
	}
	return arg->get_value(key);
}

variant custom_object::read_property(const custom_object_type::property_entry &property) const
{
	if(property.getter) {
		return property.getter->execute(*this);
	}
	if(property.const_value) {
		return *property.const_value;
	}
	return variant();
}

variant custom_object::standing_field(int slot) const
{
	typedef custom_object_callable f;
	// Read by handlers every cycle: answered before anything the other
	// fields need is set up.
	if(slot == f::CUSTOM_OBJECT_IS_STANDING) {
		if(standing_on_) {
			return variant(1);
		}
		const level_view *lvl = current_level();
		return lvl ? variant(is_standing(*lvl, nullptr) != 0 ? 1 : 0) : variant();
	}
	const bool soft_platform = on_soft_platform(standing_on_);
	if(slot == f::CUSTOM_OBJECT_STANDING_ON && standing_on_) {
		return variant(standing_on_.get());
	}
	if(slot == f::CUSTOM_OBJECT_SLOPE_STANDING_ON && soft_platform) {
		return variant(standing_on_->platform_slope_at(feet_x()));
	}
	if(slot == f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM && soft_platform) {
		return variant(true);
	}
	// Tools and utilities read objects outside any level.
	const level_view *lvl = current_level();
	if(!lvl) {
		return variant();
	}
	collision_info info;
	switch(slot) {
	case f::CUSTOM_OBJECT_STANDING_INFO:
		is_standing(*lvl, &info);
		return info.surf_info && info.surf_info->info ? variant(*info.surf_info->info) : variant();
	case f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE:
		return variant(is_standing(*lvl, nullptr) != 0 && cliff_edge_within(*lvl, feet_x(), feet_y(), 15 * face_dir()));
	case f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF:
		return variant(distance_to_cliff(*lvl, feet_x(), feet_y(), face_dir()));
	case f::CUSTOM_OBJECT_SLOPE_STANDING_ON:
		// Scripts read slopes in the platform convention: positive going
		// down to the right.
		return variant(-slope_standing_on(6) * face_dir());
	case f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM:
		is_standing(*lvl, &info);
		return variant(info.platform ? 1 : 0);
	case f::CUSTOM_OBJECT_STANDING_ON:
		is_standing(*lvl, &info);
		return variant(info.collide_with.get());
	default:
		return variant();
	}
}

variant custom_object::get_value_by_slot(int slot) const
{
	typedef custom_object_callable f;
	switch(slot) {
	case f::CUSTOM_OBJECT_CONSTS:
		return variant(type_->consts().get());
	case f::CUSTOM_OBJECT_TYPE:
		return variant(type_->id());
	case f::CUSTOM_OBJECT_ACTIVE: {
		const level_view *lvl = current_level();
		return lvl ? variant(last_cycle_active_ >= lvl->cycle() - 2) : variant();
	}
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION:
		return variant(time_in_frame_);
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION_DELTA:
		return variant(time_in_frame_delta_);
	case f::CUSTOM_OBJECT_FRAME_IN_ANIMATION:
		return variant(frame_->frame_number(time_in_frame_));
	case f::CUSTOM_OBJECT_LEVEL: {
		const level_view *lvl = current_level();
		return lvl ? variant(lvl->script_object()) : variant();
	}
	case f::CUSTOM_OBJECT_ANIMATION:
		return variant(frame_->id());
	case f::CUSTOM_OBJECT_AVAILABLE_ANIMATIONS:
		return type_->available_frames();
	case f::CUSTOM_OBJECT_HITPOINTS:
		return variant(hitpoints_);
	case f::CUSTOM_OBJECT_MAX_HITPOINTS:
		return variant(type_->hitpoints() + max_hitpoints_);
	case f::CUSTOM_OBJECT_MASS:
		return variant(type_->mass());
	case f::CUSTOM_OBJECT_LABEL:
		return variant(label());
	case f::CUSTOM_OBJECT_X:
		return variant(x());
	case f::CUSTOM_OBJECT_Y:
		return variant(y());
	case f::CUSTOM_OBJECT_XY:
		return pair_list(x(), y());
	case f::CUSTOM_OBJECT_Z:
	case f::CUSTOM_OBJECT_ZORDER:
		return variant(zorder_);
	case f::CUSTOM_OBJECT_RELATIVE_X:
		return variant(x() - (parent_ ? parent_->pivot(parent_pivot_).x : 0));
	case f::CUSTOM_OBJECT_RELATIVE_Y:
		return variant(y() - (parent_ ? parent_->pivot(parent_pivot_).y : 0));
	case f::CUSTOM_OBJECT_SPAWNED_BY: {
		if(spawned_by_.empty()) {
			return variant();
		}
		const level_view *lvl = current_level();
		return lvl ? variant(lvl->get_entity_by_label(spawned_by_).get()) : variant();
	}
	case f::CUSTOM_OBJECT_SPAWNED_CHILDREN: {
		const level_view *lvl = current_level();
		if(!lvl) {
			return variant();
		}
		std::vector<variant> children;
		for(const entity_ptr &e : lvl->chars()) {
			if(e->spawned_by() == label()) {
				children.emplace_back(e.get());
			}
		}
		return variant(&children);
	}
	case f::CUSTOM_OBJECT_PARENT:
		return variant(parent_.get());
	case f::CUSTOM_OBJECT_PIVOT:
		return variant(parent_pivot_);
	case f::CUSTOM_OBJECT_ZSUB_ORDER:
		return variant(zsub_order_);
	case f::CUSTOM_OBJECT_PREVIOUS_Y:
		return variant(previous_y_);
	case f::CUSTOM_OBJECT_X1:
		return variant(solid_rect_.x());
	case f::CUSTOM_OBJECT_X2:
		return variant(solid_rect_.w() ? solid_rect_.x2() : x() + frame_->width());
	case f::CUSTOM_OBJECT_Y1:
		return variant(solid_rect_.y());
	case f::CUSTOM_OBJECT_Y2:
		return variant(solid_rect_.h() ? solid_rect_.y2() : y() + frame_->height());
	case f::CUSTOM_OBJECT_W:
		return variant(solid_rect_.w());
	case f::CUSTOM_OBJECT_H:
		return variant(solid_rect_.h());
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
		return variant(solid_rect_.w() ? solid_rect_.x() + solid_rect_.w() / 2 : x() + frame_->width() / 2);
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
		return variant(solid_rect_.h() ? solid_rect_.y() + solid_rect_.h() / 2 : y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_MID_XY:
	case f::CUSTOM_OBJECT_MIDPOINT_XY:
		return pair_list(solid_rect_.w() ? solid_rect_.x() + solid_rect_.w() / 2 : x() + frame_->width() / 2,
		                 solid_rect_.h() ? solid_rect_.y() + solid_rect_.h() / 2 : y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_SOLID_RECT:
		return variant(new rect_callable(solid_rect_));
	case f::CUSTOM_OBJECT_SOLID_MID_X:
		return variant(solid_rect_.x() + solid_rect_.w() / 2);
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
		return variant(solid_rect_.y() + solid_rect_.h() / 2);
	case f::CUSTOM_OBJECT_SOLID_MID_XY:
		return pair_list(solid_rect_.x() + solid_rect_.w() / 2, solid_rect_.y() + solid_rect_.h() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_X:
		return variant(x() + frame_->width() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_Y:
		return variant(y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_IMG_MID_XY:
		return pair_list(x() + frame_->width() / 2, y() + frame_->height() / 2);
	case f::CUSTOM_OBJECT_IMG_W:
		return variant(frame_->width());
	case f::CUSTOM_OBJECT_IMG_H:
		return variant(frame_->height());
	case f::CUSTOM_OBJECT_IMG_WH:
		return pair_list(frame_->width(), frame_->height());
	case f::CUSTOM_OBJECT_FRONT: {
		const rect body = body_rect();
		return variant(face_right() ? body.x2() : body.x());
	}
	case f::CUSTOM_OBJECT_BACK: {
		const rect body = body_rect();
		return variant(face_right() ? body.x() : body.x2());
	}
	case f::CUSTOM_OBJECT_CYCLE:
		return variant(cycle_);
	case f::CUSTOM_OBJECT_FACING:
		return variant(face_right() ? 1 : -1);
	case f::CUSTOM_OBJECT_UPSIDE_DOWN:
	case f::CUSTOM_OBJECT_UP:
		return variant(upside_down() ? 1 : -1);
	case f::CUSTOM_OBJECT_DOWN:
		return variant(upside_down() ? -1 : 1);
	case f::CUSTOM_OBJECT_VELOCITY_X:
		return variant(velocity_x_);
	case f::CUSTOM_OBJECT_VELOCITY_Y:
		return variant(velocity_y_);
	case f::CUSTOM_OBJECT_VELOCITY_XY:
		return pair_list(velocity_x_, velocity_y_);
	case f::CUSTOM_OBJECT_VELOCITY_MAGNITUDE: {
		const int64_t squares = int64_t(velocity_x_) * velocity_x_ + int64_t(velocity_y_) * velocity_y_;
		const int magnitude = static_cast<int>(std::sqrt(static_cast<double>(squares)));
		return variant(decimal::from_int(magnitude) / decimal::from_int(1000));
	}
	case f::CUSTOM_OBJECT_VELOCITY_ANGLE:
		if(velocity_x_ == 0 && velocity_y_ == 0) {
			return variant(decimal());
		}
		return variant(decimal(std::atan2(double(velocity_y_), double(velocity_x_)) * 57.29577951308232));
	case f::CUSTOM_OBJECT_ACCEL_X:
		return variant(accel_x_);
	case f::CUSTOM_OBJECT_ACCEL_Y:
		return variant(accel_y_);
	case f::CUSTOM_OBJECT_ACCEL_XY:
		return pair_list(accel_x_, accel_y_);
	case f::CUSTOM_OBJECT_GRAVITY_SHIFT:
		return variant(gravity_shift_);
	case f::CUSTOM_OBJECT_PLATFORM_MOTION_X:
		return variant(platform_motion_x());
	case f::CUSTOM_OBJECT_REGISTRY:
		return variant(&game_registry::instance());
	case f::CUSTOM_OBJECT_GLOBALS:
		return variant(&globals_storage());
	case f::CUSTOM_OBJECT_VARS:
		return variant(vars_.get());
	case f::CUSTOM_OBJECT_TMP:
		return variant(tmp_vars_.get());
	case f::CUSTOM_OBJECT_GROUP:
		return variant(group());
	case f::CUSTOM_OBJECT_ROTATE:
		return variant(rotate_);
	case f::CUSTOM_OBJECT_ME:
	case f::CUSTOM_OBJECT_SELF:
		return variant(this);
	case f::CUSTOM_OBJECT_RED:
		return variant(draw_color().r());
	case f::CUSTOM_OBJECT_GREEN:
		return variant(draw_color().g());
	case f::CUSTOM_OBJECT_BLUE:
		return variant(draw_color().b());
	case f::CUSTOM_OBJECT_ALPHA:
		return variant(draw_color().a());
	case f::CUSTOM_OBJECT_TEXT_ALPHA:
		return variant(text_ ? text_->alpha : 255);
	case f::CUSTOM_OBJECT_DAMAGE:
		return variant(frame_->damage());
	case f::CUSTOM_OBJECT_HIT_BY:
		return variant(last_hit_by_.get());
	case f::CUSTOM_OBJECT_DISTORTION:
		return variant(distortion_.get());
	case f::CUSTOM_OBJECT_IS_STANDING:
	case f::CUSTOM_OBJECT_STANDING_INFO:
	case f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE:
	case f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF:
	case f::CUSTOM_OBJECT_SLOPE_STANDING_ON:
	case f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM:
	case f::CUSTOM_OBJECT_STANDING_ON:
		return standing_field(slot);
	case f::CUSTOM_OBJECT_UNDERWATER:
	case f::CUSTOM_OBJECT_WATER_BOUNDS:
	case f::CUSTOM_OBJECT_WATER_OBJECT: {
		const level_view *lvl = current_level();
		if(!lvl) {
			return variant();
		}
		rect area;
		variant water;
		if(slot == f::CUSTOM_OBJECT_UNDERWATER) {
			const rect r = solid_shape() ? solid_rect_ : rect(x(), y(), frame_->width(), frame_->height());
			return variant(lvl->is_underwater(r) ? 1 : 0);
		}
		const bool under = lvl->is_underwater(solid_rect_, &area, &water);
		if(slot == f::CUSTOM_OBJECT_WATER_BOUNDS) {
			return under ? rect_list(area) : variant();
		}
		return water;
	}
	case f::CUSTOM_OBJECT_PREVIOUS_WATER_BOUNDS:
		return rect_list(previous_water_bounds_);
	case f::CUSTOM_OBJECT_DRIVER:
		return variant(driver_ ? static_cast<const game_logic::formula_callable *>(driver_.get()) : this);
	case f::CUSTOM_OBJECT_IS_HUMAN:
		return variant(is_human() != nullptr);
	case f::CUSTOM_OBJECT_INVINCIBLE:
		return variant(invincible_ != 0);
	case f::CUSTOM_OBJECT_SOUND_VOLUME:
		return variant(sound_volume_);
	case f::CUSTOM_OBJECT_DESTROYED:
		return variant(destroyed());
	case f::CUSTOM_OBJECT_VARIATIONS: {
		std::vector<variant> names;
		for(const std::string &v : current_variations_) {
			names.emplace_back(v);
		}
		return variant(&names);
	}
	case f::CUSTOM_OBJECT_ATTACHED_OBJECTS:
		return object_list(attached_objects_);
	case f::CUSTOM_OBJECT_CALL_STACK: {
		std::vector<variant> names;
		for(const event_call_stack_entry &e : event_call_stack()) {
			names.emplace_back(object_event_name_from_id(e.event_id));
		}
		return variant(&names);
	}
	case f::CUSTOM_OBJECT_LIGHTS:
		return object_list(lights_);
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN:
		return pair_list(static_cast<int>(solid_dimensions_), static_cast<int>(weak_solid_dimensions_));
	case f::CUSTOM_OBJECT_BRIGHTNESS: {
		const graphics::color_transform &c = draw_color();
		return variant((c.r() + c.g() + c.b()) / 3);
	}
	case f::CUSTOM_OBJECT_TAGS:
		return variant(tags_.get());
	case f::CUSTOM_OBJECT_SCALE:
		return variant(draw_scale_ ? *draw_scale_ : decimal::from_int(1));
	case f::CUSTOM_OBJECT_ACTIVATION_AREA:
		return activation_area_ ? int_list({activation_area_->x(), activation_area_->y(), activation_area_->w(),
		                                    activation_area_->h()})
		                        : variant();
	case f::CUSTOM_OBJECT_CLIP_AREA:
		return clip_area_ ? int_list({clip_area_->x(), clip_area_->y(), clip_area_->w(), clip_area_->h()}) : variant();
	case f::CUSTOM_OBJECT_ALWAYS_ACTIVE:
		return variant(always_active_ ? 1 : 0);
	case f::CUSTOM_OBJECT_ACTIVATION_BORDER:
		return variant(activation_border_);
	case f::CUSTOM_OBJECT_HAS_FEET:
		return variant(has_feet_);
	case f::CUSTOM_OBJECT_PLATFORM_AREA:
		return platform_area_ ? int_list({platform_area_->x(), platform_area_->y(), platform_area_->x2() - 1,
		                                  platform_area_->y2() - 1})
		                      : variant();
	case f::CUSTOM_OBJECT_PLATFORM_OFFSETS: {
		std::vector<variant> offsets(platform_offsets_.begin(), platform_offsets_.end());
		return variant(&offsets);
	}
	case f::CUSTOM_OBJECT_EVENT_HANDLERS:
		return variant(new event_handlers_callable(*this));
	case f::CUSTOM_OBJECT_USE_ABSOLUTE_SCREEN_COORDINATES:
		return variant(use_absolute_screen_coordinates_);
	case f::CUSTOM_OBJECT_WIDGETS:
		return variant(new widgets_callable(*this));
	case f::CUSTOM_OBJECT_TEXTV:
		return object_list(vector_text_);
	case f::CUSTOM_OBJECT_CTRL_UP:
	case f::CUSTOM_OBJECT_CTRL_DOWN:
	case f::CUSTOM_OBJECT_CTRL_LEFT:
	case f::CUSTOM_OBJECT_CTRL_RIGHT:
	case f::CUSTOM_OBJECT_CTRL_ATTACK:
	case f::CUSTOM_OBJECT_CTRL_JUMP:
	case f::CUSTOM_OBJECT_CTRL_GRAB:
		return variant(controls_[slot - f::CUSTOM_OBJECT_CTRL_UP]);
	case f::CUSTOM_OBJECT_SHADER:
	case f::CUSTOM_OBJECT_EFFECTS:
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_CURRENT_GENERATOR:
	case f::CUSTOM_OBJECT_DRAW_AREA:
	case f::CUSTOM_OBJECT_FALL_THROUGH_PLATFORMS:
	case f::CUSTOM_OBJECT_X_SCHEDULE:
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
	case f::CUSTOM_OBJECT_SCHEDULE_EXPIRES:
	case f::CUSTOM_OBJECT_CUSTOM_DRAW:
		// Written by scripts, never read back.
		return variant();
	default:
		break;
	}

	const int base = type_->slot_properties_base();
	const std::vector<custom_object_type::property_entry> &properties = type_->slot_properties();
	if(base >= 0 && slot >= base && static_cast<size_t>(slot - base) < properties.size()) {
		const custom_object_type::property_entry &p = properties[slot - base];
		ASSERT_MSG(p.getter || p.const_value, "PROPERTY HAS NO GETTER OR CONST VALUE");
		return read_property(p);
	}
	ASSERT_MSG(custom_object_callable::instance().get_entry(slot) != nullptr,
	           "UNKNOWN SLOT QUERIED FROM OBJECT: ", slot);
	return variant();
}

void custom_object::get_inputs(std::vector<game_logic::callable_input> *inputs) const
{
	const std::vector<std::string> &names = custom_object_callable::builtin_field_names();
	for(int slot = 0; slot != custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS; ++slot) {
		if(!get_value_by_slot(slot).is_null()) {
			game_logic::callable_input input;
			input.name = names[slot];
			inputs->push_back(input);
		}
	}
}

game_logic::formula_ptr custom_object::create_formula(const variant &text)
{
	return std::make_shared<game_logic::formula>(text, object_function_symbols());
}

namespace
{
// Reads one name of an object of the benchmark's ant type, made once.
void time_name_read(int iterations, const std::string &name)
{
	static const custom_object_ptr ant(new custom_object("ant_black", 0, 0, false));
	while(iterations--) {
		test::benchmark_sink(ant->get_value(name).is_null() ? 0 : 1);
	}
}

const int EASY_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr easy_lookup",
                                                           [](int iterations) { time_name_read(iterations, "x"); });
// No field, property or variable has this name: every step of the lookup runs.
const int HARD_LOOKUP_BENCHMARK = test::register_benchmark("custom_object_get_attr hard_lookup",
                                                           [](int iterations) { time_name_read(iterations, "xxxx"); });
} // namespace

// ---------------------------------------------------------------------------
// Script values: writing.

namespace
{
// Only these first fields of the table can be written by slot; the rest
// (widgets, textv and the controls) never are.
const int NUM_WRITABLE_BUILTIN_FIELDS = custom_object_callable::CUSTOM_OBJECT_WIDGETS;

// The fields among the writable range that a write leaves alone.
const std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> &read_only_fields()
{
	static const std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> fields = [] {
		typedef custom_object_callable f;
		std::bitset<NUM_WRITABLE_BUILTIN_FIELDS> b;
		for(int slot : {f::CUSTOM_OBJECT_CONSTS,
		                f::CUSTOM_OBJECT_ACTIVE,
		                f::CUSTOM_OBJECT_FRAME_IN_ANIMATION,
		                f::CUSTOM_OBJECT_LEVEL,
		                f::CUSTOM_OBJECT_AVAILABLE_ANIMATIONS,
		                f::CUSTOM_OBJECT_MASS,
		                f::CUSTOM_OBJECT_LABEL,
		                f::CUSTOM_OBJECT_SPAWNED_BY,
		                f::CUSTOM_OBJECT_SPAWNED_CHILDREN,
		                f::CUSTOM_OBJECT_PREVIOUS_Y,
		                f::CUSTOM_OBJECT_X1,
		                f::CUSTOM_OBJECT_X2,
		                f::CUSTOM_OBJECT_Y1,
		                f::CUSTOM_OBJECT_Y2,
		                f::CUSTOM_OBJECT_W,
		                f::CUSTOM_OBJECT_H,
		                f::CUSTOM_OBJECT_SOLID_RECT,
		                f::CUSTOM_OBJECT_IMG_W,
		                f::CUSTOM_OBJECT_IMG_H,
		                f::CUSTOM_OBJECT_IMG_WH,
		                f::CUSTOM_OBJECT_FRONT,
		                f::CUSTOM_OBJECT_BACK,
		                f::CUSTOM_OBJECT_UP,
		                f::CUSTOM_OBJECT_DOWN,
		                f::CUSTOM_OBJECT_VELOCITY_MAGNITUDE,
		                f::CUSTOM_OBJECT_REGISTRY,
		                f::CUSTOM_OBJECT_GLOBALS,
		                f::CUSTOM_OBJECT_VARS,
		                f::CUSTOM_OBJECT_TMP,
		                f::CUSTOM_OBJECT_GROUP,
		                f::CUSTOM_OBJECT_ME,
		                f::CUSTOM_OBJECT_SELF,
		                f::CUSTOM_OBJECT_DAMAGE,
		                f::CUSTOM_OBJECT_HIT_BY,
		                f::CUSTOM_OBJECT_IS_STANDING,
		                f::CUSTOM_OBJECT_STANDING_INFO,
		                f::CUSTOM_OBJECT_NEAR_CLIFF_EDGE,
		                f::CUSTOM_OBJECT_DISTANCE_TO_CLIFF,
		                f::CUSTOM_OBJECT_SLOPE_STANDING_ON,
		                f::CUSTOM_OBJECT_UNDERWATER,
		                f::CUSTOM_OBJECT_PREVIOUS_WATER_BOUNDS,
		                f::CUSTOM_OBJECT_WATER_BOUNDS,
		                f::CUSTOM_OBJECT_WATER_OBJECT,
		                f::CUSTOM_OBJECT_DRIVER,
		                f::CUSTOM_OBJECT_IS_HUMAN,
		                f::CUSTOM_OBJECT_SOUND_VOLUME,
		                f::CUSTOM_OBJECT_DESTROYED,
		                f::CUSTOM_OBJECT_IS_STANDING_ON_PLATFORM,
		                f::CUSTOM_OBJECT_STANDING_ON,
		                f::CUSTOM_OBJECT_SHADER,
		                f::CUSTOM_OBJECT_EFFECTS,
		                f::CUSTOM_OBJECT_CALL_STACK,
		                f::CUSTOM_OBJECT_EVENT_HANDLERS}) {
			b.set(slot);
		}
		return b;
	}();
	return fields;
}

// Tells the developer, once per field name, that a script's write went
// nowhere; scripts themselves are never told.
void warn_ignored_write(const std::string &field)
{
	if(!preferences::debug()) {
		return;
	}
	static std::set<std::string> warned;
	if(warned.insert(field).second) {
		std::cerr << "WARNING: WRITE TO OBJECT FIELD '" << field << "' IGNORED: IT CANNOT BE WRITTEN\n";
	}
}

// null 0, a bool 0 or 1, an int, a decimal truncated toward zero.
int to_int(const variant &value)
{
	if(value.is_decimal()) {
		return static_cast<int>(value.as_decimal().value() / decimal::DECIMAL_PRECISION);
	}
	if(value.is_null()) {
		return 0;
	}
	if(value.is_bool()) {
		return value.as_bool() ? 1 : 0;
	}
	return value.as_int();
}
} // namespace

void custom_object::set_value(const std::string &key, const variant &value)
{
	const int slot = custom_object_callable::instance().get_slot(key);
	if(slot >= 0) {
		set_value_by_slot(slot, value);
		return;
	}
	const std::map<std::string, custom_object_type::property_entry> &properties = type_->properties();
	const auto p = properties.find(key);
	if(p != properties.end() && p->second.setter) {
		run_property_setter(p->second, value);
		return;
	}
	if(game_logic::key_is(key, "xscale") || game_logic::key_is(key, "yscale")) {
		set_parallax_scale(key[0] == 'x', value);
		return;
	}
	vars_->add(key, value);
}

void custom_object::set_value_by_slot(int slot, const variant &value)
{
	if(slot >= 0 && slot < NUM_WRITABLE_BUILTIN_FIELDS && !read_only_fields().test(slot)) {
		write_builtin_field(slot, value);
		return;
	}
	const int base = type_->slot_properties_base();
	const std::vector<custom_object_type::property_entry> &properties = type_->slot_properties();
	if(slot >= custom_object_callable::NUM_CUSTOM_OBJECT_BUILTIN_FIELDS && base >= 0 && slot >= base &&
	   static_cast<size_t>(slot - base) < properties.size() && properties[slot - base].setter) {
		run_property_setter(properties[slot - base], value);
		return;
	}
	const game_logic::formula_callable_definition::entry *e = type_->callable_definition().get_entry(slot);
	warn_ignored_write(e ? e->id : "slot " + std::to_string(slot));
}

void custom_object::run_property_setter(const custom_object_type::property_entry &property, const variant &value)
{
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable(this));
	args->add("value", value);
	execute_command(property.setter->execute(*args));
}

void custom_object::set_parallax_scale(bool x_scale, const variant &value)
{
	if(!parallax_scale_millis_) {
		parallax_scale_millis_.reset(new std::pair<int, int>(1000, 1000));
	}
	const int scale = to_int(value);
	int &old_scale = x_scale ? parallax_scale_millis_->first : parallax_scale_millis_->second;
	// 64 bits: a far position at a large scale must not wrap.
	const int64_t px = x_scale ? x() : y();
	const int moved = static_cast<int>(((px * old_scale) / 1000 * scale) / 1000);
	if(x_scale) {
		x_ = moved * 100;
	} else {
		y_ = moved * 100;
	}
	recalculate_rects();
	old_scale = scale;
}

// ---------------------------------------------------------------------------
// Built-in field writes. Every value a write needs is converted before
// anything is stored, so a write that fails on a bad value changes nothing.

namespace
{
// null 0, an int itself, a decimal itself; a bool or anything else is a
// type error.
decimal to_decimal(const variant &value)
{
	if(value.is_bool()) {
		value.throw_type_error(variant::VARIANT_TYPE_DECIMAL);
	}
	return value.as_decimal();
}

// Facing-like values: true for a positive number.
bool to_direction(const variant &value)
{
	if(value.is_null()) {
		return false;
	}
	if(value.is_bool()) {
		return value.as_bool();
	}
	if(value.is_int()) {
		return value.as_int() > 0;
	}
	if(value.is_decimal()) {
		return value.as_decimal().value() / decimal::DECIMAL_PRECISION > 0;
	}
	value.throw_type_error(variant::VARIANT_TYPE_INT);
}

// Exactly four ints x, y, w, h.
bool to_area(const variant &value, rect *out)
{
	if(!value.is_list() || value.num_elements() != 4) {
		return false;
	}
	const int x = to_int(value[0]), y = to_int(value[1]), w = to_int(value[2]), h = to_int(value[3]);
	*out = rect(x, y, w, h);
	return true;
}

template <typename T> T *callable_as(const variant &value)
{
	return value.is_callable() ? dynamic_cast<T *>(value.mutable_callable()) : nullptr;
}

// The pair of a two-element list as ints; anything else fails the format
// assertion of the field.
std::pair<int, int> int_pair(const variant &value, const char *field)
{
	ASSERT_MSG(value.is_list() && value.num_elements() == 2, "set ", field,
	           " value of object to a value in incorrect format ([x,y] expected): ", value.to_debug_string());
	return std::make_pair(to_int(value[0]), to_int(value[1]));
}

float decimal_to_float(decimal d)
{
	return static_cast<float>(d.value()) / static_cast<float>(decimal::DECIMAL_PRECISION);
}

level_view &level_for_position_write()
{
	level_view *lvl = current_level();
	ASSERT_MSG(lvl != nullptr, "NO CURRENT LEVEL: OBJECT POSITIONS ARE WRITTEN INSIDE A LEVEL");
	return *lvl;
}
} // namespace

void custom_object::write_builtin_field(int slot, const variant &value)
{
	typedef custom_object_callable f;
	switch(slot) {
	case f::CUSTOM_OBJECT_TYPE:
		write_type(value.as_string());
		break;
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION: {
		// A negative time is taken as the start; a frame without duration has
		// only time 0.
		const int time = std::max(0, to_int(value));
		const int duration = frame_->duration();
		time_in_frame_ = duration > 0 ? time % duration : 0;
		break;
	}
	case f::CUSTOM_OBJECT_TIME_IN_ANIMATION_DELTA:
		time_in_frame_delta_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ANIMATION:
		change_animation(value.as_string());
		break;
	case f::CUSTOM_OBJECT_HITPOINTS: {
		const int old = hitpoints_;
		hitpoints_ = to_int(value);
		if(old > 0 && hitpoints_ <= 0) {
			hitpoints_ = 0;
			handle_event(OBJECT_EVENT_DIE);
		}
		break;
	}
	case f::CUSTOM_OBJECT_MAX_HITPOINTS: {
		const int v = to_int(value);
		max_hitpoints_ = v - type_->hitpoints();
		if(hitpoints_ > v) {
			hitpoints_ = v;
		}
		break;
	}
	case f::CUSTOM_OBJECT_X: {
		write_position_checked(to_int(value) * 100, y_, true, false);
		break;
	}
	case f::CUSTOM_OBJECT_Y: {
		write_position_checked(x_, to_int(value) * 100, false, true);
		break;
	}
	case f::CUSTOM_OBJECT_XY: {
		const std::pair<int, int> p = int_pair(value, "xy");
		write_position_checked(p.first * 100, p.second * 100, true, true);
		break;
	}
	case f::CUSTOM_OBJECT_Z:
	case f::CUSTOM_OBJECT_ZORDER:
		zorder_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_RELATIVE_X:
		set_value_by_slot(f::CUSTOM_OBJECT_X, variant(parent_position().x + to_int(value)));
		break;
	case f::CUSTOM_OBJECT_RELATIVE_Y:
		set_value_by_slot(f::CUSTOM_OBJECT_Y, variant(parent_position().y + to_int(value)));
		break;
	case f::CUSTOM_OBJECT_PARENT:
		attach_to_parent(entity_ptr(callable_as<entity>(value)), parent_pivot_);
		break;
	case f::CUSTOM_OBJECT_PIVOT:
		attach_to_parent(parent_, value.as_string());
		break;
	case f::CUSTOM_OBJECT_ZSUB_ORDER:
		zsub_order_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MID_XY:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_XY:
	case f::CUSTOM_OBJECT_SOLID_MID_X:
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
	case f::CUSTOM_OBJECT_SOLID_MID_XY:
	case f::CUSTOM_OBJECT_IMG_MID_X:
	case f::CUSTOM_OBJECT_IMG_MID_Y:
	case f::CUSTOM_OBJECT_IMG_MID_XY:
		write_midpoint_field(slot, value);
		break;
	case f::CUSTOM_OBJECT_CYCLE:
		cycle_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_FACING:
		set_face_right(to_direction(value));
		break;
	case f::CUSTOM_OBJECT_UPSIDE_DOWN:
		set_upside_down(to_direction(value));
		break;
	case f::CUSTOM_OBJECT_VELOCITY_X:
		velocity_x_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VELOCITY_Y:
		velocity_y_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VELOCITY_XY: {
		const std::pair<int, int> p = int_pair(value, "velocity_xy");
		set_velocity(p.first, p.second);
		break;
	}
	case f::CUSTOM_OBJECT_VELOCITY_ANGLE:
		write_velocity_angle(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_X:
		accel_x_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_Y:
		accel_y_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_ACCEL_XY: {
		const std::pair<int, int> p = int_pair(value, "accel_xy");
		set_accel(p.first, p.second);
		break;
	}
	case f::CUSTOM_OBJECT_GRAVITY_SHIFT:
		gravity_shift_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_MOTION_X:
		set_platform_motion_x(to_int(value));
		break;
	case f::CUSTOM_OBJECT_ROTATE:
		rotate_ = to_decimal(value);
		break;
	case f::CUSTOM_OBJECT_RED:
	case f::CUSTOM_OBJECT_GREEN:
	case f::CUSTOM_OBJECT_BLUE:
	case f::CUSTOM_OBJECT_ALPHA: {
		const int v = clamp_to_byte(to_int(value));
		graphics::color_transform &c = own_color();
		c = graphics::color_transform(
		    slot == f::CUSTOM_OBJECT_RED ? v : c.r(), slot == f::CUSTOM_OBJECT_GREEN ? v : c.g(),
		    slot == f::CUSTOM_OBJECT_BLUE ? v : c.b(), slot == f::CUSTOM_OBJECT_ALPHA ? v : c.a());
		break;
	}
	case f::CUSTOM_OBJECT_BRIGHTNESS: {
		const int v = to_int(value);
		graphics::color_transform &c = own_color();
		c = graphics::color_transform(v, v, v, c.a());
		break;
	}
	case f::CUSTOM_OBJECT_TEXT_ALPHA: {
		const int alpha = to_int(value);
		if(!text_) {
			set_text("", "default", 10, 0);
		}
		text_->alpha = alpha;
		break;
	}
	case f::CUSTOM_OBJECT_DISTORTION:
		distortion_.reset(callable_as<graphics::raster_distortion>(value));
		break;
	case f::CUSTOM_OBJECT_INVINCIBLE:
		invincible_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_VARIATIONS:
		write_variations(value);
		break;
	case f::CUSTOM_OBJECT_ATTACHED_OBJECTS: {
		std::vector<entity_ptr> attached;
		for(const variant &v : value.as_list()) {
			if(entity *e = callable_as<entity>(v)) {
				attached.push_back(entity_ptr(e));
			}
		}
		set_attached_objects(attached);
		break;
	}
	case f::CUSTOM_OBJECT_LIGHTS: {
		light_list lights;
		for(const variant &v : value.as_list()) {
			if(light *l = callable_as<light>(v)) {
				lights.push_back(light_ptr(l));
			}
		}
		lights_.swap(lights);
		break;
	}
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_SOLID_DIMENSIONS_NOT_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN:
	case f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN:
		write_dimensions(slot, value);
		break;
	case f::CUSTOM_OBJECT_CURRENT_GENERATOR:
		set_current_generator(callable_as<current_generator>(value));
		break;
	case f::CUSTOM_OBJECT_TAGS:
		if(value.is_list()) {
			boost::intrusive_ptr<game_logic::map_formula_callable> tags(new game_logic::map_formula_callable);
			for(const variant &tag : value.as_list()) {
				tags->add(tag.as_string(), variant(1));
			}
			tags_ = tags;
		}
		break;
	case f::CUSTOM_OBJECT_DRAW_AREA: {
		rect area;
		if(to_area(value, &area)) {
			draw_area_.reset(new rect(area));
		} else {
			draw_area_.reset();
		}
		break;
	}
	case f::CUSTOM_OBJECT_SCALE: {
		const decimal scale = to_decimal(value);
		if(scale == decimal::from_int(1)) {
			draw_scale_.reset();
		} else {
			draw_scale_.reset(new decimal(scale));
		}
		break;
	}
	case f::CUSTOM_OBJECT_ACTIVATION_AREA:
	case f::CUSTOM_OBJECT_CLIP_AREA: {
		const bool clip = slot == f::CUSTOM_OBJECT_CLIP_AREA;
		std::shared_ptr<rect> &target = clip ? clip_area_ : activation_area_;
		rect area;
		if(to_area(value, &area)) {
			target.reset(new rect(area));
		} else {
			ASSERT_MSG(value.is_null(), clip ? "BAD CLIP AREA: " : "BAD ACTIVATION AREA: ", value.to_debug_string());
			target.reset();
		}
		break;
	}
	case f::CUSTOM_OBJECT_ALWAYS_ACTIVE:
		always_active_ = value.as_bool();
		break;
	case f::CUSTOM_OBJECT_ACTIVATION_BORDER:
		activation_border_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_FALL_THROUGH_PLATFORMS:
		fall_through_platforms_ = to_int(value);
		break;
	case f::CUSTOM_OBJECT_HAS_FEET:
		has_feet_ = value.as_bool();
		break;
	case f::CUSTOM_OBJECT_X_SCHEDULE:
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
	case f::CUSTOM_OBJECT_SCHEDULE_EXPIRES:
		write_schedule(slot, value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_AREA:
		write_platform_area(value);
		break;
	case f::CUSTOM_OBJECT_PLATFORM_OFFSETS: {
		std::vector<int> offsets;
		for(const variant &v : value.as_list()) {
			offsets.push_back(to_int(v));
		}
		platform_offsets_.swap(offsets);
		break;
	}
	case f::CUSTOM_OBJECT_CUSTOM_DRAW:
		write_custom_draw(value);
		break;
	case f::CUSTOM_OBJECT_USE_ABSOLUTE_SCREEN_COORDINATES:
		use_absolute_screen_coordinates_ = value.as_bool();
		break;
	default:
		break;
	}
}

void custom_object::write_position_checked(int new_x, int new_y, bool restore_x, bool restore_y)
{
	const level_view &lvl = level_for_position_write();
	const int old_x = x_, old_y = y_;
	set_centi_pos(new_x, new_y);
	if(entity_collides(lvl, *this, MOVE_NONE) && entity_in_current_level(this)) {
		if(restore_x) {
			set_centi_x(old_x);
		}
		if(restore_y) {
			set_centi_y(old_y);
		}
	}
}

void custom_object::write_midpoint_field(int slot, const variant &value)
{
	typedef custom_object_callable f;
	const bool both = slot == f::CUSTOM_OBJECT_MID_XY || slot == f::CUSTOM_OBJECT_MIDPOINT_XY ||
	                  slot == f::CUSTOM_OBJECT_SOLID_MID_XY || slot == f::CUSTOM_OBJECT_IMG_MID_XY;
	int vx = 0, vy = 0;
	if(slot == f::CUSTOM_OBJECT_SOLID_MID_XY) {
		// Only the first two elements count.
		vx = to_int(value[0]);
		vy = to_int(value[1]);
	} else if(both) {
		const std::pair<int, int> p = int_pair(value, "midpoint_xy");
		vx = p.first;
		vy = p.second;
	} else {
		vx = vy = to_int(value);
	}

	const int px = x(), py = y();
	const int iw = frame_->width(), ih = frame_->height();
	const rect &sr = solid_rect_;
	int nx = px, ny = py;
	bool wrote_x = both, wrote_y = both;
	switch(slot) {
	case f::CUSTOM_OBJECT_MID_X:
	case f::CUSTOM_OBJECT_MIDPOINT_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_MID_Y:
	case f::CUSTOM_OBJECT_MIDPOINT_Y:
		wrote_y = true;
		break;
	case f::CUSTOM_OBJECT_SOLID_MID_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_SOLID_MID_Y:
		wrote_y = true;
		break;
	case f::CUSTOM_OBJECT_IMG_MID_X:
		wrote_x = true;
		break;
	case f::CUSTOM_OBJECT_IMG_MID_Y:
		wrote_y = true;
		break;
	default:
		break;
	}
	const bool solid = slot == f::CUSTOM_OBJECT_SOLID_MID_X || slot == f::CUSTOM_OBJECT_SOLID_MID_Y ||
	                   slot == f::CUSTOM_OBJECT_SOLID_MID_XY;
	const bool image =
	    slot == f::CUSTOM_OBJECT_IMG_MID_X || slot == f::CUSTOM_OBJECT_IMG_MID_Y || slot == f::CUSTOM_OBJECT_IMG_MID_XY;
	if(wrote_x) {
		if(solid) {
			nx = vx - (sr.x() - px) - sr.w() / 2;
		} else if(image) {
			nx = vx - iw / 2;
		} else {
			const int mid = sr.w() != 0 ? sr.x() + sr.w() / 2 : px + iw / 2;
			nx = vx - (mid - px);
		}
	}
	if(wrote_y) {
		if(solid) {
			ny = vy - (sr.y() - py) - sr.h() / 2;
		} else if(image) {
			ny = vy - ih / 2;
		} else {
			const int mid = sr.h() != 0 ? sr.y() + sr.h() / 2 : py + ih / 2;
			ny = vy - (mid - py);
		}
	}
	write_position_checked(nx * 100, ny * 100, wrote_x, wrote_y);
}

void custom_object::write_velocity_angle(const variant &value)
{
	const decimal angle = to_decimal(value);
	const int64_t squared = int64_t(velocity_x_) * velocity_x_ + int64_t(velocity_y_) * velocity_y_;
	int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(squared)));
	// The double's root may be one off for large squares.
	while(root > 0 && root * root > squared) {
		--root;
	}
	while((root + 1) * (root + 1) <= squared) {
		++root;
	}
	const decimal magnitude = decimal::from_int(static_cast<int>(root)) / decimal::from_int(1000);
	const double radians = (static_cast<double>(angle.value()) / 1000000.0) / 57.29577951308232;
	const decimal c = decimal::from_raw_value(static_cast<int64_t>(std::cos(radians) * 1000000));
	const decimal s = decimal::from_raw_value(static_cast<int64_t>(std::sin(radians) * 1000000));
	velocity_x_ = static_cast<int>(((magnitude * c) * decimal::from_int(1000)).as_int());
	velocity_y_ = static_cast<int>(((magnitude * s) * decimal::from_int(1000)).as_int());
}

void custom_object::write_type(const std::string &id)
{
	// An unknown plain id would fail deep inside loading; it is only told.
	if(id.find('.') == std::string::npos && custom_object_type::get_object_path(id + ".cfg") == nullptr) {
		std::cerr << "UNKNOWN OBJECT TYPE '" << id << "' WRITTEN TO THE TYPE OF AN OBJECT OF TYPE '" << type_->id()
		          << "': NOT CHANGED\n";
		return;
	}
	const const_custom_object_type_ptr t = custom_object_type::get(id);
	if(!t) {
		return;
	}
	const game_logic::formula_variable_storage_ptr old_vars = vars_, old_tmp = tmp_vars_;
	custom_objects_of_type(base_type_->id()).erase(this);
	type_ = base_type_ = t;
	current_variations_.clear();
	custom_objects_of_type(t->id()).insert(this);
	has_feet_ = t->has_feet();
	vars_ = new game_logic::formula_variable_storage(t->variables());
	tmp_vars_ = new game_logic::formula_variable_storage(t->tmp_variables());
	for(const std::string &key : old_vars->keys()) {
		vars_->add(key, old_vars->get_value(key));
	}
	for(const std::string &key : old_tmp->keys()) {
		tmp_vars_->add(key, old_tmp->get_value(key));
	}
	// The old frame belongs to the old type, which may go now.
	frame_ = &t->default_frame();
	change_animation(t->default_frame().id());
}

void custom_object::write_variations(const variant &value)
{
	std::vector<std::string> names;
	if(value.is_list()) {
		for(const variant &v : value.as_list()) {
			names.push_back(v.as_string());
		}
	} else if(value.is_string()) {
		names.push_back(value.as_string());
	}
	handle_event("reset_variations");
	set_variations(names);
	handle_event("set_variations");
}

void custom_object::write_dimensions(int slot, const variant &value)
{
	typedef custom_object_callable f;
	unsigned int strong = 0, weak = 0;
	for(const variant &v : value.as_list()) {
		std::string name = v.as_string();
		bool is_weak = false;
		if(!name.empty() && name[0] == '~') {
			name.erase(0, 1);
			is_weak = true;
		}
		const unsigned int bit = 1u << (get_solid_dimension_id(name) % 32);
		(is_weak ? weak : strong) |= bit;
	}
	const bool in = slot == f::CUSTOM_OBJECT_SOLID_DIMENSIONS_IN || slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN;
	const unsigned int new_strong = in ? strong : ~strong;
	const unsigned int new_weak = in ? (strong | weak) : (~strong | ~weak);
	if(slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_IN || slot == f::CUSTOM_OBJECT_COLLIDE_DIMENSIONS_NOT_IN) {
		set_collide_dimensions(new_strong, new_weak);
		return;
	}
	const unsigned int old_strong = solid_dimensions_, old_weak = weak_solid_dimensions_;
	set_solid_dimensions(new_strong, new_weak);
	if(!entity_in_current_level(this)) {
		return;
	}
	collision_info info;
	if(!entity_collides(*current_level(), *this, MOVE_NONE, &info)) {
		return;
	}
	set_solid_dimensions(old_strong, old_strong | old_weak);
	ASSERT_EQ(entity_collides(*current_level(), *this, MOVE_NONE), false);
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable(this));
	args->add("collide_with", variant(info.collide_with.get()));
	handle_event(OBJECT_EVENT_CHANGE_SOLID_DIMENSIONS_FAIL, args.get());
}

void custom_object::write_schedule(int slot, const variant &value)
{
	typedef custom_object_callable f;
	// Converted first: a bad element leaves the schedule as it was.
	std::vector<int> ints;
	std::vector<decimal> decimals;
	int speed = 0;
	if(slot == f::CUSTOM_OBJECT_X_SCHEDULE || slot == f::CUSTOM_OBJECT_Y_SCHEDULE) {
		for(const variant &v : value.as_list()) {
			ints.push_back(to_int(v));
		}
	} else if(slot == f::CUSTOM_OBJECT_ROTATION_SCHEDULE) {
		for(const variant &v : value.as_list()) {
			decimals.push_back(to_decimal(v));
		}
	} else if(slot == f::CUSTOM_OBJECT_SCHEDULE_SPEED) {
		speed = to_int(value);
	}
	if(!position_schedule_) {
		position_schedule_.reset(new position_schedule);
		position_schedule_->base_cycle = cycle_;
	}
	position_schedule &s = *position_schedule_;
	switch(slot) {
	case f::CUSTOM_OBJECT_X_SCHEDULE:
		s.x_pos.swap(ints);
		break;
	case f::CUSTOM_OBJECT_Y_SCHEDULE:
		s.y_pos.swap(ints);
		break;
	case f::CUSTOM_OBJECT_ROTATION_SCHEDULE:
		s.rotation.swap(decimals);
		break;
	case f::CUSTOM_OBJECT_SCHEDULE_SPEED:
		s.speed = speed;
		break;
	default:
		// Whatever the value, even false.
		s.expires = true;
		break;
	}
}

void custom_object::set_platform_area(const rect &area)
{
	platform_area_.reset(new rect(area));
	if(area.w() > 0 && area.h() > 0) {
		platform_solid_info_ = solid_info::create_platform(area);
	} else {
		platform_solid_info_.reset();
	}
	recalculate_rects();
}

void custom_object::write_platform_area(const variant &value)
{
	if(value.is_null()) {
		platform_area_.reset();
		platform_solid_info_.reset();
		recalculate_rects();
		return;
	}
	if(value.is_list() && value.num_elements() == 0) {
		set_platform_area(rect());
		return;
	}
	ASSERT_LE(value.num_elements(), 4);
	ASSERT_GE(value.num_elements(), 3);
	set_platform_area(rect(value.as_list_int()));
}

void custom_object::write_custom_draw(const variant &value)
{
	if(value.is_null()) {
		custom_draw_.reset();
		return;
	}
	// Built apart and installed only once it is whole: a failed write leaves
	// the points as they were.
	std::shared_ptr<std::vector<frame::CustomPoint>> built(new std::vector<frame::CustomPoint>);
	std::vector<frame::CustomPoint> &points = *built;
	std::vector<float> positions;
	for(int index = 0; index != value.num_elements(); ++index) {
		const variant &element = value[index];
		if(element.is_numeric()) {
			positions.push_back(decimal_to_float(element.as_decimal()));
		} else if(element.is_list()) {
			const int n = element.num_elements();
			for(int m = 0; m < n; m += 2) {
				ASSERT_MSG(n - m != 1, "ILLEGAL VALUE TO custom_draw: ", value.to_debug_string(), ", ", index, ", ", m,
				           "/", n);
				ASSERT_MSG(points.size() < positions.size(),
				           "ILLEGAL VALUE TO custom_draw -- not enough positions for number of offsets: ",
				           value.to_debug_string(), " ", points.size(), " VS ", positions.size());
				frame::CustomPoint p;
				p.pos = positions[points.size()];
				p.offset = point(to_int(element[m]), to_int(element[m + 1]));
				points.push_back(p);
			}
		}
	}
	ASSERT_MSG(points.size() >= 3, "ILLEGAL VALUE TO custom_draw: ", value.to_debug_string());
	// Alternately from the front and the back, so that the outline makes a
	// triangle strip.
	std::vector<frame::CustomPoint> strip;
	strip.reserve(points.size());
	for(size_t front = 0, back = points.size(); front < back;) {
		strip.push_back(points[front++]);
		if(front < back) {
			strip.push_back(points[--back]);
		}
	}
	points.swap(strip);
	custom_draw_ = built;
}

graphics::color_transform &custom_object::own_color()
{
	if(!draw_color_) {
		draw_color_.reset(new graphics::color_transform(draw_color()));
	}
	return *draw_color_;
}

void custom_object::attach_to_parent(const entity_ptr &parent, const std::string &pivot)
{
	parent_ = parent;
	parent_pivot_ = pivot;
	const point p = parent_position();
	parent_prev_x_ = p.x;
	parent_prev_y_ = p.y;
	if(parent_) {
		parent_prev_facing_ = parent_->face_right();
	}
}

point custom_object::parent_position() const
{
	return parent_ ? parent_->pivot(parent_pivot_) : point(0, 0);
}

// ---------------------------------------------------------------------------
// Object text.

void custom_object::set_text(const std::string &text, const std::string &font, int size, int align)
{
	bool found = false;
	text_ = make_custom_object_text(text, font, size, align, &found);
	ASSERT_MSG(found, "UNKNOWN FONT: ", font);
}

// ---------------------------------------------------------------------------
// Entity operations.

// ---------------------------------------------------------------------------
// Drawing.

namespace
{
// The even pixel next to p on the side of zero: frames land on even
// pixels, as their image pixels are two drawn pixels wide.
int even_toward_zero(int p)
{
	return p - p % 2;
}

void set_gl_color(const graphics::color &c)
{
	glColor4ub(static_cast<GLubyte>(c.r()), static_cast<GLubyte>(c.g()), static_cast<GLubyte>(c.b()),
	           static_cast<GLubyte>(c.a()));
}

// Undo what a draw pushed, on every way out of it: a failed custom draw
// must not leave the matrix or the clip of one object on the next.
class matrix_scope
{
public:
	explicit matrix_scope(bool push) : pushed_(push)
	{
		if(pushed_) {
			glPushMatrix();
		}
	}
	~matrix_scope()
	{
		if(pushed_) {
			glPopMatrix();
		}
	}
	matrix_scope(const matrix_scope &) = delete;
	matrix_scope &operator=(const matrix_scope &) = delete;

private:
	bool pushed_;
};

class clip_scope
{
public:
	explicit clip_scope(const rect *area) : clipped_(area != nullptr)
	{
		if(clipped_) {
			graphics::push_clip(area->sdl_rect());
		}
	}
	~clip_scope() { end(); }
	void end()
	{
		if(clipped_) {
			graphics::pop_clip();
			clipped_ = false;
		}
	}
	clip_scope(const clip_scope &) = delete;
	clip_scope &operator=(const clip_scope &) = delete;

private:
	bool clipped_;
};

// Leaves the colour white and alpha blending on however the draw ends;
// only what was changed is set back.
class color_reset_scope
{
public:
	color_reset_scope() = default;
	~color_reset_scope()
	{
		if(blend_changed) {
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		}
		if(color_changed) {
			glColor4ub(255, 255, 255, 255);
		}
	}
	color_reset_scope(const color_reset_scope &) = delete;
	color_reset_scope &operator=(const color_reset_scope &) = delete;

	bool color_changed = false, blend_changed = false;
};
} // namespace

void custom_object::draw(int x, int y) const
{
	if(frame_ == nullptr) {
		return;
	}
	const matrix_scope absolute(use_absolute_screen_coordinates_);
	if(use_absolute_screen_coordinates_) {
		glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
		const_cast<custom_object *>(this)->adjusted_draw_position_ = point(x, y);
	}
	color_reset_scope color_reset;
	clip_scope clip(clip_area_.get());

	if(driver_) {
		driver_->draw(x, y);
	}
	for(const entity_ptr &attached : attached_objects_) {
		attached->draw(x, y);
	}

	if(draw_color_) {
		color_reset.color_changed = true;
		set_gl_color(draw_color_->to_color());
	}

	const int px = this->x(), py = this->y();
	const int ex = even_toward_zero(px), ey = even_toward_zero(py);
	const float rotation = decimal_to_float(rotate_);
	const level_view *lvl = current_level();
	const bool editing = lvl && lvl->in_editor();
	if(!type_->hidden_in_game() || editing) {
		if(custom_draw_) {
			frame_->draw_custom(ex, ey, *custom_draw_, draw_area_.get(), face_right(), upside_down(), time_in_frame_,
			                    rotation);
		} else if(draw_scale_) {
			frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation, decimal_to_float(*draw_scale_));
		} else if(draw_area_) {
			frame_->draw(ex, ey, *draw_area_, face_right(), upside_down(), time_in_frame_, rotation);
		} else {
			frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation);
		}
	}

	// Blur trails draw here once scenery provides them.

	if(draw_color_) {
		// What a colour above 255 leaves over is added on in further plain
		// passes until nothing is left.
		if(!draw_color_->fits_in_color()) {
			color_reset.blend_changed = true;
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			graphics::color_transform rest = *draw_color_;
			while(!rest.fits_in_color()) {
				rest = rest - graphics::color_transform(rest.to_color());
				set_gl_color(rest.to_color());
				frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation);
			}
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			color_reset.blend_changed = false;
		}
		glColor4ub(255, 255, 255, 255);
		color_reset.color_changed = false;
	}

	if(blur_) {
		blur_->draw();
	}

	draw_debug_rects();

	if(!widgets_.empty() || !vector_text_.empty()) {
		const matrix_scope placed(true);
		glTranslatef(static_cast<GLfloat>(px), static_cast<GLfloat>(py), 0.0f);
		for(const gui::widget_ptr &w : widgets_) {
			w->draw();
		}
		for(const gui::widget_ptr &t : vector_text_) {
			if(t->visible()) {
				t->draw();
			}
		}
	}

	// Particle systems draw here once scenery provides them.

	if(text_ && text_->font && text_->alpha != 0) {
		color_reset.color_changed = true;
		glColor4ub(255, 255, 255, static_cast<GLubyte>(std::max(0, std::min(255, text_->alpha))));
		const point m = midpoint();
		int text_x = px;
		if(text_->align == 0) {
			text_x = m.x - text_->dimensions.w() / 2;
		} else if(text_->align > 0) {
			text_x = px + 2 * (m.x - px) - text_->dimensions.w();
		}
		text_->font->draw(text_x, py, text_->text, text_->size);
		glColor4ub(255, 255, 255, 255);
		color_reset.color_changed = false;
	}

	clip.end();

	if(lvl && !lvl->debug_properties().empty()) {
		draw_debug_properties(*lvl, py);
	}

	if(platform_area_ && (preferences::show_debug_hitboxes() || (!platform_offsets_.empty() && editing))) {
		draw_platform_points();
	}
}

void custom_object::draw_debug_properties(const level_view &lvl, int py) const
{
	struct rendered {
		graphics::texture name, value;
	};
	std::vector<rendered> rows;
	int widest = 0;
	const SDL_Color &white = color_white();
	for(const std::string &text : lvl.debug_properties()) {
		try {
			assert_recover_scope recover;
			const game_logic::formula f{variant(text)};
			const std::string value = f.execute(*this).write_json(true);
			rendered r{font::render_text(text, white, 16), font::render_text(value, white, 16)};
			widest = std::max(widest, r.name.width());
			rows.push_back(r);
		} catch(const validation_failure_exception &) {
		}
	}
	int y = py;
	for(const rendered &r : rows) {
		const point m = midpoint();
		graphics::blit_texture(r.name, m.x + 10, y);
		graphics::blit_texture(r.value, widest + m.x + 20, y);
		y += std::max(r.name.height(), r.value.height());
	}
}

void custom_object::draw_platform_points() const
{
	static std::vector<GLfloat> points;
	points.clear();
	for(int i = 0; i < platform_rect_.w(); i += 2) {
		const int px = platform_rect_.x() + i;
		points.push_back(static_cast<GLfloat>(px));
		points.push_back(static_cast<GLfloat>(platform_rect_at(px).y()));
	}
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glPointSize(2.0f);
	glColor4ub(255, 0, 0, 255);
	glVertexPointer(2, GL_FLOAT, 0, points.data());
	glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size() / 2));
	glColor4ub(255, 255, 255, 255);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

// The editor's view of groups: the label (unless a generated one) and the
// group number, in yellow.
void custom_object::draw_group() const
{
	static const SDL_Color yellow = {255, 255, 0, 255};
	if(!label_.empty() && label_[0] != '_') {
		graphics::blit_texture(font::render_text(label_, yellow, 32), x(), y() + 26);
	}
	if(group_ >= 0) {
		graphics::blit_texture(font::render_text(std::to_string(group_), yellow, 24), x(), y());
	}
}

void custom_object::setup_drawing() const
{
	if(distortion_) {
		graphics::add_raster_distortion(distortion_.get());
	}
}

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

bool custom_object::is_active(const rect &screen_area) const
{
	if(controls::num_players() > 1 || always_active()) {
		return true;
	}
	if(type_->goes_inactive_only_when_standing()) {
		const level_view *lvl = current_level();
		if(!lvl || !is_standing(*lvl)) {
			return true;
		}
	}
	if(activation_area_) {
		return rects_intersect(*activation_area_, screen_area);
	}
	if(text_ && rects_intersect(rect(x(), y(), text_->dimensions.w(), text_->dimensions.h()), screen_area)) {
		return true;
	}
	const rect &f = frame_rect();
	if(draw_area_) {
		return rects_intersect(rect(f.x(), f.y(), draw_area_->w() * 2, draw_area_->h() * 2), screen_area);
	}
	if(parallax_scale_millis_ && (parallax_scale_millis_->first != 1000 || parallax_scale_millis_->second != 1000)) {
		const int px = parallax_scale_millis_->first, py = parallax_scale_millis_->second;
		const rect seen(screen_area.x() - (px - 1000) * screen_area.x() / 1000,
		                screen_area.y() - (py - 1000) * screen_area.y() / 1000, screen_area.w(), screen_area.h());
		return rects_intersect(f, seen);
	}
	const int b = activation_border_;
	return f.x() < screen_area.x2() + b && screen_area.x() - b < f.x2() && f.y() < screen_area.y2() + b &&
	       screen_area.y() - b < f.y2();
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

int custom_object::process_rank(const player_info *player) const
{
	if(parent_) {
		return entity::process_rank(player);
	}
	// The top of its own chain, at depth 0; read without a copy of the
	// standing reference.
	return (player ? (1 << 20) + 1 : 0) + (standing_on_ ? 2 : 0);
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

// --- Platform surface and ground slope. ---
// Segment widths are held in 1/1024 pixel so that interpolation stays in
// integers; the offsets list is therefore kept at most 1025 long.
namespace
{
unsigned platform_segment_width(const rect &r, size_t offsets)
{
	return static_cast<unsigned>(r.w() * 1024) / static_cast<unsigned>(offsets - 1);
}
} // namespace

rect custom_object::platform_rect_at(int x) const
{
	const rect &r = platform_rect();
	if(platform_offsets_.empty() || x < r.x() || x >= r.x2()) {
		return r;
	}
	if(platform_offsets_.size() == 1) {
		return rect(r.x(), r.y() + platform_offsets_[0], r.w(), r.h());
	}
	const int s = static_cast<int>(platform_segment_width(r, platform_offsets_.size()));
	const int d = (x - r.x()) * 1024;
	const size_t segment = static_cast<size_t>(d / s);
	const int rest = d % s;
	ASSERT_LT(segment, platform_offsets_.size() - 1);
	const int offset = (rest * platform_offsets_[segment + 1] + (s - rest) * platform_offsets_[segment]) / s;
	return rect(r.x(), r.y() + offset, r.w(), r.h());
}

int custom_object::platform_slope_at(int x) const
{
	const rect &r = platform_rect();
	if(platform_offsets_.size() < 2 || x < r.x() || x >= r.x2()) {
		return 0;
	}
	const int s = static_cast<int>(platform_segment_width(r, platform_offsets_.size()));
	const size_t segment = static_cast<size_t>(((x - r.x()) * 1024) / s);
	ASSERT_LT(segment, platform_offsets_.size() - 1);
	return ((platform_offsets_[segment + 1] - platform_offsets_[segment]) * 46080) / s;
}

int custom_object::slope_standing_on(int range) const
{
	const level_view *lvl = current_level();
	ASSERT_MSG(lvl, "Tried to query current level when there is none");
	if(is_standing(*lvl) == 0) {
		return 0;
	}
	const int dir = face_dir(), fx = feet_x();
	int fy = feet_y();
	while(fy < feet_y() + 10 && !lvl->standable(fx, fy)) {
		++fy;
	}
	if(range == 1) {
		if(lvl->standable(fx + dir, fy - 1) && !lvl->standable(fx - dir, fy)) {
			return 45;
		}
		if(!lvl->standable(fx + dir, fy) && lvl->standable(fx - dir, fy - 1)) {
			return -45;
		}
		return 0;
	}
	for(int k = range; k >= 1; --k) {
		const int ahead = find_ground_level(*lvl, fx + dir * k, fy, k + 1);
		const int behind = find_ground_level(*lvl, fx - dir * k, fy, k + 1);
		if(ahead != INT_MIN && behind != INT_MIN) {
			return ((behind - ahead) * 45) / (2 * k);
		}
	}
	return 0;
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
	if(!attached_pending_.empty()) {
		std::vector<entity_ptr> attached;
		for(const variant &v : attached_pending_) {
			if(entity *e = v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr) {
				attached.push_back(entity_ptr(e));
			}
		}
		attached_pending_.clear();
		set_attached_objects(attached);
	}
}

bool custom_object::handle_sdl_event(const SDL_Event &event, bool claimed)
{
	// Widgets sit at the object's pixel position (and, on an object drawn in
	// screen coordinates, where it was last drawn): the mouse is moved into
	// that frame, with the event's own 16-bit wrapping.
	SDL_Event ev = event;
	const auto shift = [this](Uint16 &ex, Uint16 &ey) {
		ex = static_cast<Uint16>(ex - x());
		ey = static_cast<Uint16>(ey - y());
		if(use_absolute_screen_coordinates_) {
			ex = static_cast<Uint16>(ex - adjusted_draw_position_.x);
			ey = static_cast<Uint16>(ey - adjusted_draw_position_.y);
		}
	};
	if(ev.type == SDL_MOUSEMOTION) {
		shift(ev.motion.x, ev.motion.y);
	} else if(ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
		shift(ev.button.x, ev.button.y);
	}
	for(size_t i = 0; i < widgets_.size(); ++i) {
		const gui::widget_ptr w = widgets_[i];
		claimed = w->process_event(ev, claimed);
	}
	return claimed;
}

// --- Small operations. ---

void custom_object::die()
{
	hitpoints_ = 0;
	handle_event(OBJECT_EVENT_DIE);
}

void custom_object::set_blur(const blur_info *b)
{
	if(!b) {
		blur_.reset();
		return;
	}
	blur_info::frame_drawer &drawer = blur_info::drawer();
	if(!drawer) {
		drawer = [](const frame &f, int x, int y, bool face_right, bool upside_down, int time, float rotate) {
			f.draw(x, y, face_right, upside_down, time, rotate);
		};
	}
	if(blur_) {
		blur_->copy_settings(*b);
	} else {
		blur_.reset(new blur_info(*b));
	}
}

void custom_object::make_draw_color()
{
	own_color();
}

void custom_object::remove_particle_system(const std::string &name)
{
	particle_systems_.erase(name);
}

// ---------------------------------------------------------------------------
// Standing, surface and activity.

int custom_object::is_standing(const level_view &lvl, collision_info *info) const
{
	if(!has_feet()) {
		return 0;
	}
	const bool platforms = fall_through_platforms_ == 0;
	const int w = type_->feet_width(), fx = feet_x(), fy = feet_y();
	if(w <= 0) {
		return point_standable(lvl, *this, fx, fy, info, platforms) ? 2 : 0;
	}
	const int front = face_right() ? fx + w : fx - w, back = face_right() ? fx - w : fx + w;
	if(point_standable(lvl, *this, front, fy, info, platforms)) {
		return 2;
	}
	return point_standable(lvl, *this, back, fy, info, platforms) ? 1 : 0;
}

bool standing_on_platform(const custom_object &obj)
{
	const level_view *lvl = current_level();
	collision_info info;
	return lvl && obj.is_standing(*lvl, &info) && info.platform;
}

bool custom_object::is_standable(int xpos, int ypos, int *friction, int *traction, int *adjust_y) const
{
	const auto surface = [this, friction, traction]() {
		if(friction) {
			*friction = type_->surface_friction();
		}
		if(traction) {
			*traction = type_->surface_traction();
		}
	};
	if(!body_passthrough() && !body_harmful() && point_collides(xpos, ypos)) {
		surface();
		if(adjust_y) {
			if(type_->use_image_for_collisions()) {
				// How far the point lies below the top of the opaque run of
				// its column that holds it.
				int top = ypos;
				while(top > y() && !is_alpha(xpos, top - 1)) {
					--top;
				}
				*adjust_y = ypos - top;
			} else {
				*adjust_y = ypos - body_rect().y();
			}
		}
		return true;
	}
	const frame &f = *frame_;
	if(f.platform_w() <= 0) {
		return false;
	}
	// The platform's top now and where it was a cycle ago: a platform that
	// moved fast still catches the points it swept over.
	const int top = y() + f.platform_y(), prev_top = previous_y_ + f.platform_y();
	const int left = x() + f.platform_x();
	if(ypos < std::min(top, prev_top) || ypos > std::max(top, prev_top) || xpos < left ||
	   xpos >= left + f.platform_w()) {
		return false;
	}
	surface();
	if(adjust_y) {
		*adjust_y = top - ypos;
	}
	return true;
}

bool custom_object::move_to_standing(level_view &lvl, int max_pixels)
{
	const int start_y = y();
	if(move_to_standing_internal(lvl, max_pixels) && !entity_collides(lvl, *this, MOVE_NONE)) {
		return true;
	}
	set_pos(x(), start_y);
	return false;
}

bool custom_object::move_to_standing_internal(level_view &lvl, int max_pixels)
{
	for(;;) {
		const int start_y = y();
		int moves = 0;
		bool standing = is_standing(lvl) != 0;
		while(!standing && moves < max_pixels) {
			set_pos(x(), y() + 1);
			++moves;
			standing = is_standing(lvl) != 0;
		}
		if(!standing) {
			set_pos(x(), start_y);
			return false;
		}
		if(moves > 0) {
			return true;
		}

		// Standing at once: inside the ground or on it. Rise to its surface.
		for(moves = 0; moves < max_pixels; ++moves) {
			set_pos(x(), y() - 1);
			if(!is_standing(lvl)) {
				break;
			}
		}
		if(moves == max_pixels) {
			return true;
		}
		set_pos(x(), y() + 1);
		if(y() >= lvl.boundaries().y()) {
			return true;
		}

		// Ground above the level does not count: sink through it and look
		// for the next ground below.
		for(moves = 0; is_standing(lvl); ++moves) {
			if(moves == max_pixels) {
				return true;
			}
			set_pos(x(), y() + 1);
		}
	}
}

void custom_object::shift_position(int dx, int dy)
{
	entity::shift_position(dx, dy);
	if(standing_on_prev_x_ != INT_MIN) {
		standing_on_prev_x_ += dx;
	}
	if(standing_on_prev_y_ != INT_MIN) {
		standing_on_prev_y_ += dy;
	}
	if(position_schedule_) {
		for(int &v : position_schedule_->x_pos) {
			v += dx;
		}
		for(int &v : position_schedule_->y_pos) {
			v += dy;
		}
	}
	if(activation_area_) {
		const rect &a = *activation_area_;
		activation_area_ = std::make_shared<rect>(a.x() + dx, a.y() + dy, a.w(), a.h());
	}
}

// ---------------------------------------------------------------------------
// One cycle.

namespace
{
// The argument of the collide_feet, collide_head and collide_side events.
game_logic::map_formula_callable_ptr collision_argument(const collision_info &info)
{
	game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
	if(info.area_id) {
		arg->add("area", variant(*info.area_id));
	}
	if(info.collide_with) {
		arg->add("collide_with", variant(info.collide_with.get()));
		if(info.collide_with_area_id) {
			arg->add("collide_with_area", variant(*info.collide_with_area_id));
		}
	}
	return arg;
}

game_logic::map_formula_callable_ptr damage_argument(int damage)
{
	game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
	arg->add("surface_damage", variant(damage));
	return arg;
}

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

void custom_object::process(level_view &lvl)
{
	if(type_->use_image_for_collisions()) {
		return;
	}
	const bool is_static = type_->static_object();
	const bool editing = lvl.in_editor();
	if(editing) {
		// Placed objects wait, unprocessed, until they are clear of the ground.
		if(!is_static && entity_collides(lvl, *this, MOVE_NONE)) {
			return;
		}
		if(lvl.editor_dragging_objects() && lvl.editor_selected(*this)) {
			return;
		}
	}

	bool can_move = true;
	// An object that meets no other object, known clear of this ground
	// since its rectangles last changed, is clear still.
	const uint64_t ground = lvl.solidity_stamp();
	if(!editing && !is_static && (weak_solid_dimensions() != 0 || !known_clear_of_ground(ground))) {
		collision_info overlap;
		if(!entity_collides(lvl, *this, MOVE_NONE, &overlap)) {
			// The test asked the ground only when the object may not overlap it.
			if(!allow_level_collisions()) {
				set_clear_of_ground(ground);
			}
		} else {
			// Bad content (an object placed or moved into the ground), not a
			// reason to end the game: say so and put the object clear.
			std::cerr << "ENTITY " << debug_description() << " COLLIDES WITH "
			          << (overlap.collide_with ? overlap.collide_with->debug_description() : "THE LEVEL")
			          << " AT START OF PROCESS\n";
			can_move = place_entity_in_level_nearby(lvl, *this);
			if(!can_move) {
				std::cerr << "ENTITY " << debug_description()
				          << " COULD NOT BE PLACED CLEAR: IT DOES NOT MOVE THIS CYCLE\n";
			}
		}
	}

	if(parent_) {
		const point p = parent_->pivot(parent_pivot_);
		if(parent_prev_x_ != INT_MIN) {
			move_centipixels((p.x - parent_prev_x_) * 100, (p.y - parent_prev_y_) * 100);
		}
		parent_prev_x_ = p.x;
		parent_prev_y_ = p.y;
		parent_prev_facing_ = parent_->face_right();
	}

	const int level_cycle = lvl.cycle();
	if(last_cycle_active_ < level_cycle - 5) {
		handle_event(OBJECT_EVENT_BECOME_ACTIVE);
		// Its handlers may have moved the level on.
		last_cycle_active_ = lvl.cycle();
	} else {
		last_cycle_active_ = level_cycle;
	}

	entity::process(lvl);

	collision_info stand_info;
	const int standing = is_standing(lvl, &stand_info);
	bool collide_feet_fired = false;
	if(standing) {
		if(!standing_on_ && stand_info.collide_with && velocity_y_ >= 0) {
			handle_event(OBJECT_EVENT_COLLIDE_FEET, collision_argument(stand_info).get());
			collide_feet_fired = true;
		}
	} else if(standing_on_) {
		stand_info.friction = standing_on_->surface_friction();
		stand_info.traction = standing_on_->surface_traction();
	}

	const rect &bounds = lvl.boundaries();
	if(x() < bounds.x() || x() > bounds.x2() || y() < bounds.y() || y() > bounds.y2()) {
		handle_event(OBJECT_EVENT_OUTSIDE_LEVEL);
	}

	previous_y_ = y();
	if(standing && velocity_y_ > 0) {
		velocity_y_ = 0;
	}

	++cycle_;
	if(invincible_ > 0) {
		--invincible_;
	}

	if(!loaded_) {
		handle_event(OBJECT_EVENT_LOAD);
		loaded_ = true;
	}
	create_object();
	if(cycle_ == 1) {
		handle_event(first_cycle_event());
		handle_event(OBJECT_EVENT_DONE_CREATE);
	}

	// Most objects have none: no list is made for them.
	if(!scheduled_commands_.empty()) {
		for(const variant &command : pop_scheduled_commands()) {
			execute_command(command);
		}
	}

	if(position_schedule_) {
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
		} else {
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
	}

	if(stand_info.damage != 0) {
		handle_event(OBJECT_EVENT_SURFACE_DAMAGE);
	}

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

	if(const std::string *event = frame_->get_event(time_in_frame_)) {
		handle_event(object_event_id_from_name(*event));
	}

	bool underwater = false;
	if(solid_shape()) {
		rect water;
		underwater = lvl.is_underwater(solid_rect(), &water);
		if(underwater && !was_underwater_) {
			handle_event(OBJECT_EVENT_ENTER_WATER);
			was_underwater_ = true;
		} else if(!underwater && was_underwater_) {
			handle_event(OBJECT_EVENT_EXIT_WATER);
			was_underwater_ = false;
		}
		previous_water_bounds_ = underwater ? water : rect();
	}

	if(is_static) {
		process_cycle_events(lvl);
		return;
	}

	// In hundredths: the pixels are needed only when there is a blur.
	const int blur_start_x = centi_x(), blur_start_y = centi_y();
	const decimal blur_start_rotate = rotate_;
	if(can_move) {
		move_and_collide(lvl, stand_info, standing != 0, underwater, collide_feet_fired);
	}

	if(fall_through_platforms_ > 0) {
		--fall_through_platforms_;
	}

	if(blur_) {
		blur_->next_frame(pixel(blur_start_x), pixel(blur_start_y), x(), y(), *frame_, time_in_frame_, face_right(),
		                  upside_down(), float(blur_start_rotate.as_float()), float(rotate_.as_float()));
		if(blur_->destroyed()) {
			blur_.reset();
		}
	}

	// By index: a widget's processing may change the list.
	for(size_t i = 0; i < widgets_.size(); ++i) {
		const gui::widget_ptr w = widgets_[i];
		w->process();
	}

	process_cycle_events(lvl);
}

void custom_object::process_cycle_events(level_view &)
{
	handle_event(OBJECT_EVENT_PROCESS);
	handle_event(frame_->process_event_id());
	if(type_->timer_frequency() > 0 && cycle_ % type_->timer_frequency() == 0) {
		handle_event(OBJECT_EVENT_TIMER);
	}
	set_driver_position();
	for(size_t i = 0; i < lights_.size(); ++i) {
		const light_ptr l = lights_[i];
		l->process();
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

bool custom_object::platform_top_under_feet(const entity &p, int *top) const
{
	const rect &r = p.platform_rect();
	const int left = feet_x() - type_->feet_width(), right = feet_x() + type_->feet_width();
	bool found = false;
	for(const int foot : {left, right}) {
		if(foot >= r.x() && foot < r.x2()) {
			const int y = p.platform_rect_at(foot).y();
			*top = found ? std::min(*top, y) : y;
			found = true;
		}
	}
	return found;
}

bool custom_object::move_meets_nothing(const level_view &lvl, int dx, int dy) const
{
	const custom_object_type &t = *type_;
	if(!solid_shape() || standing_on_ || t.object_level_collisions() || t.ignore_collide()) {
		return false;
	}
	const int64_t to_x = int64_t(centi_x()) + dx, to_y = int64_t(centi_y()) + dy;
	if(to_x < INT_MIN || to_x > INT_MAX || to_y < INT_MIN || to_y > INT_MAX) {
		return false;
	}
	const int px = pixel(int(to_x)) - x(), py = pixel(int(to_y)) - y();
	// The body and the feet (on the row under it), where the move starts.
	// Rising steps test the body alone, so a jump leaves the ground it
	// stands on out.
	const rect &body = solid_rect();
	int x1 = body.x(), x2 = body.x2(), y1 = body.y(), y2 = body.y2();
	if(dx != 0 || dy >= 0 || body.w() <= 0 || body.h() <= 0) {
		const int w = std::max(0, t.feet_width()), fx = feet_x(), fy = feet_y();
		x1 = std::min(x1, fx - w);
		x2 = std::max(x2, fx + w + 1);
		y1 = std::min(y1, fy);
		y2 = std::max(y2, fy + 1);
	}
	// Everything either meets on the way to where it ends.
	const rect swept(std::min(x1, x1 + px), std::min(y1, y1 + py), x2 - x1 + std::abs(px), y2 - y1 + std::abs(py));
	if(lvl.may_be_ground_in_rect(swept)) {
		return false;
	}
	return meets_no_object_in(lvl, swept);
}

int custom_object::vertical_steps_meeting_nothing(const level_view &lvl, int dy) const
{
	// Whole pixels short of the last step; an empty first step leaves no
	// room to search in.
	const int most = int((std::abs(int64_t(dy)) - 1) / 100), dir = dy > 0 ? 100 : -100;
	if(most <= 0) {
		return 0;
	}
	// The swept area grows with the distance, so the answer is monotone.
	// Most moves that meet something meet it on their last step (a landing,
	// a head bump): all the rest is clear, and one test shows it.
	if(move_meets_nothing(lvl, 0, most * dir)) {
		return most;
	}
	if(most == 1 || !move_meets_nothing(lvl, 0, dir)) {
		return 0;
	}
	int lo = 1, hi = most - 1;
	while(lo < hi) {
		const int mid = lo + (hi - lo + 1) / 2;
		if(move_meets_nothing(lvl, 0, mid * dir)) {
			lo = mid;
		} else {
			hi = mid - 1;
		}
	}
	return lo;
}

bool custom_object::walk_meets_only_flat_ground(const level_view &lvl, int dx) const
{
	const custom_object_type &t = *type_;
	if(!solid_shape() || standing_on_ || t.object_level_collisions() || t.ignore_collide()) {
		return false;
	}
	const int64_t to_x = int64_t(centi_x()) + dx;
	if(to_x < INT_MIN || to_x > INT_MAX) {
		return false;
	}
	const int px = pixel(int(to_x)) - x();
	const rect &body = solid_rect();
	const int w = std::max(0, t.feet_width()), fx = feet_x(), fy = feet_y();
	// The feet are on the row under the body: its bottom row is the one a
	// step up tries.
	if(body.h() <= 0 || body.y2() != fy) {
		return false;
	}
	const int x1 = std::min(body.x(), fx - w), x2 = std::max(body.x2(), fx + w + 1);
	const rect above(std::min(x1, x1 + px), body.y(), x2 - x1 + std::abs(px), body.h());
	if(lvl.may_be_ground_in_rect(above) ||
	   !lvl.solid_row(std::min(fx, fx + px) - w, std::max(fx, fx + px) + w + 1, fy)) {
		return false;
	}
	return meets_no_object_in(lvl, rect(above.x(), above.y(), above.w(), above.h() + 1));
}

bool custom_object::meets_no_object_in(const level_view &lvl, const rect &swept) const
{
	// The standing and collision tests look at platforms only when no mask
	// lets this object meet a solid one.
	static std::vector<entity *> near;
	if(weak_solid_dimensions() == 0) {
		lvl.platform_chars_near(swept, near);
	} else {
		lvl.solid_chars_near(swept, near);
	}
	return std::all_of(near.begin(), near.end(),
	                   [this, &swept](const entity *o) { return o == this || !may_meet_in_rect(*this, *o, swept); });
}

void custom_object::move_and_collide(level_view &lvl, collision_info &stand_info, bool standing, bool underwater,
                                     bool collide_feet_fired)
{
	const custom_object_type &t = *type_;

	const int traction = stand_info.traction != 0 ? stand_info.traction * t.traction() / 1000
	                                              : (underwater ? t.traction_in_water() : t.traction_in_air());
	velocity_x_ += accel_x_ * traction * face_dir() / 1000;

	if((!standing_on_ && !standing) || accel_y_ < 0) {
		const int gravity = underwater ? t.traction_in_water() : 1000;
		velocity_y_ += accel_y_ * (gravity + gravity_shift_) / 1000;
	}

	if(t.friction() != 0) {
		const int resistance = underwater ? lvl.water_resistance() : lvl.air_resistance();
		const int h = (resistance + stand_info.friction) * t.friction() / 1000;
		int v = resistance * t.friction() / 1000;
		if(velocity_y_ > 0 && !underwater) {
			v /= 2;
		}
		velocity_x_ = (1000 - h) * velocity_x_ / 1000;
		velocity_y_ = (1000 - v) * velocity_y_ / 1000;
	}

	if(t.affected_by_currents()) {
		lvl.get_current(*this, &velocity_x_, &velocity_y_);
	}

	int dx = velocity_x_, dy = velocity_y_;
	if(velocity_y_ > 0 && (standing_on_ || standing)) {
		dy = 0;
	}
	int carry_x = 0;
	if(standing_on_) {
		const entity &p = *standing_on_;
		carry_x = p.platform_motion_x() + 100 * p.map_platform_pos(feet_x());
		dy += (p.feet_y() - standing_on_prev_y_) * 100;
		dx += (p.feet_x() - standing_on_prev_x_) * 100 + carry_x;
	}
	if(standing_on_ != stand_info.collide_with && stand_info.adjust_y != 0) {
		dy = stand_info.adjust_y * 100;
	}

	bool stepping = false;
	if(dx != 0 || dy != 0) {
		if(!solid_shape() && !t.object_level_collisions()) {
			move_centipixels(dx, dy);
		} else if(has_feet() || !solid_shape()) {
			stepping = true;
		} else {
			// Bodies without feet try the whole move at once.
			move_centipixels(dx, dy);
			if(!rect_clear_of_solids(lvl, *this, solid_rect())) {
				move_centipixels(-dx, -dy);
				stepping = true;
			}
		}
	}

	collision_info collide_info, land_info;
	bool landed = false;
	// One test for the whole move when it crosses empty space: its box holds
	// both the vertical part and the horizontal part made after it (nothing
	// carries this object in between, or the test fails). It is made as one
	// move: nothing sees where the vertical part ends.
	bool whole = false;
	// A fall made whole and not followed by a walk leaves the feet inside
	// the area found empty, where the standing test would find nothing.
	bool fell_clear = false;
	// A move that meets nothing ends with the body inside an area found to
	// hold no ground: the next cycle's first test is known (a later move
	// drops the note).
	if(stepping && dy != 0 && dx != 0 && move_meets_nothing(lvl, dx, dy)) {
		move_centipixels(dx, dy);
		set_clear_of_ground(lvl.solidity_stamp());
		whole = true;
		fell_clear = dy > 0;
	} else if(stepping && dy != 0 && move_meets_nothing(lvl, 0, dy)) {
		move_centipixels(0, dy);
		set_clear_of_ground(lvl.solidity_stamp());
		fell_clear = dy > 0 && dx == 0;
	} else if(stepping) {
		const int dir = dy > 0 ? 1 : -1;
		// The first pixels, up to where something may meet, pass every test.
		const int clear = t.ignore_collide() ? 0 : vertical_steps_meeting_nothing(lvl, dy);
		if(clear != 0) {
			move_centipixels(0, clear * 100 * dir);
		}
		for(int steps = std::abs(dy) - clear * 100; steps > 0 && !t.ignore_collide(); steps -= 100) {
			const int s = std::min(steps, 100);
			if(!move_centipixels(0, s * dir)) {
				break;
			}
			if(t.object_level_collisions() && entity_pixels_collide_with_level(lvl, *this)) {
				handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
			}
			bool collided = false;
			if(dir < 0) {
				if(entity_collides(lvl, *this, MOVE_UP, &collide_info)) {
					move_centipixels(0, -s * dir);
					collided = true;
				}
			} else if(entity_collides(lvl, *this, MOVE_DOWN, &collide_info)) {
				// Slide off an edge one pixel to the right, else to the left.
				const int start_x = centi_x();
				step_pixel_x(1);
				if(entity_collides(lvl, *this, MOVE_DOWN) || entity_collides(lvl, *this, MOVE_RIGHT)) {
					set_centi_x((pixel(start_x) - 1) * 100);
					if(entity_collides(lvl, *this, MOVE_DOWN) || entity_collides(lvl, *this, MOVE_LEFT)) {
						set_centi_x(start_x);
						move_centipixels(0, -s * dir);
						handle_event(OBJECT_EVENT_STUCK);
						collided = true;
					}
				}
			}
			if(!collided) {
				if(dir < 0 || t.ignore_collide() || !is_standing(lvl, &land_info)) {
					continue;
				}
				if(land_info.collide_with && land_info.collide_with == standing_on_) {
					break;
				}
				collide_info = land_info;
			}

			landed = dy > 0;
			if(!collide_feet_fired && (dy < 0 || !standing)) {
				if(dy >= 0) {
					handle_event(OBJECT_EVENT_COLLIDE_FEET, collision_argument(collide_info).get());
					collide_feet_fired = true;
				} else {
					handle_event(OBJECT_EVENT_COLLIDE_HEAD, collision_argument(collide_info).get());
				}
			}
			if(collide_info.damage != 0 || land_info.damage != 0) {
				handle_event(OBJECT_EVENT_COLLIDE_DAMAGE,
				             damage_argument(std::max(collide_info.damage, land_info.damage)).get());
			}
			break;
		}
	}

	if(standing_on_ && fall_through_platforms_ == 0 && velocity_y_ >= 0) {
		int top = 0;
		if(platform_top_under_feet(*standing_on_, &top)) {
			const int d = top > feet_y() ? 1 : -1;
			for(int n = std::abs(top - feet_y()); n > 0; --n) {
				step_pixel_y(d);
				if(entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
					step_pixel_y(-d);
					break;
				}
			}
		}
	}

	bool side_collision = false, came_to_stand = false;
	if(whole) {
		// Made with the vertical part.
	} else if(stepping && dx != 0 && move_meets_nothing(lvl, dx, 0)) {
		move_centipixels(dx, 0);
		set_clear_of_ground(lvl.solidity_stamp());
	} else if(stepping && dx != 0 && walk_meets_only_flat_ground(lvl, dx)) {
		// Each pixel stepped stands, and trying a pixel up and back leaves
		// the height on a whole pixel.
		if(move_centipixels(dx, 0)) {
			set_centi_y(y() * 100);
			came_to_stand = came_to_stand || (!landed && !standing);
		}
	} else if(stepping && dx != 0) {
		const int dir = dx > 0 ? 1 : -1;
		const MOVE_DIRECTION probe = dx > 0 ? MOVE_RIGHT : MOVE_LEFT;
		const int steps = std::abs(dx);
		// The first pass moves without side tests and checks once at its end;
		// only when it ends inside something is the move redone, tested.
		for(int pass = 0; pass != 2; ++pass) {
			const bool tested = pass == 1;
			const int saved_x = centi_x(), saved_y = centi_y();
			for(int remaining = steps; remaining > 0 && !side_collision && !t.ignore_collide(); remaining -= 100) {
				if(t.object_level_collisions() && entity_pixels_collide_with_level(lvl, *this)) {
					handle_event(OBJECT_EVENT_COLLIDE_LEVEL);
				}
				const int before = is_standing(lvl);
				const int step_y = centi_y();
				const int s = std::min(remaining, 100);
				if(!move_centipixels(s * dir, 0)) {
					break;
				}

				int top = 0;
				if(standing_on_ && fall_through_platforms_ == 0 && velocity_y_ >= 0 &&
				   platform_top_under_feet(*standing_on_, &top)) {
					// Keep the feet on the platform's surface.
					while(feet_y() != top) {
						const int d = top > feet_y() ? 1 : -1;
						step_pixel_y(d);
						if(tested && entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
							step_pixel_y(-d);
							break;
						}
					}
				} else {
					collision_info after_info;
					const int after = is_standing(lvl, &after_info);
					if(before != 0 && after < before) {
						// Footing lost or reduced: look for it two pixels up
						// or down.
						const auto regain = [&](int d) {
							for(int i = 0; i != 2; ++i) {
								step_pixel_y(d);
								if(tested && entity_collides(lvl, *this, d > 0 ? MOVE_DOWN : MOVE_UP)) {
									return false;
								}
								if(is_standing(lvl) >= before) {
									return true;
								}
							}
							return false;
						};
						const int first = vertical_control() < 1 ? -1 : 1;
						if(!regain(first)) {
							set_centi_y(step_y);
							if(!regain(-first)) {
								set_centi_y(step_y);
							}
						}
					} else if(after != 0) {
						if(!landed && !standing && !standing_on_) {
							came_to_stand = true;
						}
						// Climb: rise while the feet are in the ground, at most
						// three pixels per pixel walked.
						for(int raise = 0; raise != 4; ++raise) {
							// The first try stands where `after` was taken.
							collision_info info = after_info;
							int stands = after;
							if(raise != 0) {
								info = collision_info();
								stands = is_standing(lvl, &info);
							}
							if(!stands) {
								step_pixel_y(1);
								break;
							}
							if(info.platform && vertical_control() >= 0) {
								if(raise == 0) {
									step_pixel_y(-1);
									if(tested && entity_collides(lvl, *this, MOVE_UP)) {
										set_centi_y(step_y);
									} else {
										step_pixel_y(1);
									}
								} else {
									step_pixel_y(1);
								}
								break;
							}
							step_pixel_y(-1);
							if((tested && entity_collides(lvl, *this, MOVE_UP)) || raise == 3) {
								set_centi_y(step_y);
								break;
							}
						}
						collision_info info;
						if(vertical_control() > 0 && is_standing(lvl, &info) && info.platform) {
							// Holding down steps off a platform.
							step_pixel_y(1);
							if(!is_standing(lvl) || (tested && entity_collides(lvl, *this, MOVE_DOWN))) {
								step_pixel_y(-1);
							}
						}
					}
				}

				if(tested && entity_collides(lvl, *this, centi_y() == step_y ? probe : MOVE_NONE, &collide_info)) {
					move_centipixels(-s * dir, 0);
					set_centi_y(step_y);
					side_collision = true;
				}
			}
			if(pass == 0) {
				if(!entity_collides(lvl, *this, MOVE_NONE)) {
					break;
				}
				set_centi_pos(saved_x, saved_y);
			}
		}
	}

	if(side_collision || came_to_stand) {
		handle_event(side_collision ? OBJECT_EVENT_COLLIDE_SIDE : OBJECT_EVENT_COLLIDE_FEET,
		             collision_argument(collide_info).get());
		if(collide_info.damage != 0) {
			handle_event(OBJECT_EVENT_COLLIDE_DAMAGE, damage_argument(collide_info.damage).get());
		}
	}

	stand_info = collision_info();
	if(velocity_y_ >= 0 && !fell_clear) {
		is_standing(lvl, &stand_info);
	}
	entity_ptr platform = stand_info.collide_with;
	if(platform && platform != standing_on_ && dy < platform->velocity_y()) {
		// Rising faster than the platform: passing through it.
		platform.reset();
	}
	if(standing_on_ && standing_on_ != platform) {
		velocity_x_ += standing_on_->last_move_x() * 100 + carry_x;
		velocity_y_ += standing_on_->last_move_y() * 100;
	}
	if(platform && platform != standing_on_) {
		velocity_y_ = 0;
		velocity_x_ -= platform->last_move_x() * 100 + platform->platform_motion_x();
		game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable(this));
		arg->add("jumped_on_by", variant(this));
		platform->handle_event(OBJECT_EVENT_JUMPED_ON, arg.get());
	}
	standing_on_ = platform;
	if(platform) {
		standing_on_prev_x_ = platform->feet_x();
		standing_on_prev_y_ = platform->feet_y();
	}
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

// ---------------------------------------------------------------------------
// Changing type and particle systems.

struct custom_object::type_update {
	const_custom_object_type_ptr type;
	game_logic::formula_variable_storage_ptr vars, tmp_vars;
	const frame *current_frame = nullptr;
	std::map<std::string, particle_system_ptr> particle_systems;
};

namespace
{
// The new initial values, with every variable the game changed (or added)
// carried over: a value still equal to the old initial value is a default and
// gives way to the new default.
game_logic::formula_variable_storage_ptr carry_variables(const game_logic::formula_variable_storage &old_storage,
                                                         const std::map<std::string, variant> &old_initial,
                                                         const std::map<std::string, variant> &new_initial)
{
	game_logic::formula_variable_storage_ptr result(new game_logic::formula_variable_storage(new_initial));
	for(const std::string &name : old_storage.keys()) {
		const variant value = old_storage.get_value(name);
		const auto initial = old_initial.find(name);
		if(initial != old_initial.end() && initial->second == value) {
			continue;
		}
		result->set_value(name, value);
	}
	return result;
}
} // namespace

void custom_object::prepare_type_update(const const_custom_object_type_ptr &new_type, type_update &update) const
{
	update.type = current_variations_.empty() ? new_type : new_type->get_variation(current_variations_);
	update.current_frame = &update.type->get_frame(frame_name_);
	for(const auto &item : particle_systems_) {
		const particle_system_ptr system = update.type->particle_system_factory_for(item.second->type())->create(*this);
		system->set_type(item.second->type());
		update.particle_systems[item.first] = system;
	}
}

void custom_object::check_update_type(const const_custom_object_type_ptr &new_type) const
{
	type_update update;
	prepare_type_update(new_type, update);
}

void custom_object::update_type(const_custom_object_type_ptr old_type, const_custom_object_type_ptr new_type)
{
	if(old_type != base_type_) {
		return;
	}
	type_update update;
	prepare_type_update(new_type, update);
	update.vars = carry_variables(*vars_, old_type->variables(), update.type->variables());
	update.tmp_vars = carry_variables(*tmp_vars_, old_type->tmp_variables(), update.type->tmp_variables());

	// Nothing below can fail.
	if(next_animation_formula_ == type_->next_animation_formula()) {
		next_animation_formula_ = update.type->next_animation_formula();
	}
	base_type_ = new_type;
	type_ = update.type;
	vars_ = update.vars;
	tmp_vars_ = update.tmp_vars;
	frame_ = update.current_frame;
	particle_systems_.swap(update.particle_systems);
	recalculate_rects();
}

void custom_object::set_variations(const std::vector<std::string> &names)
{
	const const_custom_object_type_ptr in_use = names.empty() ? base_type_ : base_type_->get_variation(names);
	const frame *current = &in_use->get_frame(frame_name_);
	current_variations_ = names;
	type_ = in_use;
	frame_ = current;
	recalculate_rects();
}

void custom_object::add_particle_system(const std::string &key, const std::string &type)
{
	const particle_system_ptr system = type_->particle_system_factory_for(type)->create(*this);
	particle_systems_[key] = system;
	system->set_type(type);
}

// ---------------------------------------------------------------------------
// The saved object node.

variant vector_to_variant(const std::vector<int> &values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(int n : values) {
		items.emplace_back(n);
	}
	return variant(&items);
}

variant vector_to_variant(const std::vector<decimal> &values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(const decimal &d : values) {
		items.emplace_back(d);
	}
	return variant(&items);
}

namespace
{
// Items of a comma-separated text, blanks around them stripped, empty ones
// dropped.
std::vector<std::string> split_items(const std::string &text)
{
	std::vector<std::string> items;
	size_t begin = 0;
	while(begin <= text.size()) {
		size_t end = text.find(',', begin);
		if(end == std::string::npos) {
			end = text.size();
		}
		size_t a = begin, b = end;
		while(a < b && std::isspace(static_cast<unsigned char>(text[a]))) {
			++a;
		}
		while(b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) {
			--b;
		}
		if(a < b) {
			items.push_back(text.substr(a, b - a));
		}
		begin = end + 1;
	}
	return items;
}

std::string join_items(const std::vector<std::string> &items)
{
	std::string text;
	for(const std::string &item : items) {
		if(!text.empty()) {
			text += ",";
		}
		text += item;
	}
	return text;
}

std::string node_position(const variant &v)
{
	const variant::debug_info *info = v.get_debug_info();
	return info && info->filename ? " at " + info->message() : std::string();
}

// A schedule of pixels: a list of ints, or a text of comma-separated ints.
std::vector<int> schedule_positions(const variant &v)
{
	if(!v.is_string()) {
		return v.as_list_int();
	}
	std::vector<int> result;
	for(const std::string &item : split_items(v.as_string())) {
		char *end = nullptr;
		errno = 0;
		const long n = std::strtol(item.c_str(), &end, 10);
		ASSERT_MSG(*end == '\0' && errno == 0 && n >= INT_MIN && n <= INT_MAX, "BAD NUMBER IN OBJECT SCHEDULE: '", item,
		           "'", node_position(v));
		result.push_back(static_cast<int>(n));
	}
	return result;
}

// The raw value of a draw scale: an int, or (for values beyond 32 bits) a
// text of the whole 64-bit number.
decimal draw_scale_from_variant(const variant &v)
{
	if(!v.is_string()) {
		return decimal::from_raw_value(v.as_int());
	}
	const std::string &text = v.as_string();
	char *end = nullptr;
	errno = 0;
	const long long raw = std::strtoll(text.c_str(), &end, 10);
	ASSERT_MSG(!text.empty() && *end == '\0' && errno == 0, "BAD draw_scale IN OBJECT NODE: '", text, "'",
	           node_position(v));
	return decimal::from_raw_value(raw);
}

variant draw_scale_to_variant(const decimal &scale)
{
	const int64_t raw = scale.value();
	if(raw >= INT_MIN && raw <= INT_MAX) {
		return variant(static_cast<int>(raw));
	}
	return variant(std::to_string(raw));
}

// Reads a dimension text into the strong and weak sets.
void read_dimension_text(const std::string &text, unsigned int *strong, unsigned int *weak)
{
	*strong = *weak = 0;
	for(const std::string &item : split_items(text)) {
		if(item == "level_only") {
			continue;
		}
		if(item[0] == '~') {
			*weak |= 1u << get_solid_dimension_id(item.substr(1));
		} else {
			*strong |= 1u << get_solid_dimension_id(item);
		}
	}
}

// Ids set in a mask but never named (types that list no dimensions hold all
// 32) have no text and are left out.
variant dimension_text(unsigned int strong, unsigned int weak)
{
	std::vector<std::string> items;
	const int named = get_num_solid_dimensions();
	for(int id = 0; id != 32 && id < named; ++id) {
		if(strong & (1u << id)) {
			items.push_back(get_solid_dimension_key(id));
		}
		if(weak & (1u << id)) {
			items.push_back("~" + get_solid_dimension_key(id));
		}
	}
	return variant(items.empty() ? std::string("level_only") : join_items(items));
}

variant write_difficulty(int value)
{
	const std::string *name = difficulty_table().name_of(value);
	return name ? variant(*name) : variant(value);
}

// The object a "parent" text names: "deserialize('<identity>')" as the
// value writers give it, or a bare identity. The text is parsed, never run
// as a formula, and the identity only looked up among the objects of the
// load.
variant parent_reference(const variant &node_value)
{
	const std::string &text = node_value.as_string();
	std::string identity = text;
	static const std::string PREFIX = "deserialize(";
	if(text.compare(0, PREFIX.size(), PREFIX) == 0 && text.size() >= PREFIX.size() + 3 && text.back() == ')') {
		const char quote = text[PREFIX.size()];
		const size_t close = text.size() - 2;
		ASSERT_MSG((quote == '\'' || quote == '"') && text[close] == quote, "BAD parent IN OBJECT NODE: '", text, "'",
		           node_position(node_value));
		identity = text.substr(PREFIX.size() + 1, close - PREFIX.size() - 1);
	}
	variant::serialized_address address = 0;
	ASSERT_MSG(game_logic::parse_serialization_identity(identity, &address), "BAD parent IN OBJECT NODE: '", text, "'",
	           node_position(node_value));
	return variant::from_serialized_address(address);
}
} // namespace

void custom_object::read_saved_node(const variant &node)
{
	// Steps up to "variations" take their defaults from the type the node
	// names; later ones from the varied type.
	if(!type_->respawns()) {
		respawn_ = false;
	}

	if(node.has_key("platform_area")) {
		set_platform_area(rect_from_variant(node["platform_area"]));
	}

	const variant x_schedule = node["x_schedule"], y_schedule = node["y_schedule"];
	const variant rotation_schedule = node["rotation_schedule"];
	if(!x_schedule.is_null()) {
		ensure_position_schedule().x_pos = schedule_positions(x_schedule);
	}
	if(!y_schedule.is_null()) {
		ensure_position_schedule().y_pos = schedule_positions(y_schedule);
	}
	if(!rotation_schedule.is_null()) {
		ensure_position_schedule().rotation = rotation_schedule.as_list_decimal();
	}
	if(position_schedule_) {
		position_schedule_->speed = node["schedule_speed"].as_int(position_schedule_->speed);
		position_schedule_->base_cycle = node["schedule_base_cycle"].as_int(position_schedule_->base_cycle);
		if(node["schedule_expires"].as_bool()) {
			position_schedule_->expires = true;
		}
	}

	if(node.has_key("draw_area")) {
		draw_area_.reset(new rect(node["draw_area"].as_string()));
	}
	if(node.has_key("draw_scale")) {
		draw_scale_.reset(new decimal(draw_scale_from_variant(node["draw_scale"])));
	}
	if(node.has_key("activation_area")) {
		activation_area_.reset(new rect(rect_from_variant(node["activation_area"])));
	}
	if(node.has_key("clip_area")) {
		clip_area_.reset(new rect(rect_from_variant(node["clip_area"])));
	}

	if(node.has_key("variations")) {
		set_variations(split_items(node["variations"].as_string()));
	}

	const std::pair<int, int> type_parallax =
	    type_->parallax_scale_millis() ? *type_->parallax_scale_millis() : std::pair<int, int>(1000, 1000);
	if(node.has_key("parallax_scale_x") || node.has_key("parallax_scale_y")) {
		parallax_scale_millis_.reset(new std::pair<int, int>(node["parallax_scale_x"].as_int(type_parallax.first),
		                                                     node["parallax_scale_y"].as_int(type_parallax.second)));
	} else {
		parallax_scale_millis_.reset(new std::pair<int, int>(type_parallax));
	}

	min_difficulty_ = difficulty_from_variant(node["min_difficulty"]);
	max_difficulty_ = difficulty_from_variant(node["max_difficulty"]);

	vars_->read(node["vars"]);

	unsigned int solid = type_->solid_dimensions(), weak_solid = type_->weak_solid_dimensions();
	unsigned int collide = type_->collide_dimensions(), weak_collide = type_->weak_collide_dimensions();
	if(node.has_key("solid_dimensions")) {
		read_dimension_text(node["solid_dimensions"].as_string(), &solid, &weak_solid);
	}
	if(node.has_key("collide_dimensions")) {
		read_dimension_text(node["collide_dimensions"].as_string(), &collide, &weak_collide);
	}
	set_solid_dimensions(solid, solid | weak_solid);
	set_collide_dimensions(collide, collide | weak_collide);

	const variant tags = node["tags"];
	if(!tags.is_null()) {
		tags_ = new game_logic::map_formula_callable(tags);
	}

	if(node.has_key("draw_color")) {
		draw_color_.reset(new graphics::color_transform(node["draw_color"]));
	}

	if(node.has_key("label")) {
		set_label(node["label"].as_string());
	} else {
		set_random_label();
	}

	frame_ = &type_->get_frame(frame_name_);
	recalculate_rects();

	init_event_handlers(type_->callable_definition(), node, event_handlers_);
	can_interact_with_ = get_event_handler(OBJECT_EVENT_INTERACT) != nullptr;

	const variant text = node["text"];
	if(!text.is_null()) {
		set_text(text["text"].as_string(), text["font"].as_string(), text["size"].as_int(2), text["align"].as_int(-1));
	}
	if(node.has_key("particles")) {
		for(const std::string &name : split_items(node["particles"].as_string())) {
			add_particle_system(name, name);
		}
	}
	for(const variant &doc : node["lights"].as_list()) {
		if(const light_ptr l = light::create_light(doc)) {
			lights_.push_back(l);
		}
	}
	if(node.has_key("parent")) {
		parent_pending_ = parent_reference(node["parent"]);
	}
	if(node.has_key("attached_objects")) {
		// Resolved in place when the load's read scope ends, so an object
		// later in the document is found too.
		for(const std::string &item : split_items(node["attached_objects"].as_string())) {
			variant::serialized_address address = 0;
			if(game_logic::parse_serialization_identity(item, &address)) {
				attached_pending_.push_back(variant::from_serialized_address(address));
			}
		}
	}
	platform_offsets_ =
	    node.has_key("platform_offsets") ? node["platform_offsets"].as_list_int() : type_->platform_offsets();
}

custom_object::position_schedule &custom_object::ensure_position_schedule()
{
	if(!position_schedule_) {
		position_schedule_.reset(new position_schedule);
	}
	return *position_schedule_;
}

variant custom_object::write() const
{
	// Identities are numbers of one write: a write outside a save numbers
	// its own references.
	std::unique_ptr<game_logic::pml_formula_callable_serialization_scope> own_scope;
	if(!game_logic::pml_formula_callable_serialization_scope::is_active()) {
		own_scope.reset(new game_logic::pml_formula_callable_serialization_scope);
	}

	variant_map_builder node;
	node.add("_addr", variant(game_logic::serialization_identity(this)));
	if(created_) {
		node.add("created", variant(1));
	}
	const std::pair<int, int> type_parallax =
	    type_->parallax_scale_millis() ? *type_->parallax_scale_millis() : std::pair<int, int>(1000, 1000);
	if(parallax_scale_millis_ && *parallax_scale_millis_ != type_parallax) {
		node.add("parallax_scale_x", variant(parallax_scale_millis_->first));
		node.add("parallax_scale_y", variant(parallax_scale_millis_->second));
	}
	if(platform_area_) {
		node.add("platform_area", rect_to_variant(*platform_area_));
	}
	if(always_active_) {
		node.add("always_active", variant(1));
	}
	if(activation_border_ != base_type_->activation_border()) {
		node.add("activation_border", variant(activation_border_));
	}
	if(position_schedule_) {
		node.add("schedule_speed", variant(position_schedule_->speed));
		if(!position_schedule_->x_pos.empty()) {
			node.add("x_schedule", vector_to_variant(position_schedule_->x_pos));
		}
		if(!position_schedule_->y_pos.empty()) {
			node.add("y_schedule", vector_to_variant(position_schedule_->y_pos));
		}
		if(!position_schedule_->rotation.empty()) {
			node.add("rotation_schedule", vector_to_variant(position_schedule_->rotation));
		}
		if(position_schedule_->base_cycle != 0) {
			node.add("schedule_base_cycle", variant(position_schedule_->base_cycle));
		}
		if(position_schedule_->expires) {
			node.add("schedule_expires", variant(1));
		}
	}
	if(!attached_objects().empty()) {
		std::vector<std::string> ids;
		for(const entity_ptr &e : attached_objects()) {
			ids.push_back(game_logic::serialization_identity(e.get()));
		}
		node.add("attached_objects", variant(join_items(ids)));
	}
	if(!current_variations_.empty()) {
		node.add("variations", variant(join_items(current_variations_)));
	}
	if(draw_color_) {
		node.add("draw_color", draw_color_->write());
	}
	if(!label().empty()) {
		node.add("label", variant(label()));
	}
	if(cycle_ != 0) {
		node.add("cycle", variant(cycle_));
	}
	if(frame_name_ != "default") {
		node.add("current_frame", variant(frame_name_));
	}
	node.add("custom", variant("yes"));
	node.add("type", variant(type_->id()));
	node.add("x", variant(x()));
	node.add("y", variant(y()));
	node.add("velocity_x", variant(velocity_x_));
	node.add("velocity_y", variant(velocity_y_));
	// The reader defaults these to 0 and respawn to the type's.
	if(accel_x_ != 0) {
		node.add("accel_x", variant(accel_x_));
	}
	if(accel_y_ != 0) {
		node.add("accel_y", variant(accel_y_));
	}
	if(gravity_shift_ != 0) {
		node.add("gravity_shift", variant(gravity_shift_));
	}
	if(!respawn_ && type_->respawns()) {
		node.add("respawn", variant(0));
	}
	if(platform_motion_x() != 0) {
		node.add("platform_motion_x", variant(platform_motion_x()));
	}
	if(solid_dimensions() != type_->solid_dimensions() ||
	   weak_solid_dimensions() != (type_->solid_dimensions() | type_->weak_solid_dimensions())) {
		node.add("solid_dimensions", dimension_text(solid_dimensions(), weak_solid_dimensions()));
	}
	if(collide_dimensions() != type_->collide_dimensions() ||
	   weak_collide_dimensions() != (type_->collide_dimensions() | type_->weak_collide_dimensions())) {
		node.add("collide_dimensions", dimension_text(collide_dimensions(), weak_collide_dimensions()));
	}
	if(hitpoints_ != base_type_->hitpoints() || max_hitpoints_ != 0) {
		node.add("hitpoints", variant(hitpoints_));
		node.add("max_hitpoints", variant(base_type_->hitpoints() + max_hitpoints_));
	}
	if(zorder_ != base_type_->zorder()) {
		node.add("zorder", variant(zorder_));
	}
	if(zsub_order_ != base_type_->zsub_order()) {
		node.add("zsub_order", variant(zsub_order_));
	}
	node.add("face_right", variant(face_right() ? 1 : 0));
	if(upside_down()) {
		node.add("upside_down", variant(1));
	}
	node.add("time_in_frame", variant(time_in_frame_));
	if(time_in_frame_delta_ != 1) {
		node.add("time_in_frame_delta", variant(time_in_frame_delta_));
	}
	if(has_feet_ != base_type_->has_feet()) {
		node.add("has_feet", variant(has_feet_ ? 1 : 0));
	}
	if(group() >= 0) {
		node.add("group", variant(group()));
	}
	for(size_t id = 0; id != event_handlers_.size(); ++id) {
		if(event_handlers_[id]) {
			node.add("on_" + object_event_name_from_id(static_cast<int>(id)), event_handlers_[id]->str_var());
		}
	}
	if(!vars_->equal_to(type_->variables())) {
		node.add("vars", vars_->write());
	}
	if(tags_->values() != type_->tags()) {
		node.add("tags", tags_->write());
	}
	if(custom_type_.is_map()) {
		node.add("custom_type", custom_type_);
	}
	if(text_) {
		variant_map_builder text;
		text.add("text", variant(text_->text));
		if(text_->font) {
			text.add("font", variant(text_->font->id()));
		}
		text.add("size", variant(text_->size));
		text.add("align", variant(text_->align));
		node.add("text", text.build());
	}
	if(draw_area_) {
		node.add("draw_area", variant(draw_area_->to_string()));
	}
	if(draw_scale_) {
		node.add("draw_scale", draw_scale_to_variant(*draw_scale_));
	}
	if(activation_area_) {
		node.add("activation_area", rect_to_variant(*activation_area_));
	}
	if(clip_area_) {
		node.add("clip_area", rect_to_variant(*clip_area_));
	}
	std::vector<std::string> saved_particles;
	for(const auto &item : particle_systems_) {
		if(item.second->should_save()) {
			saved_particles.push_back(item.first);
		}
	}
	if(!saved_particles.empty()) {
		node.add("particles", variant(join_items(saved_particles)));
	}
	for(const light_ptr &l : lights_) {
		node.add("lights", l->write());
	}
	if(parent_) {
		std::string text;
		variant(parent_.get()).serialize_to_string(text);
		node.add("parent", variant(text));
	}
	if(!parent_pivot_.empty()) {
		node.add("pivot", variant(parent_pivot_));
	}
	if(min_difficulty_ != -1) {
		node.add("min_difficulty", write_difficulty(min_difficulty_));
	}
	if(max_difficulty_ != -1) {
		node.add("max_difficulty", write_difficulty(max_difficulty_));
	}
	if(!platform_offsets_.empty()) {
		node.add("platform_offsets", vector_to_variant(platform_offsets_));
	}
	if(use_absolute_screen_coordinates_ != base_type_->use_absolute_screen_coordinates()) {
		node.add("use_absolute_screen_coordinates", variant(use_absolute_screen_coordinates_ ? 1 : 0));
	}
	return node.build();
}
