/*
 * Lets speech dialog code work on a level_view by casting it back to the running level and
 * forwarding the call. Boxes are created here, pushed on the level and popped again, and between
 * those the caller can step the level and draw frames. Stepping and drawing share the last draw
 * position, so the camera stays continuous with the game's. A default host installs itself during
 * static initialisation.
 */
#include "ingame/level_speech_host.hpp"

#include <SDL.h>

#include "core/asserts.hpp"
#include "ingame/draw_scene.hpp"
#include "ingame/speech_dialog.hpp"
#include "level/level.hpp"
#include "level/level_speech_dialog.hpp"
#include "level/screen_position.hpp"

#include <memory>

namespace
{
level &as_level(level_view &lvl)
{
	level *l = dynamic_cast<level *>(&lvl);
	ASSERT_MSG(l, "speech dialogs need a running level");
	return *l;
}

const level &as_level(const level_view &lvl)
{
	// Reuses the checked cast above; the const taken off here is put back by the return type.
	return as_level(const_cast<level_view &>(lvl));
}

// The boxes this host makes are speech_dialogs, which the level holds by
// their level base.
speech_dialog_ptr level_box(const speech_dialog_box_ptr &box)
{
	const std::shared_ptr<speech_dialog> d = std::dynamic_pointer_cast<speech_dialog>(box);
	ASSERT_MSG(d, "a speech dialog box of another kind was pushed on a level");
	return d;
}

level_speech_host &default_host()
{
	// A local static is built on first call, so it is ready when the initialiser below needs it.
	static level_speech_host host;
	return host;
}

const bool installed = [] {
	// A host that was set earlier is kept.
	if(!current_speech_host()) {
		current_speech_host() = &default_host();
	}
	return true;
}();
} // namespace

speech_dialog_box_ptr level_speech_host::create_dialog()
{
	return speech_dialog_box_ptr(new speech_dialog);
}

void level_speech_host::push_dialog(level_view &lvl, const speech_dialog_box_ptr &box)
{
	as_level(lvl).add_speech_dialog(level_box(box));
}

void level_speech_host::pop_dialog(level_view &lvl, const speech_dialog_box_ptr &box)
{
	level &l = as_level(lvl);
	// Removal takes no box and acts on the level's current dialog, so a box that is not the
	// current one is left alone.
	if(l.current_speech_dialog() == level_box(box)) {
		l.remove_speech_dialog();
	}
}

bool level_speech_host::has_dialog(const level_view &lvl) const
{
	return static_cast<bool>(as_level(lvl).current_speech_dialog());
}

void level_speech_host::process_level(level_view &lvl)
{
	level &l = as_level(lvl);
	l.process(last_draw_position());
	l.fire_draw_event();
}

void level_speech_host::draw_frame(level_view &lvl)
{
	const level &l = as_level(lvl);
	// The camera follows the player.
	draw_scene(l, last_draw_position(), l.player().get(), true);
	SDL_GL_SwapBuffers();
	// Waits 20 milliseconds, which holds a loop of these calls to at most about 50 frames a
	// second.
	SDL_Delay(20);
}

bool level_speech_host::in_dialog(const level_view &lvl) const
{
	return as_level(lvl).in_dialog();
}

void level_speech_host::set_in_dialog(level_view &lvl, bool value)
{
	as_level(lvl).set_in_dialog(value);
}

variant level_speech_host::write_level(const level_view &lvl) const
{
	return as_level(lvl).write();
}

void level_speech_host::enter_saved_game(level_view &lvl, const std::string &file, const std::string &transition)
{
	// A saved game is entered like a portal to another level, at that level's own starting
	// position.
	level::portal p;
	p.level_dest = file;
	p.dest_starting_pos = true;
	p.transition = transition;
	p.saved_game = true;
	as_level(lvl).force_enter_portal(p);
}

void level_speech_host::end_game(level_view &lvl)
{
	as_level(lvl).set_end_game();
}
