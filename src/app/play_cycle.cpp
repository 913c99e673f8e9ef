// The level runner's play loop: one play cycle per frame on the absolute
// frame schedule, and time travel while T is held. The cycle's input routing
// is in play_input.cpp, its frame statistics in frame_statistics.cpp.

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_schedule.hpp"
#include "app/level_runner.hpp"

#include "app/frame_statistics.hpp"
#include "app/script_limits.hpp"
#include "audio/sound.hpp"
#include "core/background_task_pool.hpp"
#include "core/debug_console.hpp"
#include "core/decimal.hpp"
#include "core/fast_forward.hpp"
#include "core/file_watcher.hpp"
#include "core/preferences.hpp"
#include "editing_widgets/console_dialog.hpp"
#include "editor/editor.hpp"
#include "formula/profiler.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/message_dialog.hpp"
#include "ingame/pause_game_dialog.hpp"
#include "ingame/performance_data.hpp"
#include "ingame/scene_camera.hpp"
#include "ingame/screen_effects.hpp"
#include "input/controls.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/joystick.hpp"
#include "input/key_state.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "object_functions/fast_forward.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "scenery/background.hpp"
#include "values/variant.hpp"

namespace
{
// How often, in cycles with the editor open, the backgrounds' files are
// looked at.
const int BACKGROUND_RELOAD_CYCLES = 25;

// The camera's zoom eases toward the editor's: a tenth of the way per
// frame, at least 0.02, never past it.
void ease_zoom(float &zoom, float target)
{
	const float distance = target - zoom;
	float step = distance / 10;
	if(std::fabs(step) < 0.02f) {
		step = step > 0 ? 0.02f : -0.02f;
	}
	if(std::fabs(step) > std::fabs(distance)) {
		step = distance;
	}
	zoom += step;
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
	if(!lvl_->player() && !paused_) {
		// A level without a player opens in the editor, paused (also when
		// the editor opened at start); when the editor cannot open it plays
		// as it is.
		paused_ = true;
		show_pause_title();
		if(editor_) {
			update_history_slider();
		} else if(!open_editor()) {
			paused_ = false;
			show_pause_title();
			std::cerr << "LEVEL " << lvl_->id() << " HAS NO PLAYER: PLAYING WITHOUT ONE\n";
		}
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
			// A T typed into a text field is not a request to go back.
			if(keyboard_taken()) {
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
	lvl_->set_active_chars(last_draw_position());
	lvl_->fire_draw_event();
	controls::unread_local_controls();

	SDL_Event event;
	while(SDL_PollEvent(&event)) {
	}
	screen_position &pos = last_draw_position();
	update_camera(*lvl_, pos, nullptr, !is_fast_forwarding());
	render_scene(*lvl_, pos);
	age_screen_effects();
	SDL_GL_SwapBuffers();

	const int wait = static_cast<int>(start + 20 - SDL_GetTicks());
	if(wait > 0) {
		SDL_Delay(wait);
	}
}

bool level_runner::play_cycle()
{
	stats_.start_cycle();
	prepare_cycle();
	const std::unique_ptr<controls::local_controls_lock> typing = console_step();
	editor_step();
	const std::int64_t deadline =
	    frame_schedule::deadline(start_time_, pause_time_, controls_wait_timer::total_millis(), cycle_,
	                             preferences::frame_time_millis(), SDL_GetTicks(), controls::num_players());
	if(!handle_death_and_restart()) {
		return false;
	}
	if(take_portal()) {
		return !done_;
	}
	joystick_update();
	if(route_input()) {
		handle_pause_game_result(show_pause_game_dialog());
	}
	{
		const script_limits limits;
		process_level();
		if(handle_end_game()) {
			return true;
		}
		draw_frame(deadline);
	}
	// Once a cycle, drawn or not; after the drawing, so that what this
	// cycle queued shows as it was queued.
	age_screen_effects();
	stats_.count_cycle();
	profiler_pump();
	wait_for_deadline(deadline);
	if(!paused_) {
		++cycle_;
	}
	return !quit_;
}

void level_runner::prepare_cycle()
{
	if(controls::first_invalid_cycle() >= 0) {
		controls::mark_valid();
	}
	pump_tasks();
	// A lock-step game keeps a rewind point for every cycle.
	if(controls::num_players() > 1) {
		lvl_->backup();
	}
}

// The editor's frame step, before the game logic: its camera follows the
// game's, corrected for its zoom, and the level is drawn at that zoom; the
// files changed on disk are reloaded. A done editor is closed here.
void level_runner::editor_step()
{
	if(editor_ && editor_->done()) {
		close_editor();
		return;
	}
	if(!editor_) {
		return;
	}
	// What the editor does must not leave the controls' record changed.
	const controls::control_backup_scope controls_kept;
	const screen_position &pos = last_draw_position();
	const int zoom = editor_->zoom();
	editor_->set_pos(pos.x / 100 - (zoom - 1) * lvl_->view_width() / 2,
	                 pos.y / 100 - (zoom - 1) * graphics::screen_height() / 2);
	editor_->process();
	lvl_->complete_rebuild_tiles_in_background();
	lvl_->set_as_current_level();
	lvl_->set_value("zoom", variant(decimal::from_int(1) / decimal::from_int(zoom)));

	// Only while the editor is open does play follow the files on disk.
	sys::dispatch_file_changes();
	custom_object_type::reload_changed_types();
	graphics::texture::reload_modified_textures();
	// Counted here, not by the level's cycle, which stands still while the
	// game is paused for editing.
	if(++editor_cycles_ % BACKGROUND_RELOAD_CYCLES == 0) {
		background::load_modified_backgrounds();
	}

	// The trails follow edits, reloaded object types and rebuilt tiles.
	if(!history_trails_.empty() && (history_trails_state_id_ != editor_->level_changed() ||
	                                object_reloads_state_id_ != custom_object_type::num_object_reloads() ||
	                                tile_rebuild_state_id_ != level::tile_rebuild_state_id())) {
		update_history_trails();
	}
}

bool level_runner::keyboard_taken() const
{
	return (console_ && console_->has_keyboard_focus()) || (editor_ && editor_->has_keyboard_focus());
}

std::unique_ptr<controls::local_controls_lock> level_runner::console_step()
{
	// A portal or a restart has put another level in play: the console's
	// commands run in the level being played.
	if(console_) {
		console_->set_level(*lvl_);
	}
	// Typing into the console or an editor panel does not steer the player.
	if(keyboard_taken()) {
		return std::unique_ptr<controls::local_controls_lock>(new controls::local_controls_lock(0));
	}
	return nullptr;
}

void level_runner::process_level()
{
	// A message box stops the game while it is up: its time is not game
	// time.
	if(message_dialog *box = message_dialog::get()) {
		box->process();
		pause_time_ += preferences::frame_time_millis();
		return;
	}
	if(paused_) {
		pause_time_ += preferences::frame_time_millis();
		return;
	}
	const Uint32 t = SDL_GetTicks();
	debug_console::process_graph();
	try {
		lvl_->process(last_draw_position());
	} catch(const interrupt_game_exception &e) {
		// A modal loop inside the level's processing (a speech dialog, say)
		// was asked to end the game: it ends as the pause menu's choice
		// would, and the rest of this cycle still runs.
		handle_pause_game_result(static_cast<PAUSE_GAME_RESULT>(e.result));
	}
	stats_.processed(static_cast<int>(SDL_GetTicks() - t));
}

void level_runner::draw_frame(std::int64_t deadline)
{
	const Uint32 drawn_at = SDL_GetTicks();
	if(!frame_schedule::should_draw(deadline, drawn_at, nskip_draw_)) {
		++nskip_draw_;
		return;
	}
	screen_position &pos = last_draw_position();
	bool drawn = false;
	if(editor_ && paused_) {
		// Editing: the camera is where the editor's keys put it, at the
		// editor's zoom, whether or not the level has anyone to follow.
		const int x = editor_->xpos(), y = editor_->ypos();
		editor_->handle_scrolling();
		pos.x += (editor_->xpos() - x) * 100;
		pos.y += (editor_->ypos() - y) * 100;
		ease_zoom(pos.zoom, 1.0f / float(editor_->zoom()));
		pos.init = true;
		drawn = true;
	} else {
		const bool placed = pos.init;
		// The camera's first update only places it; this frame is drawn all
		// the same, so that the level shows one cycle sooner.
		drawn =
		    update_camera(*lvl_, pos, nullptr, !is_fast_forwarding()) || (!placed && pos.init && !is_fast_forwarding());
		if(editor_ && !pos.init && !is_fast_forwarding()) {
			// Nothing to follow (a new level, say): the camera stays where
			// the editor had it.
			pos.init = true;
			drawn = true;
		}
	}
	lvl_->fire_draw_event();
	if(drawn) {
		// Holding L shows the editor's other level in place of this one,
		// unless L is being typed into a text field.
		if(editor_ && key_[SDLK_l] && !keyboard_taken()) {
			editor_->toggle_active_level();
			render_scene(editor_->get_level(), pos);
			editor_->toggle_active_level();
			lvl_->set_as_current_level();
		} else {
			render_with_trails(pos);
		}
		if(editor_) {
			editor_->draw_gui();
		}
		if(history_slider_) {
			history_slider_->draw();
			history_button_->draw();
		}
		if(console_) {
			console_->draw();
		}
	}
	if(!is_fast_forwarding() && preferences::show_fps()) {
		draw_fps(*lvl_, stats_.shown(cycle_));
	}
	stats_.drawn(static_cast<int>(SDL_GetTicks() - drawn_at));
	const Uint32 t = SDL_GetTicks();
	if(!is_fast_forwarding()) {
		SDL_GL_SwapBuffers();
	}
	stats_.flipped(static_cast<int>(SDL_GetTicks() - t));
	nskip_draw_ = 0;
}

// The trails, faint, among the level's objects for this frame only.
void level_runner::render_with_trails(const screen_position &pos)
{
	static const std::string alpha = "alpha";
	static std::vector<variant> alphas;
	alphas.clear();
	for(const entity_ptr &t : history_trails_) {
		alphas.push_back(t->get_value(alpha));
		t->set_value(alpha, variant(32));
		lvl_->add_to_active_chars(t);
	}
	render_scene(*lvl_, pos);
	if(history_trails_.empty()) {
		return;
	}
	for(size_t n = 0; n != history_trails_.size(); ++n) {
		history_trails_[n]->set_value(alpha, alphas[n]);
	}
	lvl_->set_active_chars(pos);
}

void level_runner::wait_for_deadline(std::int64_t deadline)
{
	int delay = 0;
	const int wait = frame_schedule::wait_time(deadline, SDL_GetTicks(), &delay);
	stats_.waited(delay);
	if(wait > 0 && !is_fast_forwarding()) {
		SDL_Delay(wait);
	}
	stats_.publish();
	// Fast-forward runs cycles as fast as it can: the time it is ahead does
	// not count as game time.
	if(is_fast_forwarding()) {
		const std::int64_t ahead = deadline - std::int64_t(SDL_GetTicks());
		if(ahead > 0) {
			pause_time_ -= static_cast<int>(ahead);
		}
	}
}
