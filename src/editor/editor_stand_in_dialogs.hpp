#pragma once
// Plain modal dialogs for the editor's menu actions, made by the panel
// factories until the editor dialogs put their own in: the level chooser
// (the level index's names in a list), the statistics and level properties
// (what they show), the module properties (a new module's id, or an
// existing module's name) and the new object type (its id and the type it
// is based on).

#include <string>

#include "editor/editor_panels.hpp"

namespace editor_panels
{
namespace stand_in
{
level_properties_dialog_ptr level_properties(editor &e);
stats_dialog_ptr stats(editor &e);
module_properties_dialog_ptr module_properties(editor &e, const std::string &module);
custom_object_dialog_ptr custom_object(editor &e, const rect &area);
std::string choose_level(const std::string &title);
} // namespace stand_in
} // namespace editor_panels
