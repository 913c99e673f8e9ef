/*
 * Holds the program's settings and derives the values that depend on them. The table macro
 * TARNWICK_PREFERENCES is expanded several times, so one entry yields a member of settings, a
 * getter, a setter and a row of table(). These, the screen sizes and the paths share one unlocked
 * object behind current(), while the time and size limits are separate atomics. Paths may begin
 * with '~', so expand_data_paths has to run after they are set and before files are opened.
 */
#include "core/preferences.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <type_traits>

#include <pwd.h>
#include <unistd.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/secrets.hpp"

namespace preferences
{
namespace
{
const char *const DEFAULT_PREFERENCES_PATH = "~/.tarnwick/";

// Members are initialised in declaration order, which the derived ones rely on: the mask needs
// both widths and the save paths need preferences_path, so none may move above its source.
struct settings {
#define TARNWICK_PREFERENCE_MEMBER(type, name, start, option, clear_option, file_key) type name = start;
	TARNWICK_PREFERENCES(TARNWICK_PREFERENCE_MEMBER)
#undef TARNWICK_PREFERENCE_MEMBER

	int actual_screen_width = 800, actual_screen_height = 600;
	int virtual_screen_width = 800, virtual_screen_height = 600;
	// As a bit mask, -1 keeps a number whole and -2 clears its lowest bit, so 7 & -2 is 6. The
	// starting widths are equal, which gives -1.
	int xypos_draw_mask = actual_screen_width >= virtual_screen_width ? -1 : -2;
	int override_scopes = 0;

	std::string preferences_path = DEFAULT_PREFERENCES_PATH;
	std::string save_file_path = preferences_path + "save.cfg";
	std::string auto_save_file_path = preferences_path + "autosave.cfg";
	std::string level_path = "data/level/";
	bool level_path_set = false;
	// The folder that holds the downloaded modules' folder ("dlc").
	std::string downloads_parent = DEFAULT_PREFERENCES_PATH;

