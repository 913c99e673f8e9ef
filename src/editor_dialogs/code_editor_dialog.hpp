#pragma once
// The code panel: the text of game documents edited beside the running
// game. One code editor per opened file (files stay open for the dialog's
// life), a column of the open files, most recently shown first, search and
// replace, a font size control, a status line, a result line and saving.
//
// Once a frame (process) the text is applied to the running game a short
// time after the first change not yet applied: object and prototype
// documents reload their object types, tile documents the tile definitions
// of every live level. Completion suggestions pop up at the cursor, and
// while the cursor stands in an animation a preview beside the dialog lets
// the author reshape it with the mouse; its changes are written back into
// the text of the changed value only.
//
// For as long as the dialog lives, a failed assertion anywhere on the main
// thread throws instead of ending the program (the dialog holds a recovery
// scope); those of an application, a preview build or a write-back are
// reported on the result line. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_panels.hpp"
#include "editor_dialogs/animation_preview_widget.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "objects/frame.hpp"
#include "values/variant.hpp"

class code_editor_dialog;
typedef boost::intrusive_ptr<code_editor_dialog> code_editor_dialog_ptr;

class code_editor_dialog : public editor_panels::code_panel
{
public:
	struct file_entry {
		std::string fname;
		// The default frame of the object type stored in this file; null
		// for any other file.
		std::shared_ptr<const frame> anim;
		gui::code_editor_widget_ptr code_widget;
	};

	struct suggestion {
		// The whole word, including what is typed.
		std::string suggestion;
		// Shown instead of the word when not empty.
		std::string help;
		// Inserted after the word; the cursor goes postfix_index into it.
		std::string postfix;
		int postfix_index = 0;
	};

	// What the palettes and other views of the tiles do after the tile
	// definitions were rebuilt from an edited document; empty, nothing.
	static std::function<void()> &tiles_rebuilt_hook();

	explicit code_editor_dialog(const rect &r);
	~code_editor_dialog() override;

	void init();
	// Opens the file; shows it when focus is set. Nothing when it is shown.
	void load_file(const std::string &fname, bool focus = true) override;
	// The per-frame work: the application, the replace row, suggestions and
	// the preview.
	void process() override;
	bool has_keyboard_focus() const override;
	// Writes the shown text to its file. Without a file, or when the write
	// fails, the status line says so and the text stays modified. A text
	// that does not parse, or that the game refused when it was applied (a
	// pending text is applied first), is not written: the status line says
	// so, and saving the same text again writes it.
	void save();
	void change_font_size(int delta);
	void select_file(int index);
	void select_suggestion(int index);

	// The preview's handlers: the value at the cursor's animation changed.
	void set_animation_rect(rect r);
	void set_animation_value(const char *key, int value);
	void move_solid_rect(int dx, int dy);

	// The suggestions for the object at the cursor at the text position pos
	// (the whole refresh but the pop-up); the number of typed characters
	// they share goes to prefix (-1 when no token holds the position).
	static std::vector<suggestion> suggestions_at(const gui::code_editor_widget::ObjectInfo &info,
	                                              const std::string &text, int pos, int &prefix);

	// For the editor and tests.
	const std::string &fname() const { return fname_; }
	bool modified() const { return modified_; }
	const std::vector<file_entry> &files() const { return files_; }
	const std::vector<suggestion> &suggestions() const { return suggestions_; }
	const gui::code_editor_widget_ptr &editor_widget() const { return editor_widget_; }
	const gui::text_editor_widget_ptr &search_box() const { return search_; }
	const gui::text_editor_widget_ptr &replace_box() const { return replace_; }
	const gui::label_ptr &replace_label() const { return replace_label_; }
	const gui::label_ptr &status_label() const { return status_label_; }
	const gui::label_ptr &error_label() const { return error_label_; }
	const gui::grid_ptr &files_grid() const { return files_grid_; }
	const gui::animation_preview_widget_ptr &preview() const { return preview_; }
	const gui::widget_ptr &suggestions_grid() const { return suggestions_grid_; }
	const gui::widget_ptr &resize_handle() const { return resize_handle_; }

	void on_drag(int dx);
	void on_drag_end(int x, int y);

protected:
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void handle_draw_children() const override;

private:
	void init_files_grid();
	void load_entry(const std::string &fname);
	void show_status();
	void on_search_changed();
	void on_search_enter();
	void on_replace_enter();
	void on_tab();
	void on_code_changed();
	void on_move_cursor();

	void apply_text();
	// What is wrong with the text as a document (its position and the
	// reader's message); empty when it parses.
	static std::string document_fault(const std::string &text);
	// The result line's tooltip, in lines that fit the window.
	void set_result_tooltip(const std::string &text);
	void apply_tiles(const std::string &text);
	void refresh_suggestions(const gui::code_editor_widget::ObjectInfo &info);
	void place_suggestions();
	void keep_preview(const variant &obj);
	// The object at the cursor with key set to value, written back into the
	// text (only the value's own text when the key is there) and shown.
	void write_back(const std::string &key, const variant &value);

	// Alive exactly as long as the dialog.
	const assert_recover_scope assert_recover_;
	std::string fname_;
	unsigned last_edit_ = 0;
	bool modified_ = false;
	gui::code_editor_widget_ptr editor_widget_;
	gui::text_editor_widget_ptr search_, replace_;
	gui::label_ptr replace_label_, status_label_, error_label_;
	gui::grid_ptr files_grid_;
	gui::widget_ptr resize_handle_;
	gui::animation_preview_widget_ptr preview_;
	// The object at the cursor whose preview could not be built: it is not
	// built again (each try reports its failure) until that object changes.
	variant failed_preview_;
	std::vector<file_entry> files_;
	std::vector<suggestion> suggestions_;
	gui::widget_ptr suggestions_grid_;
	int suggestions_prefix_ = -1;
	// The files being opened now, so that a prototype chain that comes back
	// to one of them stops.
	std::vector<std::string> opening_;
	// Ctrl+Tab cycling through the column is on (its highlighted row is the
	// grid's selected row); rebuilding the column ends it.
	bool cycling_files_ = false;
	// The height of the code editors, so that the status line below them
	// stays inside the dialog; set by init.
	int code_height_ = 0;
	// The frames apply the text (the utility's dialog never does).
	bool applies_ = false;
	// The text last applied and what the game found wrong with it (empty
	// when it took it).
	std::string applied_text_, applied_failure_;
	// A text that save refused once; saving it again writes it.
	std::string refused_text_;
};
