#include "graphics/surface_scaling.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "graphics/surface.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace graphics
{
namespace
{
// The output block of one source pixel.
struct block {
	uint32_t top_left, top_right, bottom_left, bottom_right;
};

// Read access to a 32-bit source image; rows are found by the pitch, so a
// surface whose rows carry padding reads correctly too.
class source_image
{
public:
	explicit source_image(SDL_Surface *s)
	    : pixels_(static_cast<const uint8_t *>(s->pixels)), pitch_(s->pitch), w_(s->w), h_(s->h)
	{
	}
	int w() const { return w_; }
	int h() const { return h_; }
	uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t *>(pixels_ + y * pitch_)[x]; }
	// The pixel at (x, y), or 0 outside the image.
	uint32_t at_or_zero(int x, int y) const { return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0 : at(x, y); }

private:
	const uint8_t *pixels_;
	int pitch_, w_, h_;
};

// The 4 x 4 neighbourhood px[r][c] of the pixel at (x, y): column x + c - 1,
// row y + r - 1. Only valid where all sixteen pixels lie in the image.
class neighbourhood
{
public:
	neighbourhood(const source_image &img, int x, int y) : img_(img), x_(x - 1), y_(y - 1) {}
	uint32_t operator()(int r, int c) const { return img_.at(x_ + c, y_ + r); }

private:
	const source_image &img_;
	int x_, y_;
};

class scoped_lock_surface
{
public:
	explicit scoped_lock_surface(SDL_Surface *s) : s_(s)
	{
		if(SDL_MUSTLOCK(s_)) {
			SDL_LockSurface(s_);
		}
	}
	~scoped_lock_surface()
	{
		if(SDL_MUSTLOCK(s_)) {
			SDL_UnlockSurface(s_);
		}
	}
	scoped_lock_surface(const scoped_lock_surface &) = delete;
	scoped_lock_surface &operator=(const scoped_lock_surface &) = delete;

private:
	SDL_Surface *s_;
};

// Makes the doubled surface, fills every block with its source pixel and lets
// `rule` reshape the block of each pixel: rule(image, x, y, block&).
template <typename Rule> surface scale_with(const surface &src, Rule rule)
{
	SDL_Surface *s = src.get();
	ASSERT_MSG(s && s->format->BitsPerPixel == 32, "scaling needs a 32-bit surface");
	const SDL_PixelFormat *f = s->format;
	surface result(SDL_CreateRGBSurface(SDL_SWSURFACE, s->w * 2, s->h * 2, 32, f->Rmask, f->Gmask, f->Bmask, f->Amask));
	ASSERT_MSG(result.get(), "could not create a surface of ", s->w * 2, "x", s->h * 2);
	scoped_lock_surface lock_src(s);
	scoped_lock_surface lock_dst(result.get());
	const source_image img(s);
	uint8_t *const out = static_cast<uint8_t *>(result->pixels);
	const int out_pitch = result->pitch;
	for(int y = 0; y != img.h(); ++y) {
		uint32_t *const top = reinterpret_cast<uint32_t *>(out + 2 * y * out_pitch);
		uint32_t *const bottom = reinterpret_cast<uint32_t *>(out + (2 * y + 1) * out_pitch);
		for(int x = 0; x != img.w(); ++x) {
			const uint32_t a = img.at(x, y);
			block b{a, a, a, a};
			rule(img, x, y, b);
			top[2 * x] = b.top_left;
			top[2 * x + 1] = b.top_right;
			bottom[2 * x] = b.bottom_left;
			bottom[2 * x + 1] = b.bottom_right;
		}
	}
	return result;
}

bool inner_pixel(const source_image &img, int x, int y)
{
	return x >= 1 && y >= 1 && x <= img.w() - 3 && y <= img.h() - 3;
}

uint32_t min3_bytes(uint32_t x, uint32_t y, uint32_t z)
{
	return min_bytes(min_bytes(x, y), z);
}

// The two cases of the engine's scaler: A = D with B != C, and A != D with
// B = C. False when neither holds.
bool apply_diagonal_cases(const neighbourhood &px, block &out)
{
	const uint32_t A = px(1, 1), B = px(1, 2), C = px(2, 1), D = px(2, 2), T = px(0, 1), L = px(1, 0);
	if(A == D && B != C) {
		out.top_right = (A == T || (A == C && A == px(0, 2) && B != T && B == px(0, 3))) ? A : min_bytes(A, B);
		out.bottom_left = (A == L || (A == B && A == px(2, 0) && L != C && C == px(3, 0))) ? A : min_bytes(A, C);
		out.bottom_right = A;
		return true;
	}
	if(A != D && B == C) {
		out.top_right = ((B == px(0, 2) && A == px(2, 0)) || (B == T && D == B && B != px(0, 2) && A == px(0, 0)))
		                    ? B
		                    : min_bytes(A, B);
		out.bottom_left = ((C == px(2, 0) && A == px(0, 2)) || (C == L && C == D && px(2, 0) != A && A == px(0, 0)))
		                      ? C
		                      : min_bytes(A, C);
		out.bottom_right = B;
		return true;
	}
	return false;
}

// The extended rules of scale_surface_v1 for a pixel where A != D and B != C.
void apply_v1_plain_case(const neighbourhood &px, block &out)
{
	const uint32_t A = px(1, 1), B = px(1, 2), C = px(2, 1), D = px(2, 2), T = px(0, 1), L = px(1, 0);
	if(B == px(0, 2) && B == D && !(A == C && A == T)) {
		out.top_right = out.bottom_right = min_bytes(A, B);
	}
	if((A == px(0, 2) || A == px(2, 0)) && A != B && A != C) {
		out.top_right = min_bytes(A, B);
		out.bottom_left = min_bytes(A, C);
		out.bottom_right = min3_bytes(A, B, C);
	}
	if(A == px(0, 0) && A == B && L != A) {
		out.top_left = min_bytes(A, L);
		out.bottom_left = min_bytes(L, C);
		out.bottom_right = min_bytes(A, C);
	}
	if(A == C && A == px(0, 2) && B != T && B == px(0, 3)) {
		out.top_right = A;
	} else if(B == T && B == D && A != px(0, 2) && A == px(0, 0)) {
		out.top_right = B;
	}
	if(A == B && A == px(2, 0) && L != C && C == px(3, 0)) {
		out.bottom_left = A;
	} else if(C == L && C == D && A != px(2, 0) && A == px(0, 0)) {
		out.bottom_left = C;
	}
}

// Alpha-weighted blend of the pixels at the given offsets from (x, y), the
// first weighted 2 and the rest 1. False when the total weight is 0.
bool weighted_blend(const source_image &img, int x, int y, const int (&offsets)[5][2], uint32_t &result)
{
	uint64_t total = 0, sums[3] = {0, 0, 0};
	for(int i = 0; i != 5; ++i) {
		const uint32_t p = img.at_or_zero(x + offsets[i][0], y + offsets[i][1]);
		const uint64_t weight = (i == 0 ? 2 : 1) * uint64_t(p >> 24);
		total += weight;
		for(int byte = 0; byte != 3; ++byte) {
			sums[byte] += weight * ((p >> (8 * byte)) & 0xff);
		}
	}
	if(total == 0) {
		return false;
	}
	result = 0xff000000u;
	for(int byte = 0; byte != 3; ++byte) {
		result |= uint32_t(sums[byte] / total) << (8 * byte);
	}
	return true;
}

// One rule of the weighted scaler: the three pixels that must equal X, the
// output pixel it sets and its blend offsets.
struct weighted_rule {
	int equal[3][2];
	uint32_t block::*output;
	int blend[5][2];
};

const weighted_rule WEIGHTED_RULES[4] = {
    {{{-2, -1}, {-1, -1}, {1, 1}}, &block::top_right, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}}},
    {{{2, -1}, {1, -1}, {-1, 1}}, &block::top_left, {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {-1, 0}}},
    {{{2, 1}, {1, 1}, {-1, -1}}, &block::bottom_left, {{1, 1}, {0, 1}, {-1, 1}, {1, 0}, {-1, 0}}},
    {{{-2, 1}, {-1, 1}, {1, -1}}, &block::bottom_right, {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}}},
};
} // namespace

