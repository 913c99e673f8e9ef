#pragma once
// custom_object: the one concrete kind of game object. Its appearance,
// physics and behaviour come from a shared, immutable custom_object_type and
// from the per-object state below; every character, item, trigger and piece
// of scenery of a level is one.
//
// Behaviour is a set of event handlers, formulas run with the object as
// their context. A handler's value is executed as commands against the
// object. Errors of a handler stay inside it: they end that handler's run,
// are kept as the last event error, and the game goes on.
//
// Every live object is in all_custom_objects() and in
// custom_objects_of_type() of its base type's id from construction to
// destruction. Game thread only: nothing here is locked.

#include <climits>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_variable_storage.hpp"
#include "gui/vector_text.hpp"
#include "gui/widget.hpp"
#include "objects/custom_object_rare_state.hpp"
#include "objects/custom_object_registry.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/particle_system.hpp"
#include "scenery/blur_info.hpp"
#include "scenery/light.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

union SDL_Event;
class variant_map_builder;

namespace game_logic
{
class formula_variable_storage;
typedef boost::intrusive_ptr<formula_variable_storage> formula_variable_storage_ptr;
struct command_list;
class flat_commands;
} // namespace game_logic

namespace graphics
{
class color_transform;
class raster_distortion;
} // namespace graphics

class custom_object;
typedef boost::intrusive_ptr<custom_object> custom_object_ptr;
struct collision_info;

class custom_object : public entity, public light_owner
{
public:
	// Positions to follow cycle by cycle, from the object's base cycle on.
	struct position_schedule {
		int speed = 1;
		int base_cycle = 0;
		bool expires = false;
		std::vector<int> x_pos, y_pos;
		std::vector<decimal> rotation;
	};

	// One handler running: the handling object's type, the event, and
	// whether its commands (rather than its formula) are being run.
	struct event_call_stack_entry {
		const custom_object_type *type;
		int event_id;
		bool executing_commands;
	};

	// Start-up hook, called before the object script functions start: the
	// profiler learns to name object types and events.
	static void init();

	// A new object of the type at pixel (x, y); no event is raised. An
	// unknown type fails an assertion.
	custom_object(const std::string &type, int x, int y, bool face_right);
	// From a saved object node.
	explicit custom_object(variant node);
	// Member by member, except what belongs to the source's running
	// handlers and its place in a level (queued commands, event arguments,
	// widgets, the position schedule, the platform area, a pending parent):
	// those start afresh. Variables, tags and rectangles are copied, not
	// shared. The label is kept.
	custom_object(const custom_object &other);
	custom_object &operator=(const custom_object &) = delete;
	~custom_object() override;

	// Objects are made and freed by the hundred every cycle (a level's
	// rewind history copies all of them); their blocks are kept per size on
	// the thread that frees them and reused, never given back (the record
	// arena, core/record_arena.hpp).
	static void *operator new(std::size_t size);
	static void operator delete(void *p, std::size_t size);

	const_custom_object_type_ptr type() const override { return type_; }
	const_editor_entity_info_ptr editor_info() const override { return type_->editor_info(); }
	const const_custom_object_type_ptr &base_type() const { return base_type_; }
	const std::string &frame_name() const { return frame_name_; }
	int max_hitpoints() const { return type_->hitpoints() + max_hitpoints_; }
	int sound_volume() const { return sound_volume_; }
	int time_in_frame_delta() const { return time_in_frame_delta_; }
	int accel_x() const { return accel_x_; }
	int accel_y() const { return accel_y_; }
	bool created() const { return created_; }

	// Switches to the animation without moving the feet and without events;
	// a frame velocity x is taken in the facing direction.
	void apply_frame(const std::string &name);

	// --- Events. ---
	// Any name is accepted; one never seen before gets a new id.
	bool handle_event(const std::string &event, const game_logic::formula_callable *context = nullptr) override;
	// True when the object has a handler for the event (even one that
	// failed); false when it has none or is dead outside its own "die".
	bool handle_event(int event, const game_logic::formula_callable *context = nullptr) override;
	// As handle_event, but only the first handler is evaluated and its value
	// is queued instead of executed, so that a pass over many objects sees
	// the state before any of them changes it.
	bool handle_event_delay(int event, const game_logic::formula_callable *context = nullptr) override;
	void resolve_delayed_events() override;
	// Runs a handler's value: lists element by element, command objects
	// against this object. False when a swallow_event() was met.
	bool execute_command(const variant &value) override;
	// Raises "create" the first time only.
	bool create_object() final;

	// The object's own handler of the event (not the type's), or null.
	game_logic::const_formula_ptr get_event_handler(int event) const override;
	void set_event_handler(int event, game_logic::const_formula_ptr handler) override;

	// The context of this object's innermost running handler ("arg"); null
	// when none runs, or when it was given none.
	const game_logic::formula_callable *event_arg() const { return event_arg_; }

