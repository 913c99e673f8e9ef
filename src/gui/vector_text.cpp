#include "gui/vector_text.hpp"

#include <vector>

#include "core/asserts.hpp"
#include "values/variant.hpp"

namespace gui
{
vector_text::vector_text(const variant &node)
    : text_(node["text"].as_string_or_default("")), font_(node["font"].as_string_or_default("UbuntuMono-R")),
      size_(node["size"].as_int(12)),
      color_(node.has_key("color") ? graphics::color(node["color"]) : graphics::color(255, 255, 255))
{
	if(node.has_key("rect")) {
		const std::vector<int> r = node["rect"].as_list_int();
		ASSERT_MSG(r.size() == 4, "vector text \"rect\" must have four elements");
		set_loc(r[0], r[1]);
		set_dim(r[2], r[3]);
	}
	if(node.has_key("align")) {
		const std::string &align = node["align"].as_string();
		if(align == "left") {
			set_halign(HALIGN_LEFT);
		} else if(align == "center" || align == "centre") {
			set_halign(HALIGN_CENTER);
		} else if(align == "right") {
			set_halign(HALIGN_RIGHT);
		} else {
			ASSERT_MSG(false, "Invalid value for \"align\" attribute: ", align);
		}
	}
	set_visible(node["visible"].as_bool(true));
}
} // namespace gui
