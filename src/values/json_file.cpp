#include "values/json_file.hpp"

#include <iostream>
#include <map>
#include <utility>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/thread.hpp"
#include "values/checksum.hpp"

namespace json
{
namespace
{
// Guards the overrides; held only for map operations, as reads may come
// from any thread.
threading::mutex &overrides_mutex()
{
	static threading::mutex mutex;
	return mutex;
}

std::map<std::string, std::string> &file_contents_override()
{
	static std::map<std::string, std::string> overrides;
	return overrides;
}

// The override text for exactly this path, if there is one.
bool find_override(const std::string &path, std::string &text)
{
	threading::lock lock(overrides_mutex());
	const auto found = file_contents_override().find(path);
	if(found == file_contents_override().end()) {
		return false;
	}
	text = found->second;
	return true;
}

variant parse_text_of(const std::string &path, const std::string &text, JSON_PARSE_OPTIONS options)
{
	verify_data_file(path, text);
	try {
		if(text.empty()) {
			throw parse_error("Could not find file " + path, path, -1, -1);
		}
		return parse_internal(text, path, options, nullptr, nullptr);
	} catch(const parse_error &e) {
		std::cerr << e.error_message() << "\n";
		parse_error relabelled = e;
		relabelled.file_name = path;
		throw relabelled;
	}
}
} // namespace

variant parse_from_file(const std::string &path, JSON_PARSE_OPTIONS options)
{
	return parse_text_of(path, get_file_contents(path), options);
}

variant parse_from_resolved_file(const std::string &path, JSON_PARSE_OPTIONS options)
{
	std::string text;
	if(!find_override(path, text)) {
		text = sys::read_file(path);
	}
	return parse_text_of(path, text, options);
}

std::string get_file_contents(const std::string &path)
{
	std::string text;
	if(find_override(path, text)) {
		return text;
	}
	return sys::read_file(module::map_file(path));
}

void set_file_contents(const std::string &path, const std::string &contents)
{
	threading::lock lock(overrides_mutex());
	file_contents_override()[path] = contents;
}

void clear_file_contents()
{
	threading::lock lock(overrides_mutex());
	file_contents_override().clear();
}

} // namespace json
