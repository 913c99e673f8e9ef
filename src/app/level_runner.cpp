#include "app/level_runner.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iostream>
#include <new>
#include <utility>

#include "app/level_load_screen.hpp"
#include "app/script_limits.hpp"
#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_menu_dialog.hpp"
#include "editor/editor_resolution_manager.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "gui/button.hpp"
#include "gui/slider.hpp"
#include "ingame/level_transition.hpp"
#include "ingame/screen_effects.hpp"
#include "input/controls.hpp"
#include "input/controls_wait_timer.hpp"
#include "input/joystick.hpp"
#include "level/level_files.hpp"
#include "net/stats.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "objects/player_info.hpp"
#include "values/error_text.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace
{
level_runner *&current_runner()
{
	static level_runner *runner = nullptr;
	return runner;
}

// New screen flashes are dropped while it lives.
class flashes_disabled
{
public:
	flashes_disabled() { begin_disable_flashes(); }
	~flashes_disabled() { end_disable_flashes(); }
	flashes_disabled(const flashes_disabled &) = delete;
	flashes_disabled &operator=(const flashes_disabled &) = delete;
};

// The point of an object in whole pixels plus its teleport offsets, the
// horizontal one toward the way it faces.
point label_destination(const entity &e)
{
	return point(e.x() + e.teleport_offset_x() * e.face_dir(), e.y() + e.teleport_offset_y());
}

void player_change_on_teleport(entity &player, const entity_ptr &new_playable)
{
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable);
	args->add("new_playable", variant(new_playable.get()));
	player.handle_event("player_change_on_teleport", args.get());
}

// Places the object at the point (whole pixels) and, unless either says
// otherwise, on the ground below it.
void place_at(level &lvl, entity &e, const point &p, bool portal_no_move)
{
	e.set_centi_pos(p.x * 100, p.y * 100);
	e.recalculate_rects();
	if(!e.no_move_to_standing() && !portal_no_move) {
		e.move_to_standing(lvl, 10000);
	}
}
} // namespace

level_runner::level_runner(level_ptr &lvl, std::string &level_cfg, std::string &return_level_cfg)
    : lvl_(lvl), level_cfg_(level_cfg), return_level_cfg_(return_level_cfg), quit_(false), nskip_draw_(0), cycle_(0),
      die_at_(-1), paused_(false), done_(false), start_time_(SDL_GetTicks()),
      pause_time_(-controls_wait_timer::total_millis()), editor_(nullptr), history_trails_state_id_(-1),
      object_reloads_state_id_(-1), tile_rebuild_state_id_(-1), editor_cycles_(0)
{
}

level_runner::~level_runner()
{
	console_.reset();
	history_trails_.clear();
	history_button_.reset();
	history_slider_.reset();
	editor_resolution_manager_.reset();
}

level_runner *level_runner::get_current()
{
	return current_runner();
}

level_runner::current_scope::current_scope(level_runner &runner) : previous_(current_runner())
{
	current_runner() = &runner;
}

level_runner::current_scope::~current_scope()
{
	current_runner() = previous_;
}

void level_runner::show_pause_title()
{
	set_scene_title("Paused\n\n\n(ctrl-p)", paused_ ? INT_MAX : 25);
}

void level_runner::toggle_pause()
{
	paused_ = !paused_;
	update_history_slider();
	show_pause_title();
	if(!paused_) {
		controls::read_until(lvl_->cycle());
	}
}

void level_runner::handle_pause_game_result(PAUSE_GAME_RESULT result)
{
	if(result == PAUSE_GAME_EXIT) {
		if(lvl_->player()) {
			const point mid = lvl_->player()->midpoint();
			stats_entry("quit", lvl_->id()).add_player_pos(&mid);
		}
		done_ = true;
		quit_ = true;
	} else if(result == PAUSE_GAME_TITLESCREEN) {
		done_ = true;
		return_level_cfg_ = "titlescreen.cfg";
	}
}

void level_runner::toggle_editor()
{
	if(!editor_) {
		open_editor();
		return;
	}
	// Between edit mode (paused) and play mode, from a fresh copy of the
	// edited level.
	paused_ = !paused_;
	show_pause_title();
	editor_->reset_playing_level(false);
	last_draw_position().init = false;
	update_history_slider();
	if(!paused_) {
		controls::read_until(lvl_->cycle());
	}
}

