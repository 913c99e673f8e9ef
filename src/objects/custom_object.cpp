// custom_object: the registries, construction and storage of objects, the
// entity operations, and changing type. Events, field reads and writes,
// drawing, motion, the cycle and saving are in the custom_object_* units
// beside this one.

#include "objects/custom_object.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/record_arena.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster_distortion.hpp"
#include "input/controls.hpp"
#include "objects/object_events.hpp"

namespace
{
std::map<std::string, custom_object_registry> &objects_by_type()
{
	// Allocated once and not destroyed, so that objects that die during program exit can still
	// take themselves out of it. all_custom_objects() does the same.
	static auto *by_type = new std::map<std::string, custom_object_registry>;
	return *by_type;
}

template <typename T> std::shared_ptr<T> deep_copy(const std::shared_ptr<T> &p)
{
	// Gives the copy its own value, so that changing one object's setting does not change the
	// other's. Null stays null.
	return p ? std::make_shared<T>(*p) : std::shared_ptr<T>();
}

game_logic::formula_variable_storage_ptr copy_storage(const game_logic::formula_variable_storage_ptr &p)
{
	// A null source gives an empty storage, not null. A caller that wants to keep null, as the
	// copy constructor does for tmp_vars_, must test for it first.
	return game_logic::formula_variable_storage_ptr(p ? new game_logic::formula_variable_storage(*p)
	                                                  : new game_logic::formula_variable_storage);
}
} // namespace

custom_object_registry &all_custom_objects()
{
	static auto *all = new custom_object_registry(custom_object_registry::EVERY_OBJECT);
	return *all;
}

custom_object_registry &custom_objects_of_type(const std::string &id)
{
	// Asking for an id with no objects creates an empty registry for it, so the reference is valid
	// for every id.
	return objects_by_type()[id];
}

// Builds a new object from its type alone. type_ must be initialised before frame_, hitpoints_ and
// has_feet_, which read it; that order follows the declarations in the class, not this list. The
// body then copies the type's settings, creates the variables and enters the first frame.
custom_object::custom_object(const std::string &type, int x, int y, bool face_right)
    : entity(x, y, face_right), frame_name_("normal"), sound_volume_(128), animation_change_count_(0),
      standing_on_prev_x_(INT_MIN), standing_on_prev_y_(INT_MIN), die_event_depth_(0), can_interact_with_(false),
      max_hitpoints_(0), always_active_(false), previous_y_(y), time_in_frame_(0),
      type_(custom_object_type::get_or_die(type)), frame_(&type_->default_frame()), time_in_frame_delta_(1),
      velocity_x_(0), velocity_y_(0), accel_x_(0), accel_y_(0), gravity_shift_(0), hitpoints_(type_->hitpoints()),
      invincible_(0), cycle_(0), last_cycle_active_(0), fall_through_platforms_(0), created_(false), loaded_(false),
      swallow_mouse_event_(false), was_underwater_(false), has_feet_(type_->has_feet())
{
	// Members the record keeps before the type, taken from it.
	base_type_ = type_;
	zorder_ = type_->zorder();
	zsub_order_ = type_->zsub_order();
	activation_border_ = type_->activation_border();
	use_absolute_screen_coordinates_ = type_->use_absolute_screen_coordinates();
	init_from_type();
	// The second mask is the weak one and must include the strong bits, as the collision tests
	// rely on it. A strong mask of 1 and a weak mask of 2 are stored as 1 and 3.
	set_solid_dimensions(type_->solid_dimensions(), type_->solid_dimensions() | type_->weak_solid_dimensions());
	set_collide_dimensions(type_->collide_dimensions(), type_->collide_dimensions() | type_->weak_collide_dimensions());
	respawn_ = type_->respawns();
	set_random_label();
	const auto &parallax = type_->parallax_scale_millis();
	// None stands for the plain scale (see parallax_scale_millis_x), so that
	// the activity test reads no record of its own for most objects.
	parallax_scale_millis_.reset(parallax ? new std::pair<int, int>(*parallax) : nullptr);
	ASSERT_MSG(type_.get(), "type_.get()");
	// Enters the "normal" frame through the usual path, so that its speeds and accelerations take
	// effect and the rectangles are computed before the object is filed.
	apply_frame(frame_name_);
	// Last: a constructor that throws leaves nothing filed.
	register_object();
}

