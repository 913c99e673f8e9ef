/*
 * Keeps a registry of named image rectangles and draws one of them scaled into a target. Both init
 * and the variant form of get register through add, while a lookup by name only reads. Sections
 * are handed out as shared pointers, so replacing an id leaves one already held alive and
 * unchanged.
 */
#include "gui/gui_section.hpp"

#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/raster.hpp"
#include "values/geometry_values.hpp"
#include "values/variant.hpp"

namespace
{
std::map<std::string, const_gui_section_ptr> &registry()
{
	static std::map<std::string, const_gui_section_ptr> sections;
	return sections;
}

const_gui_section_ptr add(const variant &entry)
{
	const std::string id = entry["id"].as_string();
	// Built before the registry is touched, so an entry that throws here leaves the earlier
	// section in place.
	const_gui_section_ptr section(new gui_section(entry));
	registry()[id] = section;
	return section;
}
} // namespace

void gui_section::init(const variant &node)
{
	for(const variant &entry : node["section"].as_list()) {
		add(entry);
	}
}

const_gui_section_ptr gui_section::get(const std::string &key)
{
	const auto found = registry().find(key);
	ASSERT_MSG(found != registry().end(), "GUI section ", key, " not found in cache");
	return found->second;
}

const_gui_section_ptr gui_section::get(const variant &v)
{
	if(v.has_key("name")) {
		return get(v["name"].as_string());
	}
	return add(v);
}

// The drawn area starts as a copy of area_, which therefore has to stay declared before it.
gui_section::gui_section(const variant &entry)
    : texture_(graphics::texture::get(entry["image"].as_string(), 0)), area_(rect_from_variant(entry["rect"])),
      draw_area_(area_)
{
	if(entry.has_key("frame_info")) {
		const std::vector<int> info = entry["frame_info"].as_list_int();
		if(info.size() == 8) {
			x_adjust_ = info[0];
			y_adjust_ = info[1];
			x2_adjust_ = info[2];
			y2_adjust_ = info[3];
			draw_area_ = rect(info[4], info[5], info[6], info[7]);
		}
	}
}

void gui_section::blit(int x, int y, int w, int h) const
{
	if(area_.w() == 0) {
		return;
	}
	// Whole-number division: 70 over a section 32 wide gives 2. A target narrower than the section
	// gives 0, which drops the margins.
	const int scale = w / area_.w();
	const float tw = float(unsigned(texture_.width())), th = float(unsigned(texture_.height()));
	// Pulls each edge of the source a tenth of a pixel inwards, so that scaling does not pick up
	// neighbouring pixels.
	const float inward = 0.1f;
	graphics::blit_texture(texture_, x + scale * x_adjust_, y + scale * y_adjust_, w - scale * (x_adjust_ + x2_adjust_),
	                       h - scale * (y_adjust_ + y2_adjust_), 0.0f, (draw_area_.x() + inward) / tw,
	                       (draw_area_.y() + inward) / th, (draw_area_.x2() - inward) / tw,
	                       (draw_area_.y2() - inward) / th);
}
