/*
 * Builds the code panel and handles its files, saving and input. Each opened file has an entry in
 * files_ with its own editor, and editor_widget_ points at the one on show, so switching files
 * swaps that widget and moves the entry to the front. An edit only marks the text as modified and
 * stamps last_edit_; the application itself happens in process, or in save when a change is still
 * pending. init can run again at any time, since it recreates the controls but keeps the entries
 * and their editors.
 */
#include "editor_dialogs/code_editor_dialog.hpp"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <utility>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/drag_widget.hpp"
#include "graphics/raster.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/image_widget.hpp"
#include "objects/custom_object_type.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
const SDL_Color WHITE = {255, 255, 255, 255};

gui::label_ptr white_label(const std::string &text)
{
	return gui::label_ptr(new gui::label(text, WHITE, 14));
}

// The name shown in the column: the text after the last "/", cut to six
// characters.
std::string short_name(const std::string &fname)
{
	// For example "objects/lantern.cfg" gives "lanter"; a name without a slash is cut from its own
	// start.
	const size_t slash = fname.rfind('/');
	return (slash == std::string::npos ? fname : fname.substr(slash + 1)).substr(0, 6);
}
} // namespace

std::function<void()> &code_editor_dialog::tiles_rebuilt_hook()
{
	// Built on the first call and returned by reference, so a caller installs its function by
	// assigning to the result.
	static std::function<void()> hook;
	return hook;
}

code_editor_dialog::code_editor_dialog(const rect &r) : code_panel(r.x(), r.y(), r.w(), r.h())
{
	init();
}

code_editor_dialog::~code_editor_dialog() = default;

// Runs at construction and again after each finished resize. The search and replace boxes are new
// objects each time, so what was typed in them is lost, while the code editors keep their text.
void code_editor_dialog::init()
{
	clear();
	// clear has already dropped the children; with the pointer empty, init_files_grid does not try
	// to remove the old column a second time.
	files_grid_.reset();
	const gui::widget_ptr save_button(new gui::button(white_label("Save"), [this]() { save(); }));
	const gui::widget_ptr larger(new gui::button(white_label("+"), [this]() { change_font_size(1); }));
	const gui::widget_ptr smaller(new gui::button(white_label("-"), [this]() { change_font_size(-1); }));
	resize_handle_.reset(new gui::drag_widget(
	    x(), y(), width(), height(), gui::drag_widget::DRAG_HORIZONTAL, gui::drag_widget::handler(),
	    [this](int dx, int dy) { on_drag_end(dx, dy); }, [this](int dx, int) { on_drag(dx); }));

	search_.reset(new gui::text_editor_widget(120));
	replace_.reset(new gui::text_editor_widget(120));
	const gui::label_ptr find_label = white_label("Find: ");
	replace_label_ = white_label("Replace: ");
	status_label_ = white_label("Ok");
	error_label_ = white_label("");

	// The editors take what the row of controls above them and the status
	// line below them leave.
	code_height_ = std::max(40, height() - (12 + save_button->height() + 2) - status_label_->height() - 2 * padding());
	// Until a file is shown this is a blank editor that belongs to no entry. It is created only
	// once, because a later layout must keep the editor on show.
	if(!editor_widget_) {
		editor_widget_.reset(new gui::code_editor_widget(width() - 40, code_height_));
	}
	editor_widget_->set_dim(width() - 40, code_height_);
	for(const file_entry &f : files_) {
		f.code_widget->set_dim(width() - 40, code_height_);
	}

	add_widget(find_label, 42, 12, MOVE_RIGHT);
	add_widget(search_, MOVE_RIGHT);
	add_widget(replace_label_, MOVE_RIGHT);
	add_widget(replace_, MOVE_RIGHT);
	add_widget(save_button, MOVE_RIGHT);
	add_widget(larger, MOVE_RIGHT);
	add_widget(smaller, MOVE_RIGHT);
	add_widget(editor_widget_, find_label->x(), find_label->y() + save_button->height() + 2);
	add_widget(status_label_);
	add_widget(error_label_, status_label_->x() + 480, status_label_->y());
	add_widget(resize_handle_);

	// Hidden until process finds search matches, which it checks every frame.
	replace_label_->set_visible(false);
	replace_->set_visible(false);

	search_->set_on_tab_handler([this]() { on_tab(); });
	replace_->set_on_tab_handler([this]() { on_tab(); });
	search_->set_on_change_handler([this]() { on_search_changed(); });
	search_->set_on_enter_handler([this]() { on_search_enter(); });
	replace_->set_on_enter_handler([this]() { on_replace_enter(); });

	init_files_grid();
}

