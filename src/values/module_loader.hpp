#pragma once
// Loading modules: reading their module.cfg descriptions, checking the
// engine version they need and putting them, dependencies first, on the
// module stack that core/module looks files up in; removing downloaded
// modules.

#include <string>

#include "core/module.hpp"

class variant;

namespace module
{
// The module's module.cfg with "id" set to its path; null when no root has
// it. A trailing ".cfg" of the name is dropped.
variant get_module_config(const std::string &name);
// Fills a record from "./modules/<name>/module.cfg".
void load_module_info(const std::string &name, module_record *record);

// Loads a module and, first, its dependencies onto the top of the stack.
// A dependency already on the stack is not loaded again; a dependency cycle
// fails an assertion.
void load(const std::string &name);
// Empties the stack down to core, then loads the module.
void reload(const std::string &name);
// Removes the folder of a downloaded module (under preferences::dlc_path())
// with everything in it (a link there is removed, never followed); the
// module stack is not touched. The id must be a
// valid module id, so that nothing but one module folder can go. Returns 1.
int uninstall_downloaded_module(const std::string &id);
} // namespace module
