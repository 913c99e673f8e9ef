#include "app/autosave.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "values/variant.hpp"

namespace
{
// Writes text beside path and renames it over path once complete, creating
// missing directories first; false, with path untouched, on any failure.
[[nodiscard]] bool replace_file(const std::string &path, const std::string &text)
{
	std::error_code ignored;
	const std::filesystem::path target(path);
	if(target.has_parent_path()) {
		std::filesystem::create_directories(target.parent_path(), ignored);
	}
	const std::string temp = path + ".tmp";
	bool written;
	{
		std::ofstream out(temp, std::ios::binary | std::ios::trunc);
		written = out && (out << text) && out.flush();
	}
	if(written && std::rename(temp.c_str(), path.c_str()) == 0) {
		return true;
	}
	std::remove(temp.c_str());
	return false;
}
} // namespace

void write_autosave()
{
	const auto &level_document = autosave_hooks::current_level_document();
	ASSERT_MSG(level_document, "Tried to query current level when there is none");
	variant document = level_document();
	const auto &music_hook = autosave_hooks::current_music();
	const std::string music = music_hook ? music_hook() : std::string();
	if(!music.empty()) {
		document = document.add_attr(variant("music"), variant(music));
	}
	const std::string path = preferences::auto_save_file_path();
	if(!replace_file(path, document.write_json(true))) {
		std::cerr << "FAILED TO WRITE AUTOSAVE " << path << "\n";
		return;
	}
	// The marker says a complete autosave is there, so it follows the save.
	const std::string marker = preferences::auto_save_file_path() + ".stat";
	if(!replace_file(marker, "1")) {
		std::cerr << "FAILED TO WRITE AUTOSAVE " << marker << "\n";
	}
}

namespace autosave_hooks
{
std::function<variant()> &current_level_document()
{
	static std::function<variant()> hook;
	return hook;
}

std::function<std::string()> &current_music()
{
	static std::function<std::string()> hook;
	return hook;
}
} // namespace autosave_hooks
