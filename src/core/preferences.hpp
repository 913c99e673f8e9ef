#pragma once
// The settings every layer reads: plain values with their getters and
// setters, one copy of each for the process. Every value has a fixed start
// value; nothing is read from the environment until expand_data_paths. The
// game shell (app/preferences) fills them from the command line and the
// preferences file; nothing here parses options, loads or saves, but the
// table below names the options and the file keys of the plain settings,
// so that a setting is added in one place.
//
// Written on the main thread only (start-up, then the setters); the
// statistics upload reads send_stats when it starts.

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/service_ports.hpp"

// The table of the plain settings: X(type, name, start value, option,
// clear option, file key), nullptr where there is none; the comment above a
// row is its help. Each row gets `name()` and `set_name(value)` (numbers
// travel by value, texts and records by const reference). What the options
// do follows from the type:
// - bool: the option is a whole word that sets it, the clear option one
//   that clears it; the file key is read and written as a boolean.
// - std::string, url_info: "option=TEXT" sets it (a record from
//   parse_url(TEXT)); no clear option, no file key.
// - any other type: no option, no file key; the options that set it check
//   their values in app/preferences.
// Every option is named once across the table and the options of
// app/preferences, so the order of the rows decides nothing.
// clang-format off
#define TARNWICK_PREFERENCES(X) \
	/* Developer output such as the scripts' debug(...) messages. */ \
	X(bool, debug, true, "--debug", "--no-debug", nullptr) \
	/* Also run self-tests whose names end in "FAILS". */ \
	X(bool, run_failing_unit_tests, false, "--failing-tests", nullptr, nullptr) \
	/* Callables that cannot write themselves as formula text write a */ \
	/* placeholder instead of raising a type error. */ \
	X(bool, serialize_bad_objects, false, "--serialize-bad-objects", nullptr, nullptr) \
	/* Texture uploads ("--textures32_if_kb_memory_at_least" and */ \
	/* "--simiphone" also choose 16 bits). */ \
	X(bool, power_of_two_textures_only, false, "--potonly", nullptr, nullptr) \
	X(bool, use_16bpp_textures, false, "--textures16", "--textures32", nullptr) \
	X(bool, use_pretty_scaling, false, "--scale", nullptr, nullptr) \
	/* True only while the compile_levels utility runs: uploads keep their */ \
	/* pixels. */ \
	X(bool, compiling_levels, false, nullptr, nullptr, nullptr) \
	/* Window flags of the video mode ("--proportional-resize" sets both */ \
	/* resize flags). */ \
	X(bool, fullscreen, false, "--fullscreen", "--windowed", nullptr) \
	X(bool, resizable, false, "--resizable", "--no-resizable", nullptr) \
	X(bool, proportional_resize, false, nullptr, nullptr, nullptr) \
	/* Sound and music switches. */ \
	X(bool, no_sound, false, "--no-sound", "--sound", "no_sound") \
	X(bool, no_music, false, "--no-music", "--music", "no_music") \
	X(bool, editor_save_to_user_preferences, false, "--editor_save_to_user_preferences", nullptr, nullptr) \
	X(bool, show_debug_hitboxes, false, "--show-hitboxes", nullptr, nullptr) \
	X(bool, show_iphone_controls, false, "--show-controls", nullptr, "show_iphone_controls") \
	X(bool, no_iphone_controls, false, "--no-iphone-controls", nullptr, nullptr) \
	X(bool, reverse_ab, false, nullptr, nullptr, "reverse_ab") \
	/* "--simipad" makes it "ipad_2d". */ \
	X(std::string, control_scheme, "iphone_2d", nullptr, nullptr, nullptr) \
	/* "--compiled" / "--no-compiled" and "--edit" are main's options. */ \
	X(bool, load_compiled, false, nullptr, nullptr, nullptr) \
	X(bool, allow_autopause, false, "--autopause", "--no-autopause", "allow_autopause") \
	X(bool, edit_on_start, false, nullptr, nullptr, nullptr) \
	X(bool, show_fps, false, "--fps", "--no-fps", nullptr) \
	/* "--set-fps". */ \
	X(int, frame_time_millis, 20, nullptr, nullptr, nullptr) \
	X(bool, use_joystick, true, "--joystick", "--no-joystick", "joystick") \
	/* "--simiphone" / "--simipad". */ \
	X(bool, sim_iphone, false, nullptr, nullptr, nullptr) \
	X(bool, send_stats, true, "--send-stats", "--no-send-stats", nullptr) \
	/* The smallest int while no difficulty is forced ("--difficulty"). */ \
	X(int, force_difficulty, INT_MIN, nullptr, nullptr, nullptr) \
	X(bool, time_travel_enabled, false, "--time-travel", nullptr, nullptr) \
	X(bool, relay_through_server, false, "--relay", nullptr, nullptr) \
	/* A networked start that cannot reach a peer tries the 105 ports */ \
	/* around the one the rendezvous server saw only when asked to. */ \
	X(bool, multiplayer_port_scan, false, "--port-scan", nullptr, nullptr) \
	/* The turn-based server: http, the local machine, the port that */ \
	/* core/service_ports.hpp gives it, at start. */ \
	X(url_info, server_url, parse_url("http://localhost:" + std::to_string(service_ports::TBS_SERVER)), "--server", \
	  nullptr, nullptr) \
	/* The module server of the module client and the module utilities: */ \
	/* the local machine, at the port that core/service_ports.hpp gives it. */ \
	X(std::string, module_server_host, "localhost", "--module-server-host", nullptr, nullptr) \
	X(std::string, module_server_port, std::to_string(service_ports::MODULE_SERVER), "--module-server-port", \
	  nullptr, nullptr) \
	/* The user of the server and the module system; the password */ \
	/* ("--pass") has its own setter, below. */ \
	X(std::string, username, "", "--user", nullptr, nullptr) \
	/* Where statistics go: nothing leaves the process while the host it */ \
	/* would go to is empty, and both hosts are empty until configured. */ \
	X(std::string, stats_upload_host, "", "--stats-upload-host", nullptr, nullptr) \
	/* The statistics server's port in core/service_ports.hpp. */ \
	X(std::string, stats_upload_port, std::to_string(service_ports::STATS_SERVER), "--stats-upload-port", nullptr, \
	  nullptr) \
	/* Where the editor's "Refresh stats" fetches a level's statistics: a */ \
	/* statistics server answers them too. */ \
	X(std::string, stats_download_host, "", "--stats-download-host", nullptr, nullptr) \
	X(std::string, stats_download_port, "80", "--stats-download-port", nullptr, nullptr) \
	/* The path under which published statistics lie, beginning and */ \
	/* ending with "/"; the level id is appended. */ \
	X(std::string, stats_download_prefix, "/stats/", nullptr, nullptr, nullptr) \
	/* Where Alt+S sends screenshots. While the host is empty a screenshot */ \
	/* is only saved, never sent. */ \
	X(std::string, screenshot_upload_host, "", nullptr, nullptr, nullptr) \
	X(std::string, screenshot_upload_port, "80", nullptr, nullptr, nullptr)
