#pragma once
// The code editor's settings, the preference "code_editor": a document
// value, kept here, the lowest folder that holds values, so that the game
// shell's preferences file and the level editor both reach it.

class variant;

namespace preferences
{
// Null at start.
variant code_editor_settings();
void set_code_editor_settings(const variant &settings);
} // namespace preferences
