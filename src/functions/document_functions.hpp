#pragma once
// The built-ins that reach the game's data: get_document (a document by
// name, read once and kept for the life of the process), get_files_in_dir
// and get_all_files_under_dir (listings across the module stack), dialog
// (a dialog built from a dialog document) and show_modal (shows one until
// the player closes it).
//
// Scripts only ever name files inside the modules: every name is relative
// and holds neither ".." (nor any two adjacent periods) nor a backslash, so
// content cannot read or list anything outside its modules. A bad name is a
// formula error naming the function and the name, raised before any file
// is touched. None of these functions writes a file.

#include <string>

namespace game_logic
{
// What is wrong with a name given to a script function ("DOCUMENT NAME
// BEGINS WITH / /etc/x.cfg"), or "" when it can only denote files inside
// the modules. `what` is "DOCUMENT NAME" or "DIRECTORY NAME".
std::string content_name_problem(const char *what, const char *function, const std::string &name);
} // namespace game_logic