	// Every handler run, innermost last (the "call_stack" field and the
	// profiler read it).
	static const std::vector<event_call_stack_entry> &event_call_stack();
	// Exchanges the stack with other: a speech dialog runs its sequence on an
	// empty stack and puts the old one back afterwards.
	static void swap_event_call_stack(std::vector<event_call_stack_entry> &other);
	// Handlers evaluated since the game loop last reset it.
	static int &handler_run_counter();
	// The text of the last handler error, or null when there is none.
	static const std::string *last_event_error();
	static void clear_last_event_error();

	// --- Script values. ---
	// A name is looked up among the built-in fields, the type's properties,
	// tmp, vars, the type's declared variables and last the argument of the
	// innermost running handler ("arg" is that argument itself). Reading
	// never creates a variable. The fields that need a level read null
	// while no level is current.
	variant get_value(const std::string &key) const override;
	// Slots of custom_object_callable: the built-in fields, then the
	// properties of the object's type. Any other slot fails an assertion.
	variant get_value_by_slot(int slot) const override;
	// A built-in field, else a property with a setter, else the parallax
	// names "xscale" and "yscale", else a var of that name.
	void set_value(const std::string &key, const variant &value) override;
	// A slot naming nothing writable is ignored (warned once per field while
	// the debug preference is on).
	void set_value_by_slot(int slot, const variant &value) override;
	// Every built-in field whose value is not null.
	void get_inputs(std::vector<game_logic::callable_input> *inputs) const override;
	// With the object function table and no field definition, so names are
	// looked up at run time.
	game_logic::formula_ptr create_formula(const variant &text) override;
	// The object's own colour, else opaque white.
	const graphics::color_transform &draw_color() const;

	// --- Entity operations. ---
	custom_object *as_custom_object() override { return this; }
	variant write() const override;
	void draw(int x, int y) const override;
	void draw_group() const override;
	// Puts the object's distortion, if any, into the raster.
	void setup_drawing() const override;
	void set_zsub_order(int value) override
	{
		zsub_order_ = value;
		note_changed();
	}
	int parallax_scale_millis_x() const override;
	int parallax_scale_millis_y() const override;
	int zorder() const override { return zorder_; }
	int zsub_order() const override { return zsub_order_; }
	const std::pair<int, int> *parallax_scale_millis() const override { return parallax_scale_millis_.get(); }
	int velocity_x() const override { return velocity_x_; }
	int velocity_y() const override { return velocity_y_; }
	bool destroyed() const override { return hitpoints_ <= 0; }
	int surface_friction() const override { return type_->surface_friction(); }
	int surface_traction() const override { return type_->surface_traction(); }
	bool point_collides(int x, int y) const override;
	bool rect_collides(const rect &r) const override;
	bool solid_platform() const override { return type_->solid_platform(); }
	const frame &default_frame() const override { return type_->default_frame(); }
	const frame &current_frame() const override { return *frame_; }
	rect draw_rect() const override;
	bool has_feet() const override { return has_feet_ && solid_shape(); }
	bool body_harmful() const override { return type_->body_harmful(); }
	int time_in_frame() const override { return time_in_frame_; }
	int teleport_offset_x() const override { return type_->teleport_offset_x(); }
	int teleport_offset_y() const override { return type_->teleport_offset_y(); }
	bool no_move_to_standing() const override { return type_->no_move_to_standing(); }
	bool reverse_global_vertical_zordering() const override { return type_->reverse_global_vertical_zordering(); }
	entity_ptr standing_on() const override { return standing_on_; }
	void die_silently() override { hitpoints_ = 0; }
	bool is_active(const rect &screen_area) const override;
	activity_bounds activity() const override;
	bool dies_on_inactive() const override { return type_->dies_on_inactive(); }
	bool always_active() const override { return always_active_ || type_->always_active(); }
	// The difficulty range the object appears in; -1 for no bound.
	int min_difficulty() const { return rare_or_none().min_difficulty; }
	int max_difficulty() const { return rare_or_none().max_difficulty; }
	void set_min_difficulty(int value)
	{
		if(rare_ || value != -1) {
			rare().min_difficulty = value;
		}
	}
	void set_max_difficulty(int value)
	{
		if(rare_ || value != -1) {
			rare().max_difficulty = value;
		}
	}
	game_logic::formula_variable_storage *vars() override { return vars_.get(); }
	const game_logic::formula_variable_storage *vars() const override { return vars_.get(); }
	bool body_passthrough() const override { return type_->body_passthrough(); }
	void set_sound_volume(int volume) override;
	int mass() const override { return type_->mass(); }
	entity_ptr clone() const override;
	entity_ptr backup() const override;
	// --- Small operations. ---
	// Hitpoints 0 and the "die" event.
	void die();
	// Null drops the trail; an object that has one takes only b's settings
	// and keeps its copies; otherwise the object gets a copy of b.
	void set_blur(const blur_info *b);
	const std::shared_ptr<blur_info> &blur() const { return rare_or_none().blur; }
	// Gives the object a colour of its own (opaque white) unless it has one.
	void make_draw_color();
	void remove_particle_system(const std::string &name);

