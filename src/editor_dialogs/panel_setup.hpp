#pragma once
// The editor dialogs' panels put into the level editor's panel factories.

namespace editor_dialogs
{
// Called once at start-up, before the editor opens (and by tests that want
// the real panels).
void install_panels();
} // namespace editor_dialogs
