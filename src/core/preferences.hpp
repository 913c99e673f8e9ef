#pragma once
// The settings every layer reads: plain values with their getters and
// setters. The game shell (app/preferences) fills them from the command line;
// nothing here parses, loads or saves.

#include <cstddef>
#include <cstdint>
#include <string>

namespace preferences
{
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

// The window (actual) and the drawing space (virtual), 800 x 600 by default.
int actual_screen_width();
int actual_screen_height();
void set_actual_screen_width(int value);
void set_actual_screen_height(int value);
int virtual_screen_width();
int virtual_screen_height();
void set_virtual_screen_width(int value);
void set_virtual_screen_height(int value);
// ANDed onto drawing positions: -2 (even positions, whole window pixels)
// while the virtual screen is wider than the window, else -1.
int xypos_draw_mask();
// Window flags of the video mode.
bool fullscreen();
void set_fullscreen(bool value);
bool resizable();
void set_resizable(bool value);

// Where the autosave goes ("~/.tarnwick/autosave.cfg" until the data paths
// are expanded or set). Each call writes "GET AUTOSAVE FILE PATH: <path>".
const std::string &auto_save_file_path();
void set_auto_save_file_path(const std::string &path);

// True unless the virtual screen is wider than the window.
bool double_scale();
// "--simiphone" / "--simipad".
bool sim_iphone();

// The "--server" address, split into its parts.
struct url_info {
	std::string query, path, protocol, host;
	// "80" when none was given.
	std::string port = "80";
};
url_info server_url();
void set_server_url(const url_info &url);

// "--user" and "--pass"; empty by default. The password is never logged.
std::string username();
std::string password();
void set_username(const std::string &name);
void set_password(const std::string &password);

// The user's preferences folder, ending in "/": "~/.tarnwick/" with "~"
// replaced by $HOME unless set.
const std::string &user_data_path();
void set_user_data_path(const std::string &path);
// Replaces a leading "~" by $HOME in the stored paths (preferences folder,
// autosave file), then writes "EXPAND DATA PATHS".
void expand_data_paths();
// Where downloaded modules live: "~/.tarnwick//dlc" with "~" replaced by
// $HOME. It does not follow a changed preferences folder.
std::string dlc_path();

// Bounds on what content and scripts may cost, set from the command line
// ("--max-value-size=N", "--evaluation-time-limit=SECONDS",
// "--max-file-size=BYTES"). Any thread may read them; reads are relaxed
// atomics, as cheap as a plain load.
//
// The most elements of a list or map, or bytes of a string, that a formula
// operation (concatenation, repetition, merging) may produce: 2^24 by
// default. Past it the operation fails with a formula error.
size_t max_value_size();
void set_max_value_size(size_t value);

// How much processor time one top-level formula evaluation may use, in
// milliseconds: 30 s by default; 0 means no limit.
int64_t evaluation_time_limit_ms();
void set_evaluation_time_limit_ms(int64_t value);

// The largest content file that is read (documents, includes, module
// files): 256 MiB by default.
uint64_t max_content_file_size();
void set_max_content_file_size(uint64_t value);
} // namespace preferences