	// --- References to other objects. ---
	// Releases the objects that only other unreachable objects refer to
	// (through the links below and object values in vars and tmp, in lists
	// and maps), reporting on standard error. Every surviving object keeps
	// all its references.
	static void run_garbage_collection();
	// Points standing_on, parent and object values in vars and tmp (in
	// lists and maps too) at the copies. An object value without a copy
	// gets an exact copy, entered in the map so that every reference to it
	// shares that one. Shared lists and maps are copied, never changed.
	void remap_references(copy_map &copies) override;
	// The links become null and every var and tmp value null; the names stay.
	void cleanup_references() override;
	// --- Vehicles. ---
	// A vehicle type without a driver.
	bool is_vacant_vehicle() const override;
	// The passenger leaves the level and drives this vehicle; a player
	// instead drives a player copy of the vehicle that takes the vehicle's
	// place. Null does nothing.
	void board_vehicle(level_view &lvl, entity_ptr passenger) override;
	// The driver returns to the level facing against the vehicle's motion; a
	// player copy leaves a plain copy of the vehicle behind. Nothing happens
	// without a driver.
	void unboard_vehicle(level_view &lvl) override;
	const entity_ptr &driver() const { return driver_; }
	// Kept for the registries.
	int registry_place(custom_object_registry::kind k) const
	{
		return k == custom_object_registry::EVERY_OBJECT ? every_object_place_ : type_place_;
	}
	void set_registry_place(custom_object_registry::kind k, int place)
	{
		(k == custom_object_registry::EVERY_OBJECT ? every_object_place_ : type_place_) = place;
	}
	bool can_interact_with() const override { return can_interact_with_; }
	bool serializable() const override { return type_->serializable(); }
	std::string debug_description() const override { return type_->id(); }
	int hitpoints() const override { return hitpoints_; }
	int animation_change_count() const override { return animation_change_count_; }
	bool allow_level_collisions() const override { return type_->static_object() || !type_->collides_with_level(); }
	const light_list &lights() const override { return rare_or_none().lights; }
	// Its lights follow its midpoint.
	point light_centre() const override { return midpoint(); }
	void swap_lights(light_list &lights) override
	{
		if(rare_ || !lights.empty()) {
			rare().lights.swap(lights);
		}
	}
	bool exists_at_difficulty(int difficulty) const override;
	int parent_depth(bool *top_is_human = nullptr, int depth = 0) const override;
	int process_rank(const player_info *player) const override;
	bool editor_force_standing() const override { return type_->editor_force_standing(); }
	bool mouse_event_swallowed() const override { return swallow_mouse_event_; }
	// For callers that run handlers outside an event, such as display buttons.
	void clear_mouse_event_swallowed() { swallow_mouse_event_ = false; }
	void set_widgets(std::vector<gui::widget_ptr> widgets) override
	{
		if(rare_ || !widgets.empty()) {
			rare().widgets = std::move(widgets);
		}
	}
	// Replaces the vector texts whole; they draw after the widgets.
	void set_vector_texts(std::vector<gui::vector_text_ptr> texts)
	{
		if(rare_ || !texts.empty()) {
			rare().vector_text = std::move(texts);
		}
	}
	const std::vector<gui::vector_text_ptr> &vector_texts() const { return rare_or_none().vector_text; }
	gui::widget_ptr get_widget_by_id(const std::string &id) const override;
	bool get_clip_area(rect *clip_area) const override;
	bool use_absolute_screen_coordinates() const override { return use_absolute_screen_coordinates_; }
	// Inline, like the frame: recalculate_rects asks for both shapes at
	// every move.
	const const_solid_info_ptr &solid() const override
	{
		if(!type_->has_solid()) {
			return no_shape_;
		}
		return frame_->solid() ? frame_->solid() : type_->solid();
	}
	// The platform's top bent by platform_offsets() as seen at level x; the
	// plain platform rectangle outside it.
	rect platform_rect_at(int x) const override;
	// Slope of that surface at x, 45 for one pixel down per pixel rightwards.
	int platform_slope_at(int x) const override;
	// Slope of the level ground under the feet, 45 for one pixel up per pixel
	// in the facing direction; 0 when not standing. Range 1 looks at the next
	// pixels only, larger ranges sample the ground that far ahead and behind.
	int slope_standing_on(int range) const;
	const const_solid_info_ptr &platform() const override
	{
		if(rare_) {
			if(rare_->platform_solid_info) {
				return rare_->platform_solid_info;
			}
			if(rare_->platform_area) {
				return no_shape_;
			}
		}
		return type_->platform();
	}
	void reset_transient_state() override;
	void finish_loading() override;

	// Hands an input event to the object's widgets; true when one claimed it.
	virtual bool handle_sdl_event(const SDL_Event &event, bool claimed);
	// Up or down held by a player; 0 for every other object.
	virtual int vertical_control() const { return 0; }

