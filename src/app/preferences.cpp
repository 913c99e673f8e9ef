#include "app/preferences.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "formula/game_registry.hpp"
#include "values/difficulty.hpp"
#include "values/variant.hpp"

namespace preferences
{
namespace
{
struct memory_info {
	int process_memory_kb;
	int free_memory_kb;
	int system_memory_kb;
};

// The machine's physical memory; false when it cannot be told.
bool query_memory_info(memory_info &info)
{
	const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
	if(pages <= 0 || page_size <= 0) {
		return false;
	}
	const long long kb = static_cast<long long>(pages) * page_size / 1024;
	info.process_memory_kb = 0;
	info.free_memory_kb = 0;
	info.system_memory_kb = kb > INT_MAX ? INT_MAX : static_cast<int>(kb);
	return true;
}

// The whole text as an optionally signed decimal int; false for anything
// else, an empty text and values outside int.
bool read_int(const std::string &text, int &out)
{
	static const boost::regex number("-?[0-9]+");
	if(!boost::regex_match(text, number)) {
		return false;
	}
	errno = 0;
	const long value = std::strtol(text.c_str(), nullptr, 10);
	if(errno == ERANGE || value < INT_MIN || value > INT_MAX) {
		return false;
	}
	out = static_cast<int>(value);
	return true;
}

variant &code_editor_value()
{
	static variant settings;
	return settings;
}
// The unsigned decimal number after `prefix`, when `arg` starts with it.
bool number_after(const std::string &arg, const char *prefix, unsigned long long &out)
{
	const std::string p(prefix);
	if(arg.compare(0, p.size(), p) != 0 || arg.size() == p.size()) {
		return false;
	}
	const char *digits = arg.c_str() + p.size();
	if(*digits < '0' || *digits > '9') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	out = std::strtoull(digits, &end, 10);
	return errno == 0 && *end == '\0';
}

// The switches of the limits on what content and scripts may cost; a
// malformed number is no such switch.
bool parse_limit_arg(const std::string &arg)
{
	unsigned long long n = 0;
	if(number_after(arg, "--max-value-size=", n)) {
		set_max_value_size(size_t(n));
	} else if(number_after(arg, "--evaluation-time-limit=", n) && n <= 1000000000ULL) {
		set_evaluation_time_limit_ms(int64_t(n) * 1000);
	} else if(number_after(arg, "--max-file-size=", n)) {
		set_max_content_file_size(uint64_t(n));
	} else if(number_after(arg, "--max-request-body=", n)) {
		set_max_request_body_size(uint64_t(n));
	} else {
		return false;
	}
	return true;
}
} // namespace

const variant &version_decimal()
{
	static const variant version_value(decimal::from_string(version()));
	return version_value;
}

game_registry &registry()
{
	return game_registry::instance();
}

variant code_editor_settings()
{
	return code_editor_value();
}

void set_code_editor_settings(const variant &settings)
{
	code_editor_value() = settings;
}

bool parse_arg(const std::string &arg)
{
	if(parse_limit_arg(arg)) {
		return true;
	}
	const std::size_t equals = arg.find('=');
	const std::string key = equals == std::string::npos ? "" : arg.substr(0, equals);
	const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);

	// Whole-word switches: each sets one value.
	struct switch_option {
		const char *name;
		void (*set)(bool);
		bool value;
	};
	static const switch_option switches_before_screens[] = {
	    {"--editor_save_to_user_preferences", set_editor_save_to_user_preferences, true},
	    {"--show-hitboxes", set_show_debug_hitboxes, true},
	    {"--show-controls", set_show_iphone_controls, true},
	    {"--scale", set_use_pretty_scaling, true},
	    {"--no-sound", set_no_sound, true},
	    {"--no-music", set_no_music, true},
	    {"--sound", set_no_sound, false},
	    {"--music", set_no_music, false},
	    {"--fullscreen", set_fullscreen, true},
	    {"--windowed", set_fullscreen, false},
	};
	static const switch_option switches_after_screens[] = {
	    {"--potonly", set_power_of_two_textures_only, true},
	    {"--textures16", set_use_16bpp_textures, true},
	    {"--textures32", set_use_16bpp_textures, false},
	};
	static const switch_option late_switches[] = {
	    {"--send-stats", set_send_stats, true},           {"--no-send-stats", set_send_stats, false},
	    {"--time-travel", set_time_travel_enabled, true}, {"--joystick", set_use_joystick, true},
	    {"--no-joystick", set_use_joystick, false},
	};
	static const switch_option last_switches[] = {
	    {"--relay", set_relay_through_server, true},
	    {"--failing-tests", set_run_failing_unit_tests, true},
	    {"--serialize-bad-objects", set_serialize_bad_objects, true},
	    {"--no-autopause", set_allow_autopause, false},
	    {"--autopause", set_allow_autopause, true},
	};
	const auto take_switch = [&arg](const auto &table) {
		for(const switch_option &option : table) {
			if(arg == option.name) {
				option.set(option.value);
				return true;
			}
		}
		return false;
	};