// Restores an object from a saved node. A map under custom_type describes a type of its own, built
// for this object; otherwise the type is looked up by name. Missing fields fall back to the type
// or to fixed defaults.
custom_object::custom_object(variant node)
    : entity(node), frame_name_(node.has_key("current_frame") ? node["current_frame"].as_string() : "normal"),
      sound_volume_(128), animation_change_count_(0), standing_on_prev_x_(INT_MIN), standing_on_prev_y_(INT_MIN),
      die_event_depth_(0), can_interact_with_(false), always_active_(node["always_active"].as_bool(false)),
      previous_y_(y()), time_in_frame_(node["time_in_frame"].as_int()),
      type_(node["custom_type"].is_map() ? const_custom_object_type_ptr(new custom_object_type(node["custom_type"]))
                                         : custom_object_type::get_or_die(node["type"].as_string())),
      frame_(&type_->default_frame()), time_in_frame_delta_(node["time_in_frame_delta"].as_int(1)),
      velocity_x_(node["velocity_x"].as_int()), velocity_y_(node["velocity_y"].as_int()),
      accel_x_(node["accel_x"].as_int()), accel_y_(node["accel_y"].as_int()),
      gravity_shift_(node["gravity_shift"].as_int()), hitpoints_(node["hitpoints"].as_int(type_->hitpoints())),
      invincible_(0), cycle_(node["cycle"].as_int()), last_cycle_active_(0), fall_through_platforms_(0),
      created_(node["created"].as_bool(false)), loaded_(false), swallow_mouse_event_(false), was_underwater_(false),
      has_feet_(node["has_feet"].as_bool(type_->has_feet()))
{
	// Members the record keeps before the type, the type giving defaults.
	base_type_ = type_;
	zorder_ = node["zorder"].as_int(type_->zorder());
	zsub_order_ = node["zsub_order"].as_int(type_->zsub_order());
	// Kept as the difference from the type's hitpoints: a saved maximum of 12 with a type value of
	// 10 stores 2, and a missing key stores 0.
	max_hitpoints_ = node.has_key("max_hitpoints") ? node["max_hitpoints"].as_int() - type_->hitpoints() : 0;
	activation_border_ = node["activation_border"].as_int(type_->activation_border());
	use_absolute_screen_coordinates_ =
	    node["use_absolute_screen_coordinates"].as_bool(type_->use_absolute_screen_coordinates());
	if(!node["pivot"].is_null()) {
		rare().parent_pivot = node["pivot"].as_string();
	}
	if(node["custom_type"].is_map()) {
		// The description is kept as well as the type built from it, since such a type cannot be
		// found again by name.
		rare().custom_type = node["custom_type"];
	}
	// The type's variables come first, so that read_saved_node can put the saved state over them.
	init_from_type();
	read_saved_node(node);
	// Last: a constructor that throws leaves nothing filed.
	register_object();
}

// Variables, tags and the parallax pair are copied into storage of their own, so the two objects
// change independently afterwards. The count of nested die events and the last active cycle start
// at 0, as they belong to the original's run. tmp_vars_ and tags_ stay null where the original has
// none and are made when first needed.
custom_object::custom_object(const custom_object &o)
    : entity(o), base_type_(o.base_type_), frame_name_(o.frame_name_),
      next_animation_formula_(o.next_animation_formula_), sound_volume_(o.sound_volume_),
      animation_change_count_(o.animation_change_count_), standing_on_prev_x_(o.standing_on_prev_x_),
      standing_on_prev_y_(o.standing_on_prev_y_), die_event_depth_(0), can_interact_with_(o.can_interact_with_),
      tmp_vars_(o.tmp_vars_ ? copy_storage(o.tmp_vars_) : nullptr),
      tags_(o.tags_ ? new game_logic::map_formula_callable(*o.tags_) : nullptr),
      parallax_scale_millis_(o.parallax_scale_millis_ ? new std::pair<int, int>(*o.parallax_scale_millis_) : nullptr),
      zorder_(o.zorder_), zsub_order_(o.zsub_order_), max_hitpoints_(o.max_hitpoints_),
      activation_border_(o.activation_border_), use_absolute_screen_coordinates_(o.use_absolute_screen_coordinates_),
      always_active_(o.always_active_), previous_y_(o.previous_y_), time_in_frame_(o.time_in_frame_), type_(o.type_),
      frame_(o.frame_), time_in_frame_delta_(o.time_in_frame_delta_), velocity_x_(o.velocity_x_),
      velocity_y_(o.velocity_y_), accel_x_(o.accel_x_), accel_y_(o.accel_y_), gravity_shift_(o.gravity_shift_),
      rotate_(o.rotate_), hitpoints_(o.hitpoints_), invincible_(o.invincible_), vars_(copy_storage(o.vars_)),
      cycle_(o.cycle_), last_cycle_active_(0), fall_through_platforms_(o.fall_through_platforms_), created_(o.created_),
      loaded_(o.loaded_), swallow_mouse_event_(o.swallow_mouse_event_), was_underwater_(o.was_underwater_),
      has_feet_(o.has_feet_), event_handlers_(o.event_handlers_), standing_on_(o.standing_on_), driver_(o.driver_),
      rare_(copy_rare(o.rare_))
{
	register_object();
}

