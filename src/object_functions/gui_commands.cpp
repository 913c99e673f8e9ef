#include "object_functions/gui_commands.hpp"

#include <GL/glew.h>

#include <iostream>
#include <set>

#include "core/asserts.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "graphics/statusbar_number.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/frame.hpp"

namespace
{
using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

class color_command : public gui_command
{
public:
	color_command(unsigned char r, unsigned char g, unsigned char b, unsigned char a) : r_(r), g_(g), b_(b), a_(a) {}
	void execute(const gui_algorithm &) const override { glColor4ub(r_, g_, b_, a_); }

private:
	unsigned char r_, g_, b_, a_;
};

class draw_line_command : public gui_command
{
public:
	draw_line_command(decimal width, decimal x1, decimal y1, decimal x2, decimal y2)
	    : width_(width), x1_(x1), y1_(y1), x2_(x2), y2_(y2)
	{
	}
	void execute(const gui_algorithm &) const override
	{
		std::vector<float> &v = graphics::global_vertex_array();
		v.clear();
		v.push_back(float(x1_.as_float()));
		v.push_back(float(y1_.as_float()));
		v.push_back(float(x2_.as_float()));
		v.push_back(float(y2_.as_float()));
		glDisable(GL_TEXTURE_2D);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
		glLineWidth(float(width_.as_float()));
		glVertexPointer(2, GL_FLOAT, 0, &v.front());
		graphics::draw_arrays(GL_LINES, 0, 2);
		// Other drawing expects the default width; leaving this one would
		// make every later line of the frame as wide.
		glLineWidth(1.0f);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_TEXTURE_2D);
	}

private:
	decimal width_, x1_, y1_, x2_, y2_;
};

class draw_circle_command : public gui_command
{
public:
	draw_circle_command(int x, int y, int radius) : x_(x), y_(y), radius_(radius) {}
	void execute(const gui_algorithm &) const override { graphics::draw_circle(x_, y_, radius_); }

private:
	int x_, y_, radius_;
};

class draw_text_command : public gui_command
{
public:
	draw_text_command(const_graphical_font_ptr font, const std::string &text, int x, int y)
	    : font_(font), text_(text), x_(x), y_(y)
	{
	}
	// Without a font there is nothing to draw; the function already warned.
	void execute(const gui_algorithm &) const override
	{
		if(font_) {
			font_->draw(x_, y_, text_, 2);
		}
	}

private:
	const_graphical_font_ptr font_;
	std::string text_;
	int x_, y_;
};

class blit_command : public gui_command
{
public:
	graphics::blit_queue &queue() { return queue_; }
	void execute(const gui_algorithm &) const override { queue_.do_blit(); }

private:
	graphics::blit_queue queue_;
};

class draw_animation_area_command : public gui_command
{
public:
	draw_animation_area_command(const_frame_ptr f, int x, int y, const rect &area)
	    : frame_(f), x_(x), y_(y), area_(area)
	{
	}
	void execute(const gui_algorithm &) const override { frame_->draw(x_, y_, area_, true, false, 0, 0.0f); }

private:
	const_frame_ptr frame_;
	int x_, y_;
	rect area_;
};

variant command_value(gui_command *cmd)
{
	return variant(static_cast<const formula_callable *>(cmd));
}

class gui_function : public function_expression
{
public:
	gui_function(const char *name, const args_list &args, int min_args, int max_args)
	    : function_expression(name, args, min_args, max_args)
	{
	}

protected:
	variant arg(size_t n, const formula_callable &variables) const { return args()[n]->evaluate(variables); }
	int int_arg(size_t n, const formula_callable &variables) const { return arg(n, variables).as_int(); }
	decimal decimal_arg(size_t n, const formula_callable &variables) const { return arg(n, variables).as_decimal(); }
};

class color_function : public gui_function
{
public:
	explicit color_function(const args_list &args) : gui_function("color", args, 4, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		unsigned char c[4];
		for(size_t n = 0; n != 4; ++n) {
			c[n] = static_cast<unsigned char>(int_arg(n, variables) & 0xff);
		}
		return command_value(new color_command(c[0], c[1], c[2], c[3]));
	}
};

class draw_line_function : public gui_function
{
public:
	explicit draw_line_function(const args_list &args) : gui_function("draw_line", args, 5, 5) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		decimal d[5];
		for(size_t n = 0; n != 5; ++n) {
			d[n] = decimal_arg(n, variables);
		}
		return command_value(new draw_line_command(d[0], d[1], d[2], d[3], d[4]));
	}
};

class draw_circle_function : public gui_function
{
public:
	explicit draw_circle_function(const args_list &args) : gui_function("draw_circle", args, 3, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const int x = int_arg(0, variables);
		const int y = int_arg(1, variables);
		const int radius = int_arg(2, variables);
		return command_value(new draw_circle_command(x, y, radius));
	}
};

