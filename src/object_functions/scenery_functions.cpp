#include "object_functions/scenery_functions.hpp"

#include <cstring>
#include <iostream>

#include "core/asserts.hpp"
#include "formula/formula_function.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_view.hpp"
#include "scenery/current_generators.hpp"
#include "scenery/light.hpp"
#include "scenery/water.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

namespace scenery_hooks
{
std::function<water *(level_view &, bool)> &level_water()
{
	static std::function<water *(level_view &, bool)> hook;
	return hook;
}
} // namespace scenery_hooks

namespace
{
water *script_water(level_view &lvl, bool create)
{
	return scenery_hooks::level_water() ? scenery_hooks::level_water()(lvl, create) : nullptr;
}
} // namespace

add_water_command::add_water_command(const rect &area, const unsigned char color[4]) : area_(area)
{
	std::memcpy(color_, color, sizeof(color_));
}

void add_water_command::execute(level_view &lvl, entity &obj) const
{
	if(water *w = script_water(lvl, true)) {
		w->add_rect(area_, color_, variant(&obj));
	}
}

void remove_water_command::execute(level_view &lvl, entity &) const
{
	if(water *w = script_water(lvl, true)) {
		w->delete_rect(area_);
	}
}

void add_wave_command::execute(level_view &lvl, entity &) const
{
	water *w = script_water(lvl, false);
	if(!w) {
		return;
	}
	std::cerr << "EXECUTE ADD WAVE...\n";
	w->add_wave(point(x_, y_), xvelocity_ / 1000.0, height_ / 1000.0, length_ / 1000.0, delta_height_ / 1000.0,
	            delta_length_ / 1000.0);
}

void add_particles_command::execute(level_view &, custom_object &obj) const
{
	obj.add_particle_system(id_, type_);
}

namespace
{
// The rectangle of inclusive corners given by the first four arguments.
rect corners_arg(const function_expression &f, const formula_callable &variables)
{
	return rect::from_coordinates(int_arg(f, variables, 0), int_arg(f, variables, 1), int_arg(f, variables, 2),
	                              int_arg(f, variables, 3));
}

class add_water_function : public function_expression
{
public:
	explicit add_water_function(const args_list &args) : function_expression("add_water", args, 4, 5) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const rect area = corners_arg(*this, variables);
		unsigned char color[4] = {70, 0, 0, 50};
		if(args().size() > 4) {
			const variant v = args()[4]->evaluate(variables);
			ASSERT_MSG(v.is_list(),
			           "MUST PROVIDE COLOR LIST AS FOURTH ARGUMENT TO add_water(), found: ", v.to_debug_string());
			for(int n = 0; n != 4 && n < v.num_elements(); ++n) {
				color[n] = static_cast<unsigned char>(v[n].as_int());
			}
		}
		return variant(new add_water_command(area, color));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, add_water,
                      "add_water(int x1, int y1, int x2, int y2, (optional)[r,g,b,a]=[70,0,0,50]): adds water of the "
                      "given color in the given rectangle.");

class remove_water_function : public function_expression
{
public:
	explicit remove_water_function(const args_list &args) : function_expression("remove_water", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new remove_water_command(corners_arg(*this, variables)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, remove_water,
                      "remove_water(int x1, int y1, int x2, int y2): removes water that has the given rectangular "
                      "area.");

class add_wave_function : public function_expression
{
public:
	explicit add_wave_function(const args_list &args) : function_expression("add_wave", args, 7, 7) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		int v[7];
		for(int n = 0; n != 7; ++n) {
			v[n] = int_arg(*this, variables, n);
		}
		return variant(new add_wave_command(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, add_wave,
                      "add_wave(int x, int y, int xvelocity, int height, int length, int delta_height, int "
                      "delta_length): will add a wave with the given characteristics at the surface of the water "
                      "above the (x,y) point. (x,y) must be within a body of water. Waves are a visual effect only "
                      "and may not display at all on slower devices.");

class rect_current_function : public function_expression
{
public:
	explicit rect_current_function(const args_list &args) : function_expression("rect_current", args, 7, 7) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		int v[7];
		for(int n = 0; n != 7; ++n) {
			v[n] = int_arg(*this, variables, n);
		}
		return variant(new rect_current_generator(rect(v[0], v[1], v[2], v[3]), v[4], v[5], v[6]));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, rect_current,
                      "rect_current(int x, int y, int w, int h, int xvelocity, int yvelocity, int strength) -> "
                      "current generator object: creates a current generator object that has a current with the "
                      "given parameters. Set the return value of this function to an object's rect_current to "
                      "attach it to an object and thus place it in the level.");

class radial_current_function : public function_expression
{
public:
	explicit radial_current_function(const args_list &args) : function_expression("radial_current", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new radial_current_generator(int_arg(*this, variables, 0), int_arg(*this, variables, 1)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, radial_current,
                      "radial_current(int intensity, int radius) -> current object: creates a current generator with "
                      "the given intensity and radius");

class circle_light_function : public function_expression
{
public:
	explicit circle_light_function(const args_list &args) : function_expression("circle_light", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant owner = args()[0]->evaluate(variables);
		if(!owner.is_null() && !owner.is_callable()) {
			owner.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
		}
		if(owner.is_null() || !dynamic_cast<const custom_object *>(owner.as_callable())) {
			throw type_error("could not convert type");
		}
		variant_map_type node;
		node[variant("type")] = variant("circle");
		node[variant("radius")] = variant(int_arg(*this, variables, 1));
		return variant(light::create_light(variant(std::move(node))).get());
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, circle_light,
                      "circle_light(object, radius): creates a circle of light with the given radius");

class add_particles_function : public function_expression
{
public:
	explicit add_particles_function(const args_list &args) : function_expression("add_particles", args, 1, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string id = args()[0]->evaluate(variables).as_string();
		const std::string type = args().size() > 1 ? args()[1]->evaluate(variables).as_string() : id;
		return variant(new add_particles_command(id, type));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, add_particles,
                      "add_particles(string id): adds the particle system with the given id to the object");
} // namespace
