#pragma once
// The in-game debug console: a non-modal dialog across the bottom of the
// screen holding one text editor. Earlier output and commands fill the
// editor; its last row holds the prompt and the command being typed. Enter
// runs the command as a formula against the focus object and shows its
// result; Up and Down walk the commands entered before.
//
// While a console exists it is one of debug_console::open_consoles(), so
// every developer message goes into it instead of the on-screen list.
//
// Errors of a typed formula are shown in the console and never leave it.
// Main thread only.

#include <string>
#include <vector>

#include <SDL.h>
#include <boost/intrusive_ptr.hpp>

#include "core/debug_console.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "gui/dialog.hpp"
#include "level/level.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"

namespace debug_console
{
// "--> ".
extern const std::string console_prompt;

class console_dialog : public gui::dialog, public console
{
public:
	// At (0, screen height - 200), 600 x 200, the editor holding the focus.
	console_dialog(level &lvl, entity &focus);
	~console_dialog() override;
	console_dialog(const console_dialog &) = delete;
	console_dialog &operator=(const console_dialog &) = delete;

	bool has_keyboard_focus() const;
	// The object commands run against; says so in the console.
	void set_focus(entity_ptr obj);
	// The level being played, after a portal or a restart: the console
	// follows it, and a focus object that stayed behind in the old level
	// gives way to the new level's player.
	void set_level(level &lvl);
	const level *current_level() const { return lvl_.get(); }
	// A line above the prompt row; the command being typed stays.
	void add_message(const std::string &text) override;

	const gui::text_editor_widget_ptr &text_editor() const { return text_editor_; }
	const entity_ptr &focus() const { return focus_; }
	const std::vector<std::string> &history() const { return history_; }

protected:
	bool handle_event(const SDL_Event &event, bool claimed) override;

private:
	void setup_editor();
	// The focus, said in the console; the keyboard focus is not touched.
	void select(const entity_ptr &obj);
	void keep_cursor_after_prompt();
	// Runs the command of the prompt row; false, so that the editor adds
	// no line break of its own.
	bool evaluate_input();
	void run_command(const std::string &command);
	void load_history_entry();
	// Every row but the last, each followed by a newline.
	std::string rows_above_prompt() const;

	gui::text_editor_widget_ptr text_editor_;
	boost::intrusive_ptr<level> lvl_;
	entity_ptr focus_;
	std::vector<std::string> history_;
	int history_pos_ = 0;
};
typedef boost::intrusive_ptr<console_dialog> console_dialog_ptr;
} // namespace debug_console