class draw_text_function : public gui_function
{
public:
	explicit draw_text_function(const args_list &args) : gui_function("draw_text", args, 3, 4) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		size_t n = 0;
		const std::string font_id = args().size() == 4 ? arg(n++, variables).as_string() : "default";
		const std::string text = arg(n++, variables).as_string();
		const int x = int_arg(n++, variables);
		const int y = int_arg(n++, variables);
		const_graphical_font_ptr font = graphical_font::get(font_id);
		if(!font) {
			static std::set<std::string> warned;
			if(warned.insert(font_id).second) {
				std::cerr << "draw_text: NO FONT '" << font_id << "'; ITS TEXTS ARE NOT DRAWN\n";
			}
		}
		return command_value(new draw_text_command(font, text, x, y));
	}
};

class draw_number_function : public gui_function
{
public:
	explicit draw_number_function(const args_list &args) : gui_function("draw_number", args, 4, 4) {}

private:
	struct cache_entry {
		bool used = false;
		int value = 0, digits = 0, x = 0, y = 0;
		variant result;
	};
	static const int CACHE_SIZE = 4;

	variant execute(const formula_callable &variables) const override
	{
		const int value = int_arg(0, variables);
		const int digits = int_arg(1, variables);
		const int x = int_arg(2, variables);
		const int y = int_arg(3, variables);

		// Shared by every display; replaced in the order entries were filled.
		static cache_entry cache[CACHE_SIZE];
		static int misses = 0;
		for(cache_entry &e : cache) {
			if(e.used && e.x == x && e.y == y && e.value == value && e.digits == digits) {
				return e.result;
			}
		}
		cache_entry &e = cache[misses++ % CACHE_SIZE];
		blit_command *cmd = new blit_command;
		e.result = command_value(cmd);
		draw_statusbar_number(cmd->queue(), value, digits, x, y);
		e.used = true;
		e.value = value;
		e.digits = digits;
		e.x = x;
		e.y = y;
		return e.result;
	}
};

class draw_animation_function : public gui_function
{
public:
	draw_animation_function(const args_list &args, const gui_algorithm *hud)
	    : gui_function("draw_animation", args, 3, 3), hud_(hud)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const_frame_ptr f = hud_->get_frame(arg(0, variables).as_string());
		if(!f) {
			return variant();
		}
		const int x = int_arg(1, variables);
		const int y = int_arg(2, variables);
		blit_command *cmd = new blit_command;
		const variant result = command_value(cmd);
		f->draw_into_blit_queue(cmd->queue(), x, y, true, false, 0);
		return result;
	}

	const gui_algorithm *hud_;
};

class draw_animation_area_function : public gui_function
{
public:
	draw_animation_area_function(const args_list &args, const gui_algorithm *hud)
	    : gui_function("draw_animation_area", args, 4, 7), hud_(hud)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const_frame_ptr f = hud_->get_frame(arg(0, variables).as_string());
		if(!f) {
			return variant();
		}
		const int x = int_arg(1, variables);
		const int y = int_arg(2, variables);
		int v[4] = {0, 0, 0, 0};
		const size_t extra = args().size() - 3;
		for(size_t n = 0; n != extra; ++n) {
			v[n] = int_arg(n + 3, variables);
		}
		rect area;
		if(extra == 1) {
			area = rect(0, 0, v[0], (f->area().h() * f->scale()) / 2);
		} else if(extra == 2) {
			area = rect(0, 0, v[0], v[1]);
		} else {
			ASSERT_EQ(args().size(), 7u);
			area = rect(v[0], v[1], v[2], v[3]);
		}
		return command_value(new draw_animation_area_command(f, x, y, area));
	}

	const gui_algorithm *hud_;
};
} // namespace

variant gui_command::get_value(const std::string &) const
{
	return variant();
}

game_logic::expression_ptr
gui_command_function_symbol_table::create_function(const std::string &name, const game_logic::args_list &args,
                                                   const game_logic::formula_callable_definition *def) const
{
	if(name == "color") {
		return new color_function(args);
	} else if(name == "draw_line") {
		return new draw_line_function(args);
	} else if(name == "draw_circle") {
		return new draw_circle_function(args);
	} else if(name == "draw_text") {
		return new draw_text_function(args);
	} else if(name == "draw_number") {
		return new draw_number_function(args);
	} else if(name == "draw_animation") {
		return new draw_animation_function(args, hud_);
	} else if(name == "draw_animation_area") {
		return new draw_animation_area_function(args, hud_);
	}
	return function_symbol_table::create_function(name, args, def);
}
