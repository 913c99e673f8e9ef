// The object steps of the mouse handlers. Until objects are selected and
// placed with the mouse, a press only clears the object selection.

#include "editor/editor.hpp"

bool editor::object_press(const SDL_MouseButtonEvent & /*e*/)
{
	return false;
}

void editor::object_press_tail(const SDL_MouseButtonEvent & /*e*/)
{
	lvl_->editor_clear_selection();
}

void editor::object_release(const SDL_MouseButtonEvent & /*e*/, int /*x*/, int /*y*/) {}

bool editor::points_adding_press(const SDL_MouseButtonEvent & /*e*/)
{
	return false;
}

bool editor::variable_handle_dragged() const
{
	return false;
}

void editor::commit_variable_handle_drag() {}
