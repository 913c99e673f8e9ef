#pragma once
// Editor scripts: named formulas of "data/editor/scripts.cfg" that change
// the edited level in bulk, run from the Scripts menu. A script reads the
// cells of the tile selection (or of the whole level) and returns editor
// commands, which run as one undoable step.

#include <string>
#include <vector>

class editor;

namespace editor_script
{
// The script ids in document order, read once per process.
std::vector<std::string> list_scripts();
// Forgets the document: the next listing or run reads it again, as the
// first of a run does.
void forget_scripts();
// Runs the script of that id on the editor; an unknown id does nothing. A
// failing script throws: before anything changed when its formula fails,
// with the step closed (and undoable) when one of its commands fails.
void run(const std::string &id, editor &e);
} // namespace editor_script