// Rebuilds the column from files_, so row n is always files_[n]; whatever reorders or extends
// files_ for display has to call this afterwards.
void code_editor_dialog::init_files_grid()
{
	if(files_grid_) {
		remove_widget(files_grid_);
		files_grid_.reset();
	}
	cycling_files_ = false;
	if(files_.empty()) {
		return;
	}
	files_grid_.reset(new gui::grid(1));
	files_grid_->allow_selection();
	files_grid_->register_selection_callback([this](int row) { select_file(row); });
	for(const file_entry &f : files_) {
		if(f.anim) {
			const boost::intrusive_ptr<gui::image_widget> picture(new gui::image_widget(f.anim->img()));
			picture->set_dim(42, 42);
			picture->set_area(f.anim->area());
			files_grid_->add_col(picture);
		} else {
			files_grid_->add_col(white_label(short_name(f.fname)));
		}
	}
	add_widget(files_grid_, 2, 2);
}

// Builds the entry in a local and appends it last, because opening prototypes recurses through
// load_file and may grow files_ meanwhile. Prototypes therefore land before the file that names
// them, and load_file relies on the new entry being the final one.
void code_editor_dialog::load_entry(const std::string &fname)
{
	file_entry f;
	f.fname = fname;
	f.code_widget.reset(new gui::code_editor_widget(width() - 40, code_height_));
	const std::string text = json::get_file_contents(fname);

	// Opening an object document also opens, unseen, the prototypes it
	// names; a chain that leads back to a file being opened stops there.
	opening_.push_back(fname);
	try {
		// The scan catches whatever fails, assertions (a prototype that is no
		// string) included.
		const assert_recover_scope recover;
		const variant doc = json::parse(text, json::JSON_PARSE_PLAIN);
		const variant protos = doc["prototype"];
		std::cerr << "CHECKING FOR PROTOTYPES: " << protos.write_json(true) << "\n";
		if(protos.is_list()) {
			std::map<std::string, std::string> paths;
			module::get_unique_filenames_under_dir("data/object_prototypes", paths);
			for(const variant &p : protos.as_list()) {
				// A prototype "lamp" is looked up as "lamp.cfg"; names with no such file are
				// skipped.
				const auto found = module::find(paths, p.as_string() + ".cfg");
				if(found == paths.end()) {
					continue;
				}
				// If A names B and B names A, opening_ holds A and B when A turns up again. The
				// search in load_file would not catch this, since A joins files_ only once its
				// prototypes are done.
				if(std::find(opening_.begin(), opening_.end(), found->second) != opening_.end()) {
					std::cerr << "PROTOTYPE CYCLE: " << found->second << "\n";
					continue;
				}
				load_file(found->second, false);
			}
		}
	} catch(...) {
		// The file opens without its prototypes.
	}
	// Placed after the catch, so the name is taken off even when the scan threw.
	opening_.pop_back();

	// The handlers are attached after the text is set, so loading a file never counts as an edit.
	f.code_widget->set_text(json::get_file_contents(fname));
	f.code_widget->set_on_change_handler([this]() { on_code_changed(); });
	f.code_widget->set_on_move_cursor_handler([this]() { on_move_cursor(); });

	for(const std::string &id : custom_object_type::get_all_ids()) {
		const std::string *path = custom_object_type::get_object_path(id + ".cfg");
		if(path && *path == fname) {
			try {
				const assert_recover_scope recover;
				const const_custom_object_type_ptr type = custom_object_type::get(id);
				if(type) {
					// The type keeps its frame alive while the entry holds it.
					f.anim = std::shared_ptr<const frame>(type, &type->default_frame());
				}
			} catch(...) {
				// A type that cannot be built has no picture.
			}
			break;
		}
	}
	files_.push_back(f);
}

