#pragma once
// widgets_callable: an object's widgets by id, as scripts see them through
// the object's `widgets` field. Read only: writes are ignored. Every view
// holds a counted reference to its object.

#include "objects/custom_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

class widgets_callable : public game_logic::formula_callable
{
public:
	explicit widgets_callable(const custom_object &obj);
	~widgets_callable() override;

	// The object's first widget (or child of one) with that id, or null.
	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

private:
	custom_object_ptr obj_;
};
