#pragma once
// Level files: level names resolved to files across the module stack, level
// documents and saved games read by name, the list of level files, and the
// compiled level index (each compiled level's title and music).
//
// Only three kinds of name read from the preferences directory: "save.cfg",
// "save" + digits + ".cfg" and "autosave.cfg". Every other name must be a
// key of the level path map, which holds only files found under a module's
// level directory, so no name can reach a file outside them, and only those
// save names ever become the save file path.
//
// Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "values/variant.hpp"

class level;

// "data/compiled/level/" while compiled data is used, else "data/level/".
std::string level_directory();

// The path of a level file: with a level directory given on the command
// line (preferences::level_path_set), a file of that name below it first;
// then the top module's qualified name, the bare name, then the lower
// modules' qualified names. Fills the map first when it is empty. An unknown name writes "FILE NOT FOUND: <name>" on
// standard error and fails the assertion of that text.
const std::string &get_level_path(const std::string &name);
// Whether get_level_path knows the name (save names always count: their
// file is read from the preferences directory). Fills the map first when it
// is empty.
bool level_file_exists(const std::string &name);
// Adds every file under every module's level directory; removes nothing.
// A given level directory is read again at the next look-up.
void load_level_paths();
// Empties the map and fills it again (after the module stack changed).
void reload_level_paths();

// True for "save.cfg", "autosave.cfg" and "save" + digits + ".cfg": the
// names read from the preferences directory.
bool is_save_file_name(const std::string &name);

// The document of a level name. Save names read the preferences
// directory's file, without the preprocessor: saved games are data the
// writer made, and a directive in one would run on loading; only the
// object references the writer emits are read back as references.
// "save*.cfg" names also become the save file name. Other names read get_level_path's
// file with the preprocessor. Reader errors propagate.
variant load_level_document(const std::string &name);

// A level made from its name and finished loading; the caller owns it.
level *load_level(const std::string &name);

// The level files for the level chooser, sorted, all ending in ".cfg": the
// files below the "--level-path" directory when one was given, else those
// of the level path across the modules, keyed as in the level path map.
std::vector<std::string> list_level_files();
// The level files of the level directory across the modules, bare names.
std::vector<std::string> module_level_files();
// The level files directly in the level directory, bare names.
std::vector<std::string> local_level_files();

// (music, title) of a level in "data/compiled/level_index.cfg", read on the
// first call; two empty texts for a level not in it. A missing or bad index
// propagates the reader's error and is tried again next time.
std::pair<std::string, std::string> get_level_index_info(const std::string &level_name);
// Forgets the index read (tests; after the level compiler rewrote it).
void clear_level_index_cache();

// Hooks of the level runner (the preloads before a level is needed; the
// last when the editor closes); levels load as a whole, so they do nothing.
void preload_level(const std::string &name);
void preload_neighbour_level(const std::string &name);
void level_loader_after_edit();

// Brackets the whole run of levels.
class level_loader_scope
{
public:
	level_loader_scope() {}
	~level_loader_scope() {}
	level_loader_scope(const level_loader_scope &) = delete;
	level_loader_scope &operator=(const level_loader_scope &) = delete;
};
