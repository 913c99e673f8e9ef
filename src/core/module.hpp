#pragma once
// Modules: the stack of content directories a data file is looked up in.

#include <string>

namespace module
{
// The path of the first module's copy of a relative file name; the name
// itself when no module has it.
std::string map_file(const std::string& name);
} // namespace module
