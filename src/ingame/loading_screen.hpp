#pragma once
// What the player sees while the game's data loads: a full-screen splash
// image when there is one, else a background picture with a progress bar
// and a line saying what is loading. Also preloads the object types and
// images listed in the preload document, one step each. Main thread, with a
// GL window.

#include <string>

#include <SDL.h>

#include "graphics/texture.hpp"

class variant;

class loading_screen
{
public:
	// Loads "backgrounds/loading_screen.png" and then the splash, "splash.jpg"
	// for drawing spaces no wider than 1.4 : 1 and "splash-wide.jpg" for
	// wider ones. Pictures that do not load stay empty; a missing background
	// leaves the splash untried.
	explicit loading_screen(int items = 0);
	~loading_screen();
	loading_screen(const loading_screen &) = delete;
	loading_screen &operator=(const loading_screen &) = delete;

	// A load that ends sooner than this after construction shows no loading
	// screen: the window goes straight to what comes next, and the first
	// frame, which costs the driver the most, is never drawn for nothing.
	static constexpr Uint32 SHOW_AFTER_MS = 150;

	// draw_now() once a splash is shown or SHOW_AFTER_MS have passed since
	// construction; before that nothing.
	void draw(const std::string &message);
	// Clears, draws the splash or the background, bar and message, swaps.
	void draw_now(const std::string &message);
	// As draw_now, but the background, bar and message even with a splash:
	// the progress of what loads after the start, a level say.
	void draw_progress_now(const std::string &message);
	// The background at double size, the bar and the message, without
	// clearing or swapping. With no items the bar is empty.
	void draw_internal(const std::string &message);
	loading_screen &increment_status();
	loading_screen &draw_and_increment(const std::string &message);
	void set_number_of_items(int n) { items_ = n; }
	void set_status(int n) { status_ = n; }

	// For each map of the document's "preload" list: draws its "message",
	// counts a step, then loads the "object" type or the "texture" image
	// named by "name" into its cache. Other types load nothing.
	void load(const variant &preload_document);
	// Keeps a splash on screen, one frame each 20 ms, until 3000 ms after
	// construction; returns at once without a splash.
	void finish_loading();

	int items() const { return items_; }
	int status() const { return status_; }
	// Frames drawn and swapped so far.
	int frames() const { return frames_; }
	const graphics::texture &background() const { return background_; }
	const graphics::texture &splash() const { return splash_; }

private:
	// Clears, draws the splash when `splash` and there is one, else
	// draw_internal, and swaps.
	void draw_frame(const std::string &message, bool splash);

	int items_;
	int status_;
	int frames_;
	graphics::texture background_;
	graphics::texture splash_;
	Uint32 started_at_;
};