// --- Storage of objects. ---
// Records come from the record arena: each begins a cache line, so that the
// lines a cycle reads of one are as few as they can be (see
// record_prefetch.hpp), in huge pages where the system has them, and the
// object's variables, made next, lie beside it.

void *custom_object::operator new(std::size_t size)
{
	return record_arena::take(size);
}

void custom_object::operator delete(void *p, std::size_t size)
{
	// Pairs with operator new above: a record taken from the arena must go back there and not to
	// the general heap.
	record_arena::give_back(p, size);
}

custom_object::~custom_object()
{
	report_failure_repeats();
	all_custom_objects().erase(this);
	// Uses the same key as register_object(). update_type() replaces base_type_ without filing the
	// object again, so the new type must carry the old one's id for this erase to find the right
	// registry.
	custom_objects_of_type(base_type_->id()).erase(this);
	for(const light_ptr &l : lights()) {
		// Only a light that still names this object is released; one that has another owner keeps
		// it.
		if(l->owner() == this) {
			l->set_owner(nullptr);
		}
	}
	// Looping sounds are tied to the object's address and would otherwise play on after it is
	// gone.
	sound::stop_looped_sounds(this);
}

void custom_object::register_object()
{
	all_custom_objects().insert(this);
	// Filed under the base type, not type_, so that an object stays in the same registry when
	// set_variations() switches type_.
	custom_objects_of_type(base_type_->id()).insert(this);
}

// Copies the seldom used state field by field. Settings held by pointer, such as text and
// draw_color, are duplicated with deep_copy. Fields not listed here, among them widgets and the
// pending references of loading, start empty in the copy, so a new field must be added here if
// clones are to have it.
std::unique_ptr<custom_object::rare_state> custom_object::copy_rare(const std::unique_ptr<rare_state> &from)
{
	if(!from) {
		return nullptr;
	}
	std::unique_ptr<rare_state> copy(new rare_state);
	copy->custom_type = from->custom_type;
	copy->current_variations = from->current_variations;
	copy->custom_draw = from->custom_draw;
	copy->text = deep_copy(from->text);
	copy->particle_systems = from->particle_systems;
	copy->parent = from->parent;
	copy->parent_pivot = from->parent_pivot;
	copy->parent_prev_x = from->parent_prev_x;
	copy->parent_prev_y = from->parent_prev_y;
	copy->parent_prev_facing = from->parent_prev_facing;
	copy->distortion = from->distortion;
	copy->draw_color = deep_copy(from->draw_color);
	copy->draw_scale = deep_copy(from->draw_scale);
	copy->draw_area = deep_copy(from->draw_area);
	copy->activation_area = deep_copy(from->activation_area);
	copy->clip_area = deep_copy(from->clip_area);
	copy->platform_offsets = from->platform_offsets;
	copy->min_difficulty = from->min_difficulty;
	copy->max_difficulty = from->max_difficulty;
	copy->blur = from->blur;
	return copy;
}

custom_object_rare_state::custom_object_rare_state() = default;
custom_object_rare_state::~custom_object_rare_state() = default;

void custom_object::make_rare()
{
	// Replaces any record already held, so it is meant for an object that has none.
	rare_.reset(new rare_state);
}

