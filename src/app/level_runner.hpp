#pragma once
// level_runner: plays one level, frame after frame, until the player quits,
// the game ends, the pause menu goes back to the title screen, or the player
// dies with no restore point. main builds one per level it starts, calls
// play_level, and decides what to load next from the result and the two
// strings it lent to the runner.
//
// The runner keeps what sits on the running level: the pause state and its
// title, the frame statistics, the screenshot upload and the debug console
// (Ctrl+D, in a level with a player). It has
// a place for the editor (with the history slider and trails). Portals, restarts after a death and
// the end-of-game screen run inside it (take_portal,
// handle_death_and_restart, handle_end_game), called by the play cycle, so
// that a level change keeps the same runner.
//
// Lives on its caller's stack; the three referenced objects must outlive it.
// Main thread only.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/frame_statistics.hpp"
#include "core/geometry.hpp"
#include "editing_widgets/console_dialog.hpp"
#include "gui/widget.hpp"
#include "ingame/pause_game_dialog.hpp"
#include "input/controls.hpp"
#include "input/key_state.hpp"
#include "level/level.hpp"
#include "level/screen_position.hpp"
#include "objects/level_view.hpp"

class editor;
class editor_resolution_manager;

class level_runner
{
public:
	level_runner(level_ptr &lvl, std::string &level_cfg, std::string &return_level_cfg);
	~level_runner();
	level_runner(const level_runner &) = delete;
	level_runner &operator=(const level_runner &) = delete;

	// The runner inside play_level, or null.
	static level_runner *get_current();

	// Makes the runner current for its lifetime, then the one that was
	// current before (also when an exception leaves). play_level holds one.
	class current_scope
	{
	public:
		explicit current_scope(level_runner &runner);
		~current_scope();
		current_scope(const current_scope &) = delete;
		current_scope &operator=(const current_scope &) = delete;

	private:
		level_runner *previous_;
	};

	// --- The play loop (defined with the play cycle). ---
	// Runs the level; returns quit_.
	bool play_level();
	// One frame; false when the run must stop at once.
	bool play_cycle();
	// One frame of time travel backwards.
	void reverse_cycle();

	// --- The steps of the play cycle, in order. ---
	// Lock-step bookkeeping and the background tasks' results.
	void prepare_cycle();
	// What the editor does in a cycle while open, and the reload of the
	// files changed on disk.
	void editor_step();
	// Whether the console or an editor panel holds the keyboard.
	bool keyboard_taken() const;
	// While the console or the editor has the keyboard, a lock that holds the player's
	// controls released for the rest of the cycle (typing does not move
	// the player); null otherwise.
	std::unique_ptr<controls::local_controls_lock> console_step();
	// Every waiting event routed (play_input.cpp); true when the pause menu
	// was asked for.
	bool route_input();
	// One event no object claimed: the game loop's keys, focus loss,
	// quitting, resizing and the mouse.
	void handle_play_event(const SDL_Event &event, bool &should_pause);
	// Mouse events to objects.
	void handle_mouse_events(const SDL_Event &event);
	// The level's cycle under the game's camera; or, while a message box is
	// up, the box's frame; or the paused frame's time skipped.
	void process_level();
	// Camera, scene and frame rate overlay, when the schedule lets the
	// cycle draw.
	void draw_frame(std::int64_t deadline);
	// The scene, the history trails drawn faint among its objects.
	void render_with_trails(const screen_position &pos);
	// The sleep to the deadline and the cycle's figures made current.
	void wait_for_deadline(std::int64_t deadline);

	// --- Pause. ---
	void toggle_pause();
	// "Paused\n\n\n(ctrl-p)" held while paused, fading over 25 frames after.
	void show_pause_title();
	// 2: a "quit" record when there is a player, then done and quit;
	// 3: done, with "titlescreen.cfg" to go back to; anything else: nothing.
	void handle_pause_game_result(PAUSE_GAME_RESULT result);

	// --- Editor, history slider and trails. ---
	void toggle_editor();
	void close_editor();
	// Opens the editor of the level over it; false, with the reason on
	// standard error, when the editor cannot open (play goes on without it).
	bool open_editor();
	// After an event the editor handled: the level it asked for (a new,
	// opened or listed level) is loaded and opened in its own editor when
	// the unsaved edits allow; the editor that asked closes when it was
	// refused or the level did not load.
	void follow_editor_request();
	// After a portal: the editor moves to the level the runner now plays,
	// or closes when that level cannot be edited.
	void follow_with_editor();
	// The open editor, or null.
	editor *get_editor() const { return editor_; }
	void update_history_slider();
	void on_history_change(double position);
	void update_history_trails();
	void toggle_history_trails();

