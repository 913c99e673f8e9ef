#pragma once
// What game objects ask of the level they live in.
//
// The level is a higher subsystem, so objects see it through this view,
// which the level fills: its solid ground (solid and standable pixels with
// their surfaces), its playable area, its cycle counter, its players and
// the objects that have a solid or platform area. Nothing here owns a level.

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"

class variant;

namespace game_logic
{
class formula_callable;
}

class entity;
typedef boost::intrusive_ptr<entity> entity_ptr;

// The surface of a piece of solid ground.
struct surface_info {
	int friction = 0, traction = 0, damage = 0;
	// Null when the ground carries no text.
	const std::string *info = nullptr;
};

// A number naming one state of some ground: the same only while the
// ground is unchanged, never given to another state or other ground (never
// 0). Whoever changes the ground drops it; the first read after that takes
// a fresh number.
class ground_stamp
{
public:
	uint64_t get() const
	{
		if(value_ == 0) {
			value_ = next();
		}
		return value_;
	}
	void drop() { value_ = 0; }

private:
	static uint64_t next();
	mutable uint64_t value_ = 0;
};

class level_view
{
public:
	virtual ~level_view();

	// Whether level pixel (x, y) is solid; *info receives its surface.
	virtual bool solid(int x, int y, const surface_info **info = nullptr) const = 0;
	// Solid, or a platform one can stand on.
	virtual bool standable(int x, int y, const surface_info **info = nullptr) const = 0;
	// False means no pixel of the rectangle is solid; true means some may be.
	virtual bool may_be_solid_in_rect(const rect &r) const = 0;
	// False means no pixel of the rectangle is solid or standable; a view
	// that cannot tell says true.
	virtual bool may_be_ground_in_rect(const rect &) const { return true; }
	// True when no pixel of r is solid or standable; *area then receives an
	// area holding r where none is either (r itself or more), which stays
	// so while the stamps below do. The default asks may_be_ground_in_rect.
	virtual bool empty_area_around(const rect &r, rect *area) const;
	// True means every pixel of row y from x1 up to x2 is solid; a view that
	// cannot tell says false.
	virtual bool solid_row(int /*x1*/, int /*x2*/, int /*y*/) const { return false; }
	// A number that stays the same only while the answers of solid() stay
	// the same, and that no other view, nor this view with other ground,
	// ever gives: objects keep it to know that ground they were found clear
	// of is as it was. 0 means the view cannot tell. Read without a call
	// into the view: objects ask several times a cycle.
	uint64_t solidity_stamp() const { return kept_.solid ? kept_.solid->get() : 0; }
	// The same for the pixels that are standable without being solid: with
	// solidity_stamp() it keeps every answer of standable() as it was.
	uint64_t standability_stamp() const { return kept_.standable ? kept_.standable->get() : 0; }

	// Whether any of the points, given in e's frame (mirrored by its
	// facing), is solid at e's position. Levels may answer it faster than
	// point by point.
	virtual bool solid(const entity &e, const std::vector<point> &points, const surface_info **info = nullptr) const;

	// The objects with a solid or a platform area, in the level's order.
	virtual const std::vector<entity_ptr> &get_solid_chars() const = 0;
	// The solid chars whose cached solid or platform rectangles may touch r,
	// in the order of get_solid_chars(); the default gives them all.
	virtual void solid_chars_near(const rect &r, std::vector<entity *> &out) const;
	// At least those of them that have a platform shape; the default gives
	// solid_chars_near's answer.
	virtual void platform_chars_near(const rect &r, std::vector<entity *> &out) const;
	// False when platform_chars_near gives nothing wherever it is asked (no
	// object has a platform shape). Read without a call from where a view
	// that keeps it in plain members said it is (keep_platform_answer_at):
	// the standing test of nearly every object asks it every cycle.
	bool may_have_platform_chars() const
	{
		const kept_answers &k = kept_;
		return k.platforms ? !*k.use_index || !*k.chars_known || *k.platforms != 0 : asks_may_have_platform_chars();
	}
	// The same for a view that keeps no answer; one that cannot tell says true.
	virtual bool asks_may_have_platform_chars() const { return true; }
	// At least those of solid_chars_near's answer that e may meet: the ones
	// with a platform shape and the ones whose solid masks and e's let the
	// two meet; the default gives solid_chars_near's answer.
	virtual void solid_chars_meeting(const rect &r, const entity &e, std::vector<entity *> &out) const;

	// Called by an object of this level whose rectangles were just
	// recomputed and whose shapes, or the left or right edge or emptiness
	// of its body or platform rectangle, changed, or whose solid masks
	// changed, so that an index of positions by x can follow it (a body
	// moved inside the span its index told it is not reported).
	virtual void solid_char_moved(const entity &) {}
	// Something the level's choice of active objects reads of the object
	// (its position, frame, order fields, activity settings) may have
	// changed, or the object now reports to another level. Told once until
	// the level reads the object again (entity::note_changed).
	virtual void object_changed(const entity &) {}

	// Whether the object is one of the level's objects.
	virtual bool has_character(const entity &e) const = 0;
	// The objects chosen to be processed this cycle, in processing order.
	virtual const std::vector<entity_ptr> &active_chars() const = 0;

	virtual const rect &boundaries() const = 0;
	virtual int cycle() const = 0;
	// The level's id (its file name); empty for a view that names no level.
	virtual const std::string &id() const;