	// --- Standing, surface and activity. ---
	// 0 without feet or with nothing under them; 2 on the front foot (or the
	// single feet point), 1 on the back foot only. Platforms count only while
	// the object is not falling through them.
	// Where a move that met nothing left the feet, only an object could
	// carry them (see feet_clear_at_): that answer comes without a call, as
	// it does for most objects in the air most of the time.
	int is_standing(const level_view &lvl, collision_info *info = nullptr) const
	{
		if(feet_clear_at_ != 0 && weak_solid_dimensions() == 0 && feet_clear_at_ == lvl.standability_stamp() &&
		   known_clear_of_ground(lvl.solidity_stamp()) && !lvl.may_have_platform_chars()) {
			return 0;
		}
		return test_standing(lvl, info);
	}
	// Whether something can stand on this object at level pixel (x, y): on
	// its body (unless harmful or passable) or on its frame's platform, which
	// catches points it passed on its way since the previous cycle.
	bool is_standable(int x, int y, int *friction = nullptr, int *traction = nullptr,
	                  int *adjust_y = nullptr) const override;
	// Puts the object on the ground within max_pixels, or leaves it at its
	// height (on whole pixels) and gives false.
	bool move_to_standing(level_view &lvl, int max_pixels = 10000) override;
	// By whole pixels, with everything that remembers a position.
	void shift_position(int dx, int dy) override;

	// --- One cycle. ---
	// Counters, one-time events, schedules, the animation clock, water,
	// movement against the level, then the per-cycle events. An object that
	// starts its cycle overlapping solid ground is reported and put clear of
	// it; when that fails it does not move this cycle.
	void process(level_view &lvl) override;
	// The tail of the cycle: "process", the frame's process event, "timer",
	// the driver of a vehicle, lights. Inlined into process().
	[[gnu::always_inline]] inline void process_cycle_events(level_view &lvl);
	// Steps every particle system in key order, dropping those that end.
	void process_particle_systems();
	void set_driver_position();
	// Switches animation keeping the feet in place, restarting the clock and
	// raising the leave and enter events. A new solid area that overlaps the
	// level gets "change_animation_failure" to resolve it; when the handlers
	// cannot, the change is undone (reported, never fatal).
	void change_animation(const std::string &name);

	// Motion state as the field writes set it.
	int cycle() const { return cycle_; }
	decimal rotate() const { return rotate_; }
	void set_velocity(int x, int y)
	{
		velocity_x_ = x;
		velocity_y_ = y;
	}
	void set_accel(int x, int y)
	{
		accel_x_ = x;
		accel_y_ = y;
	}
	void set_position_schedule(const position_schedule &schedule)
	{
		position_schedule_.reset(new position_schedule(schedule));
	}
	void set_activation_border(int border)
	{
		activation_border_ = border;
		note_changed();
	}
	void set_fall_through_platforms(int cycles) { fall_through_platforms_ = cycles; }
	void set_parent(const entity_ptr &parent, const std::string &pivot)
	{
		rare_state &r = rare();
		r.parent = parent;
		r.parent_pivot = pivot;
		r.parent_prev_x = INT_MIN;
	}
	const rect &previous_water_bounds() const { return previous_water_bounds_; }

	// --- Text and drawing state. ---
	// Replaces the object's text by a new record (alpha 255). A font id
	// that names no font leaves the record without a font, so it is not
	// drawn, and fails an assertion.
	void set_text(const std::string &text, const std::string &font, int size, int align);
	const custom_object_text_ptr &text() const { return rare_or_none().text; }
	// The outline points of a custom draw, in drawing order; null when the
	// frame is drawn plainly.
	const std::shared_ptr<std::vector<frame::CustomPoint>> &custom_draw() const { return rare_or_none().custom_draw; }
	const std::shared_ptr<graphics::color_transform> &own_draw_color() const { return rare_or_none().draw_color; }
	const std::shared_ptr<decimal> &draw_scale() const { return rare_or_none().draw_scale; }
	const std::shared_ptr<rect> &draw_area() const { return rare_or_none().draw_area; }
	const std::shared_ptr<rect> &clip_area() const { return rare_or_none().clip_area; }
	const std::shared_ptr<rect> &activation_area() const { return rare_or_none().activation_area; }
	const rect *platform_area() const { return rare_or_none().platform_area.get(); }
	const std::vector<int> &platform_offsets() const { return rare_or_none().platform_offsets; }
	const position_schedule *schedule() const { return position_schedule_.get(); }
	const std::vector<std::string> &current_variations() const { return rare_or_none().current_variations; }
	int max_hitpoints_offset() const { return max_hitpoints_; }
	void set_driver(const entity_ptr &driver) { driver_ = driver; }
	// Stores the platform area; a rectangle of positive size also gets a
	// platform shape.
	void set_platform_area(const rect &area);
	// The parent's pivot in level pixels; (0, 0) without a parent.
	point parent_position() const;

