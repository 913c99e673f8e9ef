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

// An in-memory text stands for its file only while the file stays as it was
// when the text was set: a later write to the file (an outside editor's
// save) is what every read sees from then on.
struct override_text {
	std::string text;
	sys::file_stamp disk;
};

std::map<std::string, override_text> &file_contents_override()
{
	static std::map<std::string, override_text> overrides;
	return overrides;
}

// The override text for exactly this path, if there is one and its file has
// not been written since; a stale one is dropped.
bool find_override(const std::string &path, std::string &text)
{
	threading::lock lock(overrides_mutex());
	const auto found = file_contents_override().find(path);
	if(found == file_contents_override().end()) {
		return false;
	}
	if(sys::get_file_stamp(module::map_file(path)) != found->second.disk) {
		file_contents_override().erase(found);
		return false;
	}
	text = found->second.text;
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
	file_contents_override()[path] = override_text{contents, sys::get_file_stamp(module::map_file(path))};
}

void clear_file_contents()
{
	threading::lock lock(overrides_mutex());
	file_contents_override().clear();
}

} // namespace json