	// Thousandths of a velocity lost per cycle in air and in water.
	virtual int air_resistance() const { return 20; }
	virtual int water_resistance() const { return 100; }
	// Whether the point 20 pixels above the bottom of r, at its horizontal
	// centre, is under water; *water_area then receives the water's area and
	// *water_object its script value. Untouched when false.
	virtual bool is_underwater(const rect & /*r*/, rect * /*water_area*/ = nullptr,
	                           variant * /*water_object*/ = nullptr) const
	{
		return false;
	}
	// Adds the water current at the object to the velocities.
	virtual void get_current(const entity & /*e*/, int * /*velocity_x*/, int * /*velocity_y*/) const {}

	// The level is shown in the editor.
	virtual bool in_editor() const { return false; }
	// The top-left of the view when the last frame was drawn, level pixels.
	virtual point last_draw_pixel() const { return point(); }
	// The editor's left button holds the objects of its selection.
	virtual bool editor_dragging_objects() const { return false; }
	virtual bool editor_selected(const entity & /*e*/) const { return false; }

	virtual const std::vector<entity_ptr> &players() const = 0;
	// The level's "player": the first player, or null.
	virtual entity_ptr player() const;

	// Every object of the level, in the level's order; the default has none.
	virtual const std::vector<entity_ptr> &chars() const;
	// The object of chars() with that label, or null.
	virtual entity_ptr get_entity_by_label(const std::string &label) const;
	// Changes to the level's objects that objects make themselves (boarding
	// and leaving vehicles). A view that holds no objects of its own fails
	// an assertion.
	// Adds an object, giving it a fresh label when its label is taken.
	virtual void add_character(const entity_ptr &e);
	// Makes a player object the level's player in place of the previous one.
	virtual void add_player(const entity_ptr &e);
	// The first player, when there is one, becomes the player that scripts
	// see as the level's; the default has no players to choose from.
	virtual void reset_script_player() {}
	virtual void remove_character(entity_ptr e);
	// The level as scripts see it; null for a view that is no script object.
	virtual const game_logic::formula_callable *script_object() const { return nullptr; }
	// Formula texts whose values every object shows beside itself.
	virtual const std::vector<std::string> &debug_properties() const;

	// cycle(), boundaries() and in_editor() as every object asks them at
	// every cycle: read without a call from where a view that keeps them in
	// plain members said they are (keep_answers_at).
	int kept_cycle() const { return kept_.cycle ? *kept_.cycle : cycle(); }
	const rect &kept_boundaries() const { return kept_.boundaries ? *kept_.boundaries : boundaries(); }
	bool kept_in_editor() const { return kept_.editing ? *kept_.editing : in_editor(); }
	// reset_script_player(), called only when there is something to do: the
	// first player is not the script player.
	void keep_script_player_first()
	{
		if(!kept_.players || (!kept_.players->empty() && kept_.players->front() != *kept_.script_player)) {
			reset_script_player();
		}
	}

protected:
	level_view() = default;
	// A copy reads its own answers once it says where they are.
	level_view(const level_view &) {}
	level_view &operator=(const level_view &) { return *this; }
	// The members that always hold what cycle(), boundaries() and
	// in_editor() give, the players and script player whose difference is
	// all reset_script_player() mends, and the stamps of the view's solid
	// ground and of its standable pixels; all must outlive the view, and a
	// view overriding those further must not say so.
	void keep_answers_at(const int *cycle, const rect *boundaries, const bool *editing,
	                     const std::vector<entity_ptr> *players, const entity_ptr *script_player,
	                     const ground_stamp &solid, const ground_stamp &standable)
	{
		kept_.cycle = cycle;
		kept_.boundaries = boundaries;
		kept_.editing = editing;
		kept_.players = players;
		kept_.script_player = script_player;
		kept_.solid = &solid;
		kept_.standable = &standable;
	}

	// may_have_platform_chars() as !*use_index || !*chars_known ||
	// *platforms != 0, for a view that answers so from these members, which
	// must outlive it.
	void keep_platform_answer_at(const bool *use_index, const bool *chars_known, const int *platforms)
	{
		kept_.use_index = use_index;
		kept_.chars_known = chars_known;
		kept_.platforms = platforms;
	}

private:
	struct kept_answers {
		const int *cycle = nullptr;
		const rect *boundaries = nullptr;
		const bool *editing = nullptr;
		const std::vector<entity_ptr> *players = nullptr;
		const entity_ptr *script_player = nullptr;
		const ground_stamp *solid = nullptr, *standable = nullptr;
		// may_have_platform_chars(), see keep_platform_answer_at.
		const bool *use_index = nullptr, *chars_known = nullptr;
		const int *platforms = nullptr;
	};
	kept_answers kept_;
};

// Terrain queries over the level's standable pixels.
// A step of dx ahead of (x, y) finds no ground at foot level nor a little
// below.
bool cliff_edge_within(const level_view &lvl, int x, int y, int dx);
// Pixels along the ground from (x, y) in the facing direction (1 or -1) to
// the next drop of 2 pixels or more; 1000 when there is no ground at the
// start, a wall (a rise of 5 pixels or more) comes first, or no cliff lies
// within 1000 pixels.
int distance_to_cliff(const level_view &lvl, int x, int y, int facing);
// The ground near (x, y) within max_search pixels: from a standable point the
// top of that ground, else the last free pixel above ground below or the top
// of ground above (below is tried first at each distance); INT_MIN when none.
int find_ground_level(const level_view &lvl, int x, int y, int max_search);

// The running level, or null between levels; the level sets this slot
// while it is current. Read on every object's every cycle, so a plain
// pointer rather than a callback.
inline level_view *&current_level_slot()
{
	static level_view *slot = nullptr;
	return slot;
}
inline level_view *current_level()
{
	return current_level_slot();
}
// Whether there is a running level and the object is one of its objects.
bool entity_in_current_level(const entity *e);
