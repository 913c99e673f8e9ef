#pragma once
// A texture, or a rectangle of it, stretched over the widget and turned
// about the widget's centre.

#include <string>

#include "core/geometry.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"
#include "values/variant.hpp"

namespace gui
{
class image_widget : public widget
{
public:
	// A negative w or h takes the image's width or height.
	image_widget(const std::string &path, int w = -1, int h = -1);
	image_widget(graphics::texture tex, int w = -1, int h = -1);
	// "area", "image" (required), "rotation", "image_height", "image_width"
	// (0 when absent; -1 for the image's own). The common widget keys are
	// not read.
	explicit image_widget(const variant &document);
	~image_widget() override;

	float rotation() const { return rotation_; }
	const rect &area() const { return area_; }
	void set_rotation(float rotation) { rotation_ = rotation; }
	void set_area(const rect &area) { area_ = area; }

	// "image" (the GL name), "rotation", "image_width", "image_height" (the
	// image's); the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "image" (size and area kept), "rotation", then every key to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;

private:
	void init(int w, int h);

	graphics::texture texture_;
	float rotation_ = 0;
	rect area_;
};
} // namespace gui
