/*
 * Draws a texture, or a rectangle cut from it, stretched over the widget and rotated. The
 * constructors set the texture before calling init, which may take the size from it. Later writes
 * to "image" swap the texture without calling init again.
 */
#include "gui/image_widget.hpp"

#include <utility>

#include "core/decimal.hpp"
#include "graphics/raster.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
// A rotation of a document or a script: null is none.
float rotation_of(const variant &v)
{
	if(v.is_null()) {
		return 0;
	}
	if(v.is_int()) {
		return float(v.as_int());
	}
	if(!v.is_decimal()) {
		v.throw_type_error(variant::VARIANT_TYPE_DECIMAL);
	}
	return float(v.as_decimal().as_float());
}
} // namespace

image_widget::image_widget(const std::string &path, int w, int h) : texture_(graphics::texture::get(path, 0))
{
	init(w, h);
}

image_widget::image_widget(graphics::texture tex, int w, int h) : texture_(std::move(tex))
{
	init(w, h);
}

image_widget::image_widget(const variant &v)
{
	if(v.has_key("area")) {
		const variant &area = v["area"];
		if(!area.is_list()) {
			area.throw_type_error(variant::VARIANT_TYPE_LIST);
		}
		area_ = rect(area.as_list_int());
	}
	texture_ = graphics::texture::get(v["image"].as_string(), 0);
	rotation_ = rotation_of(v["rotation"]);
	const int h = v["image_height"].as_int();
	const int w = v["image_width"].as_int();
	init(w, h);
}

image_widget::~image_widget() {}

void image_widget::init(int w, int h)
{
	// Each dimension is chosen on its own: w -1 and h 40 with a texture of 64 by 32 give 64 by 40.
	// Zero is taken as given.
	set_dim(w < 0 ? texture_.width() : w, h < 0 ? texture_.height() : h);
}

variant image_widget::get_value(const std::string &key) const
{
	if(key == "image") {
		// Reading gives the texture's id as an int, while writing takes an image name.
		return variant(int(texture_.get_id()));
	}
	if(key == "rotation") {
		return variant(decimal(double(rotation_)));
	}
	if(key == "image_width") {
		// This is the texture's width, not the widget's, although the document key of the same
		// name sets the widget's.
		return variant(texture_.width());
	}
	if(key == "image_height") {
		return variant(texture_.height());
	}
	return widget::get_value(key);
}

void image_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "image") {
		texture_ = graphics::texture::get(value.as_string(), 0);
	} else if(key == "rotation") {
		rotation_ = rotation_of(value);
	}
	widget::set_value(key, value);
}

void image_widget::handle_draw() const
{
	float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
	// An area of no width stands for the whole texture, 0 to 1. Otherwise pixels become fractions
	// of the current texture: an edge at 16 in a width of 64 is 0.25.
	if(area_.w() != 0) {
		const float tw = float(texture_.width()), th = float(texture_.height());
		x1 = float(area_.x()) / tw;
		y1 = float(area_.y()) / th;
		x2 = float(area_.x2()) / tw;
		y2 = float(area_.y2()) / th;
	}
	graphics::blit_texture(texture_, x(), y(), width(), height(), rotation_, x1, y1, x2, y2);
}
} // namespace gui
