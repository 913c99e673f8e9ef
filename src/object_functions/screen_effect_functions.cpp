/*
 * Offers scripts flashes, titles, camera shake, blur, distortion and object text. Most functions
 * here evaluate their arguments and store them in a command, whose execute later does the work.
 * Flash, title and shake commands ignore both the level and the object and forward to whatever
 * scene host is current at that moment. Blur and text commands change an object instead: the
 * running one, or for vector texts an optional target. The distortion function alone returns its
 * effect directly, without a command.
 */
#include "object_functions/screen_effect_functions.hpp"

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "graphics/raster_distortion.hpp"
#include "gui/vector_text.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "objects/custom_object.hpp"
#include "scenery/blur_info.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

void screen_flash_command::execute(level_view &, entity &) const
{
	get_scene_host().flash(color_, delta_, duration_);
}

void title_command::execute(level_view &, entity &) const
{
	get_scene_host().title(text_, duration_);
}

void shake_screen_command::execute(level_view &, entity &) const
{
	get_scene_host().shake(x_offset_, y_offset_, x_velocity_, y_velocity_);
}

void blur_command::execute(level_view &, custom_object &obj) const
{
	// Fade and granularity play no part in a removal. Since blur() called without arguments has
	// alpha 0, it is the script's way to end a blur.
	if(alpha_ == 0) {
		obj.set_blur(nullptr);
		return;
	}
	// A running trail keeps its copies and takes only the new settings.
	const blur_info blur(alpha_ / 1000.0, fade_ / 1000.0, granularity_);
	// The settings are a local that dies when this method returns, so set_blur must not hold on to
	// the pointer. An alpha of 500 arrives as 0.5.
	obj.set_blur(&blur);
}

namespace
{
// Vector texts live on game objects only; another receiver keeps none.
custom_object *text_receiver(const entity_ptr &target, custom_object &obj)
{
	// Two different nulls meet here: a null target selects the running object, while a target that
	// is not a custom object yields a null result. Callers must test for the second and then do
	// nothing.
	return target ? dynamic_cast<custom_object *>(target.get()) : &obj;
}
} // namespace

void vector_text_command::execute(level_view &, custom_object &obj) const
{
	custom_object *receiver = text_receiver(target_, obj);
	if(!receiver) {
		return;
	}
	// The receiver is emptied before any new text is built. If building one throws, the receiver
	// is left with no texts rather than with the old ones.
	receiver->set_vector_texts({});
	std::vector<gui::vector_text_ptr> texts;
	texts.reserve(texts_.size());
	for(const variant &node : texts_) {
		// The reserve above guarantees that emplace_back need not reallocate, so no allocation can
		// fail between creating the text and handing it to its smart pointer.
		texts.emplace_back(new gui::vector_text(node));
	}
	receiver->set_vector_texts(std::move(texts));
}

// A target that cannot carry vector texts is skipped silently, as in vector_text_command.
void clear_vector_text_command::execute(level_view &, custom_object &obj) const
{
	if(custom_object *receiver = text_receiver(target_, obj)) {
		receiver->set_vector_texts({});
	}
}

void text_command::execute(level_view &, custom_object &obj) const
{
	obj.set_text(text_, font_, size_, align_);
}

namespace
{
const char *const BAD_FLASH = "BAD ARGUMENT TO screen_flash() FUNCTION: ARGUMENT FORMAT IS "
                              "screen_flash([r,g,b,a], (optional)[dr,dg,db,da], duration)";

graphics::color_transform flash_color(const variant &v)
{
	// The list test comes first so that the count is only asked of a list. Exactly four elements
	// are required; unlike add_water's colour, a shorter list is an error and not filled up.
	ASSERT_MSG(v.is_list() && v.num_elements() == 4, BAD_FLASH);
	return graphics::color_transform(v[0].as_int(), v[1].as_int(), v[2].as_int(), v[3].as_int());
}

variant screen_flash_function(const function_expression &f, const formula_callable &variables)
{
	const graphics::color_transform color = flash_color(f.args()[0]->evaluate(variables));
	graphics::color_transform delta(0, 0, 0, 0);
	// Only with three arguments is the middle one a delta; with two, the second is already the
	// duration. A null delta counts as omitted and leaves the four zeros.
	if(f.args().size() == 3) {
		const variant d = f.args()[1]->evaluate(variables);
		if(!d.is_null()) {
			delta = flash_color(d);
		}
	}
	// Taking the last argument serves both forms: screen_flash([255,0,0,128], 20) and
	// screen_flash([255,0,0,128], null, 20) both give a duration of 20 and a zero delta.
	const variant duration = f.args().back()->evaluate(variables);
	ASSERT_MSG(duration.is_int(), BAD_FLASH);
	return variant(new screen_flash_command(color, delta, duration.as_int()));
}

variant title_function(const function_expression &f, const formula_callable &variables)
{
	const std::string text = f.args()[0]->evaluate(variables).as_string();
	return variant(new title_command(text, f.args().size() > 1 ? int_arg(f, variables, 1) : 50));
}

variant shake_screen_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new shake_screen_command(int_arg(f, variables, 0), int_arg(f, variables, 1),
	                                        int_arg(f, variables, 2), int_arg(f, variables, 3)));
}

