// The program's entry: turns the command line, "master-config.cfg" and the
// module's arguments into settings, starts the services (each a scope
// object, so that shutdown is their destruction in reverse order), loads the
// shared data and then runs one of a utility, the unit tests, the benchmarks
// or the game.

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.hpp"
#include "app/game_loop.hpp"
#include "app/preferences_file.hpp"
#include "app/service_wiring.hpp"
#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/background_task_pool.hpp"
#include "core/file_watcher.hpp"
#include "core/i18n.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/termination.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "editor/editor.hpp"
#include "editor/external_text_editor.hpp"
#include "formula/profiler.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "graphics/gles2.hpp"
#include "graphics/raster.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "graphics/texture_frame_buffer.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "ingame/loading_screen.hpp"
#include "input/joystick.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "net/stats.hpp"
#include "object_functions/user_object_functions.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "testing/unit_test.hpp"
#include "tiles/tile_map.hpp"
#include "values/checksum.hpp"
#include "values/difficulty.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace
{
// run_loaded's status for a game that ran to its end: no exit status (0 to
// 255), so that a utility's own status passes through unchanged.
const int GAME_ENDED = 256;

// Runs a utility the registry knows; an allocation failure inside it ends
// the run with a message instead of a crash.
int run_known_utility(const std::string &name, const std::vector<std::string> &args)
{
	try {
		test::run_utility(name, args);
	} catch(const std::bad_alloc &) {
		std::cerr << "utility '" << name << "' ran out of memory\n";
		return -1;
	} catch(const validation_failure_exception &) {
		// A check failed inside the utility's own recovery scope: its
		// message is written; the run ends with a failure status.
		return -1;
	} catch(const test::utility_failure &failure) {
		return failure.status;
	}
	return 0;
}

// A run on compiled documents that lack an object ends with the message and
// status -1: the set-up is incomplete, nothing crashed.
template <typename F> int stopping_at_missing_compiled_object(F run)
{
	try {
		return run();
	} catch(const custom_object_type::missing_compiled_object &e) {
		std::cerr << e.message << "\n";
		return -1;
	}
}

// An unknown name is a mistake on the command line, not a crash: one line
// that names it and lists the known utilities, and status 1.
int report_unknown_utility(const std::string &name)
{
	std::string known;
	for(const auto &entry : test::get_utility_registry()) {
		if(entry.second) {
			known += (known.empty() ? "" : ", ") + entry.first;
		}
	}
	std::cerr << "unknown utility '" << name << "'; known utilities: " << known << "\n";
	return 1;
}

// Options and documents name difficulties; false when the table is missing
// or broken (the failure has been reported in one line).
bool load_difficulty_table()
{
	try {
		const assert_recover_scope recover;
		const difficulty_manager difficulties;
		return true;
	} catch(const json::parse_error &) {
	} catch(const validation_failure_exception &) {
	}
	return false;
}

// Reports names no registry knows; true when there were none.
bool check_known(const std::vector<std::string> &unknown, const char *what)
{
	for(const std::string &name : unknown) {
		std::cerr << "Unknown " << what << ": '" << name << "'\n";
	}
	return unknown.empty();
}

// A module that is missing, unreadable or refused ends the run; none of
// it may crash.
bool load_modules(std::vector<std::string> &args)
{
	try {
		const assert_recover_scope recover;
		return command_line::load_modules(args);
	} catch(const json::parse_error &e) {
		std::cerr << "ERROR PARSING MODULE: " << e.error_message() << "\n";
	} catch(const validation_failure_exception &) {
	}
	return false;
}

struct surface_freer {
	void operator()(SDL_Surface *s) const { SDL_FreeSurface(s); }
};

void print_gl_string(const char *label, const char *error_label, GLenum name)
{
	const GLubyte *text = glGetString(name);
	if(text) {
		std::cerr << label << text << "\n";
	} else {
		std::fprintf(stderr, "%s%x\n", error_label, static_cast<unsigned>(glGetError()));
	}
}

variant parse_data_document(const std::string &name)
{
	return json::parse_from_file(module::map_file(name));
}

// The shared data, in the order the game needs it, behind the loading
// screen. A document that cannot be read or parsed throws json::parse_error.
void load_shared_data(loading_screen &loader, variant &preload)
{
	sound::init_music(parse_data_document("data/music.cfg"));

	// "data/fonts.<locale>.cfg" when the locale has one, else "data/fonts.cfg".
	graphical_font::init_for_locale(get_locale());

	preload = parse_data_document("data/preload.cfg");
	const variant list = preload["preload"];
	loader.set_number_of_items((list.is_list() ? list.num_elements() : 0) + 7);

	custom_object::init();
	loader.draw_and_increment(translate("Initializing custom object functions"));
	init_custom_object_functions(parse_data_document("data/functions.cfg"));
	loader.draw_and_increment(translate("Initializing textures"));
	loader.load(preload);
	loader.draw_and_increment(translate("Initializing tiles"));
	const variant tiles = parse_data_document("data/tiles.cfg");
	std::cerr << "tile_map::init()\n";
	tile_map::init(tiles);
	std::cerr << "done tile_map::init()\n";

	loader.draw_and_increment(translate("Initializing GUI"));
	const variant gui = parse_data_document(preferences::load_compiled() ? "data/compiled/gui.cfg" : "data/gui.cfg");
	gui_section::init(gui);
	loader.draw_and_increment(translate("Initializing GUI"));
	framed_gui_element::init(gui);
}

// True when the window was closed while the data loaded.
bool quit_requested()
{
	SDL_Event event;
	bool quit = false;
	while(SDL_PollEvent(&event)) {
		quit = quit || event.type == SDL_QUIT;
	}
	return quit;
}

// After the window and the sound: the data, the tests, then the one thing
// this run is for. GAME_ENDED when the game ran and ended in order.
int run_loaded(const command_line::startup_options &options, const std::string &start_level)
{
	const graphics::texture::manager textures;
	variant preload;
	loading_screen loader;
	try {
		// A check that fails on the way (an object type to preload that
		// does not parse, say) ends the run with its message, not the
		// process.
		const assert_recover_scope recover;
		load_shared_data(loader, preload);
	} catch(const json::parse_error &e) {
		std::cerr << "ERROR PARSING: " << e.error_message() << "\n";
		return -1;
	} catch(const graphics::load_image_error &e) {
		std::cerr << "ERROR LOADING IMAGE: " << e.key << "\n";
		return -1;
	} catch(const validation_failure_exception &) {
		// Written when it was made.
		std::cerr << "ERROR LOADING THE GAME'S DATA: see the message above\n";
		return -1;
	} catch(const type_error &e) {
		std::cerr << "ERROR LOADING THE GAME'S DATA: " << e.message << "\n";
		return -1;
	}
	gles2::init_default_shaders();
	if(options.skip_tests) {
		loader.draw(translate("Loading level"));
	} else {
		// The tests take a while: the screen says so whatever the time.
		loader.draw_now(translate("Loading level"));
	}

	if(!options.skip_tests && !test::run_tests()) {
		return -1;
	}
	if(options.tests_only) {
		return 0;
	}
	loader.finish_loading();
	if(quit_requested()) {
		return 0;
	}

	const std::unique_ptr<profiler_manager> profiler(
	    options.profile ? new profiler_manager(options.profile_output.c_str()) : nullptr);
	texture_frame_buffer::init(128, 128);
	graphics::prepare_raster();

	if(options.run_benchmarks) {
		test::run_benchmarks(options.benchmark_names.empty() ? nullptr : &options.benchmark_names);
		return 0;
	}
	if(!options.utility.empty()) {
		return run_known_utility(options.utility, options.utility_args);
	}
	const bool played = play_game(start_level, options.host);
	level::clear_current_level();
	return played ? GAME_ENDED : -1;
}

// Steps from SDL's start to the end of the run, for everything that needs
// a window: the game, the unit tests at start-up, benchmarks and the
// utilities that draw.
int run_with_video(const command_line::startup_options &options)
{
	if(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
		std::cerr << "could not init SDL: " << SDL_GetError() << "\n";
		return -1;
	}
	// After SDL's own handlers: a SIGTERM still reaches the game as the quit
	// event, and whoever would ask the player first can tell that nobody
	// will answer.
	termination::watch_for_requests();
	init_i18n();
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

	std::string level_cfg = "titlescreen.cfg";
	if(!options.level_override.empty()) {
		level_cfg = options.level_override;
		// A level named on the command line that no module holds ends the
		// run here, before a window opens, rather than at its loading.
		if(!level_file_exists(level_cfg)) {
			std::cerr << "no level " << level_cfg << " in the level folders of the modules\n";
			SDL_Quit();
			return 1;
		}
	}

	std::unique_ptr<SDL_Surface, surface_freer> icon;
	try {
		const graphics::surface icon_surface = graphics::get_surface_from_cache("window-icon.png");
		if(icon_surface.get()) {
			// The cache keeps its own reference; the window keeps ours.
			++icon_surface.get()->refcount;
			icon.reset(icon_surface.get());
			SDL_WM_SetIcon(icon.get(), nullptr);
		}
	} catch(const graphics::load_image_error &) {
		// No icon: the window manager's own.
	}

	if(!graphics::set_video_mode(preferences::actual_screen_width(), preferences::actual_screen_height())) {
		std::cerr << "could not set video mode\n";
		SDL_Quit();
		return -1;
	}
	// Setting the mode looked the entry points up; GLEW marks a version only
	// when that found a usable context.
	ASSERT_MSG(GLEW_VERSION_1_1, "GLEW found no usable OpenGL context");
	// A script may put text on the clipboard at any time, and the window must
	// then hear other programs ask for it. Turning the X events on empties
	// SDL's queue, which holds nothing yet.
	init_clipboard();

	const stats_manager stats;

	std::cerr << "\n";
	print_gl_string("OpenGL vendor: ", "Error in vendor string: ", GL_VENDOR);
	print_gl_string("OpenGL version: ", "Error in version string: ", GL_VERSION);
	print_gl_string("OpenGL extensions: ", "Error in extensions string: ", GL_EXTENSIONS);
	print_gl_string("GLSL Version: ", "Error in GLSL string: ", GL_SHADING_LANGUAGE_VERSION);
	std::cerr << "\n";
	GLint stencil_bits = 0;
	glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
	std::cerr << "Stencil bits: " << stencil_bits << "\n";

	graphics::reset_opengl_state();
	const std::string title = module::get_module_pretty_name();
	SDL_WM_SetCaption(title.c_str(), title.c_str());
	std::cerr << "JOYSTICKS: " << SDL_NumJoysticks() << "\n";

	int status = 0;
	{
		const level_loader_scope level_loader;
		// The object palette's previews go before the rest of shutdown.
		const editor::manager editor_palette;
		// A failure to start the fonts ends the program with status -1.
		const font::manager fonts;
		{
			const sound::manager sound;
			joystick_init();
			std::cerr << "SDL_GetVideoSurface()" << std::endl;
			if(!SDL_GetVideoSurface()) {
				std::cerr << "no video surface\n";
				status = -1;
			} else {
				status = stopping_at_missing_compiled_object([&] { return run_loaded(options, level_cfg); });
			}
			joystick_shutdown();
		}
	}
	SDL_Quit();
	if(status == GAME_ENDED) {
		// Only a game that ended in order keeps the user's settings.
		preferences::save_preferences();
		std::cerr << SDL_GetError() << "\n";
		status = 0;
	}
	return status;
}
} // namespace

