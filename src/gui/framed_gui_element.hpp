#pragma once
// Nine-slice frames of GUI images: a rectangle cut into four corners, four
// edges and an interior, drawn over any target so that the corners keep
// their size (buttons, dialog backgrounds, progress bars). The registry is
// filled from the GUI document like the sections'. Main thread only.

#include <string>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"

class variant;

class framed_gui_element;
typedef boost::shared_ptr<const framed_gui_element> const_framed_gui_element_ptr;

class framed_gui_element
{
public:
	// Registers every entry of the document's "framed_gui_element" list under
	// its id, replacing earlier ones.
	static void init(const variant &node);
	// The registered frame; an unknown id fails an assertion.
	static const_framed_gui_element_ptr get(const std::string &id);

	// "rect" (inclusive corners), "corner_height" and "image".
	explicit framed_gui_element(const variant &entry);

	// The interior and the edges stretched over the target, then the
	// corners; upscaled draws corners and edges at twice their size.
	void blit(int x, int y, int w, int h, bool upscaled = false) const;

	enum piece {
		INTERIOR,
		TOP_EDGE,
		BOTTOM_EDGE,
		LEFT_EDGE,
		RIGHT_EDGE,
		TOP_LEFT,
		TOP_RIGHT,
		BOTTOM_LEFT,
		BOTTOM_RIGHT,
		PIECES
	};
	// A piece's rectangle in the image.
	const rect &piece_area(piece p) const { return pieces_[p]; }
	const rect &area() const { return area_; }
	int corner_height() const { return corner_height_; }

private:
	void blit_piece(piece p, int x, int y, int w, int h) const;

	rect area_;
	int corner_height_;
	graphics::texture texture_;
	rect pieces_[PIECES];
};
