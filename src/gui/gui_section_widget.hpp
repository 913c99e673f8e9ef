#pragma once
// A registered GUI section drawn scaled over the widget: the pieces of
// check boxes, scrollbars, sliders and editor panels.

#include <string>

#include "gui/gui_section.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
class gui_section_widget : public widget
{
public:
	// A w of exactly -1 takes the section's size times the scale (h is then
	// ignored); otherwise the size is (w, h). An unknown id fails.
	explicit gui_section_widget(const std::string &id, int w = -1, int h = -1, int scale = 1);
	// The widget keys; then the section of the whole document ({"name": id},
	// or a full entry registered under its "id"), "scale" (1); without a
	// "width" the widget takes the section's size times the scale.
	gui_section_widget(const variant &document, game_logic::formula_callable *environment);
	~gui_section_widget() override;

	// The widget's size stays.
	void set_gui_section(const std::string &id);
	int scale() const { return scale_; }

	// "scale"; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// "name" (size kept), "scale" (resizes to the section times the scale),
	// then every key to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;

private:
	void take_section_size();

	const_gui_section_ptr section_;
	int scale_ = 1;
};
} // namespace gui