	// --- Changing type and particle systems. ---
	// Moves the object from old_type, its base type (else nothing happens),
	// to new_type: its variations are applied again, variables still at the
	// old initial value take the new one and the others keep theirs, the
	// animation is looked up again by name and the particle systems are made
	// anew from the new type's factories of the same names. Fails, changing
	// nothing, where check_update_type would.
	void update_type(const_custom_object_type_ptr old_type, const_custom_object_type_ptr new_type);
	// Fails the assertion that moving to new_type would fail (an unknown
	// variation or animation, a missing particle system factory).
	void check_update_type(const const_custom_object_type_ptr &new_type) const;
	// The variations applied in order to the base type to give the type in
	// use; an empty list is the base type itself. Fails, changing nothing,
	// when the base type cannot derive them or lacks the current animation.
	void set_variations(const std::vector<std::string> &names);
	// A new system from the type's factory `type`, stored under `key` in
	// place of any system there.
	void add_particle_system(const std::string &key, const std::string &type);
	// By key; drawn and processed in key order.
	const std::map<std::string, particle_system_ptr> &particle_systems() const
	{
		return rare_or_none().particle_systems;
	}

private:
	// What few objects have (custom_object_rare_state.hpp), made when first
	// needed.
	typedef custom_object_rare_state rare_state;
	// A decimal as the drawing takes it: divided in float, which may round
	// otherwise than as_float() does.
	static float decimal_to_float(decimal d)
	{
		return static_cast<float>(d.value()) / static_cast<float>(decimal::DECIMAL_PRECISION);
	}
	// What solid() and platform() give for no shape.
	inline static const const_solid_info_ptr no_shape_{};

	// The steps of process(), in the order it takes them. Those taken every
	// cycle are inlined into it: as calls they cost the object cycle several
	// per cent.
	// In the editor: placed objects that overlap solid ground, and those
	// being dragged, wait unprocessed.
	bool waits_in_editor(level_view &lvl, bool is_static) const;
	// Whether the object starts its cycle clear of solid ground; one that
	// overlaps it is reported and put clear, false when that fails.
	[[gnu::always_inline]] inline bool settle_clear_of_ground(level_view &lvl);
	// Follows the parent, notes activity and the start of the cycle.
	[[gnu::always_inline]] inline void enter_cycle(level_view &lvl);
	// Moves with the parent's pivot since the previous cycle.
	void follow_parent();
	// "become_active" after more than five cycles without processing.
	[[gnu::always_inline]] inline void track_activity(level_view &lvl);
	// The standing test of the start of the cycle, with its collide_feet
	// on landing on an object; off the ground, the surface of the object
	// last stood on still gives friction and traction.
	[[gnu::always_inline]] inline int standing_at_cycle_start(const level_view &lvl, collision_info &stand_info,
	                                                          bool &collide_feet_fired);
	// Its rarer part: the landing on an object, or the surface left.
	void note_standing_at_cycle_start(bool standing, collision_info &stand_info, bool &collide_feet_fired);
	[[gnu::always_inline]] inline void raise_outside_level(const level_view &lvl);
	// The previous height, landing's stop, the cycle and invincibility counts.
	[[gnu::always_inline]] inline void advance_counters(bool standing);
	// What the scripts and schedules do before the move: creation events,
	// scheduled commands, the position schedule, surface damage, the
	// animation clock.
	[[gnu::always_inline]] inline void run_scripted_steps(const collision_info &stand_info);
	// "load" once, the object's creation, then the first cycle's events.
	[[gnu::always_inline]] inline void raise_creation_events();
	void run_scheduled_commands();
	// Position and rotation from the schedule, interpolated between its
	// steps; an expiring schedule past its end raises "schedule_finished".
	void follow_position_schedule();
	// The animation clock with the end of the frame and its timed events.
	[[gnu::always_inline]] inline void advance_animation();
	// Water entered or left; gives whether the body is under water.
	[[gnu::always_inline]] inline bool track_water(level_view &lvl);
	// After the move: the player order scripts see, the fall through
	// platforms, the trail (from where the cycle started) and widgets.
	[[gnu::always_inline]] inline void after_move(level_view &lvl, int blur_start_x, int blur_start_y,
	                                              decimal blur_start_rotate);
	void advance_blur(int start_x, int start_y, decimal start_rotate);
	// Only for an object with the rare state, where widgets live.
	void process_widgets();

