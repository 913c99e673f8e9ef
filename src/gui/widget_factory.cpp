#include "gui/widget_factory.hpp"

#include <iostream>

#include "core/asserts.hpp"

namespace widget_factory
{
gui::widget_ptr create(const variant &v, game_logic::formula_callable *)
{
	ASSERT_MSG(v.is_map(), "TYPE ERROR: widget must be specified by a map");
	std::cerr << "UNKNOWN WIDGET TYPE: " << v["type"].to_debug_string() << "\n";
	return gui::widget_ptr();
}
} // namespace widget_factory