	// --- Debug console. ---
	// Ctrl+D: opens the console for the level and its player (only in a
	// level with a player), or closes the open one.
	void toggle_console();
	// A press while the console is open: the object under the pointer, if
	// any, becomes the console's focus; objects hear nothing of it.
	void pick_console_object();
	const debug_console::console_dialog_ptr &console() const { return console_; }

	// --- Window resize: tells the player object "window_resize". ---
	void on_window_resize(const SDL_Event &event);

	// --- Transitions, steps of the play cycle. ---
	// Notices the death of the single player and, 30 cycles later, restarts
	// from the restore point. False when the cycle must end at once and
	// return false (no restore point, or no player left to restart).
	bool handle_death_and_restart();
	// Takes the level's portal when there is one. True when the cycle must
	// end at once, returning !done(). Throws multiplayer_exception after a
	// change to a level with another number of player slots.
	bool take_portal();
	// Whether a portal may lead to the level: false, reported once per
	// level, for one that no module holds or that did not load before; the
	// player then stays where it is.
	bool portal_level_reachable(const std::string &name);
	// Shows the end-of-game screen when the level's end-of-game flag is set
	// and waits for a key, a joystick button or the window closing. True
	// when it was shown; the cycle then ends at once, returning true.
	bool handle_end_game();

	bool paused() const { return paused_; }
	bool done() const { return done_; }
	bool quit() const { return quit_; }
	int cycle() const { return cycle_; }
	int die_at() const { return die_at_; }
	const std::vector<entity_ptr> &history_trails() const { return history_trails_; }
	const gui::widget_ptr &history_slider() const { return history_slider_; }
	const gui::widget_ptr &history_button() const { return history_button_; }

private:
	friend struct level_runner_probe;

	// Steps of take_portal.
	void move_within_level(const level::portal &portal);
	void leave_through(const level::portal &portal);
	point arrive_through(const level::portal &portal, level &fresh);
	void bring_player_through(const level::portal &portal, level &fresh, const point &dest);
	bool switch_to_level(const level::portal &portal, const level_ptr &fresh);

	level_ptr &lvl_;
	std::string &level_cfg_;
	std::string &return_level_cfg_;
	bool quit_;
	frame_statistics stats_;
	int nskip_draw_;
	key_state key_;
	// Cycles run while not paused; the frame schedule is built on it.
	int cycle_;
	// cycle_ when the single player was seen dead; negative: not dying.
	int die_at_;
	// With the editor open, the editor's edit mode.
	bool paused_;
	bool done_;
	// Origin of the frame schedule, SDL ticks.
	Uint32 start_time_;
	// Milliseconds the schedule skips (pauses, message boxes, late cycles,
	// time travel, fast-forward); starts at minus the controls wait total.
	int pause_time_;
	// Not owned: editors live in a registry per level file. Null while the
	// editor is closed.
	editor *editor_;
	// Held so that the type may stay incomplete here; releasing it restores
	// the video mode.
	std::shared_ptr<editor_resolution_manager> editor_resolution_manager_;
	// The history slider and its "Trails" button, present only while paused
	// with the editor open; plain widgets until the slider and button exist.
	gui::widget_ptr history_slider_;
	gui::widget_ptr history_button_;
	std::vector<entity_ptr> history_trails_;
	std::string history_trails_label_;
	int history_trails_state_id_;
	int object_reloads_state_id_;
	int tile_rebuild_state_id_;
	// Cycles run with the editor open; the backgrounds are reloaded every
	// so many.
	int editor_cycles_;
	debug_console::console_dialog_ptr console_;
	// The levels portals led to that could not be entered.
	std::set<std::string> unreachable_levels_;
};

// A new video mode for a window resize event (SDL_VIDEORESIZE).
void video_resize(const SDL_Event &event);

// The level, or null when it cannot be read or fails a check while it is
// built: the failure is reported ("ERROR LOADING LEVEL <name>: ...") and
// nothing else is changed. A long load shows its progress (level_load_screen).
level_ptr load_level_or_report(const std::string &name);
// The window size video_resize chooses for a request of w x h from the
// present actual size: the request itself with proportional resize,
// otherwise the nearest size of the same aspect ratio; never below 1 x 1.
point video_resize_dimensions(int w, int h);

// Thrown by a level change to a level with another number of player slots,
// after the runner's level and level file name hold the new level; the
// caller starts a new run with it.
struct multiplayer_exception {
};