	// Velocity, friction and currents, then the move pixel by pixel with its
	// collide events and the platform bookkeeping. stand_info and standing
	// are the standing test of the start of the cycle.
	void move_and_collide(level_view &lvl, collision_info &stand_info, bool standing, bool underwater,
	                      bool collide_feet_fired);
	bool move_to_standing_internal(level_view &lvl, int max_pixels);
	// The steps of move_and_collide, in its order; cycle_move carries the
	// move between them. The steps of every cycle are inlined into it (out
	// of line they cost the object cycle a tenth of its time); the pixel by
	// pixel ones stay out of line.
	struct cycle_move;
	// Acceleration with the traction of the surface, air or water, gravity,
	// friction and currents.
	[[gnu::always_inline]] inline void apply_forces(level_view &lvl, const collision_info &stand_info, bool standing,
	                                                bool underwater);
	// The move of the cycle with what a platform carries, made at once where
	// nothing can stop it; otherwise marked to be stepped.
	[[gnu::always_inline]] inline void plan_move(const level_view &lvl, const collision_info &stand_info, bool standing,
	                                             cycle_move &m);
	// The vertical part, whole when it meets nothing, else pixel by pixel
	// with landing, the head's collision and their events.
	[[gnu::always_inline]] inline void move_vertically(level_view &lvl, bool standing, bool collide_feet_fired,
	                                                   cycle_move &m);
	void step_vertically(level_view &lvl, bool standing, bool collide_feet_fired, cycle_move &m);
	// The feet brought to the top of the platform carrying the object.
	[[gnu::always_inline]] inline void keep_feet_on_platform(level_view &lvl);
	// The horizontal part: whole across empty space or flat ground, else
	// pixel by pixel following the ground.
	[[gnu::always_inline]] inline void move_horizontally(level_view &lvl, bool standing, cycle_move &m);
	void step_horizontally(level_view &lvl, bool standing, cycle_move &m);
	// After one pixel walked (standing test `before` it, at height step_y):
	// on a platform, onto its surface; else footing lost is looked for and
	// ground in the way is climbed. Side tests only when `tested`.
	void follow_ground_after_step(level_view &lvl, int before, int step_y, bool tested, bool standing, cycle_move &m);
	void regain_footing(level_view &lvl, int before, int step_y, bool tested);
	void climb_after_step(level_view &lvl, int after, const collision_info &after_info, int step_y, bool tested);
	// The standing test of the cycle's end, and the change of the platform
	// stood on: its motion given to or taken from the velocity, "jumped_on".
	[[gnu::always_inline]] inline void change_platform(level_view &lvl, collision_info &stand_info,
	                                                   const cycle_move &m);
	// True when a move by (dx, dy) centipixels along one axis can meet
	// nothing: no ground and no other solid object or platform near the
	// swept body and feet (the body alone for a move straight up, whose
	// steps test nothing else), and no platform carrying this object. Such
	// a move is made whole instead of pixel by pixel, with the same outcome.
	// When true, *feet_clear (if given) tells whether every point the
	// standing test looks at (both feet) ends inside the area found empty.
	bool move_meets_nothing(const level_view &lvl, int dx, int dy, bool *feet_clear = nullptr) const;
	// The clear note of a move that met nothing (set_clear_of_ground), and
	// feet_clear_at_ as the move left the feet in the area found empty.
	void note_clear_of_ground(const level_view &lvl, bool feet_clear)
	{
		set_clear_of_ground(lvl.solidity_stamp());
		feet_clear_at_ = feet_clear ? lvl.standability_stamp() : 0;
	}
	// How many of the whole-pixel steps of a vertical move by dy centipixels,
	// from its start and short of its last step, meet nothing as
	// move_meets_nothing says: the step loop would pass them untouched.
	int vertical_steps_meeting_nothing(const level_view &lvl, int dy) const;
	// True when a walk by dx centipixels stays on flat solid ground: solid
	// under both feet all the way, nothing else where the body and feet pass
	// or on the row above the feet, no other object there that can meet this
	// one, nothing carrying it. Each pixel step would stand, try a pixel up,
	// find no footing there and step back, so the walk is made whole.
	bool walk_meets_only_flat_ground(const level_view &lvl, int dx) const;
	// True when no other object near swept can meet this one inside it.
	bool meets_no_object_in(const level_view &lvl, const rect &swept) const;
	// True when no pixel of r is solid or standable ground; inside the
	// empty area last found, the level is not asked.
	bool no_ground_in(const level_view &lvl, const rect &r) const;
	// is_standing, tested at the feet.
	int test_standing(const level_view &lvl, collision_info *info) const;
	// The top of platform p under either foot; false when neither foot is
	// over its platform rectangle.
	bool platform_top_under_feet(const entity &p, int *top) const;
	// Whole-pixel steps of the position.
	void step_pixel_x(int dx) { set_centi_x((x() + dx) * 100); }
	void step_pixel_y(int dy) { set_centi_y((y() + dy) * 100); }

private:
	// How the screen area decides activity once the object's flags have
	// not: the activation area, a text, the draw area, an own parallax or
	// the frame widened by the activation border. Without a screen area, an
	// own parallax leaves it to is_active (ASK).
	activity_bounds screen_activity(const rect *screen) const;
	// Dispatch with execution (`execute`) or with queueing.
	bool dispatch(int event, const game_logic::formula_callable *context, bool execute);
	// The dispatch of an event that has a handler, or one for every event:
	// `own` and `of_type` are the event's handlers, `any` whether there is
	// one for every event, as dispatch found them.
	bool run_handlers(int event, const game_logic::formula_callable *context, bool execute,
	                  const game_logic::formula *own, const game_logic::formula *of_type, bool any);
	// The steps of run_handlers, in its order, inlined into it.
	// "any" with the event's name, then the event's handlers looked up
	// again (those handlers may change them).
	[[gnu::always_inline]] inline void raise_any_event(int event, const game_logic::formula *&own,
	                                                   const game_logic::formula *&of_type);
	// One handler: on the call stack, evaluated, its commands run; false
	// when the handlers after it do not run.
	[[gnu::always_inline]] inline bool run_handler(int event, const game_logic::formula &handler, bool execute,
	                                               game_logic::command_list &commands);
	struct call_stack_guard;
	struct handler_values;
	// The handler's value, its commands collected (queued when not
	// `execute`; `flat` dropped when its flat form says no); false, with
	// the failure noted and the call stack popped, when it fails.
	[[gnu::always_inline]] inline bool evaluate_handler(int event, const game_logic::formula &handler, bool execute,
	                                                    game_logic::command_list &commands,
	                                                    const game_logic::flat_commands *&flat, handler_values &values,
	                                                    call_stack_guard &stack_guard);
	// The commands collected, run; false when one says to stop or one fails.
	[[gnu::always_inline]] inline bool run_handler_commands(const game_logic::flat_commands *flat,
	                                                        handler_values &values, game_logic::command_list &commands);
	// What a handler's run came to, for its failure record: `failure`, the
	// first line of its failure, or null when it ran through. A failure is
	// reported once; its repeats are counted, and the count reported when
	// the handler runs through or fails otherwise, or the object goes.
	void note_handler_outcome(int event, const game_logic::formula *handler, const std::string *failure);
	// Whether the record holds a failure of the handler, and its first line.
	bool recorded_failure(int event, const game_logic::formula *handler, std::string *first_line) const;
	// Reports the repeats of every failure still recorded.
	void report_failure_repeats() const;
	// Files the object in both registries.
	void register_object();
	// A property's getter run against the object, else its constant; null
	// when it has neither.
	variant read_property(const custom_object_type::property_entry &property) const;
	// Runs a property setter with "value" bound and executes what it gives.
	void run_property_setter(const custom_object_type::property_entry &property, const variant &value);
	// "xscale" (x true) or "yscale": keeps the drawn place under the new
	// parallax.
	void set_parallax_scale(bool x, const variant &value);
	// The fields read from the standing test and the ground under the feet.
	variant standing_field(int slot) const;
	// get_value_by_slot for every slot but the few it answers itself.
	variant read_field(int slot) const;
	// Writes a built-in field that can be written (slot below
	// NUM_WRITABLE_BUILTIN_FIELDS and not read-only).
	void write_builtin_field(int slot, const variant &value);
	// The parts of the built-in writes that are more than a store.
	// Stores the position (hundredths) and puts back the coordinates named
	// when the object then overlaps something in the current level, whose
	// absence is a failure that stores nothing.
	void write_position_checked(int new_x, int new_y, bool restore_x, bool restore_y);
	void write_midpoint_field(int slot, const variant &value);
	void write_velocity_angle(const variant &value);
	void write_type(const std::string &id);
	void write_variations(const variant &value);
	void write_dimensions(int slot, const variant &value);
	void write_schedule(int slot, const variant &value);
	void write_platform_area(const variant &value);
	void write_custom_draw(const variant &value);
	graphics::color_transform &own_color();
	// The steps of draw, in its order, inlined into it. The colour and
	// blending a step changes are set back however the draw ends.
	class color_reset_scope;
	// The vehicle's driver and the attached objects.
	[[gnu::always_inline]] inline void draw_carried(int x, int y) const;
	// The frame at (ex, ey): along a custom draw's points, scaled, into the
	// draw area, or plainly.
	[[gnu::always_inline]] inline void draw_image(int ex, int ey, float rotation) const;
	// With an own draw colour: what it has above 255 added in further
	// passes, then the colour set back to white.
	[[gnu::always_inline]] inline void draw_color_rest(int ex, int ey, float rotation,
	                                                   color_reset_scope &color_reset) const;
	// Widgets and vector texts, placed at the object.
	[[gnu::always_inline]] inline void draw_widgets(const rare_state &rare, int px, int py) const;
	// Over the screen area of the level's last drawn frame.
	[[gnu::always_inline]] inline void draw_particle_systems(const rare_state &rare, const level_view *lvl) const;
	// The object's text, aligned at its midpoint, in its alpha.
	[[gnu::always_inline]] inline void draw_text(const rare_state &rare, int px, int py,
	                                             color_reset_scope &color_reset) const;
	void draw_debug_properties(const level_view &lvl, int py) const;
	void draw_platform_points() const;
	// The set_parent of the field writes: the parent's place and facing are
	// remembered so the child follows it.
	void attach_to_parent(const entity_ptr &parent, const std::string &pivot);
	void init_from_type();
	// The object's tmp variables and tags, made now if they were not.
	game_logic::formula_variable_storage *tmp_storage() const;
	game_logic::map_formula_callable *own_tags() const;
	// The node keys after the members the constructor's list reads, in the
	// order that decides which type gives a default.
	void read_saved_node(const variant &node);
	// Its steps, in the node's order: the position schedule; the draw,
	// activation and clip areas; the parallax; the solid and collide
	// dimensions; tags, draw colour and label; then text, particles,
	// lights, parent, attached objects and platform offsets.
	void read_saved_schedule(const variant &node);
	void read_saved_areas(const variant &node);
	void read_saved_parallax(const variant &node);
	void read_saved_dimensions(const variant &node);
	void read_saved_look(const variant &node);
	void read_saved_attachments(const variant &node);
	position_schedule &ensure_position_schedule();
	// The steps of write, each adding its keys in the node's order; what
	// the type or the reader's defaults give is left out.
	void save_placement(variant_map_builder &node) const;
	void save_position_schedule(variant_map_builder &node) const;
	void save_look(variant_map_builder &node, const rare_state &rare) const;
	void save_motion(variant_map_builder &node) const;
	void save_type_overrides(variant_map_builder &node) const;
	void save_frame_state(variant_map_builder &node) const;
	void save_scripts(variant_map_builder &node, const rare_state &rare) const;
	void save_areas_and_effects(variant_map_builder &node, const rare_state &rare) const;
	void save_parent_and_limits(variant_map_builder &node, const rare_state &rare) const;
	// Everything update_type changes, built before any of it is applied.
	struct type_update;
	void prepare_type_update(const const_custom_object_type_ptr &new_type, type_update &update) const;