uint32_t min_bytes(uint32_t x, uint32_t y)
{
	uint32_t result = 0;
	for(int shift = 0; shift != 32; shift += 8) {
		result |= std::min((x >> shift) & 0xff, (y >> shift) & 0xff) << shift;
	}
	return result;
}

int neighbour_vote(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
	return (a != c || a != d ? 1 : 0) - (b != c || b != d ? 1 : 0);
}

surface scale_surface(const surface &src)
{
	return scale_with(src, [](const source_image &img, int x, int y, block &out) {
		if(inner_pixel(img, x, y)) {
			apply_diagonal_cases(neighbourhood(img, x, y), out);
		}
	});
}

surface scale_surface_eagle(const surface &src)
{
	return scale_with(src, [](const source_image &img, int x, int y, block &out) {
		if(x < 1 || y < 1 || x > img.w() - 2 || y > img.h() - 2) {
			return;
		}
		const neighbourhood px(img, x, y);
		const uint32_t T = px(0, 1), L = px(1, 0), B = px(1, 2), C = px(2, 1), D = px(2, 2);
		if(T == px(0, 0) && T == L) {
			out.top_left = T;
		}
		if(T == px(0, 2) && T == B) {
			out.top_right = T;
		}
		if(C == px(2, 0) && C == L) {
			out.bottom_left = C;
		}
		if(C == D && C == B) {
			out.bottom_right = C;
		}
	});
}

