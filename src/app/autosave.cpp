#include "app/autosave.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "values/variant.hpp"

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
	const std::string marker = preferences::auto_save_file_path() + ".stat";
	if(!sys::write_file(path, document.write_json(true))) {
		std::cerr << "FAILED TO WRITE AUTOSAVE " << path << "\n";
		return;
	}
	// The marker says a complete autosave is there, so it follows the save.
	if(!sys::write_file(marker, "1")) {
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
