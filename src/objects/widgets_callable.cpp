/*
 * Passes each key read to the held object as a widget id, caching nothing.
 */
#include "objects/widgets_callable.hpp"
#include "gui/widget.hpp"

// obj_ takes a non-const pointer, hence the cast.
widgets_callable::widgets_callable(const custom_object &obj) : obj_(const_cast<custom_object *>(&obj)) {}

widgets_callable::~widgets_callable() {}

variant widgets_callable::get_value(const std::string &key) const
{
	return variant(obj_->get_widget_by_id(key).get());
}

void widgets_callable::set_value(const std::string & /*key*/, const variant & /*value*/) {}
