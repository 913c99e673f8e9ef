#pragma once
// Modules: the stack of content directories every data file is looked up in.
//
// The module the player runs sits on top (index 0), the modules it depends
// on below it and the built-in module "core" (whose files lie relative to
// the working directory) at the bottom. The stack is never empty; it changes
// only through the module loader (values/module_loader), on the main thread,
// and every lookup reads it afresh.
//
// Module ids are plain names (letters, digits, '_' and '-'), and paths
// inside a module are relative and free of "..": a module can never name a
// file outside its own directories. Anything else fails an assertion.

#include <map>
#include <string>
#include <vector>

namespace module
{
struct module_record {
	std::string name;
	std::string pretty_name;
	std::string abbreviation;
	// [0] the module's own directory, [1] its user-data directory; each
	// empty or ending in '/', so that base path + relative name is a path.
	std::string base_path[2];
	std::vector<int> version;
	std::vector<std::string> included_modules;
};

// The built-in module: name, pretty name and abbreviation "core", both base
// paths empty.
const module_record &core_module();
// The stack, top first.
std::vector<module_record> &loaded_modules();

// True for a plain module id: letters, digits, '_' and '-', not empty.
bool is_valid_module_id(const std::string &id);
// Fails an assertion on an invalid id.
void check_module_id(const std::string &id);
// True for a relative path without "..", usable inside a module.
bool is_safe_module_path(const std::string &path);

// The first module copy of a relative file name, in stack order; the name
// unchanged when no module has it. Absolute paths and paths with ".." are
// not module paths: they are returned unchanged, never looked up. A copy
// that resolves (through links) outside its module directory is refused:
// the result is then "", which names no file.
std::string map_file(const std::string &name);
// Lists a data directory across every module (see sys::list_directory).
void get_files_in_dir(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs,
                      int mode);
// Maps abbreviation + ":" + bare file name to path for every file under the
// directory in every module.
void get_unique_filenames_under_dir(const std::string &dir, std::map<std::string, std::string> &file_map);
// An id in such a map: the top module's qualified id, the id itself, then
// the lower modules' qualified ids. The map's end when none is there.
std::map<std::string, std::string>::const_iterator find(const std::map<std::string, std::string> &file_map,
                                                        const std::string &id);
// Base path [index] of the module with that abbreviation or name; the top
// module's when none matches or the name is empty.
std::string get_module_path(const std::string &name = "", int index = 0);
// Writes "module:relative/path" (or a plain relative path, into the top
// module) through sys::write_file. False when nothing was written.
[[nodiscard]] bool write_file(const std::string &path, const std::string &data);

// The part after the first ':' (all of it when none).
std::string get_id(const std::string &id);
// The part before the first ':' ("" when none).
std::string get_module_id(const std::string &id);
// Module part (the top module's abbreviation unless given) + ":" + the bare
// file name of the path.
std::string make_module_id(const std::string &path);

std::string get_module_name();
std::string get_module_pretty_name();
// The top module's version as "1.2.3"; "" when it has none.
std::string get_module_version();
std::string get_user_module_data_path(const std::string &name);

// "modules", then the downloaded-modules directory.
std::vector<std::string> get_module_roots();
// root + "/" + name + "/" of the first root that holds the module's
// module.cfg; "" when none does.
std::string find_module_dir(const std::string &name);
// Every module directory under every root, sorted together.
void get_module_list(std::vector<std::string> &dirs);
// Every file below the directory, subdirectories first, each level sorted.
// A directory reached again through a link (a loop among them) is walked
// only the first time.
void get_files_recursive(const std::string &dir, std::vector<std::string> &files);

} // namespace module
