/*
 * Reads the process-wide preferences through their getters into a map of name to text, and turns
 * such maps into strings. A test takes one snapshot from settings() before an operation and one
 * after it, then hands both to changes(), or prints a whole snapshot with text_of(). The maps are
 * plain copies, so later setter calls do not alter a snapshot already taken. Preferences outlive a
 * single test, so one that alters many of them ends with restore_start_values(), which goes
 * through the setters and needs no snapshot.
 */
#pragma once
// Every setting of core/preferences as "name=value" lines, in one fixed
// order, so that tests can compare all of them at once or see which ones an
// operation changed.

#include <climits>
#include <map>
#include <string>

#include "core/preferences.hpp"

namespace preferences_test
{
// The map sorts by name, so the order comes from the keys and not from the list below. A name
// entered twice would keep its first value and drop the second without a word.
inline std::map<std::string, std::string> settings()
{
	using namespace preferences;
	const auto b = [](bool v) { return std::string(v ? "1" : "0"); };
	// INT_MIN is the start value of force_difficulty; spelled out, it reads as "not set" in a
	// failure text instead of as a long negative number.
	const auto i = [](int v) { return v == INT_MIN ? std::string("INT_MIN") : std::to_string(v); };
	// Read once, so that the five parts joined with "|" below come from the same URL. The bars
	// keep empty parts visible and neighbouring parts apart.
	const url_info url = server_url();
	return {
	    {"allow_autopause", b(allow_autopause())},
	    {"auto_save_file_path", auto_save_file_path()},
	    {"control_scheme", control_scheme()},
	    {"debug", b(debug())},
	    {"double_scale", b(double_scale())},
	    {"edit_on_start", b(edit_on_start())},
	    {"editor_save_to_user_preferences", b(editor_save_to_user_preferences())},
	    {"force_difficulty", i(force_difficulty())},
	    {"frame_time_millis", i(frame_time_millis())},
	    {"fullscreen", b(fullscreen())},
	    {"level_path", level_path()},
	    {"level_path_set", b(level_path_set())},
	    {"load_compiled", b(load_compiled())},
	    {"no_iphone_controls", b(no_iphone_controls())},
	    {"no_music", b(no_music())},
	    {"no_sound", b(no_sound())},
	    {"password", password()},
	    {"power_of_two_textures_only", b(power_of_two_textures_only())},
	    {"proportional_resize", b(proportional_resize())},
	    {"relay_through_server", b(relay_through_server())},
	    {"resizable", b(resizable())},
	    {"reverse_ab", b(reverse_ab())},
	    {"run_failing_unit_tests", b(run_failing_unit_tests())},
	    {"save_file_path", save_file_path()},
	    {"screen", i(virtual_screen_width()) + "x" + i(virtual_screen_height()) + " in " + i(actual_screen_width()) +
	                   "x" + i(actual_screen_height()) + " mask " + i(xypos_draw_mask())},
	    {"screen_rotated", b(screen_rotated())},
	    {"send_stats", b(send_stats())},
	    {"serialize_bad_objects", b(serialize_bad_objects())},
	    {"server_url", url.protocol + "|" + url.host + "|" + url.port + "|" + url.path + "|" + url.query},
	    {"show_debug_hitboxes", b(show_debug_hitboxes())},
	    {"show_fps", b(show_fps())},
	    {"show_iphone_controls", b(show_iphone_controls())},
	    {"sim_iphone", b(sim_iphone())},
	    {"stats_download_host", stats_download_host()},
	    {"stats_download_port", stats_download_port()},
	    {"stats_upload_host", stats_upload_host()},
	    {"stats_upload_port", stats_upload_port()},
	    {"time_travel_enabled", b(time_travel_enabled())},
	    {"use_16bpp_textures", b(use_16bpp_textures())},
	    {"use_joystick", b(use_joystick())},
	    {"use_pretty_scaling", b(use_pretty_scaling())},
	    {"user_data_path", user_data_path()},
	    {"username", username()},
	};
}

// Puts every setting back to its start value (tests that change many).
inline void restore_start_values()
{
	using namespace preferences;
	// The values from here on are written out by hand, so a start value changed in
	// core/preferences has to be changed here too, or tests that run later begin from a different
	// state.
	set_allow_autopause(false);
	set_preferences_path("~/.tarnwick/");
	set_control_scheme("iphone_2d");
	set_debug(true);
	set_edit_on_start(false);
	set_editor_save_to_user_preferences(false);
	set_force_difficulty(INT_MIN);
	set_frame_time_millis(20);
	set_fullscreen(false);
	set_level_path("data/level/", false);
	set_load_compiled(false);
	set_no_iphone_controls(false);
	set_no_music(false);
	set_no_sound(false);
	set_password("");
	set_power_of_two_textures_only(false);
	set_proportional_resize(false);
	set_relay_through_server(false);
	set_resizable(false);
	set_reverse_ab(false);
	set_run_failing_unit_tests(false);
	// settings() folds the sizes and the mask into one entry, "800x600 in 800x600 mask -1" for
	// these values, so a change of one number is reported as a change of the whole "screen" entry.
	set_screen_mode(800, 600, 800, 600, -1);
	set_send_stats(true);
	set_serialize_bad_objects(false);
	set_server_url(parse_url("http://localhost:23457"));
	set_show_debug_hitboxes(false);
	set_show_fps(false);
	set_show_iphone_controls(false);
	set_sim_iphone(false);
	set_stats_download_host("");
	set_stats_download_port("80");
	set_stats_upload_host("");
	set_stats_upload_port("5000");
	set_time_travel_enabled(false);
	set_use_16bpp_textures(false);
	set_use_joystick(true);
	set_use_pretty_scaling(false);
	set_username("");
}

// Entries come out in name order and each ends in a newline, the last one included; an empty map
// gives "".
inline std::string text_of(const std::map<std::string, std::string> &values)
{
	std::string out;
	for(const auto &entry : values) {
		out += entry.first + "=" + entry.second + "\n";
	}
	return out;
}

// The settings that differ in `after`, with their new values, one line
// each; "" when nothing changed.
inline std::string changes(const std::map<std::string, std::string> &before,
                           const std::map<std::string, std::string> &after)
{
	std::string out;
	for(const auto &entry : after) {
		// at() throws std::out_of_range for a name that `before` lacks, so both maps should come
		// from settings(), which fills in the same names on each call. A name found only in
		// `before` goes unnoticed.
		if(before.at(entry.first) != entry.second) {
			// Entries are joined by a single space, with none before the first: from the start
			// values, switching debug off and show_fps on gives "debug=0 show_fps=1".
			out += (out.empty() ? "" : " ") + entry.first + "=" + entry.second;
		}
	}
	return out;
}
} // namespace preferences_test
