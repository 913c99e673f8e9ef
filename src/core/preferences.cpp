#include "core/preferences.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <random>

#include <pwd.h>
#include <unistd.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/secrets.hpp"
#include "core/service_ports.hpp"

namespace preferences
{
namespace
{
const char *const DEFAULT_PREFERENCES_PATH = "~/.tarnwick/";

struct settings {
	bool debug = true;
	bool run_failing_unit_tests = false;
	bool serialize_bad_objects = false;
	bool power_of_two_textures_only = false;
	bool use_16bpp_textures = false;
	bool use_pretty_scaling = false;
	bool compiling_levels = false;

	int actual_screen_width = 800, actual_screen_height = 600;
	int virtual_screen_width = 800, virtual_screen_height = 600;
	int xypos_draw_mask = actual_screen_width >= virtual_screen_width ? -1 : -2;
	int override_scopes = 0;
	bool fullscreen = false, resizable = false, proportional_resize = false;

	std::string preferences_path = DEFAULT_PREFERENCES_PATH;
	std::string save_file_path = preferences_path + "save.cfg";
	std::string auto_save_file_path = preferences_path + "autosave.cfg";
	std::string level_path = "data/level/";
	bool level_path_set = false;

	int unique_user_id = 0;
	bool no_sound = false, no_music = false;
	bool editor_save_to_user_preferences = false;
	bool show_debug_hitboxes = false;
	bool show_iphone_controls = false, no_iphone_controls = false;
	bool reverse_ab = false;
	std::string control_scheme = "iphone_2d";
	bool load_compiled = false;
	bool allow_autopause = false;
	bool edit_on_start = false;
	bool show_fps = false;
	int frame_time_millis = 20;
	bool use_joystick = true;
	bool sim_iphone = false;
	bool send_stats = true;
	int force_difficulty = INT_MIN;
	bool time_travel_enabled = false;
	bool relay_through_server = false;

