/*
 * Lets scripts replace, empty and search the widget list of an object. The set and clear functions
 * evaluate their arguments into command objects, and the list changes when such a command is
 * executed, on the target or else on the executing object. get_widget answers at once and changes
 * nothing.
 */
#include "object_functions/widget_functions.hpp"

#include <algorithm>

#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "gui/dialog.hpp"
#include "gui/widget.hpp"
#include "gui/widget_factory.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

void set_widgets_command::execute(level_view &, entity &obj) const
{
	entity &target = target_ ? *target_ : obj;
	std::vector<gui::widget_ptr> widgets;
	widgets.reserve(widgets_.size());
	for(const variant &v : widgets_) {
		gui::widget_ptr w;
		if(v.is_callable()) {
			// A callable that is not a dialog leaves w null and goes on to the factory like any
			// other value.
			w.reset(dynamic_cast<gui::dialog *>(v.mutable_callable()));
		}
		if(!w) {
			w = widget_factory::create(v, &target);
		}
		if(w) {
			widgets.push_back(w);
		}
	}
	// Sorted before the hand-over, and stable, so that widgets of equal zorder keep the order the
	// script gave them.
	std::stable_sort(widgets.begin(), widgets.end(),
	                 [](const gui::widget_ptr &a, const gui::widget_ptr &b) { return a->zorder() < b->zorder(); });
	target.set_widgets(std::move(widgets));
}

void clear_widgets_command::execute(level_view &, entity &obj) const
{
	(target_ ? *target_ : obj).set_widgets(std::vector<gui::widget_ptr>());
}

namespace
{
// The game object a value holds, or null.
entity *object_of(const variant &v)
{
	return v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
}

// Unpacks one level of list, so set_widgets(obj, [a, b], c) yields three values; a list inside a
// list stays a single value.
void add_widget_values(const variant &v, std::vector<variant> &out)
{
	if(v.is_list()) {
		for(auto r = v.element_range(); r.first != r.second; ++r.first) {
			out.push_back(*r.first);
		}
	} else {
		out.push_back(v);
	}
}

variant set_widgets_function(const function_expression &f, const formula_callable &variables)
{
	const variant first = f.args()[0]->evaluate(variables);
	// Null when the first argument is no game object; the command then falls back to the object
	// that executes it. With an object as the sole argument the widget list is empty, and
	// executing the command removes the widgets the target had.
	entity_ptr target(object_of(first));
	std::vector<variant> widgets;
	// A first argument that is no object is the first widget; it is not
	// evaluated again.
	if(!target) {
		add_widget_values(first, widgets);
	}
	for(size_t i = 1; i < f.args().size(); ++i) {
		add_widget_values(f.args()[i]->evaluate(variables), widgets);
	}
	return variant(new set_widgets_command(target, std::move(widgets)));
}

variant clear_widgets_function(const function_expression &f, const formula_callable &variables)
{
	// An argument that is no game object, null included, gives an empty target, so the command
	// clears the executing object.
	return variant(new clear_widgets_command(entity_ptr(object_of(f.args()[0]->evaluate(variables)))));
}

variant get_widget_function(const function_expression &f, const formula_callable &variables)
{
	// The object is checked before the id is evaluated. A value that is no callable and a callable
	// that is no game object raise different errors, while an id that matches nothing gives null.
	const variant obj = f.args()[0]->evaluate(variables);
	if(!obj.is_callable()) {
		obj.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	const entity *e = object_of(obj);
	if(!e) {
		throw type_error("could not convert type");
	}
	const gui::widget_ptr w = e->get_widget_by_id(f.args()[1]->evaluate(variables).as_string());
	return w ? variant(w.get()) : variant();
}

// Least and most argument counts, -1 for no limit; they are what lets the functions above index
// args() without a test.
const function_table_entry widget_table[] = {
    {"set_widgets", 1, -1, plain_function<set_widgets_function>,
     "set_widgets((optional) obj, widget, ...): Adds a group of widgets to the current object, or "
     "the specified object"},
    {"clear_widgets", 1, 1, plain_function<clear_widgets_function>,
     "clear_widgets(obj): Clears all widgets from the object."},
    {"get_widget", 2, 2, plain_function<get_widget_function>,
     "get_widget(object obj, string id): returns the widget with the matching id for given object"},
};
const int widget_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, widget_table);
} // namespace