// One constant record of defaults, shared by the objects without a record of their own, so that
// reading a rare field allocates nothing.
const custom_object::rare_state *const custom_object::no_rare_state_ = new custom_object::rare_state;

void custom_object::init_from_type()
{
	vars_ = new game_logic::formula_variable_storage(type_->initial_vars());
	// Most of the cost is avoided for types without temporary variables: the pointer stays null
	// until tmp_storage() is asked for it.
	tmp_vars_ =
	    type_->tmp_variables().empty() ? nullptr : new game_logic::formula_variable_storage(type_->initial_tmp_vars());
	// Null means that the type's tags apply; own_tags() copies them when needed.
	tags_.reset();
	next_animation_formula_ = type_->next_animation_formula();
}

game_logic::formula_variable_storage *custom_object::tmp_storage() const
{
	// The storage is made on first use, even in a const object, so callers never get null.
	if(!tmp_vars_) {
		tmp_vars_ = new game_logic::formula_variable_storage;
	}
	return tmp_vars_.get();
}

game_logic::map_formula_callable *custom_object::own_tags() const
{
	if(!tags_) {
		// The copy is taken from the type in use at that moment. Whoever replaces type_ must
		// therefore call this first if the object is to keep its present tags.
		tags_ = new game_logic::map_formula_callable(type_->tags());
	}
	return tags_.get();
}