void code_editor_dialog::load_file(const std::string &path, bool focus)
{
	// A copy: the name may be an entry's own, which the reordering moves.
	const std::string fname = path;
	if(fname == fname_) {
		return;
	}
	auto entry = std::find_if(files_.begin(), files_.end(), [&](const file_entry &f) { return f.fname == fname; });
	if(entry == files_.end()) {
		load_entry(fname);
		entry = files_.end() - 1;
	}
	// Font size changes reach only the editor on show, so an entry takes over the current size
	// whenever it is opened or switched to.
	entry->code_widget->set_font_size(editor_widget_->get_font_size());
	if(!focus) {
		return;
	}
	// Moves the entry to the front and keeps the order of the rest: A, B, C with C chosen becomes
	// C, A, B. The iterator no longer points at the chosen entry afterwards, hence front() below.
	std::rotate(files_.begin(), entry, entry + 1);
	const gui::code_editor_widget_ptr shown = files_.front().code_widget;
	// The new editor is added first because it takes its position from the old one.
	add_widget(shown, editor_widget_->x(), editor_widget_->y());
	remove_widget(editor_widget_);
	editor_widget_ = shown;
	editor_widget_->set_focus(true);
	init_files_grid();
	fname_ = fname;
	// There is one flag for all files, so it is worked out anew on each switch. The comparison is
	// with the file on disk, as an entry may hold edits from an earlier visit.
	modified_ = editor_widget_->text() != sys::read_file(module::map_file(fname));
	on_move_cursor();
}

bool code_editor_dialog::has_keyboard_focus() const
{
	return editor_widget_->has_focus() || search_->has_focus() || replace_->has_focus();
}

void code_editor_dialog::save()
{
	if(fname_.empty()) {
		status_label_->set_text("No file to save");
		return;
	}
	const std::string text = editor_widget_->text();
	// A text not applied yet is applied now, so that what the game thinks of
	// it is known before the file is written.
	if(applies_ && last_edit_ != 0) {
		apply_text();
	}
	std::string fault = document_fault(text);
	const bool does_not_parse = !fault.empty();
	// The game's verdict counts only if it was given on exactly this text.
	if(fault.empty() && applies_ && applied_text_ == text) {
		fault = applied_failure_;
	}
	// The first attempt remembers the faulty text and stops; a second one with the same text
	// passes. Any edit in between makes the texts differ, so the new one is refused once as well.
	if(!fault.empty() && refused_text_ != text) {
		refused_text_ = text;
		status_label_->set_text(std::string("Not saved: ") +
		                        (does_not_parse ? "it does not parse" : "the game refuses it") +
		                        "; save again to force");
		error_label_->set_text("Error");
		set_result_tooltip(fault);
		return;
	}
	refused_text_.clear();
	const std::string path = module::map_file(fname_);
	if(!sys::write_file(path, text)) {
		// errno is read right after the failed write, before other calls can overwrite it.
		const std::string reason = std::strerror(errno);
		status_label_->set_text("Could not save " + fname_ + ": " + reason + (modified_ ? " (Modified)" : ""));
		return;
	}
	status_label_->set_text("Saved " + fname_);
	modified_ = false;
}

void code_editor_dialog::change_font_size(int delta)
{
	editor_widget_->change_font_size(delta);
}

void code_editor_dialog::select_file(int index)
{
	if(index < 0 || index >= int(files_.size())) {
		return;
	}
	std::cerr << "select file " << index << " -> " << files_[size_t(index)].fname << "\n";
	load_file(files_[size_t(index)].fname, true);
}

// Keeps the right edge in place while the left one moves. On a screen 1000 wide the width stays
// within 170 and 830: at width 600 a dx of 300 is cut to 830, and x moves left by 230. The other
// controls are laid out again only when the drag ends.
void code_editor_dialog::on_drag(int dx)
{
	const int old_width = width();
	const int sw = graphics::screen_width();
	const int w = std::min(std::max(width() + dx, int(0.17 * sw)), int(0.83 * sw));
	set_loc(x() - (w - old_width), y());
	set_dim(w, height());
	for(const file_entry &f : files_) {
		f.code_widget->set_dim(w - 40, code_height_);
	}
}

void code_editor_dialog::on_drag_end(int, int)
{
	init();
}

void code_editor_dialog::show_status()
{
	// The editor counts rows and columns from 0, the status line from 1.
	status_label_->set_text("Line " + std::to_string(editor_widget_->cursor_row() + 1) + " Col " +
	                        std::to_string(editor_widget_->cursor_col() + 1) + (modified_ ? " (Modified)" : ""));
}

void code_editor_dialog::on_move_cursor()
{
	show_status();
}

