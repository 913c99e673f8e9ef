#include "core/module.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"

namespace module
{
namespace
{
const char MODULE_CONFIG[] = "module.cfg";

void check_module_path(const std::string &path)
{
	ASSERT_MSG(is_safe_module_path(path), "Invalid module path '", path,
	           "': paths inside a module must be relative and must not contain '..'");
}

bool is_module_id_char(char c)
{
	return c_isalnum(c) || c == '_' || c == '-';
}

// True when the path, links followed, lies in the base path it was found
// under or in one of the module roots (which may be links themselves).
bool inside_module_tree(const std::string &path, const std::string &base)
{
	if(sys::path_resolves_inside(path, base)) {
		return true;
	}
	const std::vector<std::string> roots = get_module_roots();
	return std::any_of(roots.begin(), roots.end(),
	                   [&](const std::string &root) { return sys::path_resolves_inside(path, root); });
}

// Calls fn(record, base path) in lookup order: the stack from the top, and
// within a record its own directory before its user data. A record whose
// two paths are equal (core: both empty) is visited once, so that its files
// are not listed twice. Stops when fn returns true.
template <typename Fn> void walk_base_paths(Fn fn)
{
	for(const module_record &m : loaded_modules()) {
		if(fn(m, m.base_path[0]) || (m.base_path[1] != m.base_path[0] && fn(m, m.base_path[1]))) {
			return;
		}
	}
}
} // namespace

const module_record &core_module()
{
	static const module_record core = [] {
		module_record r;
		r.name = r.pretty_name = r.abbreviation = "core";
		return r;
	}();
	return core;
}

std::vector<module_record> &loaded_modules()
{
	static std::vector<module_record> stack(1, core_module());
	return stack;
}

bool is_valid_module_id(const std::string &id)
{
	return !id.empty() && std::all_of(id.begin(), id.end(), is_module_id_char);
}

void check_module_id(const std::string &id)
{
	ASSERT_MSG(is_valid_module_id(id), "Invalid module id '", id,
	           "': module ids are made of letters, digits, '_' and '-'");
}

bool is_safe_module_path(const std::string &path)
{
	if(sys::is_path_absolute(path)) {
		return false;
	}
	std::string::size_type start = 0;
	for(;;) {
		const std::string::size_type end = path.find_first_of("/\\", start);
		if(path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) {
			return false;
		}
		if(end == std::string::npos) {
			return true;
		}
		start = end + 1;
	}
}

std::string map_file(const std::string &name)
{
	if(!is_safe_module_path(name)) {
		return name;
	}
	std::string found = name;
	walk_base_paths([&](const module_record &, const std::string &base) {
		const std::string path = sys::find_file(base + name);
		// Every module file the engine opens is named here: a FIFO or a
		// device maps to nothing, so no reader (image, sound, document)
		// ever blocks on one.
		if(sys::is_special_file(path)) {
			std::cerr << "refusing '" << path << "': not a regular file\n";
			found.clear();
			return true;
		}
		if(!sys::file_exists(path)) {
			return false;
		}
		// A link out of the module tree is refused as ".." is: the name
		// then maps to nothing that can be read.
		if(!inside_module_tree(path, base)) {
			std::cerr << "refusing '" << path << "': it resolves to a file outside the module directory\n";
			found.clear();
		} else {
			found = path;
		}
		return true;
	});
	return found;
}

void get_files_in_dir(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs, int mode)
{
	check_module_path(dir);
	walk_base_paths([&](const module_record &, const std::string &base) {
		sys::list_directory(base + dir, files, dirs, mode);
		return false;
	});
}

void get_unique_filenames_under_dir(const std::string &dir, std::map<std::string, std::string> &file_map)
{
	check_module_path(dir);
	walk_base_paths([&](const module_record &m, const std::string &base) {
		sys::map_file_names_under_dir(base + dir, file_map, m.abbreviation + ":");
		return false;
	});
}

std::map<std::string, std::string>::const_iterator find(const std::map<std::string, std::string> &file_map,
                                                        const std::string &id)
{
	for(const module_record &m : loaded_modules()) {
		auto found = file_map.find(m.abbreviation + ":" + id);
		if(found == file_map.end()) {
			found = file_map.find(id);
		}
		if(found != file_map.end()) {
			return found;
		}
	}
	return file_map.end();
}

std::string get_module_path(const std::string &name, int index)
{
	ASSERT_MSG(index == 0 || index == 1, "Module base path index out of range: ", index);
	const std::vector<module_record> &stack = loaded_modules();
	if(stack.empty()) {
		return std::string();
	}
	for(const module_record &m : stack) {
		if(!name.empty() && (m.abbreviation == name || m.name == name)) {
			return m.base_path[index];
		}
	}
	return stack.front().base_path[index];
}

bool write_file(const std::string &path, const std::string &data)
{
	const std::string module_part = get_module_id(path);
	const std::string rest = get_id(path);
	ASSERT_MSG(module_part.empty() || is_valid_module_id(module_part), "Invalid module id '", module_part,
	           "' in path '", path, "'");
	check_module_path(rest);
	const std::string target = loaded_modules().empty() ? rest : get_module_path(module_part, 0) + rest;
	return sys::write_file(target, data);
}

std::string get_id(const std::string &id)
{
	const std::string::size_type colon = id.find(':');
	return colon == std::string::npos ? id : id.substr(colon + 1);
}

std::string get_module_id(const std::string &id)
{
	const std::string::size_type colon = id.find(':');
	return colon == std::string::npos ? std::string() : id.substr(0, colon);
}

std::string make_module_id(const std::string &path)
{
	std::string module_part = loaded_modules().empty() ? std::string() : loaded_modules().front().abbreviation;
	std::string rest = path;
	const std::string::size_type colon = path.find(':');
	if(colon != std::string::npos) {
		module_part = path.substr(0, colon);
		rest = path.substr(colon + 1);
	}
	std::string::size_type cut = rest.rfind('/');
	if(cut == std::string::npos) {
		cut = rest.rfind('\\');
	}
	if(cut != std::string::npos) {
		rest.erase(0, cut + 1);
	}
	return module_part + ":" + rest;
}

std::string get_module_name()
{
	return loaded_modules().empty() ? "tarnwick" : loaded_modules().front().name;
}

std::string get_module_pretty_name()
{
	return loaded_modules().empty() ? "Tarnwick" : loaded_modules().front().pretty_name;
}

std::string get_module_version()
{
	if(loaded_modules().empty()) {
		return std::string();
	}
	std::string result;
	for(int part : loaded_modules().front().version) {
		result += (result.empty() ? "" : ".") + std::to_string(part);
	}
	return result;
}

std::string get_user_module_data_path(const std::string &name)
{
	preferences::expand_data_paths();
	return preferences::user_data_path() + "/user_module_data/" + name + "/";
}

std::vector<std::string> get_module_roots()
{
	return {"modules", preferences::dlc_path()};
}

std::string find_module_dir(const std::string &name)
{
	check_module_id(name);
	for(const std::string &root : get_module_roots()) {
		const std::string dir = root + "/" + name + "/";
		if(sys::file_exists(dir + MODULE_CONFIG)) {
			return dir;
		}
	}
	return std::string();
}

void get_module_list(std::vector<std::string> &dirs)
{
	for(const std::string &root : get_module_roots()) {
		sys::list_directory(root + "/", nullptr, &dirs, 1);
	}
	std::sort(dirs.begin(), dirs.end());
}

namespace
{
// A directory as the file system knows it, whatever path leads there.
typedef std::pair<dev_t, ino_t> directory_identity;

void collect_files(const std::string &dir, std::vector<std::string> &files, std::set<directory_identity> &visited)
{
	// Links can lead back into a directory already walked (a link to "."
	// would make the walk endless): each real directory is walked once,
	// under the first path that reaches it.
	struct stat st;
	if(::stat(dir.c_str(), &st) != 0 || !visited.insert(directory_identity(st.st_dev, st.st_ino)).second) {
		return;
	}
	std::vector<std::string> own_files, subdirs;
	sys::list_directory(dir, &own_files, &subdirs, 1);
	for(const std::string &subdir : subdirs) {
		collect_files(dir + "/" + subdir, files, visited);
	}
	for(const std::string &file : own_files) {
		files.push_back(dir + "/" + file);
	}
}
} // namespace

void get_files_recursive(const std::string &dir, std::vector<std::string> &files)
{
	std::set<directory_identity> visited;
	collect_files(dir, files, visited);
}

} // namespace module
