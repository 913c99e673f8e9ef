#include "core/preferences.hpp"

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "core/secrets.hpp"

namespace preferences
{
namespace
{
struct settings {
	bool debug = true;
	bool run_failing_unit_tests = false;
	bool serialize_bad_objects = false;
	bool power_of_two_textures_only = false;
	bool use_16bpp_textures = false;
	bool use_pretty_scaling = false;
	bool compiling_levels = false;
	int actual_screen_width = 800, actual_screen_height = 600;
	std::string auto_save_file_path = "~/.tarnwick/autosave.cfg";
	int virtual_screen_width = 800, virtual_screen_height = 600;
	bool fullscreen = false, resizable = false;

	url_info server_url;
	std::string username, password;

	std::string user_data_path;
};

settings &current()
{
	static settings s;
	return s;
}

std::atomic<size_t> &value_size_setting()
{
	static std::atomic<size_t> value{size_t(1) << 24};
	return value;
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
void set_actual_screen_width(int value)
{
	current().actual_screen_width = value;
}
void set_actual_screen_height(int value)
{
	current().actual_screen_height = value;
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
	current().virtual_screen_width = value;
}
void set_virtual_screen_height(int value)
{
	current().virtual_screen_height = value;
}
int xypos_draw_mask()
{
	return current().virtual_screen_width > current().actual_screen_width ? -2 : -1;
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

const std::string &auto_save_file_path()
{
	std::cerr << "GET AUTOSAVE FILE PATH: " << current().auto_save_file_path << std::endl;
	return current().auto_save_file_path;
}

void set_auto_save_file_path(const std::string &path)
{
	current().auto_save_file_path = path;
}

bool double_scale()
{
	return (xypos_draw_mask() & 1) != 0;
}

bool sim_iphone()
{
	return false;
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

const std::string &user_data_path()
{
	std::string &path = current().user_data_path;
	if(path.empty()) {
		const char *home = std::getenv("HOME");
		path = std::string(home ? home : ".") + "/.tarnwick/";
	}
	return path;
}

void set_user_data_path(const std::string &path)
{
	current().user_data_path = path.empty() || path.back() == '/' ? path : path + "/";
}

namespace
{
std::string with_home_expanded(const std::string &path)
{
	const char *home = std::getenv("HOME");
	if(home && !path.empty() && path[0] == '~') {
		return home + path.substr(1);
	}
	return path;
}
} // namespace

void expand_data_paths()
{
	current().user_data_path = with_home_expanded(current().user_data_path);
	current().auto_save_file_path = with_home_expanded(current().auto_save_file_path);
	std::cerr << "EXPAND DATA PATHS" << std::endl;
}

std::string dlc_path()
{
	return with_home_expanded("~/.tarnwick//dlc");
}

size_t max_value_size()
{
	return value_size_setting().load(std::memory_order_relaxed);
}

void set_max_value_size(size_t value)
{
	value_size_setting().store(value, std::memory_order_relaxed);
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
} // namespace preferences
