/*
 * Turns the running level into one JSON document and saves it in two steps, giving up after the
 * first if that write fails.
 */
#include "app/autosave.hpp"

#include <iostream>
#include <string>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "level/level.hpp"
#include "values/variant.hpp"

void write_autosave()
{
	const level *current = level::current_ptr();
	ASSERT_MSG(current, "Tried to query current level when there is none");
	variant document = current->write();
	const std::string music = sound::current_music();
	if(!music.empty()) {
		// The attribute is added only while music plays, so a document saved in silence keeps
		// whatever the level itself wrote.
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
