#include "app/level_load_screen.hpp"

#include <iostream>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/termination.hpp"
#include "ingame/loading_screen.hpp"
#include "level/level_services.hpp"

namespace
{
// Takes the window system's events into SDL's queue and drops the mouse
// motion among them.
void pump_events()
{
	SDL_PumpEvents();
	SDL_Event motion[64];
	while(SDL_PeepEvents(motion, 64, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) == 64) {
	}
}
} // namespace

level_load_screen::level_load_screen(const std::string &level_name)
    : level_name_(level_name), started_at_(SDL_GetTicks()), drawn_at_(0), frames_(0),
      outer_hook_(level_services::instance().load_progress)
{
	level_services::instance().load_progress = [this](int made, int total) { progress(made, total); };
}

level_load_screen::~level_load_screen()
{
	level_services::instance().load_progress = outer_hook_;
}

void level_load_screen::progress(int made, int total)
{
	// A load ends at a request to end the program, as play does.
	ASSERT_MSG(!termination::requested(), "the load was stopped: the program was asked to end");
	pump_events();
	const Uint32 now = SDL_GetTicks();
	if(now - started_at_ < loading_screen::SHOW_AFTER_MS || (frames_ > 0 && now - drawn_at_ < FRAME_EVERY_MS)) {
		return;
	}
	if(!screen_) {
		screen_.reset(new loading_screen(total));
	}
	screen_->set_number_of_items(total);
	screen_->set_status(made);
	screen_->draw_progress_now(translate("Loading level"));
	drawn_at_ = now;
	++frames_;
	std::cerr << "LOADING LEVEL " << level_name_ << ": " << made << "/" << total << " objects\n";
}
