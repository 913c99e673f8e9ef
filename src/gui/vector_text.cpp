/*
 * Breaks a text into lines, renders each once and keeps the textures with their offsets. Setters
 * for text, font, size, colour and alignment end in recalculate_texture(), which refills lines_
 * from break_lines(). draw() only copies those textures, adding the rectangle's corner. Keys for
 * the rectangle change rect_ alone, so old line breaks and offsets stay until the next render.
 */
#include "gui/vector_text.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/string_utils.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"

namespace gui
{
namespace
{
int align_from_name(const std::string &align)
{
	if(align == "left") {
		return -1;
	} else if(align == "center" || align == "centre") {
		return 0;
	} else if(align == "right") {
		return 1;
	}
	ASSERT_MSG(false, "Invalid value for \"align\" attribute: ", align);
	return -1;
}

// The rectangle of a "rect" list: four integers x, y, w, h, in the widget
// base's words when there are not four.
rect rect_from_list(const variant &v)
{
	const std::vector<int> r = v.as_list_int();
	const variant::debug_info *info = v.get_debug_info();
	ASSERT_MSG(r.size() == 4, "Four values must be supplied to the rect attribute",
	           info && info->filename && !info->filename->empty() ? " at " + info->message() : std::string());
	return rect(r[0], r[1], r[2], r[3]);
}

// Newline is not listed, since break_lines() gets here only for a text without one.
bool is_word_space(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

vector_text::vector_text(const variant &node)
    : visible_(node["visible"].as_bool(true)), size_(node["size"].as_int(12)),
      text_(translate(node["text"].as_string())),
      font_(node["font"].as_string_or_default("UbuntuMono-R")), color_{255, 255, 255, 255},
      rect_(rect_from_list(node["rect"])), align_(-1)
{
	if(node.has_key("color")) {
		const variant c = node["color"];
		color_ = c.is_string() ? get_color_from_name(c.as_string()) : graphics::color(c).as_sdl_color();
	}
	if(node.has_key("align")) {
		align_ = align_from_name(node["align"].as_string());
	}
	// Comes last because rendering reads the text, size, colour, rectangle and alignment.
	recalculate_texture();
}

// With characters 10 wide and a width of 100, "hello big world" gives "hello" and "big world".
// "hello" takes 60 with its space; "big" would need 40 more, and 100 is not below 100, so it
// starts a new line at 30; "world" brings that to 90. A word too long for the width is not split.
std::vector<std::string> vector_text::break_lines(const std::string &text, int char_width, int width)
{
	// The width plays no part here: lines split at newlines are not wrapped further.
	if(text.find('\n') != std::string::npos) {
		return split(text, '\n', REMOVE_EMPTY | STRIP_SPACES);
	}
	// Words between runs of whitespace; a run at either end gives one empty
	// word there.
	std::vector<std::string> words(1);
	for(std::string::size_type i = 0; i != text.size();) {
		if(is_word_space(text[i])) {
			while(i != text.size() && is_word_space(text[i])) {
				++i;
			}
			words.emplace_back();
		} else {
			words.back() += text[i++];
		}
	}

	std::vector<std::string> lines;
	std::string current;
	int running = 0;
	for(const std::string &word : words) {
		const int n = int(word.size());
		if((n + 1) * char_width + running < width) {
			if(!current.empty()) {
				current += ' ';
			}
			current += word;
			running += (n + 1) * char_width;
		} else {
			lines.push_back(current);
			current = word;
			// No space is counted for a word that starts a line after a break, unlike in the
			// branch above.
			running = n * char_width;
		}
	}
	if(!current.empty()) {
		lines.push_back(current);
	}
	return lines;
}

void vector_text::recalculate_texture()
{
	++render_count_;
	lines_.clear();
	int y = 0;
	for(const std::string &text : break_lines(text_, font::char_width(size_), rect_.w())) {
		if(y >= rect_.h()) {
			std::cerr << "vector_text::recalculate_texture(): Ignored line: \"" << text
			          << "\" line is outside the maximum area\n";
			// y no longer grows, so the remaining lines are dropped too, each with its own
			// message.
			continue;
		}
		const graphics::texture t = font::render_text(text, color_, size_);
		// Negative for a line wider than the rectangle. A spare of -3 gives x = -2 when centred,
		// where plain division would give -1, and -3 when aligned right.
		const int spare = rect_.w() - t.width();
		// Floor division: a line wider than a centred rectangle starts left.
		const int x = align_ < 0 ? 0 : align_ > 0 ? spare : (spare >= 0 ? spare / 2 : -((1 - spare) / 2));
		lines_.push_back(line{t, x, y});
		y += t.height();
	}
}

void vector_text::draw() const
{
	for(const line &l : lines_) {
		if(l.texture.width() > 0) {
			// Offsets are relative to the rectangle, which is why moving it needs no new render.
			graphics::blit_texture(l.texture, rect_.x() + l.x, rect_.y() + l.y);
		}
	}
}

void vector_text::set_text(const std::string &text)
{
	// The translation is what is kept, so text() and the "text" key return it and not the string
	// passed in.
	text_ = translate(text);
	recalculate_texture();
}

void vector_text::set_font(const std::string &font)
{
	font_ = font;
	recalculate_texture();
}

void vector_text::set_size(int size)
{
	size_ = size;
	recalculate_texture();
}

void vector_text::set_color(const variant &color)
{
	color_ = color.is_string() ? get_color_from_name(color.as_string()) : graphics::color(color).as_sdl_color();
	recalculate_texture();
}

void vector_text::set_align(const std::string &align)
{
	set_align(align_from_name(align));
}

void vector_text::set_align(int align)
{
	// Stored unchecked; rendering and get_value() look only at the sign, so 5 acts as 1.
	align_ = align;
	recalculate_texture();
}

// "visible" and "rect" can be set but not read here: both give null, and the rectangle is read
// through its four separate keys.
variant vector_text::get_value(const std::string &key) const
{
	if(key == "text") {
		return variant(text_);
	} else if(key == "color") {
		std::vector<variant> c{variant(int(color_.r)), variant(int(color_.g)), variant(int(color_.b)),
		                       variant(int(color_.unused))};
		return variant(&c);
	} else if(key == "size") {
		return variant(size_);
	} else if(key == "font") {
		return variant(font_);
	} else if(key == "align") {
		return variant(align_ < 0 ? "left" : align_ > 0 ? "right" : "center");
	} else if(key == "x") {
		return variant(rect_.x());
	} else if(key == "y") {
		return variant(rect_.y());
	} else if(key == "width") {
		return variant(rect_.w());
	} else if(key == "height") {
		return variant(rect_.h());
	}
	return variant();
}

void vector_text::set_value(const std::string &key, const variant &value)
{
	if(key == "text") {
		set_text(value.as_string());
	} else if(key == "color") {
		set_color(value);
	} else if(key == "size") {
		size_ = value.as_int();
		recalculate_texture();
	} else if(key == "font") {
		set_font(value.as_string());
	} else if(key == "align") {
		set_align(value.as_string());
	} else if(key == "visible") {
		visible_ = value.as_bool();
	} else if(key == "rect") {
		// Nothing is rendered here or for the four keys below. A new width affects the line
		// breaks, and a new height the dropped lines, when the next render comes.
		rect_ = rect_from_list(value);
	} else if(key == "x") {
		rect_ = rect(value.as_int(), rect_.y(), rect_.w(), rect_.h());
	} else if(key == "y") {
		rect_ = rect(rect_.x(), value.as_int(), rect_.w(), rect_.h());
	} else if(key == "width") {
		rect_ = rect(rect_.x(), rect_.y(), value.as_int(), rect_.h());
	} else if(key == "height") {
		rect_ = rect(rect_.x(), rect_.y(), rect_.w(), value.as_int());
	}
}
} // namespace gui
