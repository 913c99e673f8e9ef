/*
 * Keeps the whole console in the text of one editor: the last row is the prompt with the command
 * in progress, the rows above are past commands and output. Enter leads to evaluate_input, which
 * cuts off the prompt, adds a new prompt row and passes the command to run_command. Results and
 * errors return through add_message, which inserts them just above the last row. Cursor moves pass
 * through keep_cursor_after_prompt, and the arrow keys put entries of history_ behind the prompt.
 */
#include "editing_widgets/console_dialog.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_tokenizer.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace debug_console
{
const std::string console_prompt = "--> ";

namespace
{
const int CONSOLE_WIDTH = 600;
const int CONSOLE_HEIGHT = 200;
const int EDITOR_MARGIN = 10;
} // namespace

console_dialog::console_dialog(level &lvl, entity &focus)
    : gui::dialog(0, graphics::screen_height() - CONSOLE_HEIGHT, CONSOLE_WIDTH, CONSOLE_HEIGHT), lvl_(&lvl),
      focus_(&focus)
{
	// The editor must exist before the console is listed, since a listed console can be sent
	// messages and add_message reads the editor's rows.
	setup_editor();
	open_consoles().push_back(this);
	text_editor_->set_focus(true);
}

console_dialog::~console_dialog()
{
	std::vector<console *> &open = open_consoles();
	// The list holds plain pointers, so the entry has to go before the object does. The cast gives
	// the address of the console base, the same pointer the constructor stored.
	open.erase(std::remove(open.begin(), open.end(), static_cast<console *>(this)), open.end());
}

void console_dialog::setup_editor()
{
	// The margin is taken off both sides: 600 - 2 * 10 = 580 wide and 200 - 2 * 10 = 180 high.
	text_editor_ = new gui::text_editor_widget(width() - 2 * EDITOR_MARGIN, height() - 2 * EDITOR_MARGIN);
	add_widget(text_editor_, EDITOR_MARGIN, EDITOR_MARGIN);
	text_editor_->set_on_move_cursor_handler([this]() { keep_cursor_after_prompt(); });
	text_editor_->set_on_begin_enter_handler([this]() { return evaluate_input(); });
	text_editor_->set_on_enter_handler([]() {});
	text_editor_->set_text(console_prompt);
	text_editor_->set_cursor(0, int(console_prompt.size()));
}

bool console_dialog::has_keyboard_focus() const
{
	return text_editor_->has_focus();
}

void console_dialog::set_focus(entity_ptr obj)
{
	text_editor_->set_focus(true);
	select(obj);
}

void console_dialog::select(const entity_ptr &obj)
{
	focus_ = obj;
	add_message("Selected object: " + (obj ? obj->debug_description() : std::string("none")));
}

void console_dialog::set_level(level &lvl)
{
	if(lvl_.get() == &lvl) {
		return;
	}
	lvl_ = &lvl;
	// The keys stay where they were: the player may be walking on.
	const std::vector<entity_ptr> &objects = lvl.get_chars();
	if(std::find(objects.begin(), objects.end(), focus_) == objects.end()) {
		select(lvl.player());
	}
}

// Takes up to two moves. With the last row at 3, a cursor at row 0, column 2 first goes to (3, 2);
// the handler runs again and moves it to (3, 4), just behind the four characters of the prompt. A
// last row shorter than the prompt is left alone.
void console_dialog::keep_cursor_after_prompt()
{
	const int last = int(text_editor_->get_data().size()) - 1;
	const int prompt = int(console_prompt.size());
	// set_cursor moves the cursor again, which comes back here: each move
	// is made only when it changes something.
	if(text_editor_->cursor_row() < last) {
		text_editor_->set_cursor(last, text_editor_->cursor_col());
		return;
	}
	if(text_editor_->cursor_col() < prompt && int(text_editor_->row_contents(last).size()) >= prompt) {
		text_editor_->set_cursor(last, prompt);
	}
}

std::string console_dialog::rows_above_prompt() const
{
	const std::vector<std::string> &rows = text_editor_->get_data();
	std::string text;
	for(size_t i = 0; i + 1 < rows.size(); ++i) {
		text += rows[i] + "\n";
	}
	return text;
}

bool console_dialog::evaluate_input()
{
	// An object selected in the level's editor becomes the focus without a message and stays it
	// for later commands.
	if(lvl_ && !lvl_->editor_selection().empty()) {
		focus_ = lvl_->editor_selection().front();
	}
	std::vector<std::string> rows = text_editor_->get_data();
	std::string command = rows.back();
	// Walks upwards, joining rows without a separator, until the text starts with the prompt: the
	// rows "--> 1 +" and " 2" become "--> 1 + 2".
	while(!string_starts_with(command, console_prompt)) {
		rows.pop_back();
		if(rows.empty()) {
			// The prompt was deleted: the input is dropped, and the console
			// goes on with a fresh prompt.
			ASSERT_MSG(!assert_recover_scope_active(), "No prompt found in debug console: ", command);
			std::cerr << "No prompt found in debug console: " << command << "\n";
			text_editor_->set_text(text_editor_->text() + "\nNo prompt found in debug console\n" + console_prompt);
			const int last = int(text_editor_->get_data().size()) - 1;
			text_editor_->set_cursor(last, int(console_prompt.size()));
			return false;
		}
		command = rows.back() + command;
	}
	command.erase(0, console_prompt.size());
	// The new prompt row is written before the command runs, so that add_message, inserting above
	// the last row, puts the output between the command and the new prompt.
	text_editor_->set_text(text_editor_->text() + "\n" + console_prompt);
	text_editor_->set_cursor(int(text_editor_->get_data().size()) - 1, int(console_prompt.size()));
	if(command.empty()) {
		return false;
	}
	history_.push_back(command);
	// One past the newest entry, so that the next Up lands on the command just entered.
	history_pos_ = int(history_.size());
	run_command(command);
	return false;
}

void console_dialog::run_command(const std::string &command)
{
	// Kept for the positions of every command's text.
	static const std::string source_name = "(debug console)";
	const assert_recover_scope recover;
	try {
		std::cerr << "EVALUATING: " << command << "\n";
		if(!focus_) {
			add_message("error executing formula: no object to run it against");
			return;
		}
		variant text(command);
		variant::debug_info info;
		info.filename = &source_name;
		info.line = 0;
		info.column = 0;
		text.set_debug_info(info);
		const const_custom_object_type_ptr type = focus_->type();
		const game_logic::formula f(text, get_custom_object_functions_symbol_table(),
		                            type ? &type->callable_definition() : nullptr);
		const variant result = f.execute(*focus_);
		// The object receives the formula's value as a command before that value is printed, so if
		// this throws, the console shows the error and no result.
		focus_->execute_command(result);
		const std::string output = result.to_debug_string();
		debug_console::add_message(output);
		std::cerr << "OUTPUT: " << output << "\n";
	} catch(const validation_failure_exception &e) {
		debug_console::add_message("error parsing formula: " + e.msg);
	} catch(const formula_tokenizer::token_error &e) {
		debug_console::add_message("error parsing formula: " + e.msg);
	} catch(const type_error &e) {
		debug_console::add_message("error executing formula: " + e.message);
	} catch(const frame::error &) {
		debug_console::add_message("error executing formula: an animation frame lies outside its image");
	} catch(const font::error &) {
		debug_console::add_message("error executing formula: text could not be rendered");
	} catch(const std::exception &e) {
		// Document errors among them.
		debug_console::add_message(std::string("error executing formula: ") + e.what());
	}
}

void console_dialog::add_message(const std::string &text)
{
	const std::vector<std::string> &rows = text_editor_->get_data();
	// The last row and the column are taken before set_text replaces the text. With the rows "a"
	// and "--> fo", adding "x" gives "a", "x", "--> fo", the cursor keeping its column.
	const std::string last = rows.back();
	const int col = text_editor_->cursor_col();
	text_editor_->set_text(rows_above_prompt() + text + "\n" + last);
	text_editor_->set_cursor(int(text_editor_->get_data().size()) - 1, col);
}

void console_dialog::load_history_entry()
{
	// The position history_.size() stands for no entry and gives a bare prompt.
	const std::string entry =
	    history_pos_ >= 0 && history_pos_ < int(history_.size()) ? history_[history_pos_] : std::string();
	text_editor_->set_text(rows_above_prompt() + console_prompt + entry);
	const int last = int(text_editor_->get_data().size()) - 1;
	text_editor_->set_cursor(last, int(text_editor_->row_contents(last).size()));
}

bool console_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(!claimed && text_editor_->has_focus() && event.type == SDL_KEYDOWN &&
	   (event.key.keysym.sym == SDLK_UP || event.key.keysym.sym == SDLK_DOWN) && !history_.empty()) {
		history_pos_ += event.key.keysym.sym == SDLK_UP ? -1 : 1;
		// Stepping off either end lands on the bare prompt. With 3 entries, Up goes from 3 to 2, 1
		// and 0; one more gives -1, which becomes 3. Down at 3 gives 4, which also becomes 3.
		if(history_pos_ < 0 || history_pos_ > int(history_.size())) {
			history_pos_ = int(history_.size());
		}
		load_history_entry();
		return true;
	}
	return gui::dialog::handle_event(event, claimed);
}
} // namespace debug_console
