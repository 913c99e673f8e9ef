/*
 * Two four-component colour types are converted here to and from text, variants, packed integers,
 * SDL and GL. The first, color, holds displayable bytes; color_transform holds signed 16-bit
 * components that may leave the 0 to 255 range, so sums can be carried without loss until to_color
 * clamps them. Text and variants are parsed by constructors, with colour names resolved through
 * the colour chart, and write() produces lists that the variant constructors read back. The
 * defaults for missing components differ between the two types, so check the constructor in
 * question before relying on them.
 */
#include "graphics/color_utils.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "core/string_utils.hpp"
#include "graphics/color_chart.hpp"
#include "values/variant.hpp"

namespace graphics
{
namespace
{
// Saturates instead of wrapping: -5 becomes 0 and 300 becomes 255.
uint8_t clamp_byte(int v)
{
	return uint8_t(std::min(255, std::max(0, v)));
}

// Decimal digits as strtol reads them: a sign, digits up to the first other
// character; no digits read as 0.
long read_decimal(const std::string &text)
{
	return std::strtol(text.c_str(), nullptr, 10);
}

std::vector<std::string> comma_pieces(const std::string &text)
{
	return split(text, ',', REMOVE_EMPTY | STRIP_SPACES);
}

// The order r, g, b, a is the one in which the variant constructors index their elements, so a
// written value reads back unchanged.
variant int_list(int a, int b, int c, int d)
{
	std::vector<variant> items = {variant(a), variant(b), variant(c), variant(d)};
	return variant(&items);
}

// Shared by get_value of both types. Only the one-letter keys r, g, b and a match; any other key,
// the empty one included, gives a default-constructed variant rather than an error.
variant component(const std::string &key, int r, int g, int b, int a)
{
	if(key.size() == 1) {
		switch(key[0]) {
		case 'r':
			return variant(r);
		case 'g':
			return variant(g);
		case 'b':
			return variant(b);
		case 'a':
			return variant(a);
		}
	}
	return variant();
}
} // namespace

color::color(int r, int g, int b, int a) : r_(clamp_byte(r)), g_(clamp_byte(g)), b_(clamp_byte(b)), a_(clamp_byte(a)) {}

color &color::operator=(const color &other)
{
	r_ = other.r_;
	g_ = other.g_;
	b_ = other.b_;
	a_ = other.a_;
	return *this;
}

// Red sits in the highest byte and alpha in the lowest, and each cast keeps just the low eight
// bits of the shifted value: 0x11223344 gives 0x11, 0x22, 0x33 and alpha 0x44. rgba() is the exact
// inverse.
color::color(uint32_t rgba)
    : r_(uint8_t(rgba >> 24)), g_(uint8_t(rgba >> 16)), b_(uint8_t(rgba >> 8)), a_(uint8_t(rgba))
{
}

// The fourth byte of the SDL colour is ignored and the result is opaque, so a colour from
// string_to_color, whose fourth byte is 0, does not turn transparent here.
color::color(const SDL_Color &c) : r_(c.r), g_(c.g), b_(c.b), a_(255) {}

// Three or four comma-separated pieces are read as numbers, with alpha 255 when the fourth is
// absent. Any other count sends the whole text to the chart as a name, where an unknown name fails
// the lookup's assertion.
color::color(const std::string &text)
{
	const std::vector<std::string> pieces = comma_pieces(text);
	if(pieces.size() == 3 || pieces.size() == 4) {
		// The cast keeps the low byte of the number, where the integer constructor clamps: 300 is
		// stored as 44 here.
		r_ = uint8_t(read_decimal(pieces[0]));
		g_ = uint8_t(read_decimal(pieces[1]));
		b_ = uint8_t(read_decimal(pieces[2]));
		a_ = pieces.size() == 4 ? uint8_t(read_decimal(pieces[3])) : 255;
		return;
	}
	const SDL_Color &c = get_color_from_name(text);
	r_ = c.r;
	g_ = c.g;
	b_ = c.b;
	// Chart colours carry 255 in this byte, so a named colour comes out opaque.
	a_ = c.unused;
}

// A string is taken purely as a chart name here, without the comma-separated form that the text
// constructor accepts. A list may be short or long: missing colour components count as 0, a
// missing alpha as 255, and elements past the fourth are ignored.
color::color(const variant &v)
{
	if(v.is_string()) {
		const SDL_Color &c = get_color_from_name(v.as_string());
		r_ = c.r;
		g_ = c.g;
		b_ = c.b;
		a_ = 255;
		return;
	}
	if(!v.is_list()) {
		v.throw_type_error(variant::VARIANT_TYPE_LIST);
	}
	const size_t n = v.num_elements();
	// Clamping covers the given values as well as the defaults: the list [300, -5] gives 255, 0,
	// 0, 255.
	const auto element = [&](size_t i, int missing) { return clamp_byte(i < n ? v[i].as_int() : missing); };
	r_ = element(0, 0);
	g_ = element(1, 0);
	b_ = element(2, 0);
	a_ = element(3, 255);
}

uint32_t color::rgba() const
{
	// The casts come before the shifts because a byte is promoted to signed int, and 255 << 24
	// does not fit in one.
	return uint32_t(r_) << 24 | uint32_t(g_) << 16 | uint32_t(b_) << 8 | a_;
}

SDL_Color color::as_sdl_color() const
{
	return SDL_Color{r_, g_, b_, a_};
}

void color::set_as_current_color() const
{
	// This changes GL state, so it needs a current context, and the colour stays in force for
	// later drawing until something sets another.
	glColor4ub(r_, g_, b_, a_);
}

// Appends four floats between 0 and 1 after whatever the vector already holds, so colours of
// successive vertices can be gathered in one array. The pointer must not be null.
void color::add_to_vector(std::vector<float> *v) const
{
	v->push_back(r_ / 255.0f);
	v->push_back(g_ / 255.0f);
	v->push_back(b_ / 255.0f);
	v->push_back(a_ / 255.0f);
}

variant color::write() const
{
	return int_list(r_, g_, b_, a_);
}

variant color::get_value(const std::string &key) const
{
	return component(key, r_, g_, b_, a_);
}

// Components are narrowed to 16 bits but not clamped, so values such as -20 or 300 are kept as
// they are.
color_transform::color_transform(int r, int g, int b, int a)
    : r_(int16_t(r)), g_(int16_t(g)), b_(int16_t(b)), a_(int16_t(a))
{
}

color_transform &color_transform::operator=(const color_transform &other)
{
	r_ = other.r_;
	g_ = other.g_;
	b_ = other.b_;
	a_ = other.a_;
	return *this;
}

color_transform::color_transform(const color &c) : color_transform(c.r(), c.g(), c.b(), c.a()) {}

// Starts from 255 in every component and overwrites as many as the text supplies: "10,20" gives
// 10, 20, 255, 255. Pieces past the fourth are ignored. Names are not looked up, so "red" is one
// piece without digits and gives 0, 255, 255, 255.
color_transform::color_transform(const std::string &text) : color_transform(255, 255, 255, 255)
{
	const std::vector<std::string> pieces = comma_pieces(text);
	int16_t *const components[4] = {&r_, &g_, &b_, &a_};
	for(size_t i = 0; i < pieces.size() && i < 4; ++i) {
		*components[i] = int16_t(read_decimal(pieces[i]));
	}
}

// As with text, absent elements stay at 255, red, green and blue included, whereas color fills
// those three with 0. There is no separate branch for strings or names.
color_transform::color_transform(const variant &v) : color_transform(255, 255, 255, 255)
{
	const size_t n = v.num_elements();
	int16_t *const components[4] = {&r_, &g_, &b_, &a_};
	for(size_t i = 0; i < n && i < 4; ++i) {
		*components[i] = int16_t(v[i].as_int());
	}
}

// Out-of-range components are clamped by the constructor of color: 300 becomes 255 and -20 becomes
// 0.
color color_transform::to_color() const
{
	return color(r_, g_, b_, a_);
}

// Tests the upper bound only. A negative component passes, and to_color turns it into 0.
bool color_transform::fits_in_color() const
{
	return r_ <= 255 && g_ <= 255 && b_ <= 255 && a_ <= 255;
}

// The result has the comma-separated form that the text constructor parses, so it reads back to
// the same components.
std::string color_transform::to_string() const
{
	return std::to_string(r_) + "," + std::to_string(g_) + "," + std::to_string(b_) + "," + std::to_string(a_);
}

variant color_transform::write() const
{
	return int_list(r_, g_, b_, a_);
}

variant color_transform::get_value(const std::string &key) const
{
	return component(key, r_, g_, b_, a_);
}

// Colours add without a ceiling, so 200 + 100 is held as 300 until to_color clamps it. Alpha is
// not summed: the larger of the two is taken, and adding two opaque values leaves 255.
color_transform operator+(const color_transform &a, const color_transform &b)
{
	return color_transform(a.r() + b.r(), a.g() + b.g(), a.b() + b.b(), std::max(a.a(), b.a()));
}

// Each colour component stops at 0, so 50 - 80 gives 0 and not -30. Alpha comes from the left
// operand alone, capped at 255; the right operand's alpha plays no part.
color_transform operator-(const color_transform &a, const color_transform &b)
{
	const auto less = [](int x, int y) { return x > y ? x - y : 0; };
	return color_transform(less(a.r(), b.r()), less(a.g(), b.g()), less(a.b(), b.b()), std::min(a.a(), 255));
}

// Reads exactly six hexadecimal digits as red, green and blue: "ff8000" gives 255, 128, 0. Text of
// any other length, such as one with a leading #, gives all zeros, which equals the result for
// "000000". The fourth byte is 0 in both cases, so callers who need alpha must set it themselves.
SDL_Color string_to_color(const std::string &text)
{
	if(text.size() != 6) {
		return SDL_Color{0, 0, 0, 0};
	}
	// strtol stops at the first character that is not a hex digit, so "12zz00" is read as 0x12 and
	// ends up as blue 18 with red and green 0.
	const long v = std::strtol(text.c_str(), nullptr, 16);
	return SDL_Color{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0};
}
} // namespace graphics
