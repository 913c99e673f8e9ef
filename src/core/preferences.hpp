#pragma once
// The settings every layer reads: plain values with their getters and
// setters, one copy of each for the process. Every value has a fixed start
// value; nothing is read from the environment until expand_data_paths. The
// game shell (app/preferences) fills them from the command line and the
// preferences file; nothing here parses options, loads or saves.
//
// Written on the main thread only (start-up, then the setters); the
// statistics upload reads send_stats when it starts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace preferences
{
// The engine's version text.
const std::string &version();

// The debug setting ("--debug" / "--no-debug"), on by default: developer
// output such as the scripts' debug(...) messages.
bool debug();
void set_debug(bool value);

// "--failing-tests": also run self-tests whose names end in "FAILS".
bool run_failing_unit_tests();
void set_run_failing_unit_tests(bool value);

// "--serialize-bad-objects": callables that cannot write themselves as
// formula text write a placeholder instead of raising a type error.
bool serialize_bad_objects();
void set_serialize_bad_objects(bool value);

// Texture uploads ("--potonly", "--textures16"/"--textures32", "--scale").
bool power_of_two_textures_only();
void set_power_of_two_textures_only(bool value);
bool use_16bpp_textures();
void set_use_16bpp_textures(bool value);
bool use_pretty_scaling();
void set_use_pretty_scaling(bool value);
// True only while the compile_levels utility runs: uploads keep their pixels.
bool compiling_levels();
void set_compiling_levels(bool value);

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

// Window flags of the video mode.
bool fullscreen();
void set_fullscreen(bool value);
bool resizable();
void set_resizable(bool value);
bool proportional_resize();
void set_proportional_resize(bool value);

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
// Where downloaded modules live: "~/.tarnwick//dlc", expanded. It does not
// follow a changed preferences directory.
std::string dlc_path();

// The user's id for statistics; made from the time and a random number when
// asked for while it is 0.
int get_unique_user_id();
void set_unique_user_id(int id);

// Sound and music switches (keys "no_sound", "no_music"; options).
bool no_sound();
void set_no_sound(bool value);
bool no_music();
void set_no_music(bool value);

bool editor_save_to_user_preferences();
void set_editor_save_to_user_preferences(bool value);
bool show_debug_hitboxes();
void set_show_debug_hitboxes(bool value);
void toggle_debug_hitboxes();
bool show_iphone_controls();
void set_show_iphone_controls(bool value);
bool no_iphone_controls();
void set_no_iphone_controls(bool value);
bool reverse_ab();
void set_reverse_ab(bool value);
// "iphone_2d" at start.
const std::string &control_scheme();
void set_control_scheme(const std::string &scheme);
bool load_compiled();
void set_load_compiled(bool value);
bool allow_autopause();
void set_allow_autopause(bool value);
bool edit_on_start();
void set_edit_on_start(bool value);
bool show_fps();
void set_show_fps(bool value);
// 20 at start.
int frame_time_millis();
void set_frame_time_millis(int value);
bool use_joystick();
void set_use_joystick(bool value);
// "--simiphone" / "--simipad".
bool sim_iphone();
void set_sim_iphone(bool value);
bool send_stats();
void set_send_stats(bool value);
// The smallest int while no difficulty is forced.
int force_difficulty();
void set_force_difficulty(int value);
bool time_travel_enabled();
void set_time_travel_enabled(bool value);
bool relay_through_server();
void set_relay_through_server(bool value);

// A URL in its parts: the query from "?" on (with it), the path from the
// first "/" after the host up to the "?", the protocol before "://", the
// host and the port.
struct url_info {
	std::string query, path, protocol, host, port;
};
// Splits a URL; without a port the port is "80"; without a "/" after the
// host no path. An empty text gives the empty record.
url_info parse_url(const std::string &url);
// The turn-based server: http, the local machine, the port that
// core/service_ports.hpp gives it, at start ("--server").
url_info server_url();
void set_server_url(const url_info &url);

// "--user" and "--pass"; empty at start. The password is never logged:
// error reports show it hidden.
std::string username();
std::string password();
void set_username(const std::string &name);
void set_password(const std::string &password);

// The engine's version text, "1.2".
const std::string &version();

// Where statistics go: nothing leaves the process while the host it would go
// to is empty, and both hosts are empty until configured.
const std::string &stats_upload_host();
void set_stats_upload_host(const std::string &host);
// The statistics server's port in core/service_ports.hpp by default.
const std::string &stats_upload_port();
void set_stats_upload_port(const std::string &port);
const std::string &stats_download_host();
void set_stats_download_host(const std::string &host);
// "80" by default.
const std::string &stats_download_port();
void set_stats_download_port(const std::string &port);
// The path under which published statistics lie, beginning and ending with
// "/"; the level id is appended. "/stats/" by default.
const std::string &stats_download_prefix();
void set_stats_download_prefix(const std::string &prefix);

// Where Alt+S sends screenshots. The host is empty until configured, and
// while it is empty a screenshot is only saved, never sent.
const std::string &screenshot_upload_host();
void set_screenshot_upload_host(const std::string &host);
// "80" by default.
const std::string &screenshot_upload_port();
void set_screenshot_upload_port(const std::string &port);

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

// The largest content file that is read (documents, includes, module
// files): 256 MiB by default.
uint64_t max_content_file_size();
void set_max_content_file_size(uint64_t value);

// --- HTTP servers ---
// The largest request body the engine's HTTP servers take
// ("--max-request-body=BYTES"): 16 MiB by default; a longer one is refused
// with 413. A server reads it when it starts.
uint64_t max_request_body_size();
void set_max_request_body_size(uint64_t value);
// --- end HTTP servers ---
} // namespace preferences
