/*
 * Turns script calls into water, current, light and particle objects. The functions at the bottom
 * evaluate their arguments at once. Those for water, waves and particles wrap the values in a
 * command, and the level or object changes only when that command's execute runs. The current and
 * light functions return the finished generator or light itself, which the script must still
 * attach to something. The table ties script names to functions and is registered during static
 * initialisation.
 */
#include "object_functions/scenery_functions.hpp"

#include <cstring>
#include <iostream>

#include "core/asserts.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object.hpp"
#include "objects/level_view.hpp"
#include "scenery/current_generators.hpp"
#include "scenery/light.hpp"
#include "scenery/water.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// Gives null when the view has no level_commands, so each caller must test the result before using
// it. The create flag is handed on unchanged.
water *script_water(level_view &lvl, bool create)
{
	level_commands *commands = level_commands::find(lvl);
	return commands ? commands->script_water(create) : nullptr;
}
} // namespace

add_water_command::add_water_command(const rect &area, const unsigned char color[4]) : area_(area)
{
	// The color parameter is really a pointer, despite its array notation, so the size has to be
	// taken from the member: four bytes. The caller must supply at least that many.
	std::memcpy(color_, color, sizeof(color_));
}

void add_water_command::execute(level_view &lvl, entity &obj) const
{
	if(water *w = script_water(lvl, true)) {
		// The executing object is passed along with the area and colour, so the same command run
		// by another object hands over a different one.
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
	// Dividing by 1000.0 keeps the fraction: a height of 1500 becomes 1.5, where integer division
	// would give 1. The position x, y is passed unscaled.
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

variant add_water_function(const function_expression &f, const formula_callable &variables)
{
	const rect area = corners_arg(f, variables);
	// These defaults survive wherever the script's list is too short: [0, 90] gives 0, 90, 0, 50,
	// and an empty list leaves all four. Elements after the fourth are ignored.
	unsigned char color[4] = {70, 0, 0, 50};
	if(f.args().size() > 4) {
		const variant v = f.args()[4]->evaluate(variables);
		ASSERT_MSG(v.is_list(),
		           "MUST PROVIDE COLOR LIST AS FOURTH ARGUMENT TO add_water(), found: ", v.to_debug_string());
		for(int n = 0; n != 4 && n < v.num_elements(); ++n) {
			// The cast keeps only the low eight bits, so 300 is stored as 44 and -1 as 255.
			color[n] = static_cast<unsigned char>(v[n].as_int());
		}
	}
	return variant(new add_water_command(area, color));
}

variant remove_water_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new remove_water_command(corners_arg(f, variables)));
}

variant add_wave_function(const function_expression &f, const formula_callable &variables)
{
	// The loop fixes a left-to-right evaluation of the arguments. Written directly inside the
	// constructor call, C++ would leave their order open, which matters when a formula draws
	// random numbers.
	int v[7];
	for(int n = 0; n != 7; ++n) {
		v[n] = int_arg(f, variables, n);
	}
	return variant(new add_wave_command(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

variant rect_current_function(const function_expression &f, const formula_callable &variables)
{
	int v[7];
	for(int n = 0; n != 7; ++n) {
		v[n] = int_arg(f, variables, n);
	}
	// The first four values go straight to the rect constructor as position and size, unlike the
	// two corners that add_water takes.
	return variant(new rect_current_generator(rect(v[0], v[1], v[2], v[3]), v[4], v[5], v[6]));
}

variant radial_current_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new radial_current_generator(int_arg(f, variables, 0), int_arg(f, variables, 1)));
}

variant circle_light_function(const function_expression &f, const formula_callable &variables)
{
	const variant owner = f.args()[0]->evaluate(variables);
	// A number or string is rejected here with the variant's own type error. Null passes this test
	// and fails below, together with callables that are not custom objects, so the dereference at
	// the end always has an object.
	if(!owner.is_null() && !owner.is_callable()) {
		owner.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	const custom_object *obj = owner.is_null() ? nullptr : dynamic_cast<const custom_object *>(owner.as_callable());
	if(!obj) {
		throw type_error("could not convert type");
	}
	return variant(new circle_light(*obj, int_arg(f, variables, 1)));
}

variant add_particles_function(const function_expression &f, const formula_callable &variables)
{
	const std::string id = f.args()[0]->evaluate(variables).as_string();
	// With one argument the id doubles as the type: 'smoke' gives id 'smoke' and type 'smoke'. A
	// second argument is needed to use a type under a different id.
	const std::string type = f.args().size() > 1 ? f.args()[1]->evaluate(variables).as_string() : id;
	return variant(new add_particles_command(id, type));
}

// The two numbers are the smallest and largest argument counts. The functions index the arguments
// up to the minimum without checking, so lowering a minimum requires a size test in the function.
const function_table_entry scenery_table[] = {
    {"add_water", 4, 5, plain_function<add_water_function>,
     "add_water(int x1, int y1, int x2, int y2, (optional)[r,g,b,a]=[70,0,0,50]): adds water of the given color in the "
     "given rectangle."},
    {"remove_water", 4, 4, plain_function<remove_water_function>,
     "remove_water(int x1, int y1, int x2, int y2): removes water that has the given rectangular area."},
    {"add_wave", 7, 7, plain_function<add_wave_function>,
     "add_wave(int x, int y, int xvelocity, int height, int length, int delta_height, int delta_length): will add a "
     "wave with the given characteristics at the surface of the water above the (x,y) point. (x,y) must be within a "
     "body of water. Waves are a visual effect only and may not display at all on slower devices."},
    {"rect_current", 7, 7, plain_function<rect_current_function>,
     "rect_current(int x, int y, int w, int h, int xvelocity, int yvelocity, int strength) -> current generator "
     "object: creates a current generator object that has a current with the given parameters. Set the return value of "
     "this function to an object's rect_current to attach it to an object and thus place it in the level."},
    {"radial_current", 2, 2, plain_function<radial_current_function>,
     "radial_current(int intensity, int radius) -> current object: creates a current generator with the given "
     "intensity and radius"},
    {"circle_light", 2, 2, plain_function<circle_light_function>,
     "circle_light(object, radius): creates a circle of light with the given radius"},
    {"add_particles", 1, 2, plain_function<add_particles_function>,
     "add_particles(string id): adds the particle system with the given id to the object"},
};
// Nothing here reads the constant; it exists so that its initialiser performs the registration.
const int scenery_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, scenery_table);
} // namespace