	// Read when the object is made, saved, shown or changes its type or
	// animation, seldom in a cycle: with entity's like members, the middle
	// of the record, which a pass over many objects leaves out
	// (record_prefetch.hpp).
	const_custom_object_type_ptr base_type_;
	std::string frame_name_;
	game_logic::const_formula_ptr next_animation_formula_;
	std::vector<variant> delayed_commands_;
	point adjusted_draw_position_;
	int sound_volume_;
	int animation_change_count_;
	int standing_on_prev_x_, standing_on_prev_y_;
	int die_event_depth_;
	bool can_interact_with_;
	// The object's places in the two registries (custom_object_registry);
	// -1 outside them.
	int every_object_place_ = -1;
	int type_place_ = -1;
	// Made when first asked for (most objects never use them, and every
	// copy of the rewind history would copy them): a null tmp_vars_ holds no
	// variable, null tags_ are the tags of the type in use.
	mutable game_logic::formula_variable_storage_ptr tmp_vars_;
	mutable boost::intrusive_ptr<game_logic::map_formula_callable> tags_;

	// Read by a choice that passes over every object, by drawing and on
	// entering or leaving water.
	std::unique_ptr<std::pair<int, int>> parallax_scale_millis_;
	rect previous_water_bounds_;
	int zorder_, zsub_order_;
	int max_hitpoints_;
	int activation_border_;
	bool use_absolute_screen_coordinates_;
	bool always_active_;

