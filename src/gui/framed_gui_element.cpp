/*
 * Keeps a registry of nine-piece frames by id and draws them at any size. init() fills the
 * registry from a document and has to run before get() is asked for those ids. Each frame cuts its
 * image area into corners, edges and an interior once, on construction; blit() then stretches
 * these pieces over the target.
 */
#include "gui/framed_gui_element.hpp"

#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/raster.hpp"
#include "values/geometry_values.hpp"
#include "values/variant.hpp"

namespace
{
std::map<std::string, const_framed_gui_element_ptr> &registry()
{
	static std::map<std::string, const_framed_gui_element_ptr> frames;
	return frames;
}
} // namespace

void framed_gui_element::init(const variant &node)
{
	for(const variant &entry : node["framed_gui_element"].as_list()) {
		const std::string id = entry["id"].as_string();
		// A repeated id replaces the entry, while handles already given out keep the earlier frame
		// alive.
		registry()[id] = const_framed_gui_element_ptr(new framed_gui_element(entry));
	}
}

const_framed_gui_element_ptr framed_gui_element::get(const std::string &id)
{
	// Callers draw through the result at once: an unknown id is a data fault
	// reported here, never a null handle.
	const auto found = registry().find(id);
	ASSERT_MSG(found != registry().end(), "Framed GUI element ", id, " not found in cache");
	return found->second;
}

framed_gui_element::framed_gui_element(const variant &entry)
    : area_(rect_from_variant(entry["rect"])), corner_height_(entry["corner_height"].as_int()),
      texture_(graphics::texture::get(entry["image"].as_string(), 0))
{
	// Corners are squares of this side, so twice the side has to fit in the area both ways. A 32
	// by 20 area with corners of 4 leaves horizontal edges 24 wide and an interior of 24 by 12.
	const int c = corner_height_;
	const rect &a = area_;
	pieces_[TOP_RIGHT] = rect(a.x2() - c, a.y(), c, c);
	pieces_[TOP_LEFT] = rect(a.x(), a.y(), c, c);
	pieces_[BOTTOM_RIGHT] = rect(a.x2() - c, a.y2() - c, c, c);
	pieces_[BOTTOM_LEFT] = rect(a.x(), a.y2() - c, c, c);
	pieces_[TOP_EDGE] = rect(a.x() + c, a.y(), a.w() - 2 * c, c);
	pieces_[BOTTOM_EDGE] = rect(a.x() + c, a.y2() - c, a.w() - 2 * c, c);
	pieces_[LEFT_EDGE] = rect(a.x(), a.y() + c, c, a.h() - 2 * c);
	pieces_[RIGHT_EDGE] = rect(a.x2() - c, a.y() + c, c, a.h() - 2 * c);
	pieces_[INTERIOR] = rect(a.x() + c, a.y() + c, a.w() - 2 * c, a.h() - 2 * c);
}

void framed_gui_element::blit_piece(piece p, int x, int y, int w, int h) const
{
	const rect &r = pieces_[p];
	// Texture coordinates are fractions of the image, hence the floats: a piece from x 28 to 32 in
	// an image 64 wide spans 0.4375 to 0.5.
	const float tw = float(unsigned(texture_.width())), th = float(unsigned(texture_.height()));
	graphics::blit_texture(texture_, x, y, w, h, 0.0f, r.x() / tw, r.y() / th, r.x2() / tw, r.y2() / th);
}

void framed_gui_element::blit(int x, int y, int w, int h, bool upscaled) const
{
	const int s = upscaled ? 2 : 1;
	const auto pw = [&](piece p) { return s * pieces_[p].w(); };
	const auto ph = [&](piece p) { return s * pieces_[p].h(); };
	// The order matters: the interior fills the whole target, the edges run its full length over
	// it, and the corners cover the edges' ends last. Upscaling doubles only the border thickness:
	// corners of 4 become 8, so on a 100 by 40 target at (0, 0) the bottom right one starts at
	// (92, 32).
	blit_piece(INTERIOR, x, y, w, h);
	blit_piece(TOP_EDGE, x, y, w, ph(TOP_EDGE));
	blit_piece(BOTTOM_EDGE, x, y + h - ph(BOTTOM_EDGE), w, ph(BOTTOM_EDGE));
	blit_piece(LEFT_EDGE, x, y, pw(LEFT_EDGE), h);
	blit_piece(RIGHT_EDGE, x + w - pw(RIGHT_EDGE), y, pw(RIGHT_EDGE), h);
	blit_piece(TOP_LEFT, x, y, pw(TOP_LEFT), ph(TOP_LEFT));
	blit_piece(TOP_RIGHT, x + w - pw(TOP_RIGHT), y, pw(TOP_RIGHT), ph(TOP_RIGHT));
	blit_piece(BOTTOM_LEFT, x, y + h - ph(BOTTOM_LEFT), pw(BOTTOM_LEFT), ph(BOTTOM_LEFT));
	blit_piece(BOTTOM_RIGHT, x + w - pw(BOTTOM_RIGHT), y + h - ph(BOTTOM_RIGHT), pw(BOTTOM_RIGHT), ph(BOTTOM_RIGHT));
}