bool level_runner::open_editor()
{
	const Uint32 start = SDL_GetTicks();
	const controls::control_backup_scope controls_kept;
	std::string failure;
	try {
		// A malformed editor document or one without tilesets fails the
		// opening, never the game.
		const assert_recover_scope recover;
		editor_ = editor::get_editor(lvl_->id().c_str());
	} catch(const validation_failure_exception &e) {
		failure = e.msg;
	} catch(const type_error &e) {
		failure = e.message;
	} catch(const json::parse_error &e) {
		failure = e.error_message();
	}
	if(!editor_) {
		std::cerr << "The level editor could not open: " << failure << "\n";
		lvl_->set_as_current_level();
		return false;
	}
	// An editor that follows another keeps its video mode scope: a second
	// scope begun before the first ends would, ending out of order, leave
	// the screen at the size from before the editor.
	if(!editor_resolution_manager_) {
		editor_resolution_manager_.reset(new editor_resolution_manager(editor_->xres(), editor_->yres()));
	}
	editor_->set_playing_level(lvl_);
	editor_->setup_for_editing();
	lvl_->set_editor();
	lvl_->rebuild_tile_draw_layers();
	lvl_->set_as_current_level();
	update_history_slider();
	std::cerr << "OPEN EDITOR: " << (SDL_GetTicks() - start) << "ms\n";
	return true;
}

void level_runner::follow_editor_request()
{
	const std::string wanted = editor::last_edited_level();
	if(wanted == lvl_->id()) {
		// A plain close (Escape, Exit) is left to the next cycle's step.
		return;
	}
	if(editor_->confirm_quit(true)) {
		if(const level_ptr fresh = load_level_or_report(wanted)) {
			if(!fresh->music().empty()) {
				sound::play_music(fresh->music());
			}
			set_scene_title(fresh->title(), 150);
			lvl_ = fresh;
			level_cfg_ = wanted;
			lvl_->editor_clear_selection();
			last_draw_position() = screen_position();
			open_editor();
		}
	}
	// Refused, or the level did not load: the editor that asked closes.
	if(editor_ && editor_->done()) {
		close_editor();
	}
}

void level_runner::follow_with_editor()
{
	if(!open_editor()) {
		// The new level cannot be edited: play goes on there without the
		// editor.
		close_editor();
	}
}

void level_runner::close_editor()
{
	editor_ = nullptr;
	history_slider_.reset();
	history_button_.reset();
	history_trails_.clear();
	editor_resolution_manager_.reset();
	lvl_->set_value("zoom", variant(1));
	lvl_->set_editor(false);
	paused_ = false;
	show_pause_title();
	controls::read_until(lvl_->cycle());
	update_history_slider();
	level_loader_after_edit();
}

// The slider and its button exist only while paused with the editor open.
void level_runner::update_history_slider()
{
	if(paused_ && editor_) {
		const boost::intrusive_ptr<gui::slider> slider(new gui::slider(
		    110, [this](double position) { on_history_change(position); }, 0));
		// On the menu bar beside its buttons, not over them.
		slider->set_loc(std::max(370, editor_->menu_dialog().items_right() + 10), 4);
		// The right end stands for the present.
		slider->set_position(1.0);
		history_slider_ = slider;
		history_button_.reset(new gui::button("Trails", [this] { toggle_history_trails(); }));
		history_button_->set_loc(slider->x() + slider->width(), slider->y());
		return;
	}
	history_slider_.reset();
	history_button_.reset();
	history_trails_.clear();
}

// Back through the level's backups, or forward by playing the cycles again.
void level_runner::on_history_change(double position)
{
	const int first = lvl_->earliest_backup_cycle();
	const int last = controls::num_local_cycles();
	const int target = std::min(last, static_cast<int>(first + position * (last - first + 1)));
	std::cerr << "TARGET FRAME: " << target << " IN [" << first << ", " << last << "]\n";
	if(lvl_->cycle() > target) {
		lvl_->reverse_to_cycle(target);
	} else if(lvl_->cycle() < target) {
		std::cerr << "STEPPING FORWARD FROM " << lvl_->cycle() << " TO " << target << " /"
		          << controls::num_local_cycles() << "\n";
		const controls::control_backup_scope controls_kept;
		while(lvl_->cycle() < target) {
			lvl_->process(last_draw_position());
			lvl_->fire_draw_event();
			lvl_->backup();
		}
	}
	lvl_->set_active_chars(last_draw_position());
}

// Copies of the followed object at the coming cycles.
void level_runner::update_history_trails()
{
	entity_ptr target;
	if(!history_trails_label_.empty()) {
		target = lvl_->get_entity_by_label(history_trails_label_);
	}
	if(!target) {
		target = lvl_->editor_selection().empty() ? lvl_->player() : lvl_->editor_selection().front();
	}
	if(!target) {
		return;
	}
	{
		// The simulated cycles queue no screen flash.
		const flashes_disabled quiet;
		history_trails_ = lvl_->predict_future(target);
	}
	history_trails_state_id_ = editor_ ? editor_->level_changed() : 0;
	object_reloads_state_id_ = custom_object_type::num_object_reloads();
	tile_rebuild_state_id_ = level::tile_rebuild_state_id();
	history_trails_label_ = target->label();
}

