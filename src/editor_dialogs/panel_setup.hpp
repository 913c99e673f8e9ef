#pragma once
// Puts the editor dialogs' panels into the editor's panel factories. Called
// once at start-up, before the first editor opens, and by the tests that
// open editors.

namespace editor_dialogs
{
void install_panels();
} // namespace editor_dialogs
