#pragma once
// Puts the editor dialogs' panels into the editor's panel factories, in
// place of the recording stand-ins. Called once at start-up, before the
// first editor opens, and by tests that want the real panels.

namespace editor_dialogs
{
void install_panels();
} // namespace editor_dialogs