void level_runner::toggle_history_trails()
{
	if(history_trails_.empty() && lvl_->player()) {
		update_history_trails();
	} else {
		history_trails_.clear();
		history_trails_label_.clear();
	}
}

void level_runner::on_window_resize(const SDL_Event &event)
{
	static const int event_id = object_event_id_from_name("window_resize");
	const entity_ptr player = lvl_->player();
	if(!player) {
		return;
	}
	const boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable);
	args->add("width", variant(event.resize.w));
	args->add("height", variant(event.resize.h));
	player->handle_event(event_id, args.get());
}

bool level_runner::handle_death_and_restart()
{
	const entity_ptr player = lvl_->player();
	// Not dying while negative: a death seen in the first cycle (0) counts.
	if(die_at_ < 0 && lvl_->players().size() == 1 && player && player->hitpoints() <= 0) {
		die_at_ = cycle_;
		// For the logs, and for tests that play by the keys: the moment the
		// restart's 30 cycles begin.
		std::cerr << "PLAYER DIES IN " << lvl_->id() << " AT " << player->midpoint().x << "," << player->midpoint().y
		          << "\n";
	}
	if(die_at_ < 0 || cycle_ <= die_at_ + 29) {
		return true;
	}
	die_at_ = -1;
	if(editor_) {
		// Behind the editor the level starts again from the edited copy,
		// the player with it.
		editor_->reset_playing_level(false);
		last_draw_position().init = false;
		return true;
	}

	const std::vector<entity_ptr> chars = lvl_->get_chars();
	for(const entity_ptr &e : chars) {
		e->handle_event(OBJECT_EVENT_PLAYER_DEATH);
	}
	// A death handler may have removed the player: with nobody to restart,
	// the run ends.
	const entity_ptr dead = lvl_->player();
	if(!dead) {
		return false;
	}
	const point mid = dead->midpoint();
	stats_entry("die", lvl_->id()).add_player_pos(&mid);
	const entity_ptr restore = dead->saved_checkpoint();
	if(!restore) {
		return false;
	}
	std::string restore_level = restore->is_human() ? restore->is_human()->current_level() : std::string();
	if(restore_level.empty()) {
		restore_level = lvl_->id();
	}

	fill_both_buffers(*lvl_, last_draw_position());
	preload_level(restore_level);
	transition_scene(*lvl_, last_draw_position(), true, fade_transition);
	sound::stop_looped_sounds(nullptr);

	// A level that does not read ends the run: the game goes back to where
	// it came from instead of stopping.
	const level_ptr fresh = load_level_or_report(restore_level);
	if(!fresh) {
		return false;
	}
	if(!fresh->music().empty()) {
		sound::play_music(fresh->music());
	}
	set_scene_title(fresh->title(), 150);
	fresh->add_player(restore);
	fresh->set_as_current_level();
	restore->save_checkpoint();
	restore->handle_event(OBJECT_EVENT_LOAD_CHECKPOINT);
	place_entity_in_level(*fresh, *restore);
	lvl_ = fresh;
	last_draw_position() = screen_position();
	custom_object::run_garbage_collection();
	return true;
}

bool level_runner::take_portal()
{
	const level::portal *found = lvl_->get_portal();
	if(!found) {
		return false;
	}
	const level::portal portal = *found;
	if(!portal.level_dest.empty() && !portal_level_reachable(portal.level_dest)) {
		return false;
	}
	const std::string staying_cfg = level_cfg_;
	level_cfg_ = portal.level_dest;
	if(portal.level_dest.empty()) {
		move_within_level(portal);
		return false;
	}
	leave_through(portal);
	const level_ptr fresh = load_level_or_report(level_cfg_);
	if(!fresh) {
		// Reported as it failed: the player stays, and the portal leads
		// nowhere from now on.
		std::cerr << "PORTAL TO " << level_cfg_ << " NOT TAKEN: THE PLAYER STAYS IN " << lvl_->id() << "\n";
		unreachable_levels_.insert(level_cfg_);
		level_cfg_ = staying_cfg;
		return false;
	}
	if(!preferences::load_compiled() && !fresh->music().empty()) {
		sound::play_music(fresh->music());
	}
	bring_player_through(portal, *fresh, arrive_through(portal, *fresh));
	return switch_to_level(portal, fresh);
}

