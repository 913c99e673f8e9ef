#pragma once
// Puts the editor dialogs' panels into the editor's panel factories.

namespace editor_dialogs
{
// Once at start-up, before an editor opens (and by tests that want the
// real panels).
void install_panels();
} // namespace editor_dialogs
