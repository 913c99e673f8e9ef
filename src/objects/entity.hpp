#pragma once
// entity: the base of every object that lives in a level.
//
// It owns what levels, collision tests, the camera and the editor need of
// any object: its position in hundredths of a pixel (a pixel is the floor of
// a position divided by 100, so -1 is pixel -1), facing, flags, cached
// rectangles, controls, delayed commands and attached objects. The virtual
// operations are the interface through which the rest of the engine drives
// an object; custom_object fills them in.
//
// Rectangles are recomputed only by recalculate_rects(); collision and
// drawing code reads the cached ones. Game thread only.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "core/memory_pool.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/widget.hpp"
#include "input/controls.hpp"
#include "objects/level_view.hpp"
#include "scenery/current_generator.hpp"
#include "scenery/light.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant.hpp"

class custom_object;
class frame;
class player_info;

class custom_object_type;
typedef std::shared_ptr<const custom_object_type> const_custom_object_type_ptr;
// What the level editor shows of an object type.
class editor_entity_info;
typedef std::shared_ptr<const editor_entity_info> const_editor_entity_info_ptr;

namespace game_logic
{
class formula_variable_storage;
}

// How an object's activity depends on the screen area.
struct activity_bounds {
	enum kind_t : unsigned char {
		// Only is_active can tell: it reads more than the object and the
		// screen area (the ground under it, the screen's position).
		ASK,
		// Active whatever the screen area.
		ALWAYS,
		// Active when the screen area meets one of the two areas.
		MEETS
	};
	// [x1, x2) x [y1, y2). A plain area meets the screen area as
	// rects_intersect says (neither may be empty); a loose one only by its
	// edges (the screen widened by an object's activation border).
	struct area {
		int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
		bool loose = false;
		// The area moves with the object's position.
		bool follows = false;
		bool meets(const rect &s) const
		{
			return (loose || (x1 < x2 && y1 < y2 && !s.empty())) && x1 < s.x2() && s.x() < x2 && y1 < s.y2() &&
			       s.y() < y2;
		}
		static area of(const rect &r, bool follows) { return area{r.x(), r.y(), r.x2(), r.y2(), false, follows}; }
		void shift(int dx, int dy)
		{
			if(follows) {
				x1 += dx;
				x2 += dx;
				y1 += dy;
				y2 += dy;
			}
		}
	};
	kind_t kind = ASK;
	area first, second;
	bool has_second = false;
	// Active whatever the screen area.
	static activity_bounds always()
	{
		activity_bounds a;
		a.kind = ALWAYS;
		return a;
	}
	bool admits(const rect &screen) const
	{
		return kind == ALWAYS || (kind == MEETS && (first.meets(screen) || (has_second && second.meets(screen))));
	}
};

class entity : public game_logic::pml_serializable_formula_callable
{
public:
	// The seven controls of the lock-step control byte, in its bit order.
	typedef controls::CONTROL_ITEM CONTROL_ITEM;

	// At pixel (x, y).
	entity(int x, int y, bool face_right);
	// From a saved object node: "x", "y" (pixels), "face_right", "upside_down",
	// "group", "respawn", "platform_motion_x".
	explicit entity(const variant &node);
	~entity() override;

	// The object a saved object node describes.
	static entity_ptr create_from_variant(const variant &node);

	variant serialize_to_pml() const override { return write(); }

	// The pixel of a position in hundredths: floor division by 100.
	static int pixel(int centipixels)
	{
		// Offset by 2^31 pixels, every position divides as a positive one.
		const uint64_t offset = uint64_t(100) << 31;
		return int(int64_t((uint64_t(int64_t(centipixels)) + offset) / 100) - (int64_t(1) << 31));
	}

	const std::string &label() const { return label_; }
	void set_label(const std::string &label)
	{
		label_ = label;
		++position_listener_.label_changes;
	}
	// "_" and a random lower-case hexadecimal number.
	void set_random_label();

	int x() const { return pixel_x_; }
	int y() const { return pixel_y_; }
	int centi_x() const { return x_; }
	int centi_y() const { return y_; }
	// Positions in hundredths; the rectangles follow.
	void set_centi_x(int x);
	void set_centi_y(int y);
	void set_centi_pos(int x, int y);
	// At pixel (x, y).
	void set_pos(int x, int y);