// A portal within the level: the player, or the new playable that takes
// its place, moves to the portal's point or to its labelled object.
void level_runner::move_within_level(const level::portal &portal)
{
	point dest = portal.dest;
	if(!portal.dest_label.empty()) {
		if(const entity_ptr target = lvl_->get_entity_by_label(portal.dest_label)) {
			dest = label_destination(*target);
		}
	}
	last_draw_position() = screen_position();
	if(portal.new_playable) {
		if(const entity_ptr player = lvl_->player()) {
			player_change_on_teleport(*player, portal.new_playable);
		}
		lvl_->add_player(portal.new_playable);
	}
	if(const entity_ptr player = lvl_->player()) {
		place_at(*lvl_, *player, dest, portal.no_move_to_standing);
	}
}

// What the level being left does before the next one loads: the editor's
// offer to save, the next level's music when it is compiled, and the
// portal's transition.
void level_runner::leave_through(const level::portal &portal)
{
	if(editor_) {
		// Unsaved edits are offered a save before the level is left.
		editor_->confirm_quit(false);
	}
	if(preferences::load_compiled()) {
		const std::string music = get_level_index_info(level_cfg_).first;
		if(!music.empty()) {
			sound::play_music(music);
		}
	}
	fill_both_buffers(*lvl_, last_draw_position());
	const transition_effect effect = transition_for_name(portal.transition);
	if(portal.transition == "fade") {
		preload_level(level_cfg_);
	}
	if(effect) {
		transition_scene(*lvl_, last_draw_position(), true, effect);
	}
	sound::stop_looped_sounds(nullptr);
}

// Makes the loaded level current (in the editor's mode when the editor is
// open) and gives the point where the player arrives: the portal's point,
// its labelled object, its named destination, or where the level's own
// player (or a human new playable) starts.
point level_runner::arrive_through(const level::portal &portal, level &fresh)
{
	point dest = portal.dest;
	bool starting_pos = portal.dest_starting_pos;
	if(!portal.dest_label.empty()) {
		if(const entity_ptr target = fresh.get_entity_by_label(portal.dest_label)) {
			dest = label_destination(*target);
			starting_pos = false;
		}
	}
	if(editor_) {
		fresh.set_editor();
		fresh.rebuild_tile_draw_layers();
	}
	fresh.set_as_current_level();
	set_scene_title(fresh.title(), 150);

	if(!portal.dest_str.empty()) {
		dest = fresh.get_dest_from_str(portal.dest_str);
	} else if(starting_pos) {
		entity_ptr keep = fresh.player();
		if(portal.new_playable && portal.new_playable->is_human()) {
			keep = portal.new_playable;
		}
		if(keep) {
			dest = point(keep->x(), keep->y());
		}
	}
	return dest;
}

// The player (or the new playable that takes its place) enters the new
// level at dest, unless the portal restores a saved game.
void level_runner::bring_player_through(const level::portal &portal, level &fresh, const point &dest)
{
	const entity_ptr player = lvl_->player();
	if(portal.new_playable && player) {
		player_change_on_teleport(*player, portal.new_playable);
	}
	if(player && !portal.saved_game) {
		const entity_ptr moving = portal.new_playable ? portal.new_playable : player;
		moving->set_centi_pos(dest.x * 100, dest.y * 100);
		moving->recalculate_rects();
		fresh.add_player(moving);
		if(!moving->no_move_to_standing() && !portal.no_move_to_standing) {
			moving->move_to_standing(fresh, 10000);
		}
		moving->handle_event("enter_level");
	}
}

// The new level becomes the one that runs. Throws multiplayer_exception
// when it has another number of player slots.
bool level_runner::switch_to_level(const level::portal &portal, const level_ptr &fresh)
{
	if(lvl_->players().size() == fresh->players().size()) {
		lvl_ = fresh;
		last_draw_position() = screen_position();
		custom_object::run_garbage_collection();
		if(portal.transition == "flip") {
			transition_scene(*lvl_, last_draw_position(), false, flip_transition);
		}
		if(editor_) {
			// The editor follows the player: its edits go to the level
			// that runs now.
			follow_with_editor();
		}
		return true;
	}
	lvl_ = fresh;
	done_ = true;
	throw multiplayer_exception();
}

bool level_runner::portal_level_reachable(const std::string &name)
{
	if(unreachable_levels_.count(name)) {
		return false;
	}
	if(level_file_exists(name)) {
		return true;
	}
	std::cerr << "PORTAL TO " << name << " NOT TAKEN: NO SUCH LEVEL IN THE MODULES; THE PLAYER STAYS IN " << lvl_->id()
	          << "\n";
	unreachable_levels_.insert(name);
	return false;
}

