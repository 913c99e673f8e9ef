// The level runner's play loop: one play cycle per frame on the absolute
// frame schedule, time travel while T is held, and the mouse events that
// objects receive.

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <set>

#include "app/frame_schedule.hpp"
#include "app/level_runner.hpp"
#include "app/play_keys.hpp"
#include "app/screenshot_upload.hpp"
#include "audio/sound.hpp"
#include "core/background_task_pool.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "formula/profiler.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/performance_data.hpp"
#include "input/controls.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/joystick.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "object_functions/fast_forward.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
// The mouse events objects hear, looked up once.
struct mouse_event_ids {
	int down, up, move, down_star, up_star, move_star, enter, leave, click, drag, drag_start, drag_end;
};
const mouse_event_ids &mouse_events()
{
	static const mouse_event_ids ids = {
	    object_event_id_from_name("mouse_down"),  object_event_id_from_name("mouse_up"),
	    object_event_id_from_name("mouse_move"),  object_event_id_from_name("mouse_down*"),
	    object_event_id_from_name("mouse_up*"),   object_event_id_from_name("mouse_move*"),
	    object_event_id_from_name("mouse_enter"), object_event_id_from_name("mouse_leave"),
	    object_event_id_from_name("click"),       object_event_id_from_name("drag"),
	    object_event_id_from_name("drag_start"),  object_event_id_from_name("drag_end"),
	};
	return ids;
}

// The object event handlers run at the previous cycle's statistics step.
int &previous_handler_count()
{
	static int count = 0;
	return count;
}

// The point an object's clip area is tested against: level coordinates, or
// window ones for objects drawn in screen coordinates.
bool clip_area_holds(const entity &e, int mx, int my, int x, int y)
{
	rect area;
	if(!e.get_clip_area(&area)) {
		return true;
	}
	return e.use_absolute_screen_coordinates() ? point_in_rect(point(x, y), area) : point_in_rect(point(mx, my), area);
}
} // namespace

bool level_runner::play_level()
{
	const current_scope current(*this);
	sound::stop_looped_sounds(nullptr);
	lvl_->set_as_current_level();
	if(preferences::edit_on_start()) {
		toggle_editor();
	}
	if(!lvl_->player()) {
		// The editor cannot open yet: a level without a player plays as it is.
		std::cerr << "LEVEL " << lvl_->id() << " HAS NO PLAYER: PLAYING WITHOUT ONE\n";
	}

	for(;;) {
		bool reversed = false;
		for(;;) {
			if(done_ || quit_) {
				return quit_;
			}
			if(!key_[SDLK_t] || !preferences::time_travel_enabled()) {
				break;
			}
			if(!reversed) {
				pause_time_ -= static_cast<int>(SDL_GetTicks());
				reversed = true;
			}
			reverse_cycle();
		}
		if(reversed) {
			controls::read_until(lvl_->cycle());
			pause_time_ += static_cast<int>(SDL_GetTicks());
		}
		if(!play_cycle()) {
			return quit_;
		}
		if(preferences::time_travel_enabled()) {
			lvl_->backup();
		}
	}
}

void level_runner::reverse_cycle()
{
	const Uint32 start = SDL_GetTicks();
	lvl_->revert_to_backup();
	lvl_->set_active_chars();
	lvl_->fire_draw_event();
	controls::unread_local_controls();

	SDL_Event event;
	while(SDL_PollEvent(&event)) {
	}
	screen_position &pos = last_draw_position();
	update_camera(*lvl_, pos, nullptr, !is_fast_forwarding());
	render_scene(*lvl_, pos);
	SDL_GL_SwapBuffers();

	const int wait = static_cast<int>(start + 20 - SDL_GetTicks());
	if(wait > 0) {
		SDL_Delay(wait);
	}
}

