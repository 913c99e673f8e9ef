#pragma once
// Colours: graphics::color, four bytes r, g, b, a (255 opaque), and
// graphics::color_transform, a signed tint whose components may leave the
// byte range (above 255 asks for more than full intensity, which drawing code
// realises with additive passes). Both are script-visible: formulas read
// their components as "r", "g", "b" and "a".
//
// Colours come from code, from document text ("r,g,b", "r,g,b,a" or a chart
// name), from document values (a list of numbers or a chart name) and from
// six-digit hexadecimal text (string_to_color).

#include <cstdint>
#include <string>
#include <vector>

#include "values/formula_callable.hpp"

class variant;
struct SDL_Color;

namespace graphics
{
class color : public game_logic::formula_callable
{
public:
	// Each component clamped to 0..255.
	color(int r, int g, int b, int a = 255);
	color(const color &other) = default;
	// Copies the components; the object keeps its own identity.
	color &operator=(const color &other);
	// Unpacked from 0xRRGGBBAA.
	explicit color(uint32_t rgba);
	// Alpha 255; the fourth byte is ignored.
	explicit color(const SDL_Color &c);
	// "r,g,b" or "r,g,b,a" (each taken modulo 256), else a chart name.
	explicit color(const std::string &text);
	// A chart name, or a list [r, g, b, a] (missing components 0, alpha 255).
	explicit color(const variant &v);

	int r() const { return r_; }
	int g() const { return g_; }
	int b() const { return b_; }
	int a() const { return a_; }

	// Packed 0xRRGGBBAA.
	uint32_t rgba() const;
	// Alpha in the fourth byte.
	SDL_Color as_sdl_color() const;
	void set_as_current_color() const;
	// Appends r, g, b, a as fractions of 255 (vertex colour arrays).
	void add_to_vector(std::vector<float> *v) const;
	// [r, g, b, a].
	variant write() const;

	variant get_value(const std::string &key) const override;

private:
	uint8_t r_, g_, b_, a_;
};

class color_transform : public game_logic::formula_callable
{
public:
	// Stored unclamped (truncated to 16 bits).
	color_transform(int r, int g, int b, int a);
	color_transform(const color_transform &other) = default;
	// Copies the components; the object keeps its own identity.
	color_transform &operator=(const color_transform &other);
	explicit color_transform(const color &c);
	// Up to four comma-separated numbers; missing components are 255.
	explicit color_transform(const std::string &text);
	// Up to four elements of a list; missing components are 255.
	explicit color_transform(const variant &v);

	int r() const { return r_; }
	int g() const { return g_; }
	int b() const { return b_; }
	int a() const { return a_; }

	// Each component clamped to 0..255.
	color to_color() const;
	// False when some component is above 255.
	bool fits_in_color() const;
	// "r,g,b,a".
	std::string to_string() const;
	variant write() const;

	variant get_value(const std::string &key) const override;

private:
	int16_t r_, g_, b_, a_;
};

// Colours summed; alpha the larger of the two.
color_transform operator+(const color_transform &a, const color_transform &b);
// Colours reduced, never below 0; alpha the left one's, at most 255. Lets a
// caller peel off one clamped drawing pass after another until nothing is
// left.
color_transform operator-(const color_transform &a, const color_transform &b);

// Six hexadecimal digits "rrggbb"; any other length gives all zeros. The
// fourth byte is 0.
SDL_Color string_to_color(const std::string &text);
} // namespace graphics