// clang-format on

namespace preferences
{
// A URL in its parts: the query from "?" on (with it), the path from the
// first "/" after the host up to the "?", the protocol before "://", the
// host and the port.
struct url_info {
	std::string query, path, protocol, host, port;
};
// Splits a URL; without a port the port is "80"; without a "/" after the
// host no path. An empty text gives the empty record.
url_info parse_url(const std::string &url);

// How a value of the table is passed: numbers by value, the rest by const
// reference.
template <class T> using passed_as = typename std::conditional<std::is_scalar<T>::value, T, const T &>::type;

#define TARNWICK_DECLARE_PREFERENCE(type, name, start, option, clear_option, file_key)                                 \
	passed_as<type> name();                                                                                            \
	void set_##name(passed_as<type> value);
TARNWICK_PREFERENCES(TARNWICK_DECLARE_PREFERENCE)
#undef TARNWICK_DECLARE_PREFERENCE

// One row of the table, for the code that takes its options and file keys.
struct preference_row {
	const char *name;
	const char *option, *clear_option, *file_key;
	// A bool row's value; null for the other types.
	bool (*get_switch)();
	void (*set_switch)(bool value);
	// A text or record row's "option=TEXT"; null for the other types.
	void (*set_from_text)(const std::string &text);
};
// Every row, in the order of the table.
const std::vector<preference_row> &table();

// Flips show_debug_hitboxes (the editor).
void toggle_debug_hitboxes();

// The engine's version text, "1.2".
const std::string &version();

// The window (actual) and the drawing space (virtual), 800 x 600 at start.
int actual_screen_width();
int actual_screen_height();
int virtual_screen_width();
int virtual_screen_height();
// The virtual width sets the draw mask: -1 when it fits the window, else -2.
void set_virtual_screen_width(int value);
void set_virtual_screen_height(int value);
// While a screen_dimension_override_scope is alive the virtual size follows
// the window (and the mask becomes -1); otherwise the actual width sets the
// mask as the virtual width does.
void set_actual_screen_width(int value);
void set_actual_screen_height(int value);
// Both widths become 16:9 of their heights (truncated): 800 x 600 gives
// 1066 x 600.
void set_widescreen();
// All four sizes and the mask at once, for the options that pick a screen.
void set_screen_mode(int virtual_width, int virtual_height, int actual_width, int actual_height, int mask);
// ANDed onto drawing positions: -1 leaves them, -2 makes them even (while
// the virtual screen is wider than the window).
int xypos_draw_mask();
// True while the mask is -1 (its lowest bit set).
bool double_scale();
// Always false: no rotated screens.
bool screen_rotated();

// Draws at window size while alive (the editor): the virtual size becomes
// the actual one and is restored at the end. The mask is left alone. Scopes
// nest.
class screen_dimension_override_scope
{
public:
	screen_dimension_override_scope();
	~screen_dimension_override_scope();
	screen_dimension_override_scope(const screen_dimension_override_scope &) = delete;
	screen_dimension_override_scope &operator=(const screen_dimension_override_scope &) = delete;

private:
	int width_, height_;
};

// The preferences directory, ending in "/" ("~/.tarnwick/" at start), and
// the save files in it.
const std::string &user_data_path();
// Sets only the directory, leaving the save file paths (tests, tools).
void set_user_data_path(const std::string &path);
// Writes "SET PREFERENCES PATH: <path>"; the directory becomes the path
// (with a "/" appended when missing), the save files "save.cfg" and
// "autosave.cfg" in it.
void set_preferences_path(const std::string &path);
// set_preferences_path("~/." + id + "/"): the directory of a module or of
// the "id" of master-config.cfg. The id must be a plain name (letters,
// digits, '_' and '-'), so that it names one folder in the home directory;
// anything else fails an assertion and changes nothing.
void set_preferences_path_from_module(const std::string &id);
// The save file becomes the name in the preferences directory; writes
// "SET SAVE FILE PATH TO <path>".
void set_save_file_name(const std::string &name);
// Each call writes "GET SAVE FILE PATH: <path>" (or AUTOSAVE).
const std::string &save_file_path();
const std::string &auto_save_file_path();
void set_auto_save_file_path(const std::string &path);
// true when the preferences directory exists or could be made.
bool create_preferences_dir();

// "data/level/" at start; "--level-path" sets it and marks it given.
const std::string &level_path();
bool level_path_set();
void set_level_path(const std::string &path, bool given = true);

// Replaces a leading "~" by the home directory ($HOME, else the password
// database's entry of the user); unchanged when neither is known.
void expand_path(std::string &path);
// Expands the level path, the save file, the autosave file and the
// preferences directory, then writes "EXPAND DATA PATHS".
void expand_data_paths();
// Where downloaded modules live: "~/.tarnwick//dlc", or "dlc" in the folder
// "--config-path" names, expanded. It does not follow the preferences
// directory a module sets: a module installed there must stay where the
// next run, with another top module, finds it.
std::string dlc_path();
// The folder given with "--config-path" holds the downloaded modules from
// now on (before the modules load, so that they are found there); an empty
// path changes nothing.
void set_config_path_for_downloads(const std::string &config_path);

// The user's id for statistics; made from the time and a random number when
// asked for while it is 0.
int get_unique_user_id();
void set_unique_user_id(int id);

// "--pass"; empty at start. The password is never logged: error reports
// show it hidden.
const std::string &password();
void set_password(const std::string &password);

// Bounds on what content and scripts may cost, set from the command line
// ("--max-value-size=N", "--evaluation-time-limit=SECONDS",
// "--max-file-size=BYTES"). Any thread may read them; reads are relaxed
// atomics, as cheap as a plain load.
//
// The most elements of a list or map, or bytes of a string, that a formula
// operation (concatenation, repetition, merging) may produce: 2^24 by
// default. Past it the operation fails with a formula error.
namespace detail
{
// Constant-initialised, so it is ready before any other static starts;
// read inline, because the in-place steps of a fold ask at every step.
inline std::atomic<size_t> max_value_size{size_t(1) << 24};
} // namespace detail
inline size_t max_value_size()
{
	return detail::max_value_size.load(std::memory_order_relaxed);
}
void set_max_value_size(size_t value);

// How much processor time one top-level formula evaluation may use, in
// milliseconds: 30 s by default; 0 means no limit.
int64_t evaluation_time_limit_ms();
void set_evaluation_time_limit_ms(int64_t value);

// How much processor time one top-level evaluation may use while the game
// plays (an event handler, say), in milliseconds ("--handler-time-limit=MS"):
// 50 by default, so that a runaway handler costs a few frames, not the
// game; 0 means the evaluation time limit instead.
int64_t handler_time_limit_ms();
void set_handler_time_limit_ms(int64_t value);

// How much processor time all the evaluations of one cycle of play may use
// together, in milliseconds ("--cycle-time-limit=MS"): by default half a
// frame's length, so that many handlers that each stay within their own
// limit still leave the game its frame rate, and the frame's drawing its
// time; once spent, the rest of the cycle's handlers are skipped. 0 means
// no such budget.
int64_t cycle_time_limit_ms();
void set_cycle_time_limit_ms(int64_t value);

// How much processor time one event of a turn-based game may use on the
// server, its handlers and the events they fire together, in milliseconds
// ("--tbs-handler-time-limit=MS"): 100 by default, so that one game's
// runaway rule answers its sender with an error and keeps nobody else
// waiting; 0 means the evaluation time limit instead.
int64_t tbs_handler_time_limit_ms();
void set_tbs_handler_time_limit_ms(int64_t value);

// The largest content file that is read (documents, includes, module
// files): 256 MiB by default.
uint64_t max_content_file_size();
void set_max_content_file_size(uint64_t value);

// The largest request body the engine's HTTP servers take: 16 MiB by
// default; a longer one is refused with 413. A server reads it when it
// starts.
uint64_t max_request_body_size();
void set_max_request_body_size(uint64_t value);

// The largest reply the HTTP client takes, headers and body together
// ("--max-response-size=BYTES"): 64 MiB by default. A longer one, or one
// that declares a longer length, fails its request.
uint64_t max_response_size();
void set_max_response_size(uint64_t value);

// How long the engine's HTTP servers wait for the whole of one request,
// its headers and body together, in milliseconds
// ("--request-time-limit=SECONDS"): 60 s by default. A request that has not
// arrived by then is answered 408, however steadily its bytes trickle in;
// 0 leaves only the idle time-out.
int64_t request_time_limit_ms();
void set_request_time_limit_ms(int64_t value);

// The most bytes a module package may unpack to ("--max-package-size=BYTES"):
// 256 MiB by default. Building, publishing and installing refuse a larger
// package.
uint64_t max_package_size();
void set_max_package_size(uint64_t value);

// The most cells one tile layer of a level may hold, and all the hex maps
// of a level together ("--max-layer-tiles=N"): 2^20 by default. A layer
// with more is refused when it is read.
uint64_t max_layer_tiles();
void set_max_layer_tiles(uint64_t value);
} // namespace preferences
