/*
 * Keeps three views of the edited text in step: per-character colours, bracket groups and document
 * tokens, with the last parsed value beside them. A change rebuilds tokens and value first, then
 * the colours and groups from the same saved copy. Object lookups match brace tokens by offset,
 * then find the parsed map by the line and column recorded in its debug information, and a rewrite
 * splices new text between those offsets. Selecting a number opens a slider whose moves map
 * through linear pieces to a value that replaces the digits in their row.
 */
#include "editing_widgets/code_editor_widget.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "formula/formula_tokenizer.hpp"
#include "gui/label.hpp"
#include "gui/slider.hpp"
#include "values/json_parser.hpp"
#include "values/modify_variant_text.hpp"
#include "values/variant_map_type.hpp"

namespace gui
{
namespace
{
const graphics::color WHITE(255, 255, 255, 255);
const graphics::color QUOTE_GREY(196, 196, 196, 255);
const graphics::color BRACKET_RED(255, 0, 0, 255);

// A run of slider moves is one edit step (compared by address).
const char *const OP_SLIDER = "slider";

const int SLIDER_WIDTH = 200;
const int SLIDER_LABEL_SIZE = 10;
// Numbers the slider scrubs lie within this many units of 0.
const int64_t SLIDER_LIMIT = 10000000;

std::string decimal_text(decimal d)
{
	std::ostringstream s;
	s << d;
	return s.str();
}

// The reader's numbering of an editor position: lines from 1, columns from
// 1 on the first line and from 0 after a newline.
std::pair<int, int> reader_position(int row, int col)
{
	// Editor row 0, column 0 becomes (1, 1), while row 2, column 0 becomes (3, 0). Positions must
	// pass through here before they are compared with a variant's debug information.
	return std::make_pair(row + 1, row == 0 ? col + 1 : col);
}

bool is_bracket_open(int kind)
{
	return kind == formula_tokenizer::TOKEN_LPARENS || kind == formula_tokenizer::TOKEN_LSQUARE ||
	       kind == formula_tokenizer::TOKEN_LBRACE;
}

bool is_bracket_close(int kind)
{
	return kind == formula_tokenizer::TOKEN_RPARENS || kind == formula_tokenizer::TOKEN_RSQUARE ||
	       kind == formula_tokenizer::TOKEN_RBRACE;
}
} // namespace

graphics::color code_editor_widget::token_color(int kind)
{
	// Indexed directly by token kind, so the order of the entries has to follow the tokenizer's
	// enumeration; a kind added or moved there shifts the colours here. Kinds outside the table
	// come out white.
	static const std::vector<graphics::color> table = [] {
		const graphics::color op(128, 128, 255, 255), green(64, 255, 64, 255), grey(196, 196, 196, 255),
		    number(255, 196, 196, 255);
		std::vector<graphics::color> t = {op, green, grey, WHITE, number, number};
		for(int k = formula_tokenizer::TOKEN_LPARENS; k <= formula_tokenizer::TOKEN_COLON; ++k) {
			t.push_back(op);
		}
		t.push_back(WHITE); // whitespace
		t.push_back(green); // keyword
		t.push_back(green); // comment
		t.push_back(WHITE); // "->"
		return t;
	}();
	return kind >= 0 && kind < int(table.size()) ? table[kind] : WHITE;
}

code_editor_widget::code_editor_widget(int width, int height) : text_editor_widget(width, height)
{
	// Even an empty text has one row, and recolor leaves the same single empty row for it.
	colors_.emplace_back();
}

void code_editor_widget::on_change()
{
	// The order matters: recolor reads the current_text_ that generate_tokens stores, and both are
	// done before the base class reacts to the change.
	generate_tokens();
	recolor();
	text_editor_widget::on_change();
}

void code_editor_widget::on_move_cursor(bool auto_shift)
{
	text_editor_widget::on_move_cursor(auto_shift);
}

void code_editor_widget::generate_tokens()
{
	current_text_ = text();
	try {
		current_obj_ = json::parse(current_text_, json::JSON_PARSE_PREPROCESS);
	} catch(...) {
		// The last text that parsed keeps answering the object lookups.
	}
	tokens_.clear();
	// Tokens are stored as offsets from this pointer rather than as pointers, so they stay usable
	// apart from the buffer they were read from.
	const char *const begin = current_text_.data();
	const char *const end = begin + current_text_.size();
	const char *cursor = begin;
	try {
		for(;;) {
			const json::lex_token t = json::get_token_full(cursor, end);
			if(t.kind == json::lex_token::END_TOKEN) {
				break;
			}
			tokens_.push_back(document_token{t.kind, int(t.first - begin), int(t.last - begin)});
		}
	} catch(const json::TokenizerError &e) {
		// The tokens read before the error are kept, so objects closed ahead of it can still be
		// found by their braces.
		std::cerr << "Tokenizer error: " << e.message << "\n";
	}
}

void code_editor_widget::recolor()
{
	bracket_map_.clear();
	colors_.clear();
	colors_.emplace_back();
	// Formula mode wraps the text in quotes so that color_string handles it like any string. The
	// added quotes get no colour: a+1 is scanned as five characters but yields three colours.
	const std::string text = is_formula_ ? "\"" + current_text_ + "\"" : current_text_;
	for(size_t i = 0; i < text.size();) {
		const char c = text[i];
		if(c == '\n') {
			// A newline opens a row and takes no colour itself, which keeps colour columns equal
			// to character columns.
			colors_.emplace_back();
			++i;
		} else if(c == '"') {
			i = color_string(text, i, is_formula_);
		} else {
			colors_.back().push_back(WHITE);
			++i;
		}
	}
}

// Colours each character from the opening quote up to the returned index exactly once, since the
// caller goes on from there. Brackets are paired on the way with a stack that lasts only for this
// one string.
size_t code_editor_widget::color_string(const std::string &text, size_t open, bool added_quotes)
{
	const auto is_added = [&](size_t i) { return added_quotes && (i == 0 || i + 1 == text.size()); };
	if(!is_added(open)) {
		colors_.back().push_back(QUOTE_GREY);
	}
	size_t close = open + 1;
	while(close < text.size() && text[close] != '"') {
		// A backslash skips the character after it, so an escaped quote does not close the string.
		// A trailing backslash can carry the index past the end, hence the >= test below.
		close += text[close] == '\\' ? 2 : 1;
	}
	if(close >= text.size()) {
		// No closing quote: the rest is plain text.
		return open + 1;
	}
	// A stack of the brackets still open; each entry lists the opening bracket followed by the
	// commas met directly inside it.
	std::vector<std::vector<position>> groups;
	const std::string::const_iterator end = text.begin() + long(close);
	std::string::const_iterator i = text.begin() + long(open) + 1;
	while(i != end) {
		const std::string::const_iterator start = i;
		formula_tokenizer::token t;
		try {
			t = formula_tokenizer::get_token(i, end);
		} catch(const formula_tokenizer::token_error &) {
			// Plain text from the token that failed; a later quote opens a
			// new string.
			for(const std::vector<position> &g : groups) {
				colors_[g.front().first][g.front().second] = BRACKET_RED;
			}
			// Colours exist only for the tokens before start, so resuming there neither skips nor
			// repeats a character.
			return size_t(start - text.begin());
		}
		// Where the token's first character is about to be coloured; it must be taken before any
		// colour of this token is pushed.
		const position at(int(colors_.size()) - 1, int(colors_.back().size()));
		bool unmatched = false;
		if(is_bracket_open(t.type)) {
			groups.push_back(std::vector<position>(1, at));
		} else if(t.type == formula_tokenizer::TOKEN_COMMA) {
			if(!groups.empty()) {
				groups.back().push_back(at);
			}
		} else if(is_bracket_close(t.type)) {
			if(groups.empty()) {
				unmatched = true;
			} else {
				// Any closing bracket closes the innermost group.
				groups.back().push_back(at);
				// Each member leads to the whole group. In a first row holding "f(a,b)" with its
				// quotes, the bracket, comma and closing bracket at columns 2, 4 and 6 each map to
				// {2, 4, 6}.
				for(const position &p : groups.back()) {
					bracket_map_[p] = groups.back();
				}
				groups.pop_back();
			}
		}
		graphics::color colour = token_color(t.type);
		// Operators spelt with letters are coloured as keywords. The cast keeps isalpha defined
		// for bytes above 127.
		if(t.type == formula_tokenizer::TOKEN_OPERATOR && t.begin != t.end && std::isalpha((unsigned char)*t.begin)) {
			colour = token_color(formula_tokenizer::TOKEN_KEYWORD);
		}
		if(unmatched) {
			colour = BRACKET_RED;
		}
		// A token may span several rows, so its newlines open rows here just as they do in
		// recolor.
		for(std::string::const_iterator k = t.begin; k != t.end; ++k) {
			if(*k == '\n') {
				colors_.emplace_back();
			} else {
				colors_.back().push_back(colour);
			}
		}
	}
	// Groups still open at the closing quote have no partner: their opening bracket, already
	// coloured, is turned red, and they never enter bracket_map_.
	for(const std::vector<position> &g : groups) {
		colors_[g.front().first][g.front().second] = BRACKET_RED;
	}
	if(!is_added(close)) {
		colors_.back().push_back(QUOTE_GREY);
	}
	return close + 1;
}

// The group at the cursor is lit at lookup time and colors_ stays untouched, so moving the cursor
// needs no new scan. A bracket or comma at column 4 lights its whole group when the cursor is at
// column 5, just after it; for the last character of a row, any cursor column further right counts
// too.
graphics::color code_editor_widget::get_character_color(int row, int col) const
{
	const auto group = bracket_map_.find(position(row, col));
	if(group != bracket_map_.end()) {
		for(const position &p : group->second) {
			if(p.first != cursor_row()) {
				continue;
			}
			const bool last_of_row = p.second + 1 == int(row_contents(p.first).size());
			if(cursor_col() == p.second + 1 || (last_of_row && cursor_col() > p.second + 1)) {
				return BRACKET_RED;
			}
		}
	}
	ASSERT_MSG(row >= 0 && row < int(colors_.size()), "Invalid row: ", row, " /", colors_.size());
	ASSERT_MSG(col >= 0 && col < int(colors_[row].size()), "Invalid col: ", col, " /", colors_[row].size());
	return colors_[row][col];
}

void code_editor_widget::select_token(const std::string &row, int &begin_row, int &end_row, int &begin_col,
                                      int &end_col)
{
	// The incoming begin position is the one selected. A click on a group's comma works like one
	// on its brackets: the selection runs from the opening bracket through the closing one.
	const auto group = bracket_map_.find(position(begin_row, begin_col));
	if(group != bracket_map_.end()) {
		begin_row = group->second.front().first;
		begin_col = group->second.front().second;
		end_row = group->second.back().first;
		end_col = group->second.back().second + 1;
		return;
	}
	text_editor_widget::select_token(row, begin_row, end_row, begin_col, end_col);
	// The columns are held within the row because substr throws when its start lies past the end.
	const int b = std::min(begin_col, int(row.size())), e = std::min(std::max(end_col, b), int(row.size()));
	const std::string word = row.substr(b, e - b);
	std::cerr << "token: (" << word << ")\n";
	// The whole word has to match: -3.5 and 12 do, 3. and .5 do not.
	static const boost::regex number("-?\\d+(\\.\\d+)?");
	if(boost::regex_match(word, number)) {
		open_slider(word, end_row, b, e);
	}
}

void code_editor_widget::open_slider(const std::string &word, int row, int begin_col, int end_col)
{
	// More integer digits than the limit has would overflow the decimal.
	const size_t digits = word.find('.') == std::string::npos ? word.size() : word.find('.');
	// A minus sign counts as a digit here, so -12345678 passes with nine characters. This only
	// protects the conversion; the exact limit is tested on the decimal afterwards.
	if(digits > 9) {
		return;
	}
	const decimal v = decimal::from_string(word);
	if(v < decimal::from_int(-SLIDER_LIMIT) || v > decimal::from_int(SLIDER_LIMIT)) {
		return;
	}
	slider_ = widget_ptr(new gui::slider(SLIDER_WIDTH, [this](double pos) { on_slider_move(pos); }));
	gui::slider *s = static_cast<gui::slider *>(slider_.get());
	slider_decimal_ = word.find('.') != std::string::npos;
	slider_row_ = row;
	slider_begin_col_ = begin_col;
	slider_end_col_ = end_col;

	// Linear pieces in rising order of position, each starting at the value where the previous one
	// ended. For 10 the values are -50 at 0, -10 at 0.1, 0 at 0.2, 5 at 0.3, 10 at 0.5, 20 at 0.7,
	// 50 at 0.9 and 100 at 1. The piece up to 2 covers positions past the slider's end.
	slider_transforms_.clear();
	const auto add = [this](float from, float to, decimal a, decimal b) {
		slider_transforms_.push_back(slider_transform{from, to, a, b});
	};
	const auto times = [v](int n) { return v * decimal::from_int(n); };
	if(v > decimal()) {
		// The seam at 0.3 is half the value.
		const decimal seam = v / decimal::from_int(2);
		add(0.0f, 0.1f, times(-5), -v);
		add(0.1f, 0.2f, -v, decimal());
		add(0.2f, 0.3f, decimal(), seam);
		add(0.3f, 0.5f, seam, v);
		add(0.5f, 0.7f, v, times(2));
		add(0.7f, 0.9f, times(2), times(5));
		add(0.9f, 1.0f, times(5), times(10));
		add(1.0f, 2.0f, times(10), times(20));
		// Position 0.5 maps to v itself, so the slider opens on the number as written.
		s->set_position(0.5);
	} else {
		// For -10 the values run from -20 at 0 through 0 at 0.5 to 20 at 1, which puts the number
		// itself at 0.25.
		add(0.0f, 0.5f, times(2), decimal());
		add(0.5f, 1.0f, decimal(), times(-2));
		add(1.0f, 2.0f, times(-2), times(-4));
		s->set_position(0.25);
	}

	// Placed in the editor's own coordinates, then over the editor.
	const position cell = char_position_on_screen(row, (begin_col + end_col) / 2);
	const int w = s->width(), h = s->height();
	// Centred on the number and kept 10 from the left edge; the right-edge bound is applied last
	// and wins in a narrow editor.
	int sx = std::min(std::max(cell.second - w / 2, 10), width() - w);
	int sy = cell.first + 20 - h;
	// Too near the top, the slider moves down instead: a cell at 5 with a slider 15 high gives 10,
	// which becomes 70.
	if(sy < 20) {
		sy += 60;
	}
	sy = std::min(sy, height() - h);
	s->set_loc(x() + sx, y() + sy);

	slider_labels_.clear();
	// One label for the start of each piece, centred on its position; the last piece starts at 1
	// and so labels the right end.
	for(const slider_transform &t : slider_transforms_) {
		widget_ptr l(new label(decimal_text(t.begin_value), SLIDER_LABEL_SIZE));
		l->set_loc(int(s->x() + t.begin_pos * s->width() - l->width() / 2.0f), s->y());
		slider_labels_.push_back(l);
	}
}

void code_editor_widget::on_slider_move(double pos)
{
	// The state has to be saved before the row is rewritten, so that undo brings back the number
	// from before the run of moves.
	if(record_op(OP_SLIDER)) {
		save_undo_state();
	}
	decimal value;
	// The first piece reaching pos is used. With 10 as the number, 0.6 falls in the piece from 0.5
	// to 0.7, so f is 0.5 and the value 15. At a shared border both pieces give the same value.
	for(const slider_transform &t : slider_transforms_) {
		if(t.end_pos >= pos) {
			const float f = (float(pos) - t.begin_pos) / (t.end_pos - t.begin_pos);
			value = decimal(t.begin_value.as_float() + (t.end_value.as_float() - t.begin_value.as_float()) * f);
			break;
		}
	}
	const std::string text = slider_decimal_ ? decimal_text(value) : std::to_string(value.as_int());
	ASSERT_MSG(slider_row_ >= 0 && slider_row_ < int(get_data().size()), "Illegal row value for slider: ", slider_row_,
	           " / ", get_data().size());
	std::string row = row_contents(slider_row_);
	// The row is read afresh and may be shorter than when the slider opened; replace would throw
	// on a start past its end.
	const int begin = std::min(slider_begin_col_, int(row.size()));
	const int end = std::min(std::max(slider_end_col_, begin), int(row.size()));
	row.replace(begin, end - begin, text);
	const int old_end = slider_end_col_;
	// The next move must replace the text just written: 10 at columns 4 to 6 rewritten as 100 now
	// ends at 7. The old end is kept to tell whether the cursor stood right behind the number, in
	// which case it follows.
	slider_end_col_ = slider_begin_col_ + int(text.size());
	const bool cursor_at_end = cursor_row() == slider_row_ && cursor_col() == old_end;
	set_row_contents(slider_row_, row);
	if(cursor_at_end) {
		set_cursor(slider_row_, slider_end_col_);
	}
}

bool code_editor_widget::handle_event(const SDL_Event &event, bool claimed)
{
	if(slider_) {
		// Held: the slider's callback may run while it handles the event.
		const widget_ptr s = slider_;
		if(s->process_event(event, claimed)) {
			return true;
		}
		// A key or button press the slider did not take closes it and still goes on to the editor,
		// where it may open a slider on another number.
		if(event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
			slider_.reset();
		}
	}
	return text_editor_widget::handle_event(event, claimed) || claimed;
}

void code_editor_widget::handle_draw() const
{
	// The editor is drawn first so that the slider and its labels lie on top.
	text_editor_widget::handle_draw();
	if(slider_) {
		slider_->draw();
		for(const widget_ptr &l : slider_labels_) {
			l->draw();
		}
	}
}

// Searches depth first, so a map nested deeper wins over the one around it. Lists and plain values
// never answer for themselves; they return null and the nearest enclosing map is taken.
variant code_editor_widget::find_innermost_map(const variant &v, int line, int column) const
{
	const variant::debug_info *info = v.get_debug_info();
	// Another file's positions say nothing about this text.
	if(!info || !info->filename || !info->filename->empty()) {
		return variant();
	}
	const std::pair<int, int> at(line, column);
	// Pairs compare by line, then by column, and both ends belong to the value.
	if(std::make_pair(info->line, info->column) > at || std::make_pair(info->end_line, info->end_column) < at) {
		return variant();
	}
	if(v.is_list()) {
		for(auto range = v.element_range(); range.first != range.second; ++range.first) {
			const variant found = find_innermost_map(*range.first, line, column);
			if(!found.is_null()) {
				return found;
			}
		}
		return variant();
	}
	if(v.is_map()) {
		for(const auto &entry : v.as_map()) {
			const variant found = find_innermost_map(entry.second, line, column);
			if(!found.is_null()) {
				return found;
			}
		}
		return v;
	}
	return variant();
}

code_editor_widget::ObjectInfo code_editor_widget::get_object_at(int row, int col) const
{
	// A row outside the text lies before or after it.
	const int nrows = int(get_data().size());
	// Offsets outside the text are chosen for bad rows so that the check below fails for them. The
	// offset just past the last character is still valid, as a cursor may stand there.
	const int pos = row < 0 ? -1 : row >= nrows ? int(current_text_.size()) + 1 : row_col_to_text_pos(row, col);
	ASSERT_MSG(pos >= 0 && pos <= int(current_text_.size()), "Unexpected position in code editor widget: ", pos, " / ",
	           current_text_.size());
	std::vector<size_t> open;
	for(size_t i = 0; i != tokens_.size(); ++i) {
		if(tokens_[i].kind == json::lex_token::LEFT_BRACE) {
			// Inner braces close first, so the first closing pair around pos is the innermost. In
			// {"a":{"b":1}} offset 7 is met by the pair 5 and 11, while offset 2 is not and waits
			// for 0 and 12. An offset on either brace counts as inside.
			open.push_back(i);
		} else if(tokens_[i].kind == json::lex_token::RIGHT_BRACE) {
			if(open.empty()) {
				// A closing brace without an opening one ends the search, since pairs after it
				// could not be relied on.
				return ObjectInfo();
			}
			const document_token &top = tokens_[open.back()];
			if(top.begin <= pos && tokens_[i].begin >= pos) {
				ObjectInfo result;
				result.begin = top.begin;
				result.end = tokens_[i].end;
				result.tokens.assign(tokens_.begin() + long(open.back()), tokens_.begin() + long(i) + 1);
				const position p = text_pos_to_row_col(pos);
				const std::pair<int, int> at = reader_position(p.first, p.second);
				// May be null although the braces were found, for instance when no text has parsed
				// yet; callers therefore test obj and not the offsets.
				result.obj = find_innermost_map(current_obj_, at.first, at.second);
				return result;
			}
			open.pop_back();
		}
	}
	return ObjectInfo();
}

void code_editor_widget::set_current_object(const variant &obj)
{
	const ObjectInfo info = get_current_object();
	if(info.obj.is_null() || info.tokens.empty()) {
		return;
	}
	// The map found must be the one these braces close: the reader places
	// a member map at its key, so its end is compared, and a map of the
	// last text that parsed may no longer end there.
	const variant::debug_info *where = info.obj.get_debug_info();
	const position close = text_pos_to_row_col(info.end - 1);
	if(std::make_pair(where->end_line, where->end_column) != reader_position(close.first, close.second)) {
		return;
	}
	// Saved only after every refusal above, so a call that changes nothing leaves no undo step.
	save_undo_state();
	const std::string old = current_text_.substr(info.begin, info.end - info.begin);
	// The indentation of the line the object begins on: what the rewrite
	// takes, entries inside going one tab deeper.
	const size_t line_start = info.begin == 0 ? 0 : current_text_.rfind('\n', info.begin - 1) + 1;
	size_t blank_end = line_start;
	while(blank_end < size_t(info.begin) && (current_text_[blank_end] == ' ' || current_text_[blank_end] == '\t')) {
		++blank_end;
	}
	const std::string indent = current_text_.substr(line_start, blank_end - line_start);
	// The extracted text starts at the brace, while the object's recorded positions count from the
	// start of the document, so the brace's own position is passed along with it.
	const position open = text_pos_to_row_col(info.begin);
	const std::pair<int, int> at = reader_position(open.first, open.second);
	const std::string replaced = modify_variant_text(old, info.obj, obj, at.first, at.second, indent);
	current_text_ = current_text_.substr(0, info.begin) + replaced + current_text_.substr(info.end);
	set_text(current_text_, false);
}

void code_editor_widget::set_highlight_current_object(bool on)
{
	// Switching off and finding no map both end in an empty lookup, so either one clears the
	// highlight.
	const ObjectInfo info = on ? get_current_object() : ObjectInfo();
	if(info.obj.is_null()) {
		clear_highlight_lines();
		return;
	}
	highlight_lines(text_pos_to_row_col(info.begin).first, text_pos_to_row_col(info.end).first);
}
} // namespace gui
