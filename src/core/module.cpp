#include "core/module.hpp"

namespace module
{
// Only the built-in module is active, and its files lie relative to the
// working directory.
std::string map_file(const std::string& name) { return name; }
} // namespace module