bool level_runner::play_cycle()
{
	const int ft = preferences::frame_time_millis();
	screen_position &pos = last_draw_position();
	frame_schedule::frame_record record;

	if(controls::first_invalid_cycle() >= 0) {
		controls::mark_valid();
	}
	pump_tasks();

	// A lock-step game keeps a rewind point for every cycle.
	if(controls::num_players() > 1) {
		lvl_->backup();
	}
	// The editor and the console lock the player's controls while they have
	// the keyboard: neither exists yet.

	const std::int64_t deadline =
	    frame_schedule::deadline(start_time_, pause_time_, controls_wait_timer::total_millis(), cycle_, ft,
	                             SDL_GetTicks(), controls::num_players());

	if(!handle_death_and_restart()) {
		return false;
	}
	if(take_portal()) {
		return !done_;
	}
	joystick_update();

	bool should_pause = false;
	SDL_Event event;
	while(SDL_PollEvent(&event)) {
		bool claimed = false;
		SDL_Event copy = event;
		if(copy.type == SDL_MOUSEMOTION) {
			copy.motion.x = static_cast<Uint16>(
			    copy.motion.x * preferences::virtual_screen_width() / preferences::actual_screen_width() + pos.x / 100);
			copy.motion.y = static_cast<Uint16>(copy.motion.y * preferences::virtual_screen_height() /
			                                        preferences::actual_screen_height() +
			                                    pos.y / 100);
		} else if(copy.type == SDL_MOUSEBUTTONDOWN || copy.type == SDL_MOUSEBUTTONUP) {
			copy.button.x = static_cast<Uint16>(
			    copy.button.x * preferences::virtual_screen_width() / preferences::actual_screen_width() + pos.x / 100);
			copy.button.y = static_cast<Uint16>(copy.button.y * preferences::virtual_screen_height() /
			                                        preferences::actual_screen_height() +
			                                    pos.y / 100);
		}
		// A copy of the list: an object's widget may change it.
		const std::vector<entity_ptr> active = lvl_->active_chars();
		for(const entity_ptr &e : active) {
			if(custom_object *obj = dynamic_cast<custom_object *>(e.get())) {
				claimed = obj->handle_sdl_event(copy, claimed);
			}
		}
		if(claimed) {
			continue;
		}
		switch(event.type) {
		case SDL_ACTIVEEVENT:
			if((event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) && event.active.gain == 0 &&
			   preferences::allow_autopause() && !paused_ && !editor_) {
				toggle_pause();
			}
			break;
		case SDL_KEYDOWN:
			switch(classify_play_key(event.key.keysym.sym, SDL_GetModState(), editor_ != nullptr)) {
			case PLAY_KEY_ESCAPE:
				if(editor_) {
					close_editor();
				} else {
					should_pause = true;
				}
				break;
			case PLAY_KEY_CONSOLE:
				// The debug console is not built yet.
				break;
			case PLAY_KEY_EDITOR:
				toggle_editor();
				break;
			case PLAY_KEY_FULLSCREEN:
				preferences::set_fullscreen(!preferences::fullscreen());
				if(!graphics::set_video_mode(graphics::screen_width(), graphics::screen_height())) {
					std::cerr << "could not set video mode\n";
				}
				break;
			case PLAY_KEY_SCALING_CLEAR:
				preferences::set_use_pretty_scaling(!preferences::use_pretty_scaling());
				graphics::invalidate_surface_cache();
				graphics::texture::clear_cache();
				break;
			case PLAY_KEY_MUTE:
				sound::mute_sound(!sound::sound_muted());
				break;
			case PLAY_KEY_PAUSE:
				toggle_pause();
				break;
			case PLAY_KEY_SCALING_REFRESH:
				preferences::set_use_pretty_scaling(!preferences::use_pretty_scaling());
				graphics::texture::refresh_cache();
				break;
			case PLAY_KEY_RESET_PLAYING_LEVEL:
				// Only with the editor open, which cannot open yet.
				break;
			case PLAY_KEY_SCREENSHOT:
				save_and_upload_screenshot();
				break;
			case PLAY_KEY_QUICK_SAVE:
				quick_save(*lvl_, preferences::save_file_path());
				break;
			case PLAY_KEY_NONE:
				break;
			}
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEMOTION:
		case SDL_MOUSEBUTTONUP:
			handle_mouse_events(event);
			break;
		case SDL_QUIT:
			if(lvl_->player()) {
				stats_entry("quit").add_player_pos();
			}
			done_ = true;
			quit_ = true;
			break;
		case SDL_VIDEORESIZE:
			video_resize(event);
			on_window_resize(event);
			break;
		default:
			break;
		}
	}
	if(should_pause) {
		handle_pause_game_result(show_pause_game_dialog());
	}

	if(paused_) {
		pause_time_ += ft;
	} else {
		const Uint32 t = SDL_GetTicks();
		lvl_->process();
		record.process = static_cast<int>(SDL_GetTicks() - t);
		next_process_ += record.process;
	}

	if(handle_end_game()) {
		return true;
	}

	const Uint32 drawn_at = SDL_GetTicks();
	if(frame_schedule::should_draw(deadline, drawn_at, nskip_draw_)) {
		const bool placed = pos.init;
		// The camera's first update only places it; this frame is drawn all
		// the same, so that the level shows one cycle sooner.
		const bool drawn =
		    update_camera(*lvl_, pos, nullptr, !is_fast_forwarding()) || (!placed && pos.init && !is_fast_forwarding());
		lvl_->fire_draw_event();
		if(drawn) {
			render_scene(*lvl_, pos);
		}
		if(!is_fast_forwarding() && preferences::show_fps()) {
			draw_fps(*lvl_,
			         performance_data(current_fps_, current_cycles_, current_delay_, current_draw_, current_process_,
			                          current_flip_, cycle_, current_events_, profiling_summary_));
		}
		record.draw = static_cast<int>(SDL_GetTicks() - drawn_at);
		next_draw_ += record.draw;
		const Uint32 t = SDL_GetTicks();
		if(!is_fast_forwarding()) {
			SDL_GL_SwapBuffers();
		}
		record.flip = static_cast<int>(SDL_GetTicks() - t);
		next_flip_ += record.flip;
		++next_fps_;
		nskip_draw_ = 0;
	} else {
		++nskip_draw_;
	}

	++next_cycles_;
	record.cycle = next_cycles_;
	int &handlers = custom_object::handler_run_counter();
	record.nevents = handlers - previous_handler_count();
	previous_handler_count() = handlers;
	const time_t second = time(nullptr);
	if(second != current_second_) {
		current_second_ = second;
		current_fps_ = next_fps_;
		current_cycles_ = next_cycles_;
		current_delay_ = next_delay_;
		current_draw_ = next_draw_;
		current_process_ = next_process_;
		current_flip_ = next_flip_;
		next_fps_ = next_cycles_ = next_delay_ = next_draw_ = next_process_ = next_flip_ = 0;
		current_events_ = handlers;
		handlers = 0;
		previous_handler_count() = 0;
		profiling_summary_ = get_profile_summary();
		if(preferences::show_fps()) {
			// The overlay's figures on standard error as well, for measuring.
			std::cerr << "FRAME STATS: " << current_cycles_ << " cycles, " << current_fps_
			          << " frames; ms per second: " << current_delay_ << " idle, " << current_draw_ << " draw, "
			          << current_process_ << " process, " << current_flip_ << " flip\n";
		}
	}

	profiler_pump();

	const int wait = frame_schedule::wait_time(deadline, SDL_GetTicks(), &record.delay);
	next_delay_ += record.delay;
	if(wait > 0 && !is_fast_forwarding()) {
		SDL_Delay(wait);
	}
	performance_data::set_current(performance_data(current_fps_, 50, record.delay, record.draw, record.process,
	                                               record.flip, record.cycle, record.nevents, ""));

	if(is_fast_forwarding()) {
		const std::int64_t ahead = deadline - std::int64_t(SDL_GetTicks());
		if(ahead > 0) {
			pause_time_ -= static_cast<int>(ahead);
		}
	}
	if(!paused_) {
		++cycle_;
	}
	return !quit_;
}

