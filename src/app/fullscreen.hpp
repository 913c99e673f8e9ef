#pragma once
// Switching between full-screen and windowed display.

// Flips the full-screen preference and sets the video mode again at the
// current screen size. False when that mode cannot be set: the preference is
// then flipped back and the earlier mode set again.
[[nodiscard]] bool toggle_fullscreen();
