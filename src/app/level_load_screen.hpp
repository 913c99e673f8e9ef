#pragma once
// The loading screen of a level: while one lives, a level whose load lasts
// longer than loading_screen::SHOW_AFTER_MS shows "Loading level" with a bar
// of the objects made out of the objects in its document, a frame at most
// every FRAME_EVERY_MS. A quicker load draws nothing. Either way the window's
// events are taken from the window system as the objects are made, so that
// the window stays responsive; they stay queued for the play loop after the
// load (a request to close the window among them), except mouse motion,
// which is stale by then and would fill the queue. Main thread, with a GL
// window.

#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

class loading_screen;

class level_load_screen
{
public:
	static constexpr Uint32 FRAME_EVERY_MS = 100;

	// Fills level_services' load_progress until the end of the scope, when
	// the value it found comes back.
	explicit level_load_screen(const std::string &level_name);
	~level_load_screen();
	level_load_screen(const level_load_screen &) = delete;
	level_load_screen &operator=(const level_load_screen &) = delete;

private:
	void progress(int made, int total);

	std::string level_name_;
	Uint32 started_at_;
	Uint32 drawn_at_;
	int frames_;
	// Made at the first frame: a quick load makes none.
	std::unique_ptr<loading_screen> screen_;
	std::function<void(int, int)> outer_hook_;
};
