#pragma once
// custom_object_text: the one text an object may carry and draw with it.
//
// A record is replaced whole, never edited in place by anything but the
// object's own text_alpha write, so a record shared with a copy of the
// object stays as it was when the copy was made.

#include <memory>
#include <string>

#include "core/geometry.hpp"
#include "graphics/bitmap_font.hpp"

struct custom_object_text {
	std::string text;
	// Null when no font has the id the text was set with: such a text is
	// never drawn.
	const_graphical_font_ptr font;
	int size = 0;
	// 0 centred on the object, negative at its left edge, positive ending at
	// its (mirrored) right edge.
	int align = 0;
	// What the text covers at `size`, from the font; empty until a font is
	// found.
	rect dimensions;
	// Opacity; not clamped, the drawing clamps it.
	int alpha = 0;
};

typedef std::shared_ptr<custom_object_text> custom_object_text_ptr;

// The record of a text in the font `font_id`, alpha 255. Without such a
// font the record has no font and `*font_found` is false.
custom_object_text_ptr make_custom_object_text(const std::string &text, const std::string &font_id, int size, int align,
                                               bool *font_found);
