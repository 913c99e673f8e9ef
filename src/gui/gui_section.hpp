#pragma once
// Named rectangles of GUI images, drawn scaled into a target rectangle
// (check boxes, scrollbar and slider pieces, banners). The registry is
// filled from the GUI document at start-up and again when the document is
// edited; entries are immutable and replaced by id, never removed. Main
// thread only.

#include <string>

#include <boost/shared_ptr.hpp>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"

class variant;

class gui_section;
typedef boost::shared_ptr<const gui_section> const_gui_section_ptr;

class gui_section
{
public:
	// Registers every entry of the document's "section" list under its id.
	static void init(const variant &node);
	// The registered section; an unknown key fails an assertion.
	static const_gui_section_ptr get(const std::string &key);
	// {"name": id} gives the registered one; a full entry is registered (or
	// replaces its id) and returned.
	static const_gui_section_ptr get(const variant &v);

	// "image", "rect" and an optional "frame_info" of eight integers (the
	// four trimmed margins, then the drawn area as x, y, w, h); a
	// "frame_info" of another length is ignored.
	explicit gui_section(const variant &entry);

	// Scaled by w / width (whole numbers, for both axes). A section of no
	// width draws nothing.
	void blit(int x, int y, int w, int h) const;
	void blit(int x, int y) const { blit(x, y, width(), height()); }

	int width() const { return area_.w(); }
	int height() const { return area_.h(); }
	const rect &area() const { return area_; }
	const rect &draw_area() const { return draw_area_; }

private:
	graphics::texture texture_;
	rect area_;
	rect draw_area_;
	int x_adjust_ = 0, y_adjust_ = 0, x2_adjust_ = 0, y2_adjust_ = 0;
};