	// --- HTTP servers: client defaults from the port table ---
	url_info server_url = parse_url("http://localhost:" + std::to_string(service_ports::TBS_SERVER));
	std::string stats_upload_port = std::to_string(service_ports::STATS_SERVER);
	// --- end HTTP servers ---
	std::string username, password;
	std::string stats_upload_host;
	std::string stats_download_host, stats_download_port = "80", stats_download_prefix = "/stats/";
	std::string screenshot_upload_host, screenshot_upload_port = "80";
};

settings &current()
{
	static settings s;
	return s;
}

std::string home_directory()
{
	if(const char *home = std::getenv("HOME")) {
		return home;
	}
	if(const passwd *entry = getpwuid(getuid())) {
		if(entry->pw_dir) {
			return entry->pw_dir;
		}
	}
	return "";
}

std::atomic<int64_t> &evaluation_time_setting()
{
	static std::atomic<int64_t> value{30000};
	return value;
}

std::atomic<uint64_t> &file_size_setting()
{
	static std::atomic<uint64_t> value{uint64_t(256) << 20};
	return value;
}
} // namespace

bool debug()
{
	return current().debug;
}
void set_debug(bool value)
{
	current().debug = value;
}
bool run_failing_unit_tests()
{
	return current().run_failing_unit_tests;
}
void set_run_failing_unit_tests(bool value)
{
	current().run_failing_unit_tests = value;
}
bool serialize_bad_objects()
{
	return current().serialize_bad_objects;
}
void set_serialize_bad_objects(bool value)
{
	current().serialize_bad_objects = value;
}
bool power_of_two_textures_only()
{
	return current().power_of_two_textures_only;
}
void set_power_of_two_textures_only(bool value)
{
	current().power_of_two_textures_only = value;
}
bool use_16bpp_textures()
{
	return current().use_16bpp_textures;
}
void set_use_16bpp_textures(bool value)
{
	current().use_16bpp_textures = value;
}
bool use_pretty_scaling()
{
	return current().use_pretty_scaling;
}
void set_use_pretty_scaling(bool value)
{
	current().use_pretty_scaling = value;
}
bool compiling_levels()
{
	return current().compiling_levels;
}
void set_compiling_levels(bool value)
{
	current().compiling_levels = value;
}

int actual_screen_width()
{
	return current().actual_screen_width;
}
int actual_screen_height()
{
	return current().actual_screen_height;
}
int virtual_screen_width()
{
	return current().virtual_screen_width;
}
int virtual_screen_height()
{
	return current().virtual_screen_height;
}

void set_virtual_screen_width(int value)
{
	settings &s = current();
	s.virtual_screen_width = value;
	s.xypos_draw_mask = value <= s.actual_screen_width ? -1 : -2;
}

void set_virtual_screen_height(int value)
{
	current().virtual_screen_height = value;
}

void set_actual_screen_width(int value)
{
	settings &s = current();
	s.actual_screen_width = value;
	if(s.override_scopes > 0) {
		s.virtual_screen_width = value;
		s.xypos_draw_mask = -1;
	} else {
		s.xypos_draw_mask = value >= s.virtual_screen_width ? -1 : -2;
	}
}

void set_actual_screen_height(int value)
{
	settings &s = current();
	s.actual_screen_height = value;
	if(s.override_scopes > 0) {
		s.virtual_screen_height = value;
	}
}

void set_widescreen()
{
	settings &s = current();
	s.virtual_screen_width = s.virtual_screen_height * 16 / 9;
	s.actual_screen_width = s.actual_screen_height * 16 / 9;
	s.xypos_draw_mask = s.virtual_screen_width <= s.actual_screen_width ? -1 : -2;
}

void set_screen_mode(int virtual_width, int virtual_height, int actual_width, int actual_height, int mask)
{
	settings &s = current();
	s.virtual_screen_width = virtual_width;
	s.virtual_screen_height = virtual_height;
	s.actual_screen_width = actual_width;
	s.actual_screen_height = actual_height;
	s.xypos_draw_mask = mask;
}

int xypos_draw_mask()
{
	return current().xypos_draw_mask;
}

bool double_scale()
{
	return (current().xypos_draw_mask & 1) != 0;
}

bool screen_rotated()
{
	return false;
}

screen_dimension_override_scope::screen_dimension_override_scope()
    : width_(current().virtual_screen_width), height_(current().virtual_screen_height)
{
	settings &s = current();
	++s.override_scopes;
	s.virtual_screen_width = s.actual_screen_width;
	s.virtual_screen_height = s.actual_screen_height;
}

screen_dimension_override_scope::~screen_dimension_override_scope()
{
	settings &s = current();
	--s.override_scopes;
	s.virtual_screen_width = width_;
	s.virtual_screen_height = height_;
}

bool fullscreen()
{
	return current().fullscreen;
}
void set_fullscreen(bool value)
{
	current().fullscreen = value;
}
bool resizable()
{
	return current().resizable;
}
void set_resizable(bool value)
{
	current().resizable = value;
}
bool proportional_resize()
{
	return current().proportional_resize;
}
void set_proportional_resize(bool value)
{
	current().proportional_resize = value;
}

const std::string &user_data_path()
{
	return current().preferences_path;
}

void set_user_data_path(const std::string &path)
{
	current().preferences_path = path.empty() || path.back() == '/' ? path : path + "/";
}

void set_preferences_path(const std::string &path)
{
	std::cerr << "SET PREFERENCES PATH: " << path << "\n";
	settings &s = current();
	set_user_data_path(path);
	s.save_file_path = s.preferences_path + "save.cfg";
	s.auto_save_file_path = s.preferences_path + "autosave.cfg";
}

void set_preferences_path_from_module(const std::string &id)
{
	// The id comes from module files and master-config.cfg: "~/." + id must
	// stay one folder in the home directory.
	ASSERT_MSG(module::is_valid_module_id(id), "Invalid id for the preferences directory: '", id,
	           "': use only letters, digits, '_' and '-'");
	set_preferences_path("~/." + id + "/");
}

void set_save_file_name(const std::string &name)
{
	settings &s = current();
	s.save_file_path = s.preferences_path + name;
	std::cerr << "SET SAVE FILE PATH TO " << s.save_file_path << "\n";
}

const std::string &save_file_path()
{
	std::cerr << "GET SAVE FILE PATH: " << current().save_file_path << std::endl;
	return current().save_file_path;
}

const std::string &auto_save_file_path()
{
	std::cerr << "GET AUTOSAVE FILE PATH: " << current().auto_save_file_path << std::endl;
	return current().auto_save_file_path;
}

void set_auto_save_file_path(const std::string &path)
{
	current().auto_save_file_path = path;
}

bool create_preferences_dir()
{
	return !sys::get_dir(current().preferences_path).empty();
}

const std::string &level_path()
{
	return current().level_path;
}
bool level_path_set()
{
	return current().level_path_set;
}
void set_level_path(const std::string &path, bool given)
{
	current().level_path = path;
	current().level_path_set = given;
}

void expand_path(std::string &path)
{
	if(path.empty() || path[0] != '~') {
		return;
	}
	const std::string home = home_directory();
	if(!home.empty()) {
		path = home + path.substr(1);
	}
}

void expand_data_paths()
{
	settings &s = current();
	expand_path(s.level_path);
	expand_path(s.save_file_path);
	expand_path(s.auto_save_file_path);
	expand_path(s.preferences_path);
	std::cerr << "EXPAND DATA PATHS\n";
}

std::string dlc_path()
{
	std::string path = std::string(DEFAULT_PREFERENCES_PATH) + "/dlc";
	expand_path(path);
	return path;
}

int get_unique_user_id()
{
	settings &s = current();
	if(s.unique_user_id == 0) {
		s.unique_user_id = static_cast<int>(std::time(nullptr)) ^ std::rand();
	}
	return s.unique_user_id;
}
void set_unique_user_id(int id)
{
	current().unique_user_id = id;
}

bool no_sound()
{
	return current().no_sound;
}
void set_no_sound(bool value)
{
	current().no_sound = value;
}
bool no_music()
{
	return current().no_music;
}
void set_no_music(bool value)
{
	current().no_music = value;
}
bool editor_save_to_user_preferences()
{
	return current().editor_save_to_user_preferences;
}
void set_editor_save_to_user_preferences(bool value)
{
	current().editor_save_to_user_preferences = value;
}
bool show_debug_hitboxes()
{
	return current().show_debug_hitboxes;
}
void set_show_debug_hitboxes(bool value)
{
	current().show_debug_hitboxes = value;
}
void toggle_debug_hitboxes()
{
	current().show_debug_hitboxes = !current().show_debug_hitboxes;
}
bool show_iphone_controls()
{
	return current().show_iphone_controls;
}
void set_show_iphone_controls(bool value)
{
	current().show_iphone_controls = value;
}
bool no_iphone_controls()
{
	return current().no_iphone_controls;
}
void set_no_iphone_controls(bool value)
{
	current().no_iphone_controls = value;
}
bool reverse_ab()
{
	return current().reverse_ab;
}
void set_reverse_ab(bool value)
{
	current().reverse_ab = value;
}
const std::string &control_scheme()
{
	return current().control_scheme;
}
void set_control_scheme(const std::string &scheme)
{
	current().control_scheme = scheme;
}
bool load_compiled()
{
	return current().load_compiled;
}
void set_load_compiled(bool value)
{
	current().load_compiled = value;
}
bool allow_autopause()
{
	return current().allow_autopause;
}
void set_allow_autopause(bool value)
{
	current().allow_autopause = value;
}
bool edit_on_start()
{
	return current().edit_on_start;
}
void set_edit_on_start(bool value)
{
	current().edit_on_start = value;
}
bool show_fps()
{
	return current().show_fps;
}
void set_show_fps(bool value)
{
	current().show_fps = value;
}
int frame_time_millis()
{
	return current().frame_time_millis;
}
void set_frame_time_millis(int value)
{
	current().frame_time_millis = value;
}
bool use_joystick()
{
	return current().use_joystick;
}
void set_use_joystick(bool value)
{
	current().use_joystick = value;
}
bool sim_iphone()
{
	return current().sim_iphone;
}
void set_sim_iphone(bool value)
{
	current().sim_iphone = value;
}
bool send_stats()
{
	return current().send_stats;
}
void set_send_stats(bool value)
{
	current().send_stats = value;
}
int force_difficulty()
{
	return current().force_difficulty;
}
void set_force_difficulty(int value)
{
	current().force_difficulty = value;
}
bool time_travel_enabled()
{
	return current().time_travel_enabled;
}
void set_time_travel_enabled(bool value)
{
	current().time_travel_enabled = value;
}
bool relay_through_server()
{
	return current().relay_through_server;
}
void set_relay_through_server(bool value)
{
	current().relay_through_server = value;
}

url_info parse_url(const std::string &u)
{
	url_info result;
	if(u.empty()) {
		return result;
	}
	const std::size_t end = u.size();
	const std::size_t q = std::min(u.find('?'), end);
	const std::size_t c = u.find(':');
	std::size_t host_start = 0;
	if(c != std::string::npos && end - c > 3 && u.compare(c, 3, "://") == 0) {
		result.protocol = u.substr(0, c);
		host_start = c + 3;
	}
	// Only a "/" before the query starts the path: one inside the query
	// would give a backwards path and a host running into the query.
	std::size_t s = std::min(u.find('/', host_start), end);
	if(s > q) {
		s = end;
	}
	const std::size_t host_end = s != end ? s : q;
	const std::size_t p = std::min(u.find(':', host_start), host_end);
	result.host = u.substr(host_start, p - host_start);
	if(p != end && u[p] == ':') {
		const std::size_t port_end = s != end ? s : q;
		result.port = u.substr(p + 1, port_end - (p + 1));
	} else {
		result.port = "80";
	}
	if(s != end) {
		result.path = u.substr(s, q - s);
	}
	if(q != end) {
		result.query = u.substr(q);
	}
	return result;
}

url_info server_url()
{
	return current().server_url;
}
void set_server_url(const url_info &url)
{
	current().server_url = url;
}

std::string username()
{
	return current().username;
}
std::string password()
{
	return current().password;
}
void set_username(const std::string &name)
{
	current().username = name;
}
void set_password(const std::string &password)
{
	current().password = password;
	// Error reports show any text holding it as hidden.
	set_secret("password", password);
}

const std::string &version()
{
	static const std::string text = "1.2";
	return text;
}

const std::string &stats_upload_host()
{
	return current().stats_upload_host;
}

void set_stats_upload_host(const std::string &host)
{
	current().stats_upload_host = host;
}

const std::string &stats_upload_port()
{
	return current().stats_upload_port;
}

void set_stats_upload_port(const std::string &port)
{
	current().stats_upload_port = port;
}

const std::string &screenshot_upload_host()
{
	return current().screenshot_upload_host;
}

void set_screenshot_upload_host(const std::string &host)
{
	current().screenshot_upload_host = host;
}

const std::string &screenshot_upload_port()
{
	return current().screenshot_upload_port;
}

void set_screenshot_upload_port(const std::string &port)
{
	current().screenshot_upload_port = port;
}

const std::string &stats_download_host()
{
	return current().stats_download_host;
}

void set_stats_download_host(const std::string &host)
{
	current().stats_download_host = host;
}

const std::string &stats_download_port()
{
	return current().stats_download_port;
}

void set_stats_download_port(const std::string &port)
{
	current().stats_download_port = port;
}

const std::string &stats_download_prefix()
{
	return current().stats_download_prefix;
}

void set_stats_download_prefix(const std::string &prefix)
{
	current().stats_download_prefix = prefix;
}

void set_max_value_size(size_t value)
{
	detail::max_value_size.store(value, std::memory_order_relaxed);
}

int64_t evaluation_time_limit_ms()
{
	return evaluation_time_setting().load(std::memory_order_relaxed);
}

void set_evaluation_time_limit_ms(int64_t value)
{
	evaluation_time_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_content_file_size()
{
	return file_size_setting().load(std::memory_order_relaxed);
}

void set_max_content_file_size(uint64_t value)
{
	file_size_setting().store(value, std::memory_order_relaxed);
}

// --- HTTP servers ---
namespace
{
std::atomic<uint64_t> &request_body_setting()
{
	static std::atomic<uint64_t> value{uint64_t(16) << 20};
	return value;
}
} // namespace

uint64_t max_request_body_size()
{
	return request_body_setting().load(std::memory_order_relaxed);
}

void set_max_request_body_size(uint64_t value)
{
	request_body_setting().store(value, std::memory_order_relaxed);
}
// --- end HTTP servers ---
} // namespace preferences
