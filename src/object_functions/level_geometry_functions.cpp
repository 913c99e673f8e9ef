#include "object_functions/level_geometry_functions.hpp"

#include <SDL.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "graphics/rectangle_rotation.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/user_collision.hpp"
#include "tiles/level_object.hpp"
#include "values/type_error.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

namespace object_function_hooks
{
std::function<void(const rect &)> &debug_rect()
{
	static std::function<void(const rect &)> hook;
	return hook;
}

std::function<scroll_frame()> &scroll_camera()
{
	static std::function<scroll_frame()> hook;
	return hook;
}
} // namespace object_function_hooks

namespace
{
entity *as_entity(const variant &v)
{
	return v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
}

// The rectangle of solid() and standable(): corner (x, y), width and height
// 1 unless given.
rect query_rect(const args_list &args, const formula_callable &variables)
{
	const int x = args[1]->evaluate(variables).as_int();
	const int y = args[2]->evaluate(variables).as_int();
	const int w = args.size() > 3 ? args[3]->evaluate(variables).as_int() : 1;
	const int h = args.size() > 4 ? args[4]->evaluate(variables).as_int() : 1;
	return rect(x, y, w, h);
}

class solid_function : public function_expression
{
public:
	explicit solid_function(const args_list &args) : function_expression("solid", args, 3, 6) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant level_value = args()[0]->evaluate(variables);
		const level_commands &lvl = level_argument(level_value);
		const rect r = query_rect(args(), variables);
		// Drawn only when asked for: a debug argument of 0 draws nothing.
		if(args().size() > 5 && args()[5]->evaluate(variables).as_bool()) {
			const auto &draw = object_function_hooks::debug_rect();
			if(draw) {
				draw(r);
			}
		}
		return variant::from_bool(lvl.rect_is_solid(r));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, solid,
                      "solid(level, int x, int y, (optional)int w=1, (optional) int h=1, (optional) int debug=0) -> "
                      "boolean: returns true iff the level contains solid space within the given (x,y,w,h) rectangle. "
                      "If 'debug' is set, then the tested area will be displayed on-screen.");

class standable_function : public function_expression
{
public:
	explicit standable_function(const args_list &args) : function_expression("standable", args, 3, 5) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant level_value = args()[0]->evaluate(variables);
		const level_commands &lvl = level_argument(level_value);
		return variant::from_bool(lvl.rect_is_standable(query_rect(args(), variables)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, standable,
                      "standable(level, int x, int y, (optional)int w=1, (optional) int h=1) -> boolean: returns true "
                      "iff the level contains standable space within the given (x,y,w,h) rectangle");

class set_solid_command : public entity_command_callable
{
public:
	set_solid_command(const rect &area, bool solid) : area_(area), solid_(solid) {}

	void execute(level_view &lvl, entity &) const override { level_commands::of(lvl).set_area_solidity(area_, solid_); }

private:
	rect area_;
	bool solid_;
};

class set_solid_function : public function_expression
{
public:
	explicit set_solid_function(const args_list &args) : function_expression("set_solid", args, 4, 5) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const int y2 = args()[3]->evaluate(variables).as_int();
		const int x2 = args()[2]->evaluate(variables).as_int();
		const int y1 = args()[1]->evaluate(variables).as_int();
		const int x1 = args()[0]->evaluate(variables).as_int();
		const bool solid = args().size() > 4 && args()[4]->evaluate(variables).as_bool();
		return variant(new set_solid_command(rect::from_coordinates(x1, y1, x2, y2), solid));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, set_solid,
                      "set_solid(x1, y1, x2, y2, boolean is_solid=false): modifies the solidity of the level such "
                      "that the rectangle given by (x1, y1, x2, y2) will have its solidity set to the value of "
                      "is_solid");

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
		if(xdir_ == 0 && ydir_ == 0 && max_cycles_ == 0) {
			// The object given is the one placed, and a placement that
			// succeeds is kept as it is.
			if(!place_entity_in_level_nearby(lvl, obj)) {
				if(custom_object *c = obj.as_custom_object()) {
					c->die_silently();
					c->handle_event(OBJECT_EVENT_DIE);
				}
			}
			return;
		}
		const int start_x = obj.x(), start_y = obj.y();
		int budget = max_cycles_;
		while(budget > 0 && entity_collides(lvl, obj, MOVE_NONE)) {
			obj.set_pos(obj.x() + xdir_, obj.y() + ydir_);
			obj.recalculate_rects();
			--budget;
		}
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

class resolve_solid_function : public function_expression
{
public:
	explicit resolve_solid_function(const args_list &args) : function_expression("resolve_solid", args, 1, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant value = args()[0]->evaluate(variables);
		entity *obj = as_entity(value);
		if(!obj) {
			return variant();
		}
		if(args().size() == 2) {
			std::cerr << "TWO ARGMENTS ISN'T A SUPPORTED OPTION FOR resolve_solid() CONTINUING AS IF ONE ARGUMENT "
			             "SUPPLIED\n";
		}
		if(args().size() <= 2) {
			return variant(new resolve_solid_command(entity_ptr(obj), 0, 0, 0));
		}
		const int xdir = args()[1]->evaluate(variables).as_int();
		const int ydir = args()[2]->evaluate(variables).as_int();
		const int max_cycles = args().size() > 3 ? args()[3]->evaluate(variables).as_int() : 100;
		return variant(new resolve_solid_command(entity_ptr(obj), xdir, ydir, max_cycles));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, resolve_solid,
                      "resolve_solid(object, int xdir, int ydir, int max_cycles=100): will attempt to move the given "
                      "object in the direction indicated by xdir/ydir until the object no longer has a solid "
                      "overlap. Gives up after max_cycles. If called with no arguments other than the object, will "
                      "try desperately to place the object in the level.");

class collides_function : public function_expression
{
public:
	explicit collides_function(const args_list &args) : function_expression("collides", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string area_b = args()[3]->evaluate(variables).as_string();
		const variant b = args()[2]->evaluate(variables);
		const entity &entity_b = entity_argument(b);
		const std::string area_a = args()[1]->evaluate(variables).as_string();
		const variant a = args()[0]->evaluate(variables);
		return variant::from_bool(entity_areas_collide(entity_argument(a), area_a, entity_b, area_b));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, collides,
                      "collides(object a, string area_a, object b, string area_b) -> boolean: returns true iff area_a "
                      "within object a collides with area_b within object b.");

class collides_with_level_function : public function_expression
{
public:
	explicit collides_with_level_function(const args_list &args)
	    : function_expression("collides_with_level", args, 1, 1)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant obj = args()[0]->evaluate(variables);
		const entity &e = entity_argument(obj);
		const level_view *lvl = current_level();
		return variant::from_bool(lvl && entity_pixels_collide_with_level(*lvl, e));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, collides_with_level,
                      "collides_with_level(object) -> boolean: returns true iff the given object collides with the "
                      "level.");

class rotate_rect_function : public function_expression
{
public:
	explicit rotate_rect_function(const args_list &args) : function_expression("rotate_rect", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const short center_x = short(args()[0]->evaluate(variables).as_int());
		const short center_y = short(args()[1]->evaluate(variables).as_int());
		const float rotation = float(args()[2]->evaluate(variables).as_decimal().as_float());
		const variant v = args()[3]->evaluate(variables);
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
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, rotate_rect,
                      "rotate_rect(int center_x, int center_y, int rotation, int[8] rect) -> int[8]: rotates rect and "
                      "returns the result");

class tiles_at_function : public function_expression
{
public:
	explicit tiles_at_function(const args_list &args) : function_expression("tiles_at", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		game_logic::fail_if_static_context();
		const int y = args()[1]->evaluate(variables).as_int();
		const int x = args()[0]->evaluate(variables).as_int();
		std::vector<variant> result;
		if(level_view *lvl = current_level()) {
			std::vector<const level_object *> tiles;
			level_commands::of(*lvl).tile_definitions_at(x, y, tiles);
			for(const level_object *t : tiles) {
				result.push_back(variant(t));
			}
		}
		return variant(&result);
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, tiles_at,
                      "tiles_at(x, y): gives a list of the tiles at the given x, y position");

// Whether the window was asked to close; the request stays queued for the
// game loop, and every other event waits there too.
bool quit_requested()
{
	if(!SDL_WasInit(SDL_INIT_VIDEO)) {
		return false;
	}
	SDL_PumpEvents();
	SDL_Event event;
	return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

class scroll_to_command : public custom_object_command_callable
{
public:
	explicit scroll_to_command(entity_ptr target) : target_(std::move(target)) {}

	void execute(level_view &lvl, custom_object &) const override
	{
		const auto &camera = object_function_hooks::scroll_camera();
		object_function_hooks::scroll_frame draw_frame;
		if(camera) {
			draw_frame = camera();
		}
		for(int n = 0; n != SCROLL_TO_FRAMES; ++n) {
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

class scroll_to_function : public function_expression
{
public:
	explicit scroll_to_function(const args_list &args) : function_expression("scroll_to", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new scroll_to_command(entity_ptr(as_entity(args()[0]->evaluate(variables)))));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, scroll_to,
                      "scroll_to(object target): scrolls the screen to the target object");
} // namespace
