#pragma once
// Builds widgets from widget documents: a map whose "type" names the kind
// of widget. The factory is the one place that knows the type names: one
// table of rows, each a name and the constructor of its class. Rows of
// classes in this folder are filled here; classes in higher folders fill
// their own row from their unit at static initialisation (through
// widget_factory::registration), so this folder includes nothing above it.
// A row not filled yet builds nothing.

#include <string>
#include <vector>

#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace widget_factory
{
// The document constructor of one class, as the factory calls it.
typedef gui::widget_ptr (*constructor)(const variant &document, game_logic::formula_callable *environment);

// The widget the document describes, its handlers running against `e`
// (not owned; it must outlive the widget). A value that is not a map fails
// the assertion "TYPE ERROR: widget must be specified by a map"; a missing
// or non-string "type" is the value's type error. Every map writes
// "Widget Factory creating widget of type: " and its type to standard
// error; a type outside the table, or one whose row is empty, gives null.
gui::widget_ptr create(const variant &v, game_logic::formula_callable *e);

// A widget that another one is made of (a button's label, a slider's
// piece, a dialog's child), built from the document under `key` of its
// owner. As create, but a type the table does not build is a document
// error: `Unknown widget type '<type>' for "<key>"` and the document's
// position.
gui::widget_ptr create_part(const variant &v, game_logic::formula_callable *e, const std::string &key);

// The type names of the table, in the order they are matched.
const std::vector<std::string> &type_names();

// Fills the row of `type` (null empties it) and returns what it held. A
// name outside the table fails an assertion that names it.
constructor register_type(const std::string &type, constructor c);

// The document constructor of T as a row.
template <typename T> gui::widget_ptr construct(const variant &v, game_logic::formula_callable *e)
{
	return gui::widget_ptr(new T(v, e));
}

// Fills a row at static initialisation, from the unit of the class:
//   static const widget_factory::registration row("drag_widget", construct<drag_widget>);
struct registration {
	registration(const char *type, constructor c) { register_type(type, c); }
};
} // namespace widget_factory
