#include "editor/editor_script.hpp"

// No scripts are known yet: the menu is empty and nothing runs.
namespace editor_script
{
std::vector<std::string> list_scripts()
{
	return {};
}

void run(const std::string & /*id*/, editor & /*e*/) {}
} // namespace editor_script
