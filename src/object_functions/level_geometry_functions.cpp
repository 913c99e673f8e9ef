/*
 * Gives scripts their questions about level geometry and the commands that change it. Queries such
 * as solid and collides answer during evaluation, while set_solid, resolve_solid and scroll_to
 * only build a command that acts when it is executed against a level. solid and standable ask the
 * level passed as an argument; collides_with_level and tiles_at use the current level and cope
 * with there being none. The table at the end ties names, argument counts and help texts to the
 * functions.
 */
#include "object_functions/level_geometry_functions.hpp"

#include <SDL.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "graphics/rectangle_rotation.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision.hpp"
#include "tiles/level_object.hpp"
#include "tiles/object_collision.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// Null both for a value that is no callable and for a callable of another kind. The result is a
// bare pointer, so the variant has to live until the caller has stored it in an entity_ptr.
entity *as_entity(const variant &v)
{
	return v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
}

// The rectangle of solid() and standable(): corner (x, y), width and height
// 1 unless given.
rect query_rect(const args_list &args, const formula_callable &variables)
{
	// Argument 0 is the level, so the rectangle starts at 1. With only x = 10 and y = 20 the
	// result is (10, 20, 1, 1), a single pixel.
	const int x = args[1]->evaluate(variables).as_int();
	const int y = args[2]->evaluate(variables).as_int();
	const int w = args.size() > 3 ? args[3]->evaluate(variables).as_int() : 1;
	const int h = args.size() > 4 ? args[4]->evaluate(variables).as_int() : 1;
	return rect(x, y, w, h);
}

variant solid_function(const function_expression &f, const formula_callable &variables)
{
	// Kept in a local because lvl refers to the object inside it; a temporary would be gone before
	// the query.
	const variant level_value = f.args()[0]->evaluate(variables);
	const level_commands &lvl = level_argument(level_value);
	const rect r = query_rect(f.args(), variables);
	// Drawn only when asked for: a debug argument of 0 draws nothing.
	if(f.args().size() > 5 && f.args()[5]->evaluate(variables).as_bool()) {
		get_scene_host().add_debug_rect(r);
	}
	return variant::from_bool(lvl.rect_is_solid(r));
}

variant standable_function(const function_expression &f, const formula_callable &variables)
{
	const variant level_value = f.args()[0]->evaluate(variables);
	const level_commands &lvl = level_argument(level_value);
	return variant::from_bool(lvl.rect_is_standable(query_rect(f.args(), variables)));
}

// Carries the rectangle and the flag until execution, so evaluating set_solid by itself changes
// nothing in the level.
class set_solid_command : public entity_command_callable
{
public:
	set_solid_command(const rect &area, bool solid) : area_(area), solid_(solid) {}

	void execute(level_view &lvl, entity &) const override { level_commands::of(lvl).set_area_solidity(area_, solid_); }

private:
	rect area_;
	bool solid_;
};

variant set_solid_function(const function_expression &f, const formula_callable &variables)
{
	// The corners are evaluated from last to first, and the flag after them. The order shows only
	// when evaluating an argument has effects of its own.
	const int y2 = f.args()[3]->evaluate(variables).as_int();
	const int x2 = f.args()[2]->evaluate(variables).as_int();
	const int y1 = f.args()[1]->evaluate(variables).as_int();
	const int x1 = f.args()[0]->evaluate(variables).as_int();
	// Without a fifth argument the flag is false, so a four-argument call clears solidity.
	const bool solid = f.args().size() > 4 && f.args()[4]->evaluate(variables).as_bool();
	return variant(new set_solid_command(rect::from_coordinates(x1, y1, x2, y2), solid));
}

// Works in two ways: with both directions and max_cycles at zero it looks for a place nearby,
// otherwise it steps the object along (xdir, ydir). The entity the command is executed for is
// ignored; obj_ is the one moved and must not be null.
class resolve_solid_command : public entity_command_callable
{
public:
	resolve_solid_command(entity_ptr obj, int xdir, int ydir, int max_cycles)
	    : obj_(std::move(obj)), xdir_(xdir), ydir_(ydir), max_cycles_(max_cycles)
	{
	}

