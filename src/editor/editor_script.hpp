#pragma once
// Editor scripts: named formulas run over the level being edited, offered in
// the editor's Scripts menu.

#include <string>
#include <vector>

class editor;

namespace editor_script
{
// The ids of the scripts, in the order the menu shows them.
std::vector<std::string> list_scripts();
// Runs the script of that id on the editor; an unknown id does nothing.
void run(const std::string &id, editor &e);
} // namespace editor_script
