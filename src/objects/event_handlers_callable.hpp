#pragma once
// event_handlers_callable: an object's own event handlers by event name, as
// scripts see them through the object's `event_handlers` field.
//
// Reading an event name gives the text of the object's own handler (not its
// type's), or null. Writing compiles the text against the built-in fields
// only, so a type's property names in it are looked up by name when the
// handler runs. Every view holds a counted reference to its object; views of
// one object share the handlers, not a copy.

#include "objects/custom_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

class event_handlers_callable : public game_logic::formula_callable
{
public:
	explicit event_handlers_callable(const custom_object &obj);
	~event_handlers_callable() override;

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

private:
	custom_object_ptr obj_;
};