bool level_runner::handle_end_game()
{
	if(!lvl_->end_game()) {
		return false;
	}
	transition_scene(*lvl_, last_draw_position(), false, fade_transition);

	static const SDL_Color white = {255, 255, 255, 255};
	const std::string text = "to be continued...";
	const graphics::texture t = font::render_text(text, white, 48);
	const int n = static_cast<int>(text.size());
	const SDL_Color black = {0, 0, 0, 255};
	for(int i = 0; i <= n; ++i) {
		const SDL_Rect screen = {0, 0, Uint16(graphics::screen_width()), Uint16(graphics::screen_height())};
		graphics::draw_rect(screen, black, 255);
		const float part = float(i) / float(n);
		graphics::blit_texture(t, graphics::screen_width() / 2 - t.width() / 2,
		                       graphics::screen_height() / 2 - t.height() / 2, int(part * t.width()), t.height(), 0.0f,
		                       0.0f, 0.0f, part, 1.0f);
		SDL_GL_SwapBuffers();
		SDL_Delay(40);
	}

	// Waits for the player, sleeping between polls: the joystick buttons
	// send no events, so they are read each time. Closing the window ends
	// the run as a key does; the program goes on.
	bool noted = false;
	while(!noted) {
		SDL_Event event;
		while(SDL_PollEvent(&event)) {
			if(event.type == SDL_KEYDOWN || event.type == SDL_QUIT) {
				noted = true;
			}
		}
		joystick_update();
		for(int button = 0; button <= 5; ++button) {
			noted = noted || joystick_button(button);
		}
		if(!noted) {
			SDL_Delay(20);
		}
	}
	done_ = true;
	return true;
}

point video_resize_dimensions(int w, int h)
{
	w = std::max(1, w);
	h = std::max(1, h);
	if(preferences::proportional_resize()) {
		return point(w, h);
	}
	const int actual_w = std::max(1, preferences::actual_screen_width());
	const int actual_h = std::max(1, preferences::actual_screen_height());
	const int aspect = std::max(1, actual_w * 1000 / actual_h);
	const int wanted = h * aspect / 1000;
	if(actual_w * actual_h >= w * h) {
		if(w < wanted) {
			h = w * 1000 / aspect;
		} else if(w > wanted) {
			w = wanted;
		}
	} else {
		if(w < wanted) {
			w = wanted;
		} else if(w > wanted) {
			h = w * 1000 / aspect;
		}
	}
	w = std::max(1, w);
	h = std::max(1, h);
	while(w * 1000 / h != aspect) {
		++w;
		h = std::max(1, w * 1000 / aspect);
	}
	return point(w, h);
}

void video_resize(const SDL_Event &event)
{
	const point size = video_resize_dimensions(event.resize.w, event.resize.h);
	if(preferences::proportional_resize()) {
		preferences::set_virtual_screen_width(size.x);
		preferences::set_virtual_screen_height(size.y);
	}
	preferences::set_actual_screen_width(size.x);
	preferences::set_actual_screen_height(size.y);
	if(!graphics::set_video_mode(size.x, size.y)) {
		std::cerr << "could not set the video mode " << size.x << "x" << size.y << "\n";
	}
}

namespace
{
// Called inside a catch block: the text of a level load's failure. Besides
// the content errors, a bad level may fail on its way in ways of its own: an
// image that does not load, an animation whose cells leave its image, an
// allocation refused for what it asks for. All of them end the load, not
// the game. False for anything else, which goes on up.
bool load_failure_text(std::string &text)
{
	try {
		throw;
	} catch(const graphics::load_image_error &e) {
		text = "could not load the image '" + e.key + "'";
	} catch(const frame::error &) {
		text = "an animation's cells lie outside its image";
	} catch(const std::bad_alloc &) {
		text = "out of memory: an allocation it asked for was refused";
	} catch(...) {
		return current_error_text(text);
	}
	return true;
}
} // namespace

level_ptr load_level_or_report(const std::string &name)
{
	try {
		const assert_recover_scope recover;
		// The level's scripts run under the limits of play: a type's
		// handlers are first evaluated as its objects are made.
		const load_script_limits limits;
		const level_load_screen progress(name);
		return level_ptr(load_level(name));
	} catch(...) {
		std::string text;
		if(!load_failure_text(text)) {
			throw;
		}
		std::cerr << "ERROR LOADING LEVEL " << name << ": " << text
		          << (text.empty() || text.back() != '\n' ? "\n" : "");
	}
	return level_ptr();
}