	void execute(level_view &lvl, entity &) const override
	{
		entity &obj = *obj_;
		// The all-zero case is how a call with only the object arrives. A script passing 0, 0, 0
		// gets here too, but one passing just the directions 0, 0 does not, as its max_cycles is
		// 100.
		if(xdir_ == 0 && ydir_ == 0 && max_cycles_ == 0) {
			// The object given is the one placed, and a placement that
			// succeeds is kept as it is.
			if(!place_entity_in_level_nearby(lvl, obj)) {
				// When no place is found a custom object dies and is sent the die event; another
				// kind of entity is left as it is.
				if(custom_object *c = obj.as_custom_object()) {
					c->die_silently();
					c->handle_event(OBJECT_EVENT_DIE);
				}
			}
			return;
		}
		const int start_x = obj.x(), start_y = obj.y();
		int budget = max_cycles_;
		// The budget is tested first, so no collision test is made once it is spent. A zero or
		// negative max_cycles with a direction takes no step at all.
		while(budget > 0 && entity_collides(lvl, obj, MOVE_NONE)) {
			obj.set_pos(obj.x() + xdir_, obj.y() + ydir_);
			// The rectangles are brought up to date after each move, before the next collision
			// test looks at the object.
			obj.recalculate_rects();
			--budget;
		}
		// Only a leftover budget counts as success. An object 3 steps deep with max_cycles 100
		// stops at 97 and stays there; with max_cycles 3 it also gets free, but the budget is 0
		// and it goes back to its start.
		if(budget > 0) {
			return;
		}
		// The budget is spent, even when the last step freed the object.
		obj.set_pos(start_x, start_y);
		obj.recalculate_rects();
	}

private:
	entity_ptr obj_;
	int xdir_, ydir_, max_cycles_;
};

variant resolve_solid_function(const function_expression &f, const formula_callable &variables)
{
	// The local keeps the object alive while obj is a bare pointer, until the command takes its
	// own entity_ptr.
	const variant value = f.args()[0]->evaluate(variables);
	entity *obj = as_entity(value);
	// A value that is no entity gives null and no assertion, unlike in collides, which insists on
	// entities.
	if(!obj) {
		return variant();
	}
	if(f.args().size() == 2) {
		std::cerr << "TWO ARGMENTS ISN'T A SUPPORTED OPTION FOR resolve_solid() CONTINUING AS IF ONE ARGUMENT "
		             "SUPPLIED\n";
	}
	// With two arguments the second is not even evaluated; after the warning the call becomes a
	// placement.
	if(f.args().size() <= 2) {
		return variant(new resolve_solid_command(entity_ptr(obj), 0, 0, 0));
	}
	const int xdir = f.args()[1]->evaluate(variables).as_int();
	const int ydir = f.args()[2]->evaluate(variables).as_int();
	const int max_cycles = f.args().size() > 3 ? f.args()[3]->evaluate(variables).as_int() : 100;
	return variant(new resolve_solid_command(entity_ptr(obj), xdir, ydir, max_cycles));
}

variant collides_function(const function_expression &f, const formula_callable &variables)
{
	// The second object's arguments are evaluated and checked before the first's, so when both
	// objects are wrong the failure concerns b.
	const std::string area_b = f.args()[3]->evaluate(variables).as_string();
	const variant b = f.args()[2]->evaluate(variables);
	const entity &entity_b = entity_argument(b);
	const std::string area_a = f.args()[1]->evaluate(variables).as_string();
	const variant a = f.args()[0]->evaluate(variables);
	return variant::from_bool(entity_areas_collide(entity_argument(a), area_a, entity_b, area_b));
}

variant collides_with_level_function(const function_expression &f, const formula_callable &variables)
{
	const variant obj = f.args()[0]->evaluate(variables);
	const entity &e = entity_argument(obj);
	const level_view *lvl = current_level();
	// With no current level the answer is false, but the argument has still been checked to be an
	// entity.
	return variant::from_bool(lvl && entity_pixels_collide_with_level(*lvl, e));
}

variant rotate_rect_function(const function_expression &f, const formula_callable &variables)
{
	// The rotation works on shorts, so the centre and the corners have to lie within -32768 to
	// 32767.
	const short center_x = short(f.args()[0]->evaluate(variables).as_int());
	const short center_y = short(f.args()[1]->evaluate(variables).as_int());
	const float rotation = float(f.args()[2]->evaluate(variables).as_decimal().as_float());
	const variant v = f.args()[3]->evaluate(variables);
	// Keeps the loop below inside corners. A shorter list is accepted: the missing numbers take
	// part as 0 and are left out of the result, so 4 numbers in give 4 numbers out.
	ASSERT_LE(v.num_elements(), 8);
	short corners[8] = {};
	for(int n = 0; n != v.num_elements(); ++n) {
		corners[n] = short(v[size_t(n)].as_int());
	}
	graphics::rotate_rect(center_x, center_y, rotation, corners);
	std::vector<variant> result;
	for(int n = 0; n != v.num_elements(); ++n) {
		result.push_back(variant(int(corners[n])));
	}
	return variant(&result);
}