	int group() const { return group_; }
	void set_group(int group) { group_ = group; }
	int get_id() const { return id_; }
	void set_id(int id) { id_ = id; }
	bool respawn() const { return respawn_; }
	bool face_right() const { return face_right_; }
	bool upside_down() const { return upside_down_; }
	int face_dir() const { return face_right_ ? 1 : -1; }

	// The middle of the solid area's bottom edge, else the frame's feet.
	// Inline for a solid object facing right: the moves of the cycle ask
	// several times per object.
	int feet_x() const
	{
		if(solid_ && face_right_) {
			const rect &a = solid_->area();
			return x() + a.x() + a.w() / 2;
		}
		return frame_feet_x();
	}
	int feet_y() const { return solid_ ? y() + solid_->area().y2() : frame_feet_y(); }
	point midpoint() const;
	rect body_rect() const;
	rect attack_rect() const;
	// Level pixel (x, y) shows a transparent pixel of the current frame.
	bool is_alpha(int x, int y) const;
	// "" is the midpoint; else the named pivot of the frame at the current time.
	point pivot(const std::string &name, bool reverse_facing = false) const;

	// The body and platform shapes found by the last recalculate_rects().
	const const_solid_info_ptr &solid_shape() const { return solid_; }
	const const_solid_info_ptr &platform_shape() const { return platform_; }
	const rect &solid_rect() const { return solid_rect_; }
	const rect &frame_rect() const { return frame_rect_; }
	const rect &platform_rect() const { return platform_rect_; }
	const rect &prev_platform_rect() const { return prev_platform_rect_; }
	void recalculate_rects();
	// The extra shift the platform under column x gives its stander.
	int map_platform_pos(int x) const;
	// True when the whole-pixel position changed.
	bool move_centipixels(int dx, int dy);
	// A note that the body, as the rectangles last found it, is clear of
	// the solid ground of the view whose solidity_stamp() was given (tested
	// in full, or inside an area found to hold no ground). Every
	// recalculate_rects() drops it; a stamp of 0 notes nothing.
	void set_clear_of_ground(uint64_t solidity_stamp) { clear_of_ground_at_ = solidity_stamp; }
	bool known_clear_of_ground(uint64_t solidity_stamp) const
	{
		return solidity_stamp != 0 && clear_of_ground_at_ == solidity_stamp;
	}

	int last_move_x() const { return last_move_x_; }
	int last_move_y() const { return last_move_y_; }
	int platform_motion_x() const { return platform_motion_x_; }
	void set_platform_motion_x(int value) { platform_motion_x_ = value; }
	const std::string &spawned_by() const { return rare_.get().spawned_by; }
	void set_spawned_by(const std::string &label)
	{
		if(rare_.made() || !label.empty()) {
			rare_.make().spawned_by = label;
		}
	}

	unsigned int solid_dimensions() const { return solid_dimensions_; }
	unsigned int collide_dimensions() const { return collide_dimensions_; }
	unsigned int weak_solid_dimensions() const { return weak_solid_dimensions_; }
	unsigned int weak_collide_dimensions() const { return weak_collide_dimensions_; }
	// The weak masks always hold the strong ones.
	void set_solid_dimensions(unsigned int strong, unsigned int weak);
	void set_collide_dimensions(unsigned int strong, unsigned int weak);

	// Null removes the generator.
	void set_current_generator(current_generator *generator)
	{
		if(rare_.made() || generator) {
			rare_.make().current_generator.reset(generator);
		}
	}

	bool control_status(CONTROL_ITEM c) const { return controls_[c]; }
	void set_control_status(CONTROL_ITEM c, bool on) { controls_[c] = on; }
	// Copies the player's controls of the cycle; nothing for objects without
	// player information.
	void read_controls(int cycle);

	void add_scheduled_command(int cycles, const variant &command);
	// Counts every waiting command down by one and hands over, in schedule
	// order, those that are due.
	std::vector<variant> pop_scheduled_commands();

	const std::vector<entity_ptr> &attached_objects() const { return rare_.get().attached_objects; }
	void set_attached_objects(const std::vector<entity_ptr> &v);

