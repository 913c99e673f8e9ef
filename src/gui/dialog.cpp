#include "gui/dialog.hpp"

#include <SDL.h>

#include <iostream>
#include <map>

#include "core/asserts.hpp"
#include "core/module.hpp"

namespace gui
{
dialog::dialog(const variant &document, game_logic::formula_callable *context) : document_(document), context_(context)
{
}

std::string dialog::get_dialog_file(const std::string &name)
{
	static std::map<std::string, std::string> index;
	static bool indexed = false;
	if(!indexed) {
		module::get_unique_filenames_under_dir("data/dialog/", index);
		indexed = true;
	}
	const auto found = module::find(index, name);
	ASSERT_MSG(found != index.end(), "DIALOG FILE NOT FOUND: ", name);
	return found->second;
}

void dialog::show_modal()
{
	if(SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetVideoSurface() == nullptr) {
		std::cerr << "DIALOG NOT SHOWN: VIDEO IS NOT RUNNING\n";
		cancel();
		return;
	}
	SDL_Event event;
	while(SDL_WaitEvent(&event)) {
		if(event.type == SDL_QUIT) {
			// The game loop must still see the request to quit.
			SDL_PushEvent(&event);
			cancel();
			return;
		}
		if(event.type != SDL_KEYDOWN) {
			continue;
		}
		const SDLKey key = event.key.keysym.sym;
		if(key == SDLK_RETURN || key == SDLK_KP_ENTER) {
			close();
			return;
		}
		if(key == SDLK_ESCAPE) {
			cancel();
			return;
		}
	}
	cancel();
}

variant dialog::get_value(const std::string &) const
{
	return variant();
}

namespace
{
// The dialogs the script functions build and show.
class gui_dialog_factory : public dialog_services::dialog_factory
{
public:
	std::string dialog_file(const std::string &name) const override { return dialog::get_dialog_file(name); }
	dialog_services::modal_dialog *create(const variant &document, game_logic::formula_callable *context) const override
	{
		return new dialog(document, context);
	}
};

const bool factory_installed = [] {
	static const gui_dialog_factory factory;
	dialog_services::factory() = &factory;
	return true;
}();
} // namespace
} // namespace gui
