// The code panel's completions: event handler names while a key "on_..."
// is typed, object fields and script functions inside formula strings,
// shown in a pop-up at the cursor and inserted with what normally follows.

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_tokenizer.hpp"
#include "formula/function_registry.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "gui/border_widget.hpp"
#include "gui/grid.hpp"
#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/object_events.hpp"
#include "values/json_tokenizer.hpp"
#include "values/variant.hpp"

namespace
{
// A colon, a blank, two double quotes and a comma; the cursor goes between
// the quotes.
const char HANDLER_POSTFIX[] = ": \"\",";
const int HANDLER_POSTFIX_INDEX = 3;

// The animation ids of the last object document at the cursor that had an
// animation list: nested objects of that document still offer them.
std::vector<std::string> &last_animation_ids()
{
	static std::vector<std::string> ids;
	return ids;
}

bool starts_with(const std::string &s, const std::string &prefix)
{
	// A string shorter than the prefix compares unequal, and an empty prefix matches everything,
	// so a bare "on_" offers every event.
	return s.compare(0, prefix.size(), prefix) == 0;
}

void add_event_names(const std::string &p, const variant &obj, std::vector<code_editor_dialog::suggestion> &out)
{
	const auto add = [&](const std::string &name) {
		if(starts_with(name, p)) {
			out.push_back({"on_" + name, "", HANDLER_POSTFIX, HANDLER_POSTFIX_INDEX});
		}
	};
	for(int id = 0; id != NUM_OBJECT_BUILTIN_EVENT_IDS; ++id) {
		add(object_event_name_from_id(id));
	}
	if(obj.is_map() && obj["animation"].is_list()) {
		std::vector<std::string> ids;
		for(const variant &anim : obj["animation"].as_list()) {
			if(anim.is_map() && anim["id"].is_string()) {
				ids.push_back(anim["id"].as_string());
			}
		}
		// Replaced as a whole, even by an empty list; an object without an animation list skips
		// this and leaves the ids of the earlier one in use.
		last_animation_ids() = ids;
	}
	static const char *const suffix_words[] = {"enter", "end", "leave", "process"};
	for(const std::string &id : last_animation_ids()) {
		for(const std::string word : suffix_words) {
			// An animation "walk" gives on_enter_walk_anim, on_end_walk_anim, on_leave_walk_anim
			// and on_process_walk, the last without "_anim".
			add(word + "_" + id + (word == "process" ? "" : "_anim"));
		}
	}
}

void add_formula_names(const std::string &s, int k, std::vector<code_editor_dialog::suggestion> &out, int &prefix)
{
	std::string q;
	try {
		formula_tokenizer::iterator i = s.begin();
		while(i != s.end()) {
			const formula_tokenizer::token t = formula_tokenizer::get_token(i, s.end());
			// Only a token that ends exactly at the cursor counts, so a cursor inside a word
			// offers nothing. In "x + hit" with k = 7 the token "hit" covers 4 to 7 and becomes q.
			// Text after the cursor is not read, so an error there does not matter.
			if(t.end - s.begin() == k) {
				if(t.type != formula_tokenizer::TOKEN_IDENTIFIER) {
					return;
				}
				q = t.text();
				break;
			}
		}
	} catch(const formula_tokenizer::token_error &) {
		return;
	}
	if(q.empty()) {
		return;
	}
	const custom_object_callable &fields = custom_object_callable::instance();
	for(int slot = 0; slot != fields.num_slots(); ++slot) {
		const std::string &name = fields.get_entry(slot)->id;
		// A name typed in full is not offered, as nothing would be left to insert.
		if(name.size() > q.size() && starts_with(name, q)) {
			out.push_back({name, "", "", 0});
		}
	}
	for(const char *module : {"core", "custom_object"}) {
		for(const std::string &help : game_logic::get_function_helpstrings(module)) {
			// The help text must have a '(' and a ':' after it: "max(a, b): the larger" would give
			// the name "max", the shown line "max(a, b)" and the inserted "()" with the cursor
			// between.
			const size_t open = help.find('(');
			const size_t colon = open == std::string::npos ? open : help.find(':', open);
			if(colon == std::string::npos) {
				continue;
			}
			const std::string name = help.substr(0, open);
			if(name.size() > q.size() && starts_with(name, q)) {
				out.push_back({name, help.substr(0, colon), "()", 1});
			}
		}
	}
	prefix = int(q.size());
}

bool same_entries(const std::vector<code_editor_dialog::suggestion> &a,
                  const std::vector<code_editor_dialog::suggestion> &b)
{
	// The sizes are compared first because std::equal is given no end for b and would read past
	// it.
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
		       return x.suggestion == y.suggestion && x.postfix == y.postfix && x.postfix_index == y.postfix_index;
	       });
}
} // namespace