	// The drawing order of the level: zorder, then zsub_order, then lower on
	// screen first (reversed when the level's player asks for it), then by
	// address, so that any two objects are ordered.
	static bool zorder_compare(const entity_ptr &a, const entity_ptr &b);
	// Puts a list in zorder_compare's order and drops repeats of an object;
	// each object's order is read once instead of once per comparison.
	static void sort_unique_by_zorder(std::vector<entity_ptr> &list);

	// The level told after every recalculate_rects(); copies start without.
	// A level left is told of it.
	void set_position_listener(level_view *lvl)
	{
		if(position_listener_.lvl && position_listener_.lvl != lvl) {
			position_listener_.lvl->object_changed(*this);
		}
		position_listener_.lvl = lvl;
		position_listener_.change = 0;
	}
	const level_view *position_listener() const { return position_listener_.lvl; }
	// Tells the listening level that what it keeps of this object for its
	// choice of active objects may be out of date; nothing more until the
	// level clears the note, which it does once it has read the object.
	void note_changed() const { note(CHANGED); }
	// The same for a move of the whole-pixel position alone (the frame, the
	// facing and the shapes as they were): the level may shift what it keeps.
	void note_moved() const { note(MOVED); }
	enum change_kind : unsigned char { UNCHANGED, MOVED, CHANGED };
	change_kind change_noted() const { return change_kind(position_listener_.change); }
	void clear_change_noted() const { position_listener_.change = UNCHANGED; }
	// While quiet, changes are noted but not told: the level is about to
	// look at the note itself (it processes the object).
	void set_quiet(bool quiet) const { position_listener_.quiet = quiet; }
	// Where the listening level keeps this object among its active-set
	// entries: a hint it checks before use; -1 until it sets one.
	int kept_slot() const { return position_listener_.kept_slot; }
	void set_kept_slot(int slot) const { position_listener_.kept_slot = slot; }
	// Where the listener keeps this object in its index: a hint it checks
	// before use; -1 until it sets one, and copies start without.
	int position_listener_slot() const { return position_listener_.slot; }
	void set_position_listener_slot(int slot) { position_listener_.slot = slot; }
	// Told by the index of a level: while this object's body keeps its width
	// and its left edge stays in [left_min, left_max), the index files it in
	// the same columns, so that a move of the body alone need not be told to
	// that level. An empty span asks for every move; copies start without.
	void set_filed_span(const level_view *lvl, int left_min, int left_max) const
	{
		position_listener_.span_of = lvl;
		position_listener_.left_min = left_min;
		position_listener_.left_max = left_max;
	}
	// A level's note that it found this object's label among its labels,
	// under the level's count of label changes (never 0); it stands until
	// either that count or the object's label changes. Copies start without.
	bool label_found_at(uint64_t labels_version) const
	{
		return position_listener_.label_found_at == labels_version &&
		       position_listener_.label_found_changes == position_listener_.label_changes;
	}
	void set_label_found_at(uint64_t labels_version) const
	{
		position_listener_.label_found_at = labels_version;
		position_listener_.label_found_changes = position_listener_.label_changes;
	}

	// What the game loop's mouse routing keeps of the object: whether the
	// pointer is over it, the buttons (bit n - 1 for button n) pressed on
	// it and not yet released, and whether it is being dragged.
	bool mouse_over() const { return mouse_over_; }
	void set_mouse_over(bool over) { mouse_over_ = over; }
	unsigned char mouse_buttons() const { return mouse_buttons_; }
	void press_mouse_buttons(unsigned char bits) { mouse_buttons_ |= bits; }
	void release_mouse_buttons(unsigned char bits) { mouse_buttons_ &= static_cast<unsigned char>(~bits); }
	bool being_dragged() const { return being_dragged_; }
	void set_being_dragged(bool dragged) { being_dragged_ = dragged; }

public:
	// --- The virtual interface. ---
	// Forget the motion of the previous level.
	virtual void reset_transient_state();
	virtual void finish_loading() {}
	virtual variant write() const = 0;
	virtual void setup_drawing() const {}
	virtual void draw(int x, int y) const = 0;
	virtual void draw_group() const = 0;

	// The player information of a player object; null for other objects.
	virtual const player_info *is_human() const { return nullptr; }
	virtual player_info *is_human() { return nullptr; }

