// The play cycle's input routing: while a message box is up the box takes
// the events in the cycle's processing, and only a request to close the
// window is the loop's; otherwise each SDL event goes first, in level
// pixels, to the active objects (their widgets may claim it), then to the
// game loop's own keys, the pause on focus loss, quitting and resizing; the
// mouse events then go to the objects under the pointer.

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

#include "app/level_runner.hpp"

#include "app/play_keys.hpp"
#include "app/screenshot_upload.hpp"
#include "audio/sound.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/console_dialog.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "editor/editor.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"
#include "ingame/message_dialog.hpp"
#include "input/input.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "net/stats.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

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
// A window point in level pixels, as the objects' widgets see it.
void scale_to_level(Uint16 &x, Uint16 &y, const screen_position &pos)
{
	x = static_cast<Uint16>(x * preferences::virtual_screen_width() / preferences::actual_screen_width() + pos.x / 100);
	y = static_cast<Uint16>(y * preferences::virtual_screen_height() / preferences::actual_screen_height() +
	                        pos.y / 100);
}
} // namespace

bool level_runner::route_input()
{
	const screen_position &pos = last_draw_position();
	bool should_pause = false;
	SDL_Event event;
	if(message_dialog::get()) {
		// The box takes the events when the cycle processes; a request to
		// close the window, which it puts back, is still the loop's.
		if(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
			handle_play_event(event, should_pause);
		}
		return should_pause;
	}
	while(SDL_PollEvent(&event)) {
		// Other programs asking for text that a script or a text field put
		// on the clipboard are answered whatever has the focus.
		bool claimed = handle_system_event(event);
		// The console and the Trails button are asked as the first to hear
		// the event. Held: Ctrl+D may close the console while it has the
		// event.
		if(const debug_console::console_dialog_ptr console = console_) {
			claimed = console->process_event(event, false) || claimed;
		}
		// The history slider and its button, over the level, first.
		if(history_slider_) {
			claimed = history_slider_->process_event(event, claimed) || claimed;
			claimed = history_button_->process_event(event, false) || claimed;
		}
		if(editor_) {
			claimed = editor_->handle_event(event, claimed);
			lvl_->set_as_current_level();
			follow_editor_request();
		}
		SDL_Event copy = event;
		if(copy.type == SDL_MOUSEMOTION) {
			scale_to_level(copy.motion.x, copy.motion.y, pos);
		} else if(copy.type == SDL_MOUSEBUTTONDOWN || copy.type == SDL_MOUSEBUTTONUP) {
			scale_to_level(copy.button.x, copy.button.y, pos);
		}
		// A copy of the list: an object's widget may change it.
		const std::vector<entity_ptr> active = lvl_->active_chars();
		for(const entity_ptr &e : active) {
			if(custom_object *obj = dynamic_cast<custom_object *>(e.get())) {
				claimed = obj->handle_sdl_event(copy, claimed);
			}
		}
		if(!claimed) {
			handle_play_event(event, should_pause);
		}
	}
	return should_pause;
}

void level_runner::handle_play_event(const SDL_Event &event, bool &should_pause)
{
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
			toggle_console();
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
			// Ctrl+R starts the level again around the player as it is;
			// with Alt the player starts again too, and the camera with it.
			if(editor_) {
				const bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
				editor_->reset_playing_level(!alt);
				if(alt) {
					last_draw_position().init = false;
				}
			}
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
		if(console_) {
			pick_console_object();
		} else {
			handle_mouse_events(event);
		}
		break;
	case SDL_MOUSEMOTION:
	case SDL_MOUSEBUTTONUP:
		handle_mouse_events(event);
		break;
	case SDL_QUIT:
		if(lvl_->player()) {
			const point mid = lvl_->player()->midpoint();
			stats_entry("quit").add_player_pos(&mid);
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

void level_runner::toggle_console()
{
	if(console_) {
		console_.reset();
		return;
	}
	if(lvl_->player()) {
		console_ = new debug_console::console_dialog(*lvl_, *lvl_->player());
	}
}

void level_runner::pick_console_object()
{
	int x = 0, y = 0;
	SDL_GetMouseState(&x, &y);
	const screen_position &pos = last_draw_position();
	const entity_ptr obj =
	    lvl_->get_next_character_at_point(x + pos.x / 100, y + pos.y / 100, pos.x / 100, pos.y / 100);
	if(obj) {
		lvl_->set_editor_highlight(obj);
		console_->set_focus(obj);
	}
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
	const int held = input::held_mouse_buttons() & 0xff;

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
			o->press_mouse_buttons(bit);
		} else if(motion) {
			if(!o->mouse_over()) {
				o->handle_event(ids.enter, args.get());
				o->set_mouse_over(true);
			}
			entered.insert(o.get());
		}
		handled = o->handle_event(plain, args.get()) || handled;
		if(event.type == SDL_MOUSEBUTTONUP && !clicked && !o->being_dragged()) {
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
			o->release_mouse_buttons(bit);
			if(o->mouse_buttons() == 0 && o->being_dragged()) {
				o->handle_event(ids.drag_end, args.get());
				o->set_being_dragged(false);
			}
		} else if(motion) {
			if(o->being_dragged()) {
				if((held & o->mouse_buttons()) == 0) {
					o->handle_event(ids.drag_end, args.get());
					o->set_being_dragged(false);
				} else {
					o->handle_event(ids.drag, args.get());
				}
			} else if((held & o->mouse_buttons()) != 0) {
				o->handle_event(ids.drag_start, args.get());
				o->set_being_dragged(true);
			}
		}
	}

	if(motion) {
		const std::vector<entity_ptr> again = lvl_->chars();
		for(const entity_ptr &o : again) {
			if(entered.count(o.get()) || !o->mouse_over()) {
				continue;
			}
			rect area;
			if(!o->get_clip_area(&area) || !clip_area_holds(*o, mx, my, x, y)) {
				o->handle_event(ids.leave, args.get());
				o->set_mouse_over(false);
			}
		}
	}
}