	// What a cycle reads, to the end of the record, packed without holes.
	int previous_y_;
	int time_in_frame_;
	const_custom_object_type_ptr type_;
	const frame *frame_;
	int time_in_frame_delta_;
	int velocity_x_, velocity_y_;
	int accel_x_, accel_y_;
	int gravity_shift_;
	decimal rotate_;
	int hitpoints_;
	int invincible_;
	game_logic::formula_variable_storage_ptr vars_;
	int cycle_;
	int last_cycle_active_;
	int fall_through_platforms_;
	bool created_;
	bool loaded_;
	bool swallow_mouse_event_;
	bool was_underwater_;
	bool has_feet_;
	std::vector<game_logic::const_formula_ptr> event_handlers_;
	entity_ptr standing_on_;
	entity_ptr driver_;
	// A move that met nothing and ended with the feet in the area it found
	// empty (a fall, or a rise whose body covered the feet): while the clear
	// note that move made stands (see set_clear_of_ground) and the standable
	// ground is as this stamp of it was, nothing but an object can carry
	// this one. 0 for no such move; every move that makes the clear note
	// sets or drops this one.
	uint64_t feet_clear_at_ = 0;
	// The area the level last found empty of ground around a move of this
	// object, with its solid and standable stamps as it was found (0: none).
	struct empty_ground_area {
		rect area;
		uint64_t solid = 0, standable = 0;
	};
	mutable empty_ground_area empty_ground_;
	// The innermost running handler's context: each handler run keeps the
	// one it replaces and puts it back (no list of them of its own: an
	// object's record is all a dispatch touches).
	const game_logic::formula_callable *event_arg_ = nullptr;
	std::unique_ptr<position_schedule> position_schedule_;

	std::unique_ptr<rare_state> rare_;
	// Every change of the rare state goes through here (see note_changed).
	rare_state &rare()
	{
		note_changed();
		if(!rare_) {
			make_rare();
		}
		return *rare_;
	}
	void make_rare();
	// The record, or an empty one for an object without.
	const rare_state &rare_or_none() const { return rare_ ? *rare_ : *no_rare_state_; }
	// The empty record; made before any object, never freed.
	static const rare_state *const no_rare_state_;
	// A copy's record: what a copy keeps of it.
	static std::unique_ptr<rare_state> copy_rare(const std::unique_ptr<rare_state> &from);

public:
	// Where in the record the members a cycle reads begin again, after the
	// seldom read ones (see entity::seldom_read_offset; defined in
	// record_prefetch.hpp).
	static constexpr size_t cycle_read_offset();
};

// Whether the object stands, in the running level, on ground it could pass
// from below (a platform); false while no level runs.
bool standing_on_platform(const custom_object &obj);

// Every live custom object.
custom_object_registry &all_custom_objects();
// The live objects filed under a type id (an unknown id gets an empty one).
custom_object_registry &custom_objects_of_type(const std::string &id);

// List values of ints and of decimals, element by element.
variant vector_to_variant(const std::vector<int> &values);
variant vector_to_variant(const std::vector<decimal> &values);
