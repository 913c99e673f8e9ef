#pragma once
// The jog sliders of the animation and object type dialogs: a slider rests
// in the middle and its position gives an offset added to the field's base
// value.

namespace editor_dialogs
{
// Maps a slider position (0 to 1, 0.5 in the middle) to an offset from
// -100 to 100: one step at a time within 10 of the middle, then growing by
// powers of ten (12, 15, 19, 25, 31, 39, 50, 63, 79, 100).
int slider_transform(float position);
} // namespace editor_dialogs
