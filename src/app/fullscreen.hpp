#pragma once
// Switching between full-screen and windowed display.

// Flips the full-screen preference and sets the video mode again at the
// current screen size.
void toggle_fullscreen();
