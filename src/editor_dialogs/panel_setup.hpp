#pragma once
// Puts the editor dialogs' panels in the editor's panel factories in place
// of the recording stand-ins. Start-up calls it once, before the first
// editor opens; so do the tests that want the real panels.

namespace editor_dialogs
{
void install_panels();
}