surface scale_surface_v1(const surface &src)
{
	return scale_with(src, [](const source_image &img, int x, int y, block &out) {
		if(!inner_pixel(img, x, y)) {
			return;
		}
		const neighbourhood px(img, x, y);
		if(apply_diagonal_cases(px, out)) {
			return;
		}
		const uint32_t A = px(1, 1), B = px(1, 2), D = px(2, 2);
		if(A == D) {
			// Here B = C too.
			if(A != B) {
				out.top_right = out.bottom_left = out.bottom_right = min_bytes(A, B);
			}
			return;
		}
		apply_v1_plain_case(px, out);
	});
}

surface scale_surface_weighted(const surface &src)
{
	return scale_with(src, [](const source_image &img, int x, int y, block &out) {
		const uint32_t X = img.at(x, y);
		for(const weighted_rule &rule : WEIGHTED_RULES) {
			bool equal = true;
			for(const auto &offset : rule.equal) {
				equal = equal && img.at_or_zero(x + offset[0], y + offset[1]) == X;
			}
			uint32_t blend;
			if(equal && weighted_blend(img, x, y, rule.blend, blend)) {
				out.*rule.output = blend;
			}
		}
	});
}

namespace
{
// One output rule of a scaling pattern: weights over the 5 x 5 positions and
// the 2 x 2 outputs it sets.
struct scaling_rule {
	std::string input, output;
};

struct scaling_pattern {
	std::string cells;
	std::vector<scaling_rule> rules;
};

// The text without white space, checked to have exactly `size` characters.
std::string checked_cells(const std::string &text, size_t size, const char *what)
{
	std::string result;
	for(char c : text) {
		if(!c_isspace(c)) {
			result += c;
		}
	}
	ASSERT_MSG(result.size() <= size, "SURFACE SCALING ", what, " HAS TOO MANY CHARACTERS: ", text);
	ASSERT_MSG(result.size() >= size, "SURFACE SCALING", std::string(what) == "PATTERN" ? "_" : " ", what,
	           " HAS TOO FEW CHARACTERS: ", text);
	return result;
}

// Column c becomes 4 - c (left_right) or row r becomes 4 - r.
std::string mirror_grid(const std::string &cells, bool left_right)
{
	std::string result = cells;
	for(int r = 0; r != 5; ++r) {
		for(int c = 0; c != 5; ++c) {
			result[r * 5 + c] = left_right ? cells[r * 5 + 4 - c] : cells[(4 - r) * 5 + c];
		}
	}
	return result;
}

scaling_pattern mirror(const scaling_pattern &p, bool left_right)
{
	scaling_pattern result{mirror_grid(p.cells, left_right), {}};
	for(const scaling_rule &rule : p.rules) {
		std::string out = rule.output;
		if(left_right) {
			std::swap(out[0], out[1]);
			std::swap(out[2], out[3]);
		} else {
			std::swap(out[0], out[2]);
			std::swap(out[1], out[3]);
		}
		result.rules.push_back({mirror_grid(rule.input, left_right), out});
	}
	return result;
}

void write_scaling_variant(std::ostream &out, scaling_pattern p)
{
	out << "if(";
	for(int i = 0; i < 24; ++i) {
		if(p.cells[i] == '*') {
			continue;
		}
		for(int j = i + 1; j < 25; ++j) {
			if(p.cells[j] == p.cells[i]) {
				out << "matrix[" << i << "] == matrix[" << j << "] &&\n";
				p.cells[j] = '*';
			}
		}
	}
	out << "true) {\n";
	for(const scaling_rule &rule : p.rules) {
		out << "\t{\n\tPixelUnion pu;\n\tint red = 0, green = 0, blue = 0, count = 0;\n";
		for(int k = 0; k != 25; ++k) {
			if(!c_isdigit(rule.input[k]) || rule.input[k] == '0') {
				continue;
			}
			const int n = rule.input[k] - '0';
			out << "\tpu.value = matrix[" << k << "];\n"
			    << "\tred += pu.rgba[0]*" << n << "*pu.rgba[3];\n"
			    << "\tgreen += pu.rgba[1]*" << n << "*pu.rgba[3];\n"
			    << "\tblue += pu.rgba[2]*" << n << "*pu.rgba[3];\n"
			    << "\tcount += pu.rgba[3]* " << n << ";\n";
		}
		out << "\tif(count > 0) {\n\t\tred /= count;\n\t\tgreen /= count;\n\t\tblue /= count;\n"
		    << "\t\tpu.rgba[0] = red; pu.rgba[1] = green; pu.rgba[2] = blue; pu.rgba[3] = 255;\n";
		for(int m = 0; m != 4; ++m) {
			if(rule.output[m] != '0') {
				out << "\t\tout" << m << " = pu.value;\n";
			}
		}
		out << "\t}\n}\n";
	}
	out << "\t}\n";
}
} // namespace

// Reads every pattern first, so that a bad document writes nothing.
VIDEO_UTILITY(generate_scaling_code)
{
	(void)args;
	const variant doc = json::parse_from_file("./surface_scaling.cfg");
	std::vector<scaling_pattern> variants;
	for(const variant &p : doc["pattern"].as_list()) {
		scaling_pattern pattern{checked_cells(p["pattern"].as_string(), 25, "PATTERN"), {}};
		for(const variant &rule : p["output"].as_list()) {
			pattern.rules.push_back({checked_cells(rule["input"].as_string(), 25, "INPUT"),
			                         checked_cells(rule["output"].as_string(), 4, "OUTPUT")});
		}
		const scaling_pattern left_right = mirror(pattern, true);
		variants.push_back(pattern);
		variants.push_back(left_right);
		variants.push_back(mirror(left_right, false));
		variants.push_back(mirror(pattern, false));
	}
	std::ostringstream text;
	for(const scaling_pattern &v : variants) {
		write_scaling_variant(text, v);
	}
	std::cout << text.str();
}
} // namespace graphics