	// The start of every cycle: note_cycle_start().
	virtual void process(level_view &lvl);
	virtual void shift_position(int dx, int dy);

	virtual void set_zsub_order(int value) = 0;
	virtual int parallax_scale_millis_x() const { return 1000; }
	virtual int parallax_scale_millis_y() const { return 1000; }
	virtual int zorder() const { return 0; }
	virtual int zsub_order() const { return 0; }
	// The object's own parallax (x, y) in thousandths, or null; when set the
	// level shifts the object's drawing by it.
	virtual const std::pair<int, int> *parallax_scale_millis() const { return nullptr; }
	virtual int velocity_x() const { return 0; }
	virtual int velocity_y() const { return 0; }

	virtual bool is_standable(int /*x*/, int /*y*/, int * /*friction*/ = nullptr, int * /*traction*/ = nullptr,
	                          int * /*adjust_y*/ = nullptr) const
	{
		return false;
	}
	virtual bool destroyed() const = 0;
	virtual int surface_friction() const { return 0; }
	virtual int surface_traction() const { return 0; }
	virtual bool point_collides(int x, int y) const = 0;
	virtual bool rect_collides(const rect &r) const = 0;
	virtual rect platform_rect_at(int /*x*/) const { return platform_rect_; }
	virtual int platform_slope_at(int /*x*/) const { return 0; }
	virtual bool solid_platform() const { return false; }

	virtual const frame &default_frame() const = 0;
	virtual const frame &current_frame() const = 0;
	virtual rect draw_rect() const = 0;
	virtual bool has_feet() const { return solid_ != nullptr; }
	virtual void set_face_right(bool face_right);
	virtual void set_upside_down(bool upside_down) { upside_down_ = upside_down; }
	virtual bool body_harmful() const { return true; }
	virtual int time_in_frame() const = 0;
	virtual int teleport_offset_x() const { return 0; }
	virtual int teleport_offset_y() const { return 0; }
	virtual bool no_move_to_standing() const { return false; }
	virtual bool reverse_global_vertical_zordering() const { return false; }
	virtual entity_ptr standing_on() const = 0;
	virtual void die_silently() = 0;
	virtual bool is_active(const rect &screen_area) const = 0;
	// How is_active depends on the screen area while the object stays as it
	// is (rule 1 of is_active, more than one player, aside): the default
	// asks is_active every time.
	virtual activity_bounds activity() const { return activity_bounds(); }
	virtual bool dies_on_inactive() const { return false; }
	virtual bool always_active() const { return false; }
	virtual game_logic::formula_variable_storage *vars() { return nullptr; }
	virtual const game_logic::formula_variable_storage *vars() const { return nullptr; }
	virtual bool body_passthrough() const { return false; }
	virtual int vertical_look() const { return 0; }
	virtual bool is_vacant_vehicle() const { return false; }
	virtual void board_vehicle(level_view & /*lvl*/, entity_ptr /*player*/) {}
	virtual void unboard_vehicle(level_view & /*lvl*/) {}
	virtual void boarded_vehicle() {}
	virtual void unboarded_vehicle() {}
	virtual void set_sound_volume(int volume) = 0;
	virtual int mass() const = 0;
	// The editor information of the object's type, or null.
	virtual const_editor_entity_info_ptr editor_info() const { return const_editor_entity_info_ptr(); }
	virtual entity_ptr clone() const { return entity_ptr(); }
	virtual entity_ptr backup() const = 0;

	// Lets this object's current generator, if any, change the velocity of
	// target: from the centre of this body to the centre of the target's.
	virtual void generate_current(const entity &target, int *velocity_x, int *velocity_y) const;

	// The object's own handler of an event id, or null; the type's handlers
	// do not count.
	virtual game_logic::const_formula_ptr get_event_handler(int /*event*/) const
	{
		return game_logic::const_formula_ptr();
	}
	virtual void set_event_handler(int /*event*/, game_logic::const_formula_ptr /*handler*/) {}

