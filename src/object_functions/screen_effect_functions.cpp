#include "object_functions/screen_effect_functions.hpp"

#include "core/asserts.hpp"
#include "formula/formula_function.hpp"
#include "graphics/raster_distortion.hpp"
#include "gui/vector_text.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/scene_host.hpp"
#include "objects/custom_object.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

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
	if(alpha_ == 0) {
		obj.set_blur(nullptr);
		return;
	}
	// A running trail keeps its copies and takes only the new settings.
	const blur_info blur(alpha_ / 1000.0, fade_ / 1000.0, granularity_);
	obj.set_blur(&blur);
}

namespace
{
// Vector texts live on game objects only; another receiver keeps none.
custom_object *text_receiver(const entity_ptr &target, custom_object &obj)
{
	return target ? dynamic_cast<custom_object *>(target.get()) : &obj;
}
} // namespace

void vector_text_command::execute(level_view &, custom_object &obj) const
{
	custom_object *receiver = text_receiver(target_, obj);
	if(!receiver) {
		return;
	}
	receiver->set_vector_texts({});
	std::vector<gui::widget_ptr> texts;
	texts.reserve(texts_.size());
	for(const variant &node : texts_) {
		texts.emplace_back(new gui::vector_text(node));
	}
	receiver->set_vector_texts(std::move(texts));
}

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
	ASSERT_MSG(v.is_list() && v.num_elements() == 4, BAD_FLASH);
	return graphics::color_transform(v[0].as_int(), v[1].as_int(), v[2].as_int(), v[3].as_int());
}

class screen_flash_function : public function_expression
{
public:
	explicit screen_flash_function(const args_list &args) : function_expression("screen_flash", args, 2, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const graphics::color_transform color = flash_color(args()[0]->evaluate(variables));
		graphics::color_transform delta(0, 0, 0, 0);
		if(args().size() == 3) {
			const variant d = args()[1]->evaluate(variables);
			if(!d.is_null()) {
				delta = flash_color(d);
			}
		}
		const variant duration = args().back()->evaluate(variables);
		ASSERT_MSG(duration.is_int(), BAD_FLASH);
		return variant(new screen_flash_command(color, delta, duration.as_int()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, screen_flash,
                      "screen_flash(list int[4] color, (optional) list int[4] delta, int duration): flashes the "
                      "screen the given color, and keeps the flash going for duration cycles. If delta is given, the "
                      "color of the flash will be changed every cycle until the duration expires.");

class title_function : public function_expression
{
public:
	explicit title_function(const args_list &args) : function_expression("title", args, 1, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string text = args()[0]->evaluate(variables).as_string();
		return variant(new title_command(text, args().size() > 1 ? int_arg(*this, variables, 1) : 50));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, title,
                      "title(string text, int duration=50): shows level title text on the screen for duration "
                      "cycles");

class shake_screen_function : public function_expression
{
public:
	explicit shake_screen_function(const args_list &args) : function_expression("shake_screen", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new shake_screen_command(int_arg(*this, variables, 0), int_arg(*this, variables, 1),
		                                        int_arg(*this, variables, 2), int_arg(*this, variables, 3)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, shake_screen,
                      "shake_screen(int x_offset, int y_offset, int x_velocity, int y_velocity): makes the screen "
                      "camera shake");

class blur_function : public function_expression
{
public:
	explicit blur_function(const args_list &args) : function_expression("blur", args, 0, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const int alpha = args().size() > 0 ? int_arg(*this, variables, 0) : 0;
		const int fade = args().size() > 1 ? int_arg(*this, variables, 1) : 10;
		const int granularity = args().size() > 2 ? int_arg(*this, variables, 2) : 1;
		return variant(new blur_command(alpha, fade, granularity));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, blur,
                      "blur(int alpha=0, int fade=10, int granularity=1): creates a motion blur for the current "
                      "object.");

class distortion_function : public function_expression
{
public:
	explicit distortion_function(const args_list &args) : function_expression("distortion", args, 3, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new graphics::radial_distortion(int_arg(*this, variables, 0), int_arg(*this, variables, 1),
		                                               int_arg(*this, variables, 2), 5));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, distortion, "distortion(int, int, int): (currently unsupported");

class text_function : public function_expression
{
public:
	explicit text_function(const args_list &args) : function_expression("text", args, 1, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string text = args()[0]->evaluate(variables).as_string();
		const std::string font = args().size() > 1 ? args()[1]->evaluate(variables).as_string() : "default";
		const int size = args().size() > 2 ? int_arg(*this, variables, 2) : 2;
		int align = -1;
		if(args().size() > 3) {
			const variant a = args()[3]->evaluate(variables);
			if(a.is_string()) {
				const std::string &name = a.as_string();
				align = name == "center" ? 0 : name == "right" ? 1 : -1;
			} else {
				align = a.as_bool() ? 0 : -1;
			}
		}
		return variant(new text_command(text, font, size, align));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, text,
                      "text(string text, (optional)string font='default', (optional)int size=2, (optional)bool "
                      "centered=false): adds text for the current object");

class textv_function : public function_expression
{
public:
	explicit textv_function(const args_list &args) : function_expression("textv", args, 1, -1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant first = args()[0]->evaluate(variables);
		entity_ptr target;
		if(first.is_callable()) {
			target = dynamic_cast<entity *>(first.mutable_callable());
		}
		std::vector<variant> texts;
		if(!target && !first.is_null()) {
			texts.push_back(first);
		}
		for(size_t n = 1; n < args().size(); ++n) {
			const variant v = args()[n]->evaluate(variables);
			if(!v.is_null()) {
				texts.push_back(v);
			}
		}
		return variant(new vector_text_command(target, std::move(texts)));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, textv,
                      "textv(object, text_map, ...): Adds text objects to the object.  object format: "
                      "{text:<string>, align: \"left|right|center\", size:<n>, rect:[x,y,w,h]}");

class clear_textv_function : public function_expression
{
public:
	explicit clear_textv_function(const args_list &args) : function_expression("clear_textv", args, 0, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		entity_ptr target;
		if(!args().empty()) {
			const variant v = args()[0]->evaluate(variables);
			if(v.is_callable()) {
				target = dynamic_cast<entity *>(v.mutable_callable());
			}
		}
		return variant(new clear_vector_text_command(target));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, clear_textv,
                      "clear_textv(object): Clears all the custom text from the object");
} // namespace