int main(int argc, char **argv)
{
	// The lower folders' calls into the higher ones, the game's among them.
	wire_services();
	wire_game_services();
	std::cerr << "Tarnwick engine version " << preferences::version() << "\n";
	// Stops the external text editors' watchers when the run ends.
	const external_text_editor::manager external_editors;

	std::vector<std::string> args = command_line::collect_arguments(argc, argv);
	if(!command_line::apply_master_config("master-config.cfg", args)) {
		return -1;
	}
	// "--config-path" holds the downloaded modules, which may be the ones
	// to load; modules may not give the option themselves.
	const std::string config_path = command_line::config_path_argument(args);
	preferences::set_config_path_for_downloads(config_path);
	if(!load_modules(args)) {
		return -1;
	}

	// Where the preferences are read from follows "--config-path" too, so
	// that the file read is the one the run writes back.
	if(!config_path.empty()) {
		preferences::set_preferences_path(config_path);
	}
	preferences::load_preferences();
	if(!load_difficulty_table()) {
		return -1;
	}

	command_line::startup_options options;
	switch(command_line::parse_options(args, argc > 0 ? argv[0] : "tarnwick", options, std::cout)) {
	case command_line::OPTIONS_HELP:
		return 0;
	case command_line::OPTIONS_FAILED:
		return -1;
	case command_line::OPTIONS_OK:
		break;
	}

	// Reports the session's verdict on every orderly exit from here on.
	const checksum_manager checksums;
	const sys::filesystem_manager filesystem;
	// Paths given with "~" (the defaults among them) name the home directory
	// from here on.
	preferences::expand_data_paths();
	const task_pool_manager tasks;

	std::cerr << "Preferences dir: " << preferences::user_data_path() << "\n";
	if(!preferences::create_preferences_dir()) {
		std::cerr << "cannot create preferences dir!\n";
	}
	std::cerr << "\n";

	if(!options.utility.empty() && !test::get_utility_registry().count(options.utility)) {
		return report_unknown_utility(options.utility);
	}
	if(options.run_benchmarks && !check_known(test::unknown_benchmarks(options.benchmark_names), "benchmark")) {
		return -1;
	}
	if(!options.utility.empty() && !test::utility_needs_video(options.utility)) {
		return stopping_at_missing_compiled_object(
		    [&] { return run_known_utility(options.utility, options.utility_args); });
	}
	return run_with_video(options);
}