	virtual bool handle_event(const std::string & /*event*/, const game_logic::formula_callable * /*context*/ = nullptr)
	{
		return false;
	}
	virtual bool handle_event(int /*event*/, const game_logic::formula_callable * /*context*/ = nullptr)
	{
		return false;
	}
	virtual bool handle_event_delay(int /*event*/, const game_logic::formula_callable * /*context*/ = nullptr)
	{
		return false;
	}
	virtual void resolve_delayed_events() = 0;
	virtual bool can_interact_with() const { return false; }
	virtual bool serializable() const { return true; }
	virtual std::string debug_description() const = 0;
	// Each copied object and its copy, as a level's snapshot takes them.
	// Its nodes come from the value pool: a snapshot makes one per object
	// every cycle.
	typedef std::map<const entity *, entity_ptr, std::less<const entity *>,
	                 memory_pool::allocator<std::pair<const entity *const, entity_ptr>>>
	    copy_map;
	// Points every reference to a copied object at its copy. Objects it
	// refers to that have no copy yet may be copied and entered in the map,
	// so that one snapshot holds one copy of each.
	virtual void remap_references(copy_map & /*copies*/) {}
	// Drops every reference to other objects.
	virtual void cleanup_references() {}
	virtual void save_checkpoint() {}
	virtual bool move_to_standing(level_view & /*lvl*/, int /*max_displace*/ = 10000) { return false; }
	virtual int hitpoints() const { return 1; }
	virtual bool requests_portal_entry() const { return false; }
	virtual void level_transition(bool /*starting*/) {}
	virtual void player_game_ending() {}
	virtual entity_ptr saved_checkpoint() const { return entity_ptr(); }
	virtual void player_dead() {}
	virtual int animation_change_count() const { return 0; }
	// The object may overlap the level's solid ground.
	virtual bool allow_level_collisions() const { return false; }
	virtual const light_list &lights() const = 0;
	// Exchanges the object's lights with the given list.
	virtual void swap_lights(light_list &lights) = 0;
	virtual bool exists_at_difficulty(int difficulty) const = 0;
	virtual int parent_depth(bool * /*top_is_human*/ = nullptr, int /*depth*/ = 0) const { return 0; }
	// The object's rank in the level's processing order (lower first):
	// objects not held by a player before those that are, parents before
	// what hangs on them, objects on the ground before those standing on
	// others, players last. player is is_human().
	virtual int process_rank(const player_info *player) const;
	virtual bool editor_force_standing() const = 0;
	virtual bool mouse_event_swallowed() const { return false; }
	// This object as a custom object; null for every other kind.
	virtual custom_object *as_custom_object() { return nullptr; }
	// The object's own widgets, drawn with it and handed its input. The
	// list given is already in drawing order and holds no null entries.
	// Objects without a widget list keep none.
	virtual void set_widgets(std::vector<gui::widget_ptr> /*widgets*/) {}
	// The first of the object's widgets (or of their children) with that id.
	virtual gui::widget_ptr get_widget_by_id(const std::string & /*id*/) const { return gui::widget_ptr(); }
	virtual bool get_clip_area(rect *clip_area) const = 0;
	virtual const_custom_object_type_ptr type() const = 0;
	virtual bool create_object() = 0;
	virtual bool use_absolute_screen_coordinates() const = 0;
	// The current body and platform shapes, by reference: the moves of the
	// cycle ask for them at every pixel.
	virtual const const_solid_info_ptr &solid() const = 0;
	virtual const const_solid_info_ptr &platform() const = 0;

protected:
	entity(const entity &other) = default;

	// feet_x and feet_y where they read the frame.
	int frame_feet_x() const;
	int frame_feet_y() const;

	// The feet's motion since the previous cycle's start (none on the first
	// cycle) and the platform rectangle the cycle starts from. Inline: every
	// object's every cycle begins with it.
	void note_cycle_start()
	{
		const int fx = feet_x(), fy = feet_y();
		if(prev_feet_x_ != INT_MIN) {
			last_move_x_ = fx - prev_feet_x_;
			last_move_y_ = fy - prev_feet_y_;
		}
		prev_feet_x_ = fx;
		prev_feet_y_ = fy;
		prev_platform_rect_ = platform_rect_;
	}

	// While hit boxes are shown: the body in black and the attack area in
	// red, both at alpha 170, and the feet as a white 3 x 3 square.
	void draw_debug_rects() const;