// Enters a frame from its beginning. The lookup comes before any change to a member, and the
// rectangles are recomputed last because they depend on the new frame.
void custom_object::apply_frame(const std::string &name)
{
	frame_ = &type_->get_frame(name);
	frame_name_ = name;
	time_in_frame_ = 0;
	// INT_MIN marks a value the frame does not set, in which case the object keeps its own. A
	// frame velocity of 300 becomes -300 when the object faces left.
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
// Object text.

void custom_object::set_text(const std::string &text, const std::string &font, int size, int align)
{
	bool found = false;
	rare().text = make_custom_object_text(text, font, size, align, &found);
	ASSERT_MSG(found, "UNKNOWN FONT: ", font);
}

// ---------------------------------------------------------------------------
// Entity operations.

bool custom_object::point_collides(int x, int y) const
{
	if(type_->use_image_for_collisions()) {
		// is_alpha is true for a transparent pixel, so only the drawn part of the image collides.
		return !is_alpha(x, y);
	}
	return point_in_rect(point(x, y), body_rect());
}

bool custom_object::rect_collides(const rect &r) const
{
	if(!type_->use_image_for_collisions()) {
		return rects_intersect(r, body_rect());
	}
	// Image collisions cover the whole frame, which may reach beyond body_rect(). The overlap
	// keeps the search below to pixels inside both rectangles, and the first opaque one ends it.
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
	if(const std::shared_ptr<rect> &area = draw_area()) {
		// A draw area is measured in image pixels, each drawn as two level pixels: 40 by 30 covers
		// 80 by 60.
		return rect(x(), y(), area->w() * 2, area->h() * 2);
	}
	return rect(x(), y(), frame_->width(), frame_->height());
}

bool custom_object::is_active(const rect &screen_area) const
{
	// With more than one player, one screen area cannot decide for all, so every object stays
	// active.
	if(controls::num_players() > 1 || always_active()) {
		return true;
	}
	if(type_->goes_inactive_only_when_standing()) {
		const level_view *lvl = current_level();
		// Without a level there is no ground to stand on, so the object counts as not standing and
		// stays active.
		if(!lvl || !is_standing(*lvl)) {
			return true;
		}
	}
	return screen_activity(&screen_area).admits(screen_area);
}

activity_bounds custom_object::activity() const
{
	if(always_active()) {
		// Leaves out the number of players, which is_active() checks for itself.
		return activity_bounds::always();
	}
	// Standing depends on the ground and the objects under the object.
	return type_->goes_inactive_only_when_standing() ? activity_bounds() : screen_activity(nullptr);
}

// Describes when the object is active as far as the screen decides it. With a screen the answer
// may be settled for that screen alone; with null it must hold for every screen, and cases that
// cannot be put as fixed areas give ASK. The rules go in order: activation area, draw area,
// parallax, then the frame with its border, and the first that applies decides.
activity_bounds custom_object::screen_activity(const rect *screen) const
{
	typedef activity_bounds::area area;
	activity_bounds a;
	a.kind = activity_bounds::MEETS;
	if(const std::shared_ptr<rect> &activation = activation_area()) {
		// An activation area replaces all other rules, so even a text on screen does not count
		// beside it.
		a.first = area::of(*activation, false);
		return a;
	}
	// A text on screen makes the object active whatever the rules below say.
	if(const custom_object_text_ptr &text = rare_or_none().text) {
		// Held as a second area beside whichever rule fills the first, so meeting either one is
		// enough.
		a.second = area::of(rect(x(), y(), text->dimensions.w(), text->dimensions.h()), true);
		a.has_second = true;
	}
	const rect &f = frame_rect();
	if(const std::shared_ptr<rect> &drawn = draw_area()) {
		// Doubled as in draw_rect(). The activation border is not added here.
		a.first = area::of(rect(f.x(), f.y(), drawn->w() * 2, drawn->h() * 2), true);
		return a;
	}
	if(parallax_scale_millis_ && (parallax_scale_millis_->first != 1000 || parallax_scale_millis_->second != 1000)) {
		// The screen area is moved by its own position: no area of the
		// level stands for it.
		if(!screen) {
			a.kind = activity_bounds::ASK;
			return a;
		}
		const int px = parallax_scale_millis_->first, py = parallax_scale_millis_->second;
		// At a scale of 500 a screen at x 800 is compared as if it stood at 800 + 500 * 800 / 1000
		// = 1200, while a scale of 1000 leaves it alone. Width and height do not change.
		const rect seen(screen->x() - (px - 1000) * screen->x() / 1000, screen->y() - (py - 1000) * screen->y() / 1000,
		                screen->w(), screen->h());
		if(rects_intersect(f, seen)) {
			// Holds for the given screen only. If the frame is not met, the text area, if any, can
			// still make the object active.
			a.kind = activity_bounds::ALWAYS;
		}
		return a;
	}
	// The frame widened by the border, as the screen widened by it would
	// meet it; the edges are taken as they are, also for a negative border.
	const int64_t b = activation_border_;
	// Worked out in 64 bits, since a large border could overflow int. A frame from 100 to 140 with
	// a border of 50 gives 50 to 190.
	const int64_t x1 = f.x() - b, y1 = f.y() - b, x2 = int64_t(f.x2()) + b, y2 = int64_t(f.y2()) + b;
	// An area stores int edges, so the widened frame can be handed on only if all four fit.
	// Otherwise it is compared with the screen here in 64 bits, or left as ASK when there is none.
	if(std::max({x1, y1, x2, y2}) <= INT_MAX && std::min({x1, y1, x2, y2}) >= INT_MIN) {
		a.first = area{int(x1), int(y1), int(x2), int(y2), true, true};
	} else if(!screen) {
		a.kind = activity_bounds::ASK;
	} else if(x1 < screen->x2() && screen->x() < x2 && y1 < screen->y2() && screen->y() < y2) {
		a.kind = activity_bounds::ALWAYS;
	}
	return a;
}

void custom_object::set_sound_volume(int volume)
{
	// Reaches the sounds already playing for this object; the member keeps the value for later.
	sound::change_sound_volume(this, volume);
	sound_volume_ = volume;
}

entity_ptr custom_object::clone() const
{
	custom_object *copy = new custom_object(*this);
	// A clone lives beside the original, so it needs a label of its own. backup() sets none, as
	// its copy represents the same object.
	copy->set_random_label();
	return entity_ptr(copy);
}

entity_ptr custom_object::backup() const
{
	return entity_ptr(new custom_object(*this));
}

bool custom_object::exists_at_difficulty(int difficulty) const
{
	const int min = min_difficulty(), max = max_difficulty();
	// -1 leaves an end open: with a minimum of 1 and a maximum of -1, difficulty 0 is refused and
	// 3 accepted.
	return (min == -1 || difficulty >= min) && (max == -1 || difficulty <= max);
}

int custom_object::parent_depth(bool *top_is_human, int depth) const
{
	const entity_ptr &parent = rare_or_none().parent;
	// The limit ends the walk even if parents form a loop: depth 10 still steps on, so the largest
	// result from a start at 0 is 11.
	if(parent && depth <= 10) {
		return parent->parent_depth(top_is_human, depth + 1);
	}
	// Written only by the object where the walk ends, so the answer is about the top of the chain,
	// not the object first asked.
	if(top_is_human) {
		*top_is_human = is_human() != nullptr;
	}
	return depth;
}

int custom_object::process_rank(const player_info *player) const
{
	// A child's rank depends on its parents, which the general version follows. Without a parent
	// the result is 0 or 2 for an ordinary object and 1048577 or 1048579 for a player, the higher
	// of each pair when it stands on something.
	if(rare_ && rare_->parent) {
		return entity::process_rank(player);
	}
	// The top of its own chain, at depth 0; read without a copy of the
	// standing reference.
	return (player ? (1 << 20) + 1 : 0) + (standing_on_ ? 2 : 0);
}

gui::widget_ptr custom_object::get_widget_by_id(const std::string &id) const
{
	for(const gui::widget_ptr &w : rare_or_none().widgets) {
		// Each widget searches itself and what it contains, and the first match in list order
		// wins.
		if(gui::widget_ptr found = w->get_widget_by_id(id)) {
			return found;
		}
	}
	return gui::widget_ptr();
}

bool custom_object::get_clip_area(rect *clip_area) const
{
	// A null argument gives false even when the object has a clip area, so this cannot be used
	// merely to ask whether there is one.
	if(this->clip_area() && clip_area) {
		*clip_area = *this->clip_area();
		return true;
	}
	return false;
}

void custom_object::reset_transient_state()
{
	entity::reset_transient_state();
	standing_on_.reset();
}

void custom_object::finish_loading()
{
	if(!rare_) {
		return;
	}
	// While loading, a parent may be known only as a variant, since the object it names may not be
	// ready yet. Here it becomes a real reference; anything that is not an entity is dropped and
	// the present parent stays.
	if(rare_->parent_pending.is_callable()) {
		if(entity *e = dynamic_cast<entity *>(rare_->parent_pending.mutable_callable())) {
			rare_->parent = entity_ptr(e);
		}
	}
	rare_->parent_pending = variant();
	// An empty list leaves the attached objects as they are instead of clearing them.
	if(!rare_->attached_pending.empty()) {
		std::vector<entity_ptr> attached;
		for(const variant &v : rare_->attached_pending) {
			if(entity *e = v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr) {
				attached.push_back(entity_ptr(e));
			}
		}
		rare_->attached_pending.clear();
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
		// A mouse at 10 and an object at 30 give 65516, which is -20 when read as a signed 16-bit
		// number, so positions left of or above the object survive the unsigned field.
		ex = static_cast<Uint16>(ex - x());
		ey = static_cast<Uint16>(ey - y());
		if(use_absolute_screen_coordinates_) {
			ex = static_cast<Uint16>(ex - adjusted_draw_position_.x);
			ey = static_cast<Uint16>(ey - adjusted_draw_position_.y);
		}
	};
	// Only mouse events carry a position; all others reach the widgets unchanged.
	if(ev.type == SDL_MOUSEMOTION) {
		shift(ev.motion.x, ev.motion.y);
	} else if(ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
		shift(ev.button.x, ev.button.y);
	}
	const std::vector<gui::widget_ptr> &widgets = rare_or_none().widgets;
	for(size_t i = 0; i < widgets.size(); ++i) {
		// Holds a reference of its own and goes by index, because handling the event may change
		// the widget list and release the widget being called.
		const gui::widget_ptr w = widgets[i];
		// Every widget sees the event even after one has claimed it, and learns that from the
		// flag.
		claimed = w->process_event(ev, claimed);
	}
	return claimed;
}

// --- Small operations. ---

void custom_object::die()
{
	// Set before the event, so that its handlers already see an object without hitpoints.
	hitpoints_ = 0;
	handle_event(OBJECT_EVENT_DIE);
}

void custom_object::set_blur(const blur_info *b)
{
	if(!b) {
		// An object without a rare record has no blur, so none is made just to clear it.
		if(rare_) {
			rare_->blur.reset();
		}
		return;
	}
	blur_info::frame_drawer &drawer = blur_info::drawer();
	if(!drawer) {
		// Installed when the first blur is set on any object; blur_info draws its frames through
		// this function.
		drawer = [](const frame &f, int x, int y, bool face_right, bool upside_down, int time, float rotate) {
			f.draw(x, y, face_right, upside_down, time, rotate);
		};
	}
	if(const std::shared_ptr<blur_info> &own = blur()) {
		// The existing blur stays in place and only takes over the new settings.
		own->copy_settings(*b);
	} else {
		rare().blur.reset(new blur_info(*b));
	}
}

void custom_object::make_draw_color()
{
	own_color();
}

void custom_object::remove_particle_system(const std::string &name)
{
	// Without a record there are no systems to remove, and rare() would allocate one for nothing.
	if(rare_) {
		rare_->particle_systems.erase(name);
	}
}

// ---------------------------------------------------------------------------
// Changing type and particle systems.

struct custom_object::type_update {
	// Gathers all that a type change needs before the object is touched, so a failure on the way
	// leaves it as it was.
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
		// If the old default was 5 and the new one is 8, a value of 5 becomes 8 and a value of 7
		// stays 7.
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
	const std::vector<std::string> &variations = rare_or_none().current_variations;
	// The variations in use are applied to the new type as well, so the object keeps its look and
	// behaviour within it.
	update.type = variations.empty() ? new_type : new_type->get_variation(variations);
	update.current_frame = &update.type->get_frame(frame_name_);
	for(const auto &item : rare_or_none().particle_systems) {
		// Systems are built afresh under the same keys by the new type's factories. Each is told
		// its type name again, since the next update finds its factory by that name.
		const particle_system_ptr system = update.type->particle_system_factory_for(item.second->type())->create(*this);
		system->set_type(item.second->type());
		update.particle_systems[item.first] = system;
	}
}

void custom_object::check_update_type(const const_custom_object_type_ptr &new_type) const
{
	// A trial run: the new type, frame and particle systems are made and thrown away, so a type
	// that does not suit this object shows up before update_type() changes anything.
	type_update update;
	prepare_type_update(new_type, update);
}

void custom_object::update_type(const_custom_object_type_ptr old_type, const_custom_object_type_ptr new_type)
{
	// Compared with the base type, as type_ may be a variation of it. Objects of other types are
	// left alone.
	if(old_type != base_type_) {
		return;
	}
	type_update update;
	prepare_type_update(new_type, update);
	update.vars = carry_variables(*vars_, old_type->variables(), update.type->variables());
	// tmp_storage() makes an empty storage if there is none, so the dereference is valid.
	update.tmp_vars = carry_variables(*tmp_storage(), old_type->tmp_variables(), update.type->tmp_variables());
	// The tags stay those of the type they came from.
	own_tags();

	// Nothing below can fail.
	if(next_animation_formula_ == type_->next_animation_formula()) {
		// Reached only if the object still uses its type's own formula; one it was given since is
		// kept. The comparison needs the old type_, so it must come before the assignment below.
		next_animation_formula_ = update.type->next_animation_formula();
	}
	base_type_ = new_type;
	type_ = update.type;
	vars_ = update.vars;
	tmp_vars_ = update.tmp_vars;
	frame_ = update.current_frame;
	if(rare_ || !update.particle_systems.empty()) {
		// After the swap the old systems sit in update and are released when the function returns.
		rare().particle_systems.swap(update.particle_systems);
	}
	recalculate_rects();
}

void custom_object::set_variations(const std::vector<std::string> &names)
{
	// The variation and its frame are looked up before anything is changed. An empty list returns
	// the object to its base type.
	const const_custom_object_type_ptr in_use = names.empty() ? base_type_ : base_type_->get_variation(names);
	const frame *current = &in_use->get_frame(frame_name_);
	// An empty list still has to be written over an existing record, but is no reason to create
	// one.
	if(rare_ || !names.empty()) {
		rare().current_variations = names;
	}
	// Must run before type_ changes, or the tags would later be copied from the new variation.
	own_tags();
	type_ = in_use;
	// Set directly and not through apply_frame(), so the animation goes on from its present time
	// and the velocities are kept.
	frame_ = current;
	recalculate_rects();
}

void custom_object::add_particle_system(const std::string &key, const std::string &type)
{
	const particle_system_ptr system = type_->particle_system_factory_for(type)->create(*this);
	// The system is created before the map is touched. One already under this key is replaced.
	rare().particle_systems[key] = system;
	system->set_type(type);
}
