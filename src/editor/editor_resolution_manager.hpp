#pragma once

#include "core/preferences.hpp"

// Switches the window to the editor video mode while alive. The first scope
// of the run chooses the size; nested scopes only count, and the last one to
// end restores the window.
class editor_resolution_manager
{
public:
	editor_resolution_manager(int xres, int yres);
	~editor_resolution_manager();
	editor_resolution_manager(const editor_resolution_manager &) = delete;
	editor_resolution_manager &operator=(const editor_resolution_manager &) = delete;
	// Whether a scope lives: the level's make-current leaves the window
	// alone while it does (level_services' editor_video_mode_active).
	static bool is_active();
	// The window was resized to w x h while the editor's mode is on.
	static void resized(int w, int h);
	// The next first scope chooses the size again, as the first of a run
	// does.
	static void forget_size();

private:
	preferences::screen_dimension_override_scope override_;
	int original_width_, original_height_;
};
