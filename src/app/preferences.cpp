#include "app/preferences.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <set>
#include <utility>

#include <unistd.h>

#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/game_registry.hpp"
#include "values/difficulty.hpp"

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

// A limit given as an unsigned decimal number up to `most`, in units of
// `scale`; false for anything else.
template <class T, void (*set)(T), unsigned long long most = ULLONG_MAX, T scale = 1>
bool take_limit(const std::string &value)
{
	unsigned long long n = 0;
	if(!read_unsigned(value, n) || n > most) {
		return false;
	}
	set(T(n) * scale);
	return true;
}

// The options that do more than set one row of the table of
// core/preferences. A whole-word option is the whole argument; any other is
// the part before the first "=", and its take gets the rest. A take that
// answers false leaves the argument to the caller (an empty or malformed
// value that is no such option).
struct option {
	const char *name;
	bool whole_word;
	bool (*take)(const std::string &value);
};

const option OPTIONS[] = {
    // The limits on what content and scripts may cost.
    {"--max-value-size", false, take_limit<size_t, set_max_value_size>},
    {"--evaluation-time-limit", false, take_limit<int64_t, set_evaluation_time_limit_ms, 1000000000ULL, 1000>},
    {"--handler-time-limit", false, take_limit<int64_t, set_handler_time_limit_ms, 1000000000ULL>},
    {"--cycle-time-limit", false, take_limit<int64_t, set_cycle_time_limit_ms, 1000000000ULL>},
    {"--tbs-handler-time-limit", false, take_limit<int64_t, set_tbs_handler_time_limit_ms, 1000000000ULL>},
    {"--max-file-size", false, take_limit<uint64_t, set_max_content_file_size>},
    {"--max-request-body", false, take_limit<uint64_t, set_max_request_body_size>},
    {"--max-response-size", false, take_limit<uint64_t, set_max_response_size>},
    {"--max-layer-tiles", false, take_limit<uint64_t, set_max_layer_tiles>},
    {"--request-time-limit", false, take_limit<int64_t, set_request_time_limit_ms, 1000000000ULL, 1000>},
    {"--max-package-size", false, take_limit<uint64_t, set_max_package_size>},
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
    {"--pass", false,
     [](const std::string &value) {
	     set_password(value);
	     return true;
     }},
    {"--difficulty", false, take_difficulty},
};

// Each option is named once across the table and OPTIONS, so that the order
// in which parse_arg looks at them decides nothing.
bool option_names_are_distinct()
{
	std::set<std::string> names;
	const auto add = [&names](const char *name) {
		ASSERT_MSG(!name || names.insert(name).second, "The option ", name, " is named twice");
	};
	for(const preference_row &row : table()) {
		add(row.option);
		add(row.clear_option);
	}
	for(const option &entry : OPTIONS) {
		add(entry.name);
	}
	return true;
}
} // namespace

game_registry &registry()
{
	return game_registry::instance();
}

bool parse_arg(const std::string &arg)
{
	static const bool distinct = option_names_are_distinct();
	(void)distinct;
	const std::size_t equals = arg.find('=');
	const bool has_value = equals != std::string::npos;
	for(const preference_row &row : table()) {
		if(row.set_switch) {
			for(const bool value : {true, false}) {
				const char *name = value ? row.option : row.clear_option;
				if(name && arg == name) {
					row.set_switch(value);
					return true;
				}
			}
		} else if(row.set_from_text && row.option && has_value && arg.compare(0, equals, row.option) == 0) {
			row.set_from_text(arg.substr(equals + 1));
			return true;
		}
	}
	for(const option &entry : OPTIONS) {
		if(entry.whole_word ? arg == entry.name : has_value && arg.compare(0, equals, entry.name) == 0) {
			return entry.take(entry.whole_word ? std::string() : arg.substr(equals + 1));
		}
	}
	return false;
}

std::vector<std::string> option_names()
{
	std::vector<std::string> names;
	for(const preference_row &row : table()) {
		for(const char *name : {row.option, row.clear_option}) {
			if(name) {
				names.push_back(name);
			}
		}
	}
	for(const option &entry : OPTIONS) {
		names.push_back(entry.name);
	}
	return names;
}
} // namespace preferences