std::vector<code_editor_dialog::suggestion>
code_editor_dialog::suggestions_at(const gui::code_editor_widget::ObjectInfo &info, const std::string &text, int pos,
                                   int &prefix)
{
	std::vector<suggestion> out;
	for(const gui::code_editor_widget::document_token &t : info.tokens) {
		// A string's range here is the text between its quotes.
		const bool is_string = t.kind == json::lex_token::STRING_TOKEN;
		const int begin = is_string ? t.begin + 1 : t.begin, end = is_string ? t.end - 1 : t.end;
		// Both ends count as inside, so the cursor right after the last typed character still
		// finds its token. A token reaching past the text is skipped, which keeps substr in range.
		if(begin > pos || pos > end || end > int(text.size())) {
			continue;
		}
		prefix = 0;
		const std::string s = text.substr(size_t(begin), size_t(end - begin));
		const int k = pos - begin;
		if(s.size() > 2 && starts_with(s, "on_") && k == int(s.size())) {
			add_event_names(s.substr(3), info.obj, out);
			prefix = int(s.size());
		} else if(is_string) {
			add_formula_names(s, k, out, prefix);
		}
		// The first token holding the position decides. Where none does, the list is empty and
		// prefix keeps its old value.
		break;
	}
	// Stable, so that a field and a function of the same name stay in the order they were added,
	// the field first.
	std::stable_sort(out.begin(), out.end(),
	                 [](const suggestion &a, const suggestion &b) { return a.suggestion < b.suggestion; });
	return out;
}

void code_editor_dialog::refresh_suggestions(const gui::code_editor_widget::ObjectInfo &info)
{
	const int pos = editor_widget_->row_col_to_text_pos(editor_widget_->cursor_row(), editor_widget_->cursor_col());
	const std::vector<suggestion> list = suggestions_at(info, editor_widget_->text(), pos, suggestions_prefix_);
	// suggestions_prefix_ is already up to date here even when the entries are the same, as after
	// another typed letter; the pop-up itself is kept then and only moved.
	if(!same_entries(list, suggestions_)) {
		suggestions_ = list;
		suggestions_grid_.reset();
		if(!suggestions_.empty()) {
			const gui::grid_ptr grid(new gui::grid(1));
			grid->set_swallow_clicks(true);
			grid->allow_selection(true);
			grid->set_show_background(true);
			grid->set_max_height(160);
			grid->register_selection_callback([this](int row) { select_suggestion(row); });
			for(const suggestion &s : suggestions_) {
				grid->add_col(gui::widget_ptr(new gui::label(s.help.empty() ? s.suggestion : s.help, 14)));
			}
			suggestions_grid_.reset(new gui::border_widget(grid, graphics::color(255, 255, 255, 255), 2));
		}
		std::cerr << "SUGGESTIONS: " << suggestions_.size() << ":\n";
		for(const suggestion &s : suggestions_) {
			std::cerr << " - " << s.suggestion << "\n";
		}
	}
	place_suggestions();
}

void code_editor_dialog::place_suggestions()
{
	if(!suggestions_grid_) {
		return;
	}
	const gui::text_editor_widget::position at =
	    editor_widget_->char_position_on_screen(editor_widget_->cursor_row(), editor_widget_->cursor_col());
	const int h = suggestions_grid_->height(), w = suggestions_grid_->width();
	int px = editor_widget_->x() + x() + at.second;
	int py = at.first + y() + editor_widget_->y() - h;
	// There is no room above the cursor: with the character at 50 and a height of 100, py is -50
	// and becomes 64, which is 14 below the character's position.
	if(py < 10) {
		py += h + 14;
	}
	if(px + w + 19 >= graphics::screen_width()) {
		px = graphics::screen_width() - w - 20;
	}
	suggestions_grid_->set_loc(px, py);
}

void code_editor_dialog::select_suggestion(int index)
{
	// An index outside the list closes the pop-up but keeps suggestions_, so refresh_suggestions
	// builds no new one until the entries differ.
	if(index < 0 || index >= int(suggestions_.size())) {
		suggestions_grid_.reset();
		return;
	}
	const suggestion &s = suggestions_[size_t(index)];
	std::cerr << "SELECT " << s.suggestion << "\n";
	if(suggestions_prefix_ < 0 || suggestions_prefix_ >= int(s.suggestion.size())) {
		return;
	}
	// With "on_c" typed, "on_create" adds "reate"; the postfix follows and the cursor goes 5 + 3
	// characters on, between the quotes.
	const std::string insert = s.suggestion.substr(size_t(suggestions_prefix_));
	const int row = editor_widget_->cursor_row(), col = editor_widget_->cursor_col();
	const std::string line = editor_widget_->row_contents(row);
	const size_t c = std::min(size_t(col), line.size());
	// Copies, because s refers into suggestions_: an edit that leads to refresh_suggestions may
	// replace that list before the cursor is set.
	const std::string postfix = s.postfix, word = insert;
	const int index_in_postfix = s.postfix_index;
	editor_widget_->set_row_contents(row, line.substr(0, c) + word + postfix + line.substr(c));
	editor_widget_->set_cursor(row, int(c + word.size()) + index_in_postfix);
}