	if(key == "--level-path") {
		set_level_path(value + "/");
		return true;
	}
	if(take_switch(switches_before_screens)) {
		return true;
	}
	if(arg == "--proportional-resize") {
		set_resizable(true);
		set_proportional_resize(true);
		return true;
	}
	if(arg == "--resizable" || arg == "--no-resizable") {
		set_resizable(arg == "--resizable");
		return true;
	}
	if(arg == "--widescreen") {
		set_widescreen();
		return true;
	}
	if(arg == "--bigscreen") {
		set_screen_mode(actual_screen_width(), actual_screen_height(), actual_screen_width(), actual_screen_height(),
		                xypos_draw_mask());
		return true;
	}
	if(take_switch(switches_after_screens)) {
		return true;
	}
	if(key == "--textures32_if_kb_memory_at_least") {
		const long required = std::strtol(value.c_str(), nullptr, 10);
		memory_info info;
		if(query_memory_info(info)) {
			const bool use16 = info.system_memory_kb < required;
			set_use_16bpp_textures(use16);
			std::cerr << "USING " << (use16 ? 16 : 32) << "bpp TEXTURES BECAUSE SYSTEM HAS " << info.system_memory_kb
			          << "KB AND " << required << "KB REQUIRED FOR 32bpp TEXTURES\n";
		} else {
			set_use_16bpp_textures(true);
			std::cerr << "USING 16bpp TEXTURES BECAUSE WE COULD NOT DISCOVER HOW MUCH MEMORY THE SYSTEM HAS\n";
		}
		return true;
	}
	if(arg == "--debug" || arg == "--no-debug") {
		set_debug(arg == "--debug");
		return true;
	}
	if(arg == "--simiphone") {
		set_sim_iphone(true);
		set_screen_mode(960, 640, 480, 320, -2);
		set_use_16bpp_textures(true);
		return true;
	}
	if(arg == "--simipad") {
		set_sim_iphone(true);
		set_control_scheme("ipad_2d");
		set_screen_mode(1024, 768, 1024, 768, -1);
		return true;
	}
	if(arg == "--no-iphone-controls") {
		set_no_iphone_controls(true);
		return true;
	}
	if(arg == "--wvga") {
		set_screen_mode(800, 480, 800, 480, -1);
		return true;
	}
	if(arg == "--native") {
		const int aw = actual_screen_width(), ah = actual_screen_height();
		set_screen_mode(2 * aw, 2 * ah, aw, ah, aw >= 2 * aw ? -1 : -2);
		return true;
	}
	if(arg == "--fps" || arg == "--no-fps") {
		set_show_fps(arg == "--fps");
		return true;
	}
	if(key == "--set-fps" && !value.empty()) {
		int fps = 0;
		ASSERT_MSG(read_int(value, fps) && fps > 0,
		           "--set-fps needs a positive whole number of frames per second, not '", value, "'");
		set_frame_time_millis(1000 / fps);
		std::cerr << "FPS: " << value << " = " << frame_time_millis() << "ms/frame\n";
		return true;
	}
	if(key == "--config-path" && !value.empty()) {
		set_preferences_path(value);
		return true;
	}
	if(take_switch(late_switches)) {
		return true;
	}
	if(key == "--server") {
		set_server_url(parse_url(value));
		return true;
	}
	if(key == "--user") {
		set_username(value);
		return true;
	}
	if(key == "--pass") {
		set_password(value);
		return true;
	}
	if(take_switch(last_switches)) {
		return true;
	}
	if(key == "--difficulty" && !value.empty()) {
		int number = 0;
		if(read_int(value, number)) {
			set_force_difficulty(number);
		} else {
			static const boost::regex digits("-?[0-9]+");
			ASSERT_MSG(!boost::regex_match(value, digits), "--difficulty: the number '", value, "' is out of range");
			set_force_difficulty(difficulty_from_string(value));
		}
		return true;
	}
	return false;
}
} // namespace preferences