variant blur_function(const function_expression &f, const formula_callable &variables)
{
	// Arguments can be left out only from the end. blur(500) therefore means alpha 500, fade 10
	// and granularity 1, which the command scales to 0.5, 0.01 and 1.
	const int alpha = f.args().size() > 0 ? int_arg(f, variables, 0) : 0;
	const int fade = f.args().size() > 1 ? int_arg(f, variables, 1) : 10;
	const int granularity = f.args().size() > 2 ? int_arg(f, variables, 2) : 1;
	return variant(new blur_command(alpha, fade, granularity));
}

variant distortion_function(const function_expression &f, const formula_callable &variables)
{
	// The script supplies the first three constructor values; the fourth is fixed.
	return variant(new graphics::radial_distortion(int_arg(f, variables, 0), int_arg(f, variables, 1),
	                                               int_arg(f, variables, 2), 5));
}

variant text_function(const function_expression &f, const formula_callable &variables)
{
	const std::string text = f.args()[0]->evaluate(variables).as_string();
	const std::string font = f.args().size() > 1 ? f.args()[1]->evaluate(variables).as_string() : "default";
	const int size = f.args().size() > 2 ? int_arg(f, variables, 2) : 2;
	int align = -1;
	if(f.args().size() > 3) {
		const variant a = f.args()[3]->evaluate(variables);
		// A string names the alignment, and one other than 'center' or 'right' falls back to left.
		// A value of another type is read as a centred flag: true gives 0, false gives -1, so
		// right alignment is reachable only by name.
		if(a.is_string()) {
			const std::string &name = a.as_string();
			align = name == "center" ? 0 : name == "right" ? 1 : -1;
		} else {
			align = a.as_bool() ? 0 : -1;
		}
	}
	return variant(new text_command(text, font, size, align));
}

variant textv_function(const function_expression &f, const formula_callable &variables)
{
	const variant first = f.args()[0]->evaluate(variables);
	entity_ptr target;
	if(first.is_callable()) {
		// The cast gives null for a callable that is not an entity, and such a value is then
		// treated as a text description below.
		target = dynamic_cast<entity *>(first.mutable_callable());
	}
	std::vector<variant> texts;
	// The object may be omitted: a first argument that is no entity becomes the first text, and
	// the null target makes the command use the running object. A null first argument does the
	// same without adding a text.
	if(!target && !first.is_null()) {
		texts.push_back(first);
	}
	for(size_t n = 1; n < f.args().size(); ++n) {
		const variant v = f.args()[n]->evaluate(variables);
		// Skipping nulls lets a formula leave out a text conditionally. If nothing remains, the
		// command still runs and clears the receiver's existing texts.
		if(!v.is_null()) {
			texts.push_back(v);
		}
	}
	return variant(new vector_text_command(target, std::move(texts)));
}

variant clear_textv_function(const function_expression &f, const formula_callable &variables)
{
	// The target stays null for a missing argument, for null and for a value that is no entity, so
	// in all three cases the running object loses its texts.
	entity_ptr target;
	if(!f.args().empty()) {
		const variant v = f.args()[0]->evaluate(variables);
		if(v.is_callable()) {
			target = dynamic_cast<entity *>(v.mutable_callable());
		}
	}
	return variant(new clear_vector_text_command(target));
}

// A maximum of -1 leaves textv without an upper limit, which is why its function loops over the
// argument count.
const function_table_entry screen_effect_table[] = {
    {"screen_flash", 2, 3, plain_function<screen_flash_function>,
     "screen_flash(list int[4] color, (optional) list int[4] delta, int duration): flashes the screen the given color, "
     "and keeps the flash going for duration cycles. If delta is given, the color of the flash will be changed every "
     "cycle until the duration expires."},
    {"title", 1, 2, plain_function<title_function>,
     "title(string text, int duration=50): shows level title text on the screen for duration cycles"},
    {"shake_screen", 4, 4, plain_function<shake_screen_function>,
     "shake_screen(int x_offset, int y_offset, int x_velocity, int y_velocity): makes the screen camera shake"},
    {"blur", 0, 3, plain_function<blur_function>,
     "blur(int alpha=0, int fade=10, int granularity=1): creates a motion blur for the current object."},
    {"distortion", 3, 3, plain_function<distortion_function>, "distortion(int, int, int): (currently unsupported"},
    {"text", 1, 4, plain_function<text_function>,
     "text(string text, (optional)string font='default', (optional)int size=2, (optional)bool centered=false): adds "
     "text for the current object"},
    {"textv", 1, -1, plain_function<textv_function>,
     "textv(object, text_map, ...): Adds text objects to the object.  object format: {text:<string>, align: "
     "\"left|right|center\", size:<n>, rect:[x,y,w,h]}"},
    {"clear_textv", 0, 1, plain_function<clear_textv_function>,
     "clear_textv(object): Clears all the custom text from the object"},
};
// Adds the table to the same module as the other object functions, before scripts can look up the
// names.
const int screen_effect_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, screen_effect_table);
} // namespace