void code_editor_dialog::on_code_changed()
{
	if(!modified_) {
		modified_ = true;
		show_status();
	}
	// Zero means that no change is pending. Later edits leave the stamp alone, so steady typing
	// cannot put off the application: with changes at 1000 and 1150 ms, the delay runs from 1000.
	if(last_edit_ == 0) {
		const auto &source = gui::text_editor_widget::ticks_source();
		// This has to be the clock process reads, or the delay would compare unrelated times.
		last_edit_ = source ? source() : SDL_GetTicks();
		error_label_->set_text("Processing...");
	}
}

void code_editor_dialog::on_search_changed()
{
	editor_widget_->set_search(search_->text());
}

void code_editor_dialog::on_search_enter()
{
	editor_widget_->next_search_match();
}

void code_editor_dialog::on_replace_enter()
{
	editor_widget_->replace(replace_->text());
}

// Tab goes from search to replace to the code, skipping replace while there are no matches because
// it is hidden then.
void code_editor_dialog::on_tab()
{
	if(search_->has_focus()) {
		search_->set_focus(false);
		if(editor_widget_->has_search_matches()) {
			replace_->set_focus(true);
		} else {
			editor_widget_->set_focus(true);
		}
	} else if(replace_->has_focus()) {
		replace_->set_focus(false);
		editor_widget_->set_focus(true);
	}
}

// The preview is asked first, then the suggestions, then the dialog's children, and the shortcuts
// come last. A claimed event is passed to the first of the two pop-ups that exists and goes no
// further, so the code below sees unclaimed events only.
bool code_editor_dialog::handle_event(const SDL_Event &event, bool claimed)
{
	if(preview_) {
		// The preview's handlers may drop it: it is kept for the call.
		const gui::animation_preview_widget_ptr preview = preview_;
		if(preview->process_event(event, claimed) || claimed) {
			return true;
		}
	}
	if(suggestions_grid_) {
		const gui::widget_ptr grid = suggestions_grid_;
		if(grid->process_event(event, claimed) || claimed) {
			return true;
		}
	} else if(claimed) {
		return true;
	}
	if(gui::dialog::handle_event(event, false)) {
		return true;
	}
	// The shortcuts work only while one of the panel's text fields has the focus.
	if(!has_keyboard_focus()) {
		return false;
	}
	if(event.type == SDL_KEYDOWN && (event.key.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL))) {
		switch(event.key.keysym.sym) {
		case SDLK_f:
			search_->set_focus(true);
			replace_->set_focus(false);
			editor_widget_->set_focus(false);
			return true;
		case SDLK_s:
			save();
			return true;
		case SDLK_TAB:
			if(files_grid_) {
				// The first Ctrl+Tab highlights row 1, the file shown before the current one, and
				// further presses step on and wrap: with three files 1, 2, 0. No file is opened
				// until Ctrl is released.
				if(cycling_files_) {
					files_grid_->must_select(true, (files_grid_->selected_row() + 1) % int(files_.size()));
				} else {
					files_grid_->must_select(true, 1);
					cycling_files_ = true;
				}
			}
			return false;
		default:
			break;
		}
	}
	if(event.type == SDL_KEYUP && (event.key.keysym.sym == SDLK_LCTRL || event.key.keysym.sym == SDLK_RCTRL)) {
		if(files_grid_ && cycling_files_) {
			// Showing another file rebuilds the column, which ends the cycling.
			select_file(files_grid_->selected_row());
		}
		return false;
	}
	return false;
}

void code_editor_dialog::handle_draw_children() const
{
	gui::dialog::handle_draw_children();
	// The preview is not a child of the dialog, so it is drawn here by hand, after the children
	// and thus on top of them.
	if(preview_) {
		preview_->draw();
	}
	if(suggestions_grid_) {
		suggestions_grid_->draw();
	}
}

// The code panel on its own, on one document given as the argument.
VIDEO_UTILITY(codeedit)
{
	graphics::set_video_mode(600, 600, 0, SDL_OPENGL | SDL_RESIZABLE);
	preferences::set_actual_screen_width(600);
	preferences::set_actual_screen_height(600);
	preferences::set_virtual_screen_width(600);
	preferences::set_virtual_screen_height(600);
	graphics::reset_opengl_state();
	const code_editor_dialog_ptr d(new code_editor_dialog(rect(0, 0, 600, 600)));
	std::cerr << "CREATE DIALOG\n";
	// Without an argument the blank editor stays and save only reports that there is no file.
	if(!args.empty()) {
		d->load_file(args[0], true);
	}
	d->show_modal();
}