void level_runner::handle_mouse_events(const SDL_Event &event)
{
	if(paused_ ||
	   (event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP)) {
		return;
	}
	const mouse_event_ids &ids = mouse_events();
	const bool motion = event.type == SDL_MOUSEMOTION, down = event.type == SDL_MOUSEBUTTONDOWN;
	const int x = motion ? event.motion.x : event.button.x;
	const int y = motion ? event.motion.y : event.button.y;
	const int index = motion ? event.motion.which : event.button.which;
	const int button = motion ? 0 : event.button.button;
	const int plain = motion ? ids.move : down ? ids.down : ids.up;
	const int starred = motion ? ids.move_star : down ? ids.down_star : ids.up_star;
	const int held = (mouse_button_state() ? mouse_button_state()() : SDL_GetMouseState(nullptr, nullptr)) & 0xff;

	if(lvl_->gui_event(event)) {
		return;
	}
	const screen_position &pos = last_draw_position();
	const int mx = x * graphics::screen_width() / preferences::virtual_screen_width() + pos.x / 100;
	const int my = pos.y / 100 + y * graphics::screen_height() / preferences::virtual_screen_height();

	const game_logic::map_formula_callable_ptr args(new game_logic::map_formula_callable);
	args->add("mouse_x", variant(mx));
	args->add("mouse_y", variant(my));
	args->add("mouse_index", variant(index));
	args->add("mouse_button", variant(motion ? held : button));

	std::vector<entity_ptr> under = lvl_->get_characters_at_point(mx, my, pos.x / 100, pos.y / 100);
	std::sort(under.begin(), under.end(), entity::zorder_compare);

	bool handled = false, clicked = false;
	std::set<entity *> entered;
	std::vector<variant> objects;
	const unsigned char bit = button > 0 && button <= 8 ? static_cast<unsigned char>(1 << (button - 1)) : 0;
	for(const entity_ptr &o : under) {
		if(!clip_area_holds(*o, mx, my, x, y)) {
			continue;
		}
		if(down) {
			o->mouse_buttons_ |= bit;
		} else if(motion) {
			if(!o->mouse_over_) {
				o->handle_event(ids.enter, args.get());
				o->mouse_over_ = true;
			}
			entered.insert(o.get());
		}
		handled = o->handle_event(plain, args.get()) || handled;
		if(event.type == SDL_MOUSEBUTTONUP && !clicked && !o->being_dragged_) {
			o->handle_event(ids.click, args.get());
			clicked = o->mouse_event_swallowed();
		}
		objects.push_back(variant(o.get()));
	}
	args->add("handled", variant(handled ? 1 : 0));
	args->add("objects_under_mouse", variant(&objects));

	const std::vector<entity_ptr> all = lvl_->chars();
	for(const entity_ptr &o : all) {
		o->handle_event(starred, args.get());
		if(event.type == SDL_MOUSEBUTTONUP) {
			o->mouse_buttons_ &= static_cast<unsigned char>(~bit);
			if(o->mouse_buttons_ == 0 && o->being_dragged_) {
				o->handle_event(ids.drag_end, args.get());
				o->being_dragged_ = false;
			}
		} else if(motion) {
			if(o->being_dragged_) {
				if((held & o->mouse_buttons_) == 0) {
					o->handle_event(ids.drag_end, args.get());
					o->being_dragged_ = false;
				} else {
					o->handle_event(ids.drag, args.get());
				}
			} else if((held & o->mouse_buttons_) != 0) {
				o->handle_event(ids.drag_start, args.get());
				o->being_dragged_ = true;
			}
		}
	}

	if(motion) {
		const std::vector<entity_ptr> again = lvl_->chars();
		for(const entity_ptr &o : again) {
			if(entered.count(o.get()) || !o->mouse_over_) {
				continue;
			}
			rect area;
			if(!o->get_clip_area(&area) || !clip_area_holds(*o, mx, my, x, y)) {
				o->handle_event(ids.leave, args.get());
				o->mouse_over_ = false;
			}
		}
	}
}
