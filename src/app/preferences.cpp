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
// The whole text as an unsigned decimal number, beginning with a digit.
bool read_unsigned(const std::string &text, unsigned long long &out)
{
	if(text.empty() || text[0] < '0' || text[0] > '9') {
		return false;
	}
	char *end = nullptr;
	errno = 0;
	out = std::strtoull(text.c_str(), &end, 10);
	return errno == 0 && *end == '\0';
}

// The difficulty given as a number, or else as a name of the difficulty
// table.
bool take_difficulty(const std::string &value)
{
	if(value.empty()) {
		return false;
	}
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

bool take_textures32_if_kb_memory_at_least(const std::string &value)
{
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

bool take_fps(const std::string &value)
{
	if(value.empty()) {
		return false;
	}
	int fps = 0;
	ASSERT_MSG(read_int(value, fps) && fps > 0, "--set-fps needs a positive whole number of frames per second, not '",
	           value, "'");
	set_frame_time_millis(1000 / fps);
	std::cerr << "FPS: " << value << " = " << frame_time_millis() << "ms/frame\n";
	return true;
}

// The options that do more than set one switch of core/preferences. A
// whole-word option is the whole argument; any other is the part before the
// first "=", and its take gets the rest. A take that answers false leaves
// the argument to the caller (an empty or malformed value that is no such
// option).
struct option {
	const char *name;
	bool whole_word;
	bool (*take)(const std::string &value);
};

const option OPTIONS[] = {
    // The limits on what content and scripts may cost.
    {"--max-value-size", false,
     [](const std::string &value) {
	     unsigned long long n = 0;
	     if(!read_unsigned(value, n)) {
		     return false;
	     }
	     set_max_value_size(size_t(n));
	     return true;
     }},
    {"--evaluation-time-limit", false,
     [](const std::string &value) {
	     unsigned long long n = 0;
	     if(!read_unsigned(value, n) || n > 1000000000ULL) {
		     return false;
	     }
	     set_evaluation_time_limit_ms(int64_t(n) * 1000);
	     return true;
     }},
    {"--max-file-size", false,
     [](const std::string &value) {
	     unsigned long long n = 0;
	     if(!read_unsigned(value, n)) {
		     return false;
	     }
	     set_max_content_file_size(uint64_t(n));
	     return true;
     }},

    {"--level-path", false,
     [](const std::string &value) {
	     set_level_path(value + "/");
	     return true;
     }},
    {"--proportional-resize", true,
     [](const std::string &) {
	     set_resizable(true);
	     set_proportional_resize(true);
	     return true;
     }},
    {"--widescreen", true,
     [](const std::string &) {
	     set_widescreen();
	     return true;
     }},
    {"--bigscreen", true,
     [](const std::string &) {
	     set_screen_mode(actual_screen_width(), actual_screen_height(), actual_screen_width(), actual_screen_height(),
	                     xypos_draw_mask());
	     return true;
     }},
    {"--textures32_if_kb_memory_at_least", false, take_textures32_if_kb_memory_at_least},
    {"--simiphone", true,
     [](const std::string &) {
	     set_sim_iphone(true);
	     set_screen_mode(960, 640, 480, 320, -2);
	     set_use_16bpp_textures(true);
	     return true;
     }},
    {"--simipad", true,
     [](const std::string &) {
	     set_sim_iphone(true);
	     set_control_scheme("ipad_2d");
	     set_screen_mode(1024, 768, 1024, 768, -1);
	     return true;
     }},
    {"--wvga", true,
     [](const std::string &) {
	     set_screen_mode(800, 480, 800, 480, -1);
	     return true;
     }},
    {"--native", true,
     [](const std::string &) {
	     const int aw = actual_screen_width(), ah = actual_screen_height();
	     set_screen_mode(2 * aw, 2 * ah, aw, ah, aw >= 2 * aw ? -1 : -2);
	     return true;
     }},
    {"--set-fps", false, take_fps},
    {"--config-path", false,
     [](const std::string &value) {
	     if(value.empty()) {
		     return false;
	     }
	     set_preferences_path(value);
	     return true;
     }},
    {"--server", false,
     [](const std::string &value) {
	     set_server_url(parse_url(value));
	     return true;
     }},
    {"--user", false,
     [](const std::string &value) {
	     set_username(value);
	     return true;
     }},
    {"--pass", false,
     [](const std::string &value) {
	     set_password(value);
	     return true;
     }},
    {"--difficulty", false, take_difficulty},
};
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
	for(const switch_info &entry : switches()) {
		for(const bool value : {true, false}) {
			const char *name = value ? entry.set_option : entry.clear_option;
			if(name && arg == name) {
				entry.set(value);
				return true;
			}
		}
	}
	const std::size_t equals = arg.find('=');
	for(const option &entry : OPTIONS) {
		if(entry.whole_word ? arg == entry.name
		                    : equals != std::string::npos && arg.compare(0, equals, entry.name) == 0) {
			return entry.take(entry.whole_word ? std::string() : arg.substr(equals + 1));
		}
	}
	return false;
}
} // namespace preferences