variant tiles_at_function(const function_expression &f, const formula_callable &variables)
{
	// The answer depends on the level being played, so it must not be worked out ahead of time as
	// a constant.
	game_logic::fail_if_static_context();
	const int y = f.args()[1]->evaluate(variables).as_int();
	const int x = f.args()[0]->evaluate(variables).as_int();
	std::vector<variant> result;
	// Without a current level the list is empty rather than null.
	if(level_view *lvl = current_level()) {
		std::vector<const level_object *> tiles;
		level_commands::of(*lvl).tile_definitions_at(x, y, tiles);
		for(const level_object *t : tiles) {
			result.push_back(variant(t));
		}
	}
	return variant(&result);
}

// Whether the window was asked to close; the request stays queued for the
// game loop, and every other event waits there too.
bool quit_requested()
{
	// SDL's event queue belongs to the video subsystem; without it nobody can have asked to close
	// a window.
	if(!SDL_WasInit(SDL_INIT_VIDEO)) {
		return false;
	}
	// Peeking does not collect new events itself. Without the pump, a close request made during
	// the scroll would go unnoticed.
	SDL_PumpEvents();
	SDL_Event event;
	// SDL_PEEKEVENT copies the event and leaves it queued. An error returns -1 and so counts as no
	// request.
	return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

// Runs the whole scroll inside one execute, so the game loop stands still meanwhile: 50 frames
// with 20 ms waits take at least a second unless a quit request ends it early.
class scroll_to_command : public custom_object_command_callable
{
public:
	explicit scroll_to_command(entity_ptr target) : target_(std::move(target)) {}

	void execute(level_view &lvl, custom_object &) const override
	{
		// Asked for once, so the same frame function serves the whole scroll.
		const scene_host::scroll_frame draw_frame = get_scene_host().scroll_camera();
		for(int n = 0; n != SCROLL_TO_FRAMES; ++n) {
			// With an empty frame function nothing is drawn, yet the waits still run. The target
			// may be null here, when scroll_to was given something that is no entity.
			if(draw_frame) {
				draw_frame(lvl, target_.get());
			}
			if(quit_requested()) {
				return;
			}
			SDL_Delay(SCROLL_TO_FRAME_DELAY_MS);
		}
	}

private:
	entity_ptr target_;
};

variant scroll_to_function(const function_expression &f, const formula_callable &variables)
{
	// The entity_ptr is made within the same expression as the evaluated variant, so the object is
	// still alive when the command takes hold of it.
	return variant(new scroll_to_command(entity_ptr(as_entity(f.args()[0]->evaluate(variables)))));
}

// The two numbers are the least and greatest argument counts. The functions index arguments up to
// the minimum without checking and test the size only for optional ones, so lowering a minimum
// here needs a check there.
const function_table_entry level_geometry_table[] = {
    {"solid", 3, 6, plain_function<solid_function>,
     "solid(level, int x, int y, (optional)int w=1, (optional) int h=1, (optional) int debug=0) -> boolean: returns "
     "true iff the level contains solid space within the given (x,y,w,h) rectangle. If 'debug' is set, then the tested "
     "area will be displayed on-screen."},
    {"standable", 3, 5, plain_function<standable_function>,
     "standable(level, int x, int y, (optional)int w=1, (optional) int h=1) -> boolean: returns true iff the level "
     "contains standable space within the given (x,y,w,h) rectangle"},
    {"set_solid", 4, 5, plain_function<set_solid_function>,
     "set_solid(x1, y1, x2, y2, boolean is_solid=false): modifies the solidity of the level such that the rectangle "
     "given by (x1, y1, x2, y2) will have its solidity set to the value of is_solid"},
    {"resolve_solid", 1, 4, plain_function<resolve_solid_function>,
     "resolve_solid(object, int xdir, int ydir, int max_cycles=100): will attempt to move the given object in the "
     "direction indicated by xdir/ydir until the object no longer has a solid overlap. Gives up after max_cycles. If "
     "called with no arguments other than the object, will try desperately to place the object in the level."},
    {"collides", 4, 4, plain_function<collides_function>,
     "collides(object a, string area_a, object b, string area_b) -> boolean: returns true iff area_a within object a "
     "collides with area_b within object b."},
    {"collides_with_level", 1, 1, plain_function<collides_with_level_function>,
     "collides_with_level(object) -> boolean: returns true iff the given object collides with the level."},
    {"rotate_rect", 4, 4, plain_function<rotate_rect_function>,
     "rotate_rect(int center_x, int center_y, int rotation, int[8] rect) -> int[8]: rotates rect and returns the "
     "result"},
    {"tiles_at", 2, 2, plain_function<tiles_at_function>,
     "tiles_at(x, y): gives a list of the tiles at the given x, y position"},
    {"scroll_to", 1, 1, plain_function<scroll_to_function>,
     "scroll_to(object target): scrolls the screen to the target object"},
};
// The initialiser does the work: it registers the table at program start-up, and the value is not
// read again in this code.
const int level_geometry_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, level_geometry_table);
} // namespace