	// Every change of the position goes through here.
	void put_centi_x(int x)
	{
		x_ = x;
		pixel_x_ = pixel(x);
	}
	void put_centi_y(int y)
	{
		y_ = y;
		pixel_y_ = pixel(y);
	}

	// What a cycle reads of every object comes first, in as few lines as it
	// takes; what it seldom reads closes the record (see the end of the
	// class).
private:
	// The position in hundredths of a pixel, and the pixel it falls in
	// (kept: nearly everything an object does reads it, many times a cycle).
	int x_, y_;
	int pixel_x_, pixel_y_;

protected:
	int prev_feet_x_ = INT_MIN, prev_feet_y_ = INT_MIN;
	int last_move_x_ = 0, last_move_y_ = 0;
	unsigned int solid_dimensions_ = 0, weak_solid_dimensions_ = 0, weak_collide_dimensions_ = 0;
	rect solid_rect_, frame_rect_, platform_rect_, prev_platform_rect_;
	bool face_right_;
	bool upside_down_;
	const_solid_info_ptr solid_, platform_;
	uint64_t clear_of_ground_at_ = 0;
	bool has_scheduled_commands() const { return rare_.made() && !rare_.get().scheduled_commands.empty(); }

private:
	// What few objects have, in a record of its own made when first needed
	// and copied whole with the object, so that every other object's record
	// stays small.
	struct rare_state {
		current_generator_ptr current_generator;
		std::vector<std::pair<int, variant>> scheduled_commands;
		std::vector<entity_ptr> attached_objects;
		std::string spawned_by;
	};
	class rare_record
	{
	public:
		rare_record() = default;
		rare_record(const rare_record &other) : state_(other.state_ ? new rare_state(*other.state_) : nullptr) {}
		rare_record &operator=(const rare_record &other)
		{
			state_.reset(other.state_ ? new rare_state(*other.state_) : nullptr);
			return *this;
		}
		bool made() const { return state_ != nullptr; }
		// The record, or an empty one while none is made.
		const rare_state &get() const
		{
			static const rare_state none;
			return state_ ? *state_ : none;
		}
		rare_state &make()
		{
			if(!state_) {
				state_.reset(new rare_state);
			}
			return *state_;
		}

	private:
		std::unique_ptr<rare_state> state_;
	};
	rare_record rare_;

	struct listener {
		listener() = default;
		listener(const listener &) {}
		// The label may be assigned with the rest: any note is dropped.
		listener &operator=(const listener &)
		{
			++label_changes;
			// The rectangles may be assigned too.
			span_of = nullptr;
			return *this;
		}
		// Whether the listener's index files a body at this left edge where
		// it filed it last.
		bool keeps_columns(int left) const { return span_of == lvl && left >= left_min && left < left_max; }
		level_view *lvl = nullptr;
		const level_view *span_of = nullptr;
		int left_min = 0, left_max = 0;
		int slot = -1;
		int kept_slot = -1;
		unsigned char change = 0;
		bool quiet = false;
		unsigned label_changes = 0, label_found_changes = 0;
		uint64_t label_found_at = 0;
	};
	mutable listener position_listener_;
	void note(change_kind kind) const
	{
		const unsigned char was = position_listener_.change;
		if(was < kind) {
			position_listener_.change = kind;
			if(was == UNCHANGED && !position_listener_.quiet && position_listener_.lvl) {
				position_listener_.lvl->object_changed(*this);
			}
		}
	}

protected:
	// Read when the object is made, filed, saved or shown, seldom in a
	// cycle: the part of the record a pass over many objects leaves out.
	std::string label_;
	int group_;
	int id_ = -1;
	unsigned int collide_dimensions_ = 0;
	bool respawn_;
	bool controls_[controls::NUM_CONTROLS] = {};
	int platform_motion_x_;

private:
	bool mouse_over_ = false;
	unsigned char mouse_buttons_ = 0;
	bool being_dragged_ = false;

public:
	// Where in the record those seldom read members begin (defined in
	// record_prefetch.hpp, which reads it).
	static constexpr size_t seldom_read_offset();
};

struct entity_zorder_compare {
	bool operator()(const entity_ptr &a, const entity_ptr &b) const { return entity::zorder_compare(a, b); }
};
