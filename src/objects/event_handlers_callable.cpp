/*
 * Turns a script's read or write of an event name into an event id, then fetches the matching
 * handler's text from the wrapped object or compiles and installs a new one.
 */
#include "objects/event_handlers_callable.hpp"

#include "formula/formula.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "values/formula_fwd.hpp"

#include <memory>

event_handlers_callable::event_handlers_callable(const custom_object &obj) : obj_(const_cast<custom_object *>(&obj)) {}

event_handlers_callable::~event_handlers_callable() {}

variant event_handlers_callable::get_value(const std::string &key) const
{
	const game_logic::const_formula_ptr handler = obj_->get_event_handler(object_event_id_from_name(key));
	return handler ? handler->str_var() : variant();
}

void event_handlers_callable::set_value(const std::string &key, const variant &value)
{
	// Built-ins only: one definition serves every handler written here.
	static const custom_object_callable *const builtins = new custom_object_callable(false);
	// The formula is built before the call is made, so text that throws while compiling leaves the
	// previous handler in place.
	obj_->set_event_handler(object_event_id_from_name(key),
	                        std::make_shared<game_logic::formula>(value, object_function_symbols(), builtins));
}