	int unique_user_id = 0;
	std::string password;
};

// Built on first use, so initialisers of other static objects may call this too. Only that
// construction is guarded against threads; later reads and writes of the members are not.
settings &current()
{
	static settings s;
	return s;
}

// HOME wins over the password database, even when set to an empty text. An empty result makes
// expand_path leave its path alone.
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

// Each limit has its own atomic, so one thread can change it while another reads it. Relaxed order
// means that seeing a new limit says nothing about other settings made before it.
std::atomic<int64_t> &evaluation_time_setting()
{
	static std::atomic<int64_t> value{30000};
	return value;
}

std::atomic<int64_t> &handler_time_setting()
{
	static std::atomic<int64_t> value{50};
	return value;
}

std::atomic<uint64_t> &file_size_setting()
{
	static std::atomic<uint64_t> value{uint64_t(256) << 20};
	return value;
}

std::atomic<uint64_t> &request_body_setting()
{
	static std::atomic<uint64_t> value{uint64_t(16) << 20};
	return value;
}

std::atomic<uint64_t> &response_size_setting()
{
	static std::atomic<uint64_t> value{uint64_t(64) << 20};
	return value;
}

std::atomic<int64_t> &request_time_setting()
{
	static std::atomic<int64_t> value{60000};
	return value;
}

std::atomic<uint64_t> &package_size_setting()
{
	static std::atomic<uint64_t> value{uint64_t(256) << 20};
	return value;
}

// -1: a frame's length.
std::atomic<int64_t> &cycle_time_setting()
{
	static std::atomic<int64_t> value{-1};
	return value;
}

std::atomic<int64_t> &tbs_handler_time_setting()
{
	static std::atomic<int64_t> value{100};
	return value;
}

std::atomic<uint64_t> &layer_tiles_setting()
{
	static std::atomic<uint64_t> value{uint64_t(1) << 20};
	return value;
}

constexpr bool given(const char *text)
{
	return text != nullptr;
}

template <class T>
constexpr bool set_from_text_v = std::is_same<T, std::string>::value || std::is_same<T, url_info>::value;

void assign_text(std::string &to, const std::string &text)
{
	to = text;
}
void assign_text(url_info &to, const std::string &text)
{
	to = parse_url(text);
}

// With the member pointer as a template argument the lambdas capture nothing and reach the object
// through current() at each call. A bool gets the two switch functions, a string or URL the text
// one; for other types, such as int, all three stay null, so users of a row must test them.
template <class T, T settings::*member>
preference_row make_row(const char *name, const char *option, const char *clear_option, const char *file_key)
{
	preference_row row{name, option, clear_option, file_key, nullptr, nullptr, nullptr};
	if constexpr(std::is_same<T, bool>::value) {
		row.get_switch = [] { return current().*member; };
		row.set_switch = [](bool value) { current().*member = value; };
	} else if constexpr(set_from_text_v<T>) {
		row.set_from_text = [](const std::string &text) { assign_text(current().*member, text); };
	}
	return row;
}
} // namespace

// What the table gives each type (see the header) is all it can give.
#define TARNWICK_CHECK_PREFERENCE(type, name, start, option, clear_option, file_key)                                   \
	static_assert(std::is_same<type, bool>::value || (!given(clear_option) && !given(file_key)),                       \
	              #name ": only a bool has a clear option or a file key");                                             \
	static_assert(std::is_same<type, bool>::value || set_from_text_v<type> || !given(option),                          \
	              #name ": a number has no option of its own");
TARNWICK_PREFERENCES(TARNWICK_CHECK_PREFERENCE)
#undef TARNWICK_CHECK_PREFERENCE

#define TARNWICK_DEFINE_PREFERENCE(type, name, start, option, clear_option, file_key)                                  \
	passed_as<type> name()                                                                                             \
	{                                                                                                                  \
		return current().name;                                                                                         \
	}                                                                                                                  \
	void set_##name(passed_as<type> value)                                                                             \
	{                                                                                                                  \
		current().name = value;                                                                                        \
	}
TARNWICK_PREFERENCES(TARNWICK_DEFINE_PREFERENCE)
#undef TARNWICK_DEFINE_PREFERENCE

const std::vector<preference_row> &table()
{
#define TARNWICK_PREFERENCE_ROW(type, name, start, option, clear_option, file_key)                                     \
	make_row<type, &settings::name>(#name, option, clear_option, file_key),
	static const std::vector<preference_row> rows = {TARNWICK_PREFERENCES(TARNWICK_PREFERENCE_ROW)};
#undef TARNWICK_PREFERENCE_ROW
	return rows;
}

void toggle_debug_hitboxes()
{
	current().show_debug_hitboxes = !current().show_debug_hitboxes;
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
	// Each width change has to renew the mask: with an actual width of 1024, a virtual 800 gives
	// -1 and a virtual 1280 gives -2. Heights play no part.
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
	// Inside an override scope the virtual width follows the actual one, hence -1 without a
	// comparison. This is temporary: the scope's destructor puts the saved width back.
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
	// Widths are computed from the unchanged heights. Multiplying first matters in integer
	// arithmetic: 600 * 16 / 9 is 1066, whereas 16 / 9 alone would be 1.
	s.virtual_screen_width = s.virtual_screen_height * 16 / 9;
	s.actual_screen_width = s.actual_screen_height * 16 / 9;
	s.xypos_draw_mask = s.virtual_screen_width <= s.actual_screen_width ? -1 : -2;
}

// The mask is stored as given, not derived from the widths, so the caller must pass one that
// matches them; a later width setter replaces it.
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

// The initialisers save the size before the body overwrites it. Nested scopes must end in reverse
// order: with 800x600 on a 1024x768 screen, the inner one restores 1024x768 and the outer one
// 800x600.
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

const std::string &user_data_path()
{
	return current().preferences_path;
}

// File names are appended directly, so a missing final '/' is added: "saves" becomes "saves/". An
// empty path stays empty, since a lone '/' would mean the root directory.
void set_user_data_path(const std::string &path)
{
	current().preferences_path = path.empty() || path.back() == '/' ? path : path + "/";
}

void set_preferences_path(const std::string &path)
{
	std::cerr << "SET PREFERENCES PATH: " << path << "\n";
	settings &s = current();
	// This comes first because both save paths are built from the new preferences_path. They
	// replace what set_save_file_name or set_auto_save_file_path chose earlier, so call those
	// afterwards.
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

// The stored path goes to sys::get_dir as it is, with its '~' if expand_data_paths has not run
// yet.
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

// Only a '~' in first place is replaced: with the home "/home/player", "~/.tarnwick/" becomes
// "/home/player/.tarnwick/". Without a known home the path keeps its '~'.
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

// Repeated calls, such as those from module::get_user_module_data_path, change nothing more once
// the '~' is gone. The downloads folder is left out, as dlc_path expands its own copy.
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
	// The default folder ends in '/', which gives "~/.tarnwick//dlc"; POSIX treats the doubled
	// slash as one.
	std::string path = current().downloads_parent + "/dlc";
	expand_path(path);
	return path;
}

void set_config_path_for_downloads(const std::string &config_path)
{
	if(!config_path.empty()) {
		current().downloads_parent = config_path;
	}
}

int get_unique_user_id()
{
	settings &s = current();
	// Zero stands for no id yet, so the id is made on first request and then kept;
	// set_unique_user_id(0) causes a new one to be made.
	if(s.unique_user_id == 0) {
		s.unique_user_id = static_cast<int>(std::time(nullptr)) ^ std::rand();
	}
	return s.unique_user_id;
}
void set_unique_user_id(int id)
{
	current().unique_user_id = id;
}

// Works with positions into the text, where end marks an absent part. For "host:81/a?b", q is 9, s
// is 7 and p is 4, giving host "host", port "81", path "/a" and query "?b", each with its leading
// mark kept in the last two.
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
	// The first colon may belong to a port, so a protocol needs "://" with at least one character
	// after it.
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
	// The cap at host_end keeps a colon in the path or query from being taken for the port's.
	// Without a port, p lands on the '/', the '?' or the end, so the test below must look at the
	// character itself.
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

const std::string &password()
{
	return current().password;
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

int64_t handler_time_limit_ms()
{
	return handler_time_setting().load(std::memory_order_relaxed);
}

void set_handler_time_limit_ms(int64_t value)
{
	handler_time_setting().store(value, std::memory_order_relaxed);
}

int64_t cycle_time_limit_ms()
{
	const int64_t value = cycle_time_setting().load(std::memory_order_relaxed);
	// Any negative setting means half of the frame time, worked out at each call so that it
	// follows a changed frame time. Zero is returned as it is.
	return value < 0 ? frame_time_millis() / 2 : value;
}

void set_cycle_time_limit_ms(int64_t value)
{
	cycle_time_setting().store(value, std::memory_order_relaxed);
}

int64_t tbs_handler_time_limit_ms()
{
	return tbs_handler_time_setting().load(std::memory_order_relaxed);
}

void set_tbs_handler_time_limit_ms(int64_t value)
{
	tbs_handler_time_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_content_file_size()
{
	return file_size_setting().load(std::memory_order_relaxed);
}

// No limit setter checks its value: zero is stored like any other number.
void set_max_content_file_size(uint64_t value)
{
	file_size_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_request_body_size()
{
	return request_body_setting().load(std::memory_order_relaxed);
}

void set_max_request_body_size(uint64_t value)
{
	request_body_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_response_size()
{
	return response_size_setting().load(std::memory_order_relaxed);
}

void set_max_response_size(uint64_t value)
{
	response_size_setting().store(value, std::memory_order_relaxed);
}

int64_t request_time_limit_ms()
{
	return request_time_setting().load(std::memory_order_relaxed);
}

void set_request_time_limit_ms(int64_t value)
{
	request_time_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_package_size()
{
	return package_size_setting().load(std::memory_order_relaxed);
}

void set_max_package_size(uint64_t value)
{
	package_size_setting().store(value, std::memory_order_relaxed);
}

uint64_t max_layer_tiles()
{
	return layer_tiles_setting().load(std::memory_order_relaxed);
}

void set_max_layer_tiles(uint64_t value)
{
	layer_tiles_setting().store(value, std::memory_order_relaxed);
}
} // namespace preferences
