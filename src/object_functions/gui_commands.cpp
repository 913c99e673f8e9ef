/*
 * Turns the drawing calls of a display formula into command objects. Evaluating a call reads its
 * arguments and returns a gui_command wrapped in a variant, and the drawing happens later, when
 * execute runs. Lookup tries the two functions that need the display, then the local table, then
 * the base symbol table. Commands share OpenGL state, so their order matters: a colour set by one
 * applies to later drawing that uses the current colour. draw_number also shares finished commands
 * between calls through a small static cache.
 */
#include "object_functions/gui_commands.hpp"

#include <GL/glew.h>

#include <iostream>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/function_table.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "graphics/statusbar_number.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"

namespace
{
using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;

// Draws nothing by itself: it changes the current OpenGL colour, which stays in force until
// something else sets it. It therefore has to be executed before the drawing it is meant to tint.
class color_command : public gui_command
{
public:
	color_command(unsigned char r, unsigned char g, unsigned char b, unsigned char a) : r_(r), g_(g), b_(b), a_(a) {}
	void execute(const gui_algorithm &) const override { glColor4ub(r_, g_, b_, a_); }

private:
	unsigned char r_, g_, b_, a_;
};

// Draws one untextured segment in the current colour. The coordinates stay decimals until
// execution, so fractional ends and widths reach OpenGL as floats.
class draw_line_command : public gui_command
{
public:
	draw_line_command(decimal width, decimal x1, decimal y1, decimal x2, decimal y2)
	    : width_(width), x1_(x1), y1_(y1), x2_(x2), y2_(y2)
	{
	}
	void execute(const gui_algorithm &) const override
	{
		// This buffer is shared with other drawing code, so it is cleared before use and its
		// contents count only until the draw call below.
		std::vector<float> &v = graphics::global_vertex_array();
		v.clear();
		v.push_back(float(x1_.as_float()));
		v.push_back(float(y1_.as_float()));
		v.push_back(float(x2_.as_float()));
		v.push_back(float(y2_.as_float()));
		// The vertices carry no texture coordinates. With texturing or the coordinate array left
		// on, the draw would use a texture and coordinates that belong to something else.
		glDisable(GL_TEXTURE_2D);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
		glLineWidth(float(width_.as_float()));
		// OpenGL keeps the pointer and reads through it at the draw call, so v must not grow or be
		// cleared between these two lines.
		glVertexPointer(2, GL_FLOAT, 0, &v.front());
		graphics::draw_arrays(GL_LINES, 0, 2);
		// Other drawing expects the default width; leaving this one would
		// make every later line of the frame as wide.
		glLineWidth(1.0f);
		// Texturing and its coordinate array are turned back on whatever their state was before,
		// so this command expects to be run with both enabled.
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

// Holds its own font pointer and a copy of the text, so it does not depend on the variants the
// formula produced.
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

// Separates preparing from drawing: the function that creates the command fills queue() once, and
// each execute replays that queue unchanged. Position and contents are thus fixed at evaluation.
class blit_command : public gui_command
{
public:
	graphics::blit_queue &queue() { return queue_; }
	void execute(const gui_algorithm &) const override { queue_.do_blit(); }

private:
	graphics::blit_queue queue_;
};

// Unlike blit_command, this keeps the frame and draws it afresh on each execute. frame_ is used
// without a check, so it must not be null; draw_animation_area returns early when the frame is
// missing.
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
	// The variant points at the same object as cmd, which is why callers can go on filling a blit
	// command's queue after wrapping it.
	return variant(static_cast<const formula_callable *>(cmd));
}

decimal decimal_arg(const function_expression &f, const formula_callable &variables, size_t n)
{
	return f.args()[n]->evaluate(variables).as_decimal();
}

variant color_function(const function_expression &f, const formula_callable &variables)
{
	unsigned char c[4];
	for(size_t n = 0; n != 4; ++n) {
		// Only the low eight bits are kept, so values wrap and are not clamped: 256 gives 0, 300
		// gives 44 and -1 gives 255.
		c[n] = static_cast<unsigned char>(int_arg(f, variables, n) & 0xff);
	}
	return command_value(new color_command(c[0], c[1], c[2], c[3]));
}

variant draw_line_function(const function_expression &f, const formula_callable &variables)
{
	decimal d[5];
	for(size_t n = 0; n != 5; ++n) {
		d[n] = decimal_arg(f, variables, n);
	}
	return command_value(new draw_line_command(d[0], d[1], d[2], d[3], d[4]));
}

variant draw_circle_function(const function_expression &f, const formula_callable &variables)
{
	const int x = int_arg(f, variables, 0);
	const int y = int_arg(f, variables, 1);
	const int radius = int_arg(f, variables, 2);
	return command_value(new draw_circle_command(x, y, radius));
}

variant draw_text_function(const function_expression &f, const formula_callable &variables)
{
	// n walks past the optional font. With four arguments the text is argument 1 and the position
	// 2 and 3; with three the text is argument 0 and the position 1 and 2.
	size_t n = 0;
	const std::string font_id = f.args().size() == 4 ? f.args()[n++]->evaluate(variables).as_string() : "default";
	const std::string text = f.args()[n++]->evaluate(variables).as_string();
	const int x = int_arg(f, variables, n++);
	const int y = int_arg(f, variables, n++);
	const_graphical_font_ptr font = graphical_font::get(font_id);
	if(!font) {
		static std::set<std::string> warned;
		// insert reports true only for an id not seen before, so a formula evaluated on many
		// frames warns once per missing font. A command is still returned, with a null font.
		if(warned.insert(font_id).second) {
			std::cerr << "draw_text: NO FONT '" << font_id << "'; ITS TEXTS ARE NOT DRAWN\n";
		}
	}
	return command_value(new draw_text_command(font, text, x, y));
}

// One remembered draw_number call. The position is part of the key because it is built into the
// prepared vertices. used keeps an unfilled entry, whose fields are all zero, from matching a call
// with four zeros and returning its null result.
struct number_cache_entry {
	bool used = false;
	int value = 0, digits = 0, x = 0, y = 0;
	variant result;
};

variant draw_number_function(const function_expression &f, const formula_callable &variables)
{
	const int value = int_arg(f, variables, 0);
	const int digits = int_arg(f, variables, 1);
	const int x = int_arg(f, variables, 2);
	const int y = int_arg(f, variables, 3);

	// Shared by every display; replaced in the order entries were filled.
	const int CACHE_SIZE = 4;
	static number_cache_entry cache[CACHE_SIZE];
	static int misses = 0;
	// A hit returns the very command made earlier, without laying out the digits again, and leaves
	// the replacement order as it was.
	for(number_cache_entry &e : cache) {
		if(e.used && e.x == x && e.y == y && e.value == value && e.digits == digits) {
			return e.result;
		}
	}
	// Misses take the slots 0, 1, 2, 3 and then 0 again, so a fifth distinct number replaces the
	// first, even if that one was used a moment ago.
	number_cache_entry &e = cache[misses++ % CACHE_SIZE];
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

// Made by the display's own table, with no help texts.
const function_table_entry gui_table[] = {
    {"color", 4, 4, plain_function<color_function>, nullptr},
    {"draw_line", 5, 5, plain_function<draw_line_function>, nullptr},
    {"draw_circle", 3, 3, plain_function<draw_circle_function>, nullptr},
    {"draw_text", 3, 4, plain_function<draw_text_function>, nullptr},
    {"draw_number", 4, 4, plain_function<draw_number_function>, nullptr},
};

// The two that draw the display's own frames keep the display.
class draw_animation_function : public function_expression
{
public:
	// The display is needed to look up frames by name, which the plain functions of the table have
	// no way to reach.
	draw_animation_function(const args_list &args, const gui_algorithm *hud)
	    : function_expression("draw_animation", args, 3, 3), hud_(hud)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const_frame_ptr f = hud_->get_frame(args()[0]->evaluate(variables).as_string());
		// An unknown frame gives a null value instead of a command, and the position arguments are
		// then not evaluated.
		if(!f) {
			return variant();
		}
		const int x = int_arg(*this, variables, 1);
		const int y = int_arg(*this, variables, 2);
		blit_command *cmd = new blit_command;
		const variant result = command_value(cmd);
		f->draw_into_blit_queue(cmd->queue(), x, y, true, false, 0);
		return result;
	}

	// Not owned; it has to stay valid for as long as this expression can be evaluated.
	const gui_algorithm *hud_;
};

class draw_animation_area_function : public function_expression
{
public:
	draw_animation_area_function(const args_list &args, const gui_algorithm *hud)
	    : function_expression("draw_animation_area", args, 4, 7), hud_(hud)
	{
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		const_frame_ptr f = hud_->get_frame(args()[0]->evaluate(variables).as_string());
		if(!f) {
			return variant();
		}
		const int x = int_arg(*this, variables, 1);
		const int y = int_arg(*this, variables, 2);
		int v[4] = {0, 0, 0, 0};
		// Relies on the bounds of 4 to 7 arguments given to the base class: extra is then 1 to 4,
		// which fits v.
		const size_t extra = args().size() - 3;
		for(size_t n = 0; n != extra; ++n) {
			v[n] = int_arg(*this, variables, n + 3);
		}
		rect area;
		if(extra == 1) {
			// Width alone: the area starts at the frame's corner and takes half the scaled height.
			// A frame 40 high with scale 2 gives 80 / 2 = 40.
			area = rect(0, 0, v[0], (f->area().h() * f->scale()) / 2);
		} else if(extra == 2) {
			area = rect(0, 0, v[0], v[1]);
		} else {
			// Three extra values have no meaning, so a call with six arguments passes the count
			// bounds but fails here. Seven give x, y, width and height.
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
	if(name == "draw_animation") {
		return new draw_animation_function(args, hud_);
	} else if(name == "draw_animation_area") {
		return new draw_animation_area_function(args, hud_);
	}
	// A null node means the name is not in the table, and the base class then gets its turn.
	if(game_logic::expression_ptr node = game_logic::create_table_function(gui_table, name, args)) {
		return node;
	}
	return function_symbol_table::create_function(name, args, def);
}
