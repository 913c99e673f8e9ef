#pragma once
// Builds widgets from widget documents: a map whose "type" names the kind
// of widget. The kinds register here as they are written; until then the
// factory knows none, and every document gives no widget.

#include "gui/widget.hpp"
#include "values/variant.hpp"

namespace widget_factory
{
// The widget the document describes, its handlers running against `e`
// (not owned; it must outlive the widget). A value that is not a map fails
// the assertion "TYPE ERROR: widget must be specified by a map"; a type the
// factory does not know gives null, reported on standard error.
gui::widget_ptr create(const variant &v, game_logic::formula_callable *e);
} // namespace widget_factory
