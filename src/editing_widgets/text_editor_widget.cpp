#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <memory>

#include <SDL.h>
#include <boost/regex.hpp>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/geometry.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "formula/formula.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/dialog.hpp"
#include "gui/widget_factory.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const widget_factory::registration factory_row("text_editor", widget_factory::construct<text_editor_widget>);

// Room around the text inside the widget, and right of it for the scroll bar.
const int MARGIN = 3;
const int SCROLLBAR_ROOM = 20;
const int MIN_FONT_SIZE = 6;
const int MAX_FONT_SIZE = 28;

// The three kinds of edit step, compared by address.
const char *const OP_CHARS = "chars";
const char *const OP_DELETE = "delete";
const char *const OP_ENTER = "enter";

bool is_word_char(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

// Columns a character takes.
int char_columns(char c)
{
	return c == '\t' ? 4 : 1;
}

// A byte with a glyph: printable ASCII other than the space. Bytes from 0x80
// (parts of UTF-8 sequences) have none and draw nothing.
bool has_glyph(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	return u < 0x80 && std::isprint(u) && !std::isspace(u);
}

// Walks a row by the layout model from visual line j. Before a character
// that starts at or past the right edge the row goes on on the next line:
// j grows and wrap(j) says whether to go on. place(k, c, w) gets character
// k at visual column c, w columns wide, and says whether to go on. The
// column after the last character lands in end_col; false when a callback
// stopped the walk.
template <typename Wrap, typename Place>
bool walk_row(const std::string &row, int ncols, int &j, int &end_col, Wrap wrap, Place place)
{
	int c = 0;
	for(int k = 0; k != int(row.size()); ++k) {
		if(c >= ncols) {
			c -= ncols;
			++j;
			if(!wrap(j)) {
				return false;
			}
		}
		const int w = char_columns(row[k]);
		if(!place(k, c, w)) {
			return false;
		}
		c += w;
	}
	end_col = c;
	return true;
}

// The glyphs of each font size: their areas in the size's texture, and the
// textures, built on the first draw at a size and rebuilt when a new
// character comes. Kept until exit; main thread only.
struct char_area {
	float x1, y1, x2, y2;
};
std::map<int, std::map<char, char_area>> &char_areas()
{
	static std::map<int, std::map<char, char_area>> areas;
	return areas;
}
std::vector<std::shared_ptr<graphics::texture>> &char_textures()
{
	static std::vector<std::shared_ptr<graphics::texture>> textures;
	return textures;
}

const char_area &get_char_area(int font_size, char c)
{
	std::map<char, char_area> &areas = char_areas()[font_size];
	const auto found = areas.find(c);
	if(found != areas.end()) {
		return found->second;
	}
	areas[c] = char_area{0, 0, 0, 0};
	const int cw = font::char_width(font_size), ch = font::char_height(font_size);
	std::string text;
	int k = 0, line = 0;
	for(auto &a : areas) {
		text += a.first;
		a.second = char_area{float(cw * k), float(ch * line), float(cw * (k + 1)), float(ch * (line + 1))};
		if(++k == 128) {
			text += "\n";
			k = 0;
			++line;
		}
	}
	const SDL_Color white = {255, 255, 255, 255};
	std::vector<std::shared_ptr<graphics::texture>> &textures = char_textures();
	if(int(textures.size()) <= font_size) {
		textures.resize(font_size + 1);
	}
	textures[font_size] = std::make_shared<graphics::texture>(font::render_text(text, white, font_size));
	const graphics::texture &t = *textures[font_size];
	for(auto &a : areas) {
		a.second.x1 = t.translate_coord_x(a.second.x1 / t.width());
		a.second.x2 = t.translate_coord_x(a.second.x2 / t.width());
		a.second.y1 = t.translate_coord_y(a.second.y1 / t.height());
		a.second.y2 = t.translate_coord_y(a.second.y2 / t.height());
	}
	return areas[c];
}

// The texture of a font size, built with every glyph at once when missing.
const graphics::texture &char_texture(int font_size)
{
	std::vector<std::shared_ptr<graphics::texture>> &textures = char_textures();
	if(int(textures.size()) <= font_size) {
		textures.resize(font_size + 1);
	}
	if(!textures[font_size]) {
		std::map<char, char_area> &areas = char_areas()[font_size];
		for(int c = 1; c < 128; ++c) {
			if(std::isprint(c) && c != 'a') {
				areas.emplace(char(c), char_area{0, 0, 0, 0});
			}
		}
		get_char_area(font_size, 'a');
	}
	ASSERT_MSG(textures[font_size], "DID NOT INIT CHAR TEXTURE");
	return *textures[font_size];
}

// The filled rectangles of one draw, in order; selection and match cells
// next to each other on a line merge.
struct rect_list {
	std::vector<std::pair<rect, graphics::color>> rects;

	void add(const rect &r, const graphics::color &c) { rects.emplace_back(r, c); }
	void add_cell(const rect &r, const graphics::color &c)
	{
		if(!rects.empty()) {
			std::pair<rect, graphics::color> &last = rects.back();
			if(last.second.rgba() == c.rgba() && last.first.y() == r.y() && r.x() <= last.first.x2()) {
				last.first = rect(last.first.x(), last.first.y(), last.first.w() + r.w(), last.first.h());
				return;
			}
		}
		add(r, c);
	}
};
} // namespace

std::function<unsigned()> &text_editor_widget::ticks_source()
{
	static std::function<unsigned()> source;
	return source;
}

std::function<int()> &text_editor_widget::modifier_source()
{
	static std::function<int()> source;
	return source;
}

unsigned text_editor_widget::ticks()
{
	return ticks_source() ? ticks_source()() : SDL_GetTicks();
}

int text_editor_widget::modifiers()
{
	return modifier_source() ? modifier_source()() : int(SDL_GetModState());
}

bool text_editor_widget::shift_held()
{
	return (modifiers() & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0;
}

text_editor_widget::text_editor_widget(int width, int height) : rows_(1)
{
	init_geometry(width, height);
	init_clipboard();
}

text_editor_widget::text_editor_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), scrollable_widget(v, e), rows_(1)
{
	ASSERT_MSG(environment(), "You must specify a callable environment");
	const int width = v.has_key("width") ? v["width"].as_int() : 0;
	const int height = v.has_key("height") ? v["height"].as_int() : 0;
	if(v.has_key("font_size")) {
		// Larger sizes stay as given; below 6 the cell would be empty.
		font_size_ = std::max(MIN_FONT_SIZE, v["font_size"].as_int());
	}
	if(v.has_key("color")) {
		text_color_ = graphics::color(v["color"]);
	} else if(v.has_key("colour")) {
		text_color_ = graphics::color(v["colour"]);
	}
	// Each handler the document names is bound to its delegate, in this order.
	const auto bind = [&](const char *key, game_logic::formula_ptr &formula,
	                      const std::function<void()> &bind_handler) {
		if(v.has_key(key)) {
			bind_handler();
			formula = e->create_formula(v[key]);
		}
	};
	bind("on_change", on_change_formula_, [this]() { on_change_ = [this]() { change_delegate(); }; });
	bind("on_move_cursor", on_move_cursor_formula_,
	     [this]() { on_move_cursor_ = [this]() { move_cursor_delegate(); }; });
	bind("on_enter", on_enter_formula_, [this]() { on_enter_ = [this]() { enter_delegate(); }; });
	bind("on_tab", on_tab_formula_, [this]() { on_tab_ = [this]() { tab_delegate(); }; });
	bind("on_escape", on_escape_formula_, [this]() { on_escape_ = [this]() { escape_delegate(); }; });
	bind("on_begin_enter", on_begin_enter_formula_,
	     [this]() { on_begin_enter_ = [this]() { return begin_enter_delegate(); }; });
	bind("on_change_focus", on_change_focus_formula_,
	     [this]() { on_change_focus_ = [this](bool focus) { change_focus_delegate(focus); }; });
	init_geometry(width, height);
	if(v.has_key("text") && v["text"].is_string()) {
		set_text(v["text"].as_string(), true);
	}
	init_clipboard();
}

text_editor_widget::text_editor_widget(const text_editor_widget &other) = default;

text_editor_widget::~text_editor_widget() {}

void text_editor_widget::init_geometry(int width, int height)
{
	set_metrics();
	if(height == 0) {
		nrows_ = 1;
		widget::set_dim(width, char_height_ + 2 * MARGIN);
		// At least one column, so that wrapping always moves on.
		ncols_ = std::max(1, width / char_width_);
	} else {
		widget::set_dim(width - SCROLLBAR_ROOM, height);
		fit_to_size();
	}
}

void text_editor_widget::set_metrics()
{
	char_width_ = std::max(1, font::char_width(font_size_));
	char_height_ = std::max(1, font::char_height(font_size_));
}

void text_editor_widget::fit_to_size()
{
	nrows_ = (height() - 2 * MARGIN) / char_height_;
	ncols_ = std::max(1, (width() - 2 * MARGIN) / char_width_);
}

variant text_editor_widget::get_value(const std::string &key) const
{
	if(key == "text") {
		return variant(text());
	}
	return scrollable_widget::get_value(key);
}

void text_editor_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "text") {
		set_text(value.as_string(), true);
	} else if(key == "begin_enter") {
		begin_enter_ = value.as_bool();
	} else if(key == "color" || key == "colour") {
		text_color_ = graphics::color(value);
	}
	scrollable_widget::set_value(key, value);
}

void text_editor_widget::set_dim(int w, int h)
{
	widget::set_dim(w - SCROLLBAR_ROOM, h);
	fit_to_size();
	refresh_scrollbar();
}

std::string text_editor_widget::text() const
{
	std::string result;
	for(std::size_t i = 0; i != rows_.size(); ++i) {
		if(i) {
			result += '\n';
		}
		result += rows_[i];
	}
	return result;
}

void text_editor_widget::set_text(const std::string &value, bool reset_cursor)
{
	std::string s = value;
	s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
	rows_ = split(s, '\n', 0);
	if(rows_.empty()) {
		rows_.push_back(std::string());
	}
	const int last = int(rows_.size()) - 1;
	if(reset_cursor) {
		cursor_row_ = cursor_col_ = select_row_ = select_col_ = 0;
		scroll_pos_ = 0;
	} else {
		cursor_row_ = std::min(cursor_row_, last);
		select_row_ = std::min(select_row_, last);
	}
	refresh_scrollbar();
	on_change();
}

void text_editor_widget::set_row_contents(int row, const std::string &contents)
{
	ASSERT_MSG(row >= 0 && row < int(rows_.size()), "ILLEGAL ROW SET: ", row, " / ", rows_.size());
	rows_[row] = contents;
	refresh_scrollbar();
	on_change();
}

void text_editor_widget::set_cursor(int row, int col)
{
	row = std::min(std::max(row, 0), int(rows_.size()) - 1);
	col = std::min(std::max(col, 0), int(rows_[row].size()));
	place_cursor(position(row, col));
	on_move_cursor(false);
}

int text_editor_widget::row_col_to_text_pos(int row, int col) const
{
	int pos = 0;
	for(int i = 0; i < row; ++i) {
		pos += int(rows_[i].size()) + 1;
	}
	return pos + std::min(col, int(rows_[row].size()));
}

text_editor_widget::position text_editor_widget::text_pos_to_row_col(int pos) const
{
	int row = 0;
	while(row + 1 < int(rows_.size()) && pos > int(rows_[row].size())) {
		pos -= int(rows_[row].size()) + 1;
		++row;
	}
	return position(row, pos);
}

void text_editor_widget::truncate_col_position()
{
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
	select_col_ = std::min(select_col_, int(rows_[select_row_].size()));
}

void text_editor_widget::highlight_lines(int begin, int end)
{
	begin_highlight_line_ = begin;
	end_highlight_line_ = end;
}

void text_editor_widget::clear_highlight_lines()
{
	highlight_lines(-1, -1);
}

void text_editor_widget::set_font_size(int size)
{
	font_size_ = std::min(std::max(size, MIN_FONT_SIZE), MAX_FONT_SIZE);
	set_metrics();
	fit_to_size();
	refresh_scrollbar();
}

void text_editor_widget::change_font_size(int delta)
{
	set_font_size(font_size_ + delta);
}

graphics::color text_editor_widget::get_character_color(int, int) const
{
	return text_color_;
}

void text_editor_widget::on_change()
{
	if(on_change_) {
		on_change_();
	}
	calculate_search_matches();
}

text_editor_widget::position text_editor_widget::selection_begin() const
{
	return std::min(position(cursor_row_, cursor_col_), position(select_row_, select_col_));
}

text_editor_widget::position text_editor_widget::selection_end() const
{
	return std::max(position(cursor_row_, cursor_col_), position(select_row_, select_col_));
}

void text_editor_widget::calculate_search_matches()
{
	search_matches_.clear();
	if(search_.empty()) {
		return;
	}
	try {
		const boost::regex re(search_, boost::regex::perl | boost::regex::icase);
		for(int row = 0; row != int(rows_.size()); ++row) {
			const char *const line = rows_[row].c_str();
			const char *const end = line + std::char_traits<char>::length(line);
			int start = 0;
			boost::cmatch m;
			while(boost::regex_search(line + start, end, m, re)) {
				const int p = int(m[0].first - (line + start));
				const int n = int(m[0].length());
				search_matches_.push_back({position(row, start + p), position(row, start + p + n)});
				if(p + n == 0) {
					break;
				}
				start += p + n;
			}
		}
	} catch(const boost::regex_error &) {
		// An invalid or too complex pattern keeps what was found.
	}
}

void text_editor_widget::set_search(const std::string &term)
{
	search_ = term;
	calculate_search_matches();
	if(search_matches_.empty()) {
		return;
	}
	const position cursor(cursor_row_, cursor_col_);
	const auto found = std::lower_bound(search_matches_.begin(), search_matches_.end(), std::make_pair(cursor, cursor));
	const position begin = found == search_matches_.end() ? search_matches_.front().first : found->first;
	place_cursor(begin);
	on_move_cursor(false);
}

void text_editor_widget::next_search_match()
{
	if(search_matches_.empty()) {
		return;
	}
	++cursor_col_;
	set_anchor_to_cursor();
	set_search(search_);
}

void text_editor_widget::replace(const std::string &replace_with)
{
	last_op_ = nullptr;
	save_undo_state();
	for(auto m = search_matches_.rbegin(); m != search_matches_.rend(); ++m) {
		if(m->first.first != m->second.first) {
			continue;
		}
		std::string &row = rows_[m->first.first];
		row.replace(m->first.second, m->second.second - m->first.second, replace_with);
	}
	on_change();
}

text_editor_widget_ptr text_editor_widget::clone() const
{
	text_editor_widget_ptr result(new text_editor_widget(*this));
	result->last_op_ = nullptr;
	return result;
}

void text_editor_widget::restore(const text_editor_widget *state)
{
	// The editing state only: the widget keeps its place, size, metrics,
	// focus, handlers and environment, which belong to its owner.
	rows_ = state->rows_;
	cursor_row_ = state->cursor_row_;
	cursor_col_ = state->cursor_col_;
	select_row_ = state->select_row_;
	select_col_ = state->select_col_;
	scroll_pos_ = std::min(state->scroll_pos_, int(rows_.size()) - 1);
	search_ = state->search_;
	search_matches_ = state->search_matches_;
	last_op_ = state->last_op_;
	undo_ = state->undo_;
	redo_ = state->redo_;
	truncate_col_position();
	refresh_scrollbar();
}

void text_editor_widget::save_undo_state()
{
	redo_.clear();
	undo_.push_back(clone());
}

bool text_editor_widget::record_op(const char *op)
{
	if(op && op == last_op_) {
		return false;
	}
	last_op_ = op;
	return true;
}

void text_editor_widget::undo()
{
	if(undo_.empty()) {
		return;
	}
	std::vector<text_editor_widget_ptr> redo = redo_;
	save_undo_state();
	redo.push_back(undo_.back());
	undo_.pop_back();
	// Holds the snapshot while restore replaces the stack that owns it.
	const text_editor_widget_ptr state = undo_.back();
	restore(state.get());
	redo_ = redo;
	on_change();
}

void text_editor_widget::redo()
{
	if(redo_.empty()) {
		return;
	}
	std::vector<text_editor_widget_ptr> redo(redo_.begin(), redo_.end() - 1);
	const text_editor_widget_ptr state = redo_.back();
	restore(state.get());
	redo_ = redo;
	on_change();
}

void text_editor_widget::change_delegate()
{
	run_document_handler(on_change_formula_, "text_editor_widget::change_delegate", "text", variant(text()));
}

void text_editor_widget::run_in_environment(const game_logic::formula_ptr &f, const char *who)
{
	if(!environment()) {
		std::cerr << who << "() called without environment!" << std::endl;
		return;
	}
	environment()->execute_command(f->execute(*environment()));
}

void text_editor_widget::move_cursor_delegate()
{
	run_in_environment(on_move_cursor_formula_, "text_editor_widget::move_cursor_delegate");
}

void text_editor_widget::enter_delegate()
{
	run_document_handler(on_enter_formula_, "text_editor_widget::enter_delegate", "text", variant(text()));
}

void text_editor_widget::tab_delegate()
{
	run_document_handler(on_tab_formula_, "text_editor_widget::tab_delegate", "text", variant(text()));
}

void text_editor_widget::escape_delegate()
{
	run_document_handler(on_escape_formula_, "text_editor_widget::escape_delegate", "text", variant(text()));
}

bool text_editor_widget::begin_enter_delegate()
{
	run_in_environment(on_begin_enter_formula_, "text_editor_widget::begin_enter_delegate");
	return begin_enter_;
}

void text_editor_widget::change_focus_delegate(bool focus)
{
	run_document_handler(on_change_focus_formula_, "text_editor_widget::change_focus_delegate",
	                     {{"focus", variant::from_bool(focus)}, {"text", variant(text())}});
}
// Layout and scrolling.

text_editor_widget::position text_editor_widget::char_position_on_screen(int row, int col) const
{
	const position hidden(-1, -1);
	if(scroll_pos_ > row || scroll_pos_ >= int(rows_.size()) || nrows_ <= 0) {
		return hidden;
	}
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()); ++i) {
		position found = hidden;
		int end_col = 0;
		const bool walked = walk_row(
		    rows_[i], ncols_, j, end_col, [this](int line) { return line < nrows_; },
		    [&](int k, int c, int) {
			    if(i == row && k == col) {
				    found = position(MARGIN + j * char_height_, MARGIN + c * char_width_);
				    return false;
			    }
			    return true;
		    });
		if(found != hidden) {
			return found;
		}
		if(i == row) {
			return walked ? position(MARGIN + j * char_height_, MARGIN + end_col * char_width_) : hidden;
		}
		if(!walked || ++j >= nrows_) {
			return hidden;
		}
	}
	return hidden;
}

text_editor_widget::position text_editor_widget::mouse_position_to_row_col(int mx, int my) const
{
	const position nowhere(-1, -1);
	const int xpos = x() + MARGIN, ypos = y() + MARGIN;
	if(scroll_pos_ >= int(rows_.size()) || nrows_ <= 0) {
		return nowhere;
	}
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()); ++i) {
		const int length = int(rows_[i].size());
		const auto on_line = [&](int line) {
			return ypos + line * char_height_ <= my && my < ypos + (line + 1) * char_height_;
		};
		bool line_hit = on_line(j);
		position found = nowhere;
		int end_col = 0;
		const bool walked = walk_row(
		    rows_[i], ncols_, j, end_col,
		    [&](int line) {
			    if(line_hit) {
				    found = position(i, length);
				    return false;
			    }
			    line_hit = on_line(line);
			    return line < nrows_;
		    },
		    [&](int k, int c, int w) {
			    if(line_hit && xpos + c * char_width_ <= mx && mx < xpos + (c + w) * char_width_) {
				    found = position(i, k);
				    return false;
			    }
			    return true;
		    });
		if(found != nowhere) {
			return found;
		}
		if(!walked) {
			return nowhere;
		}
		if(line_hit) {
			return position(i, length);
		}
		if(++j >= nrows_) {
			return nowhere;
		}
	}
	return nowhere;
}

int text_editor_widget::find_equivalent_col(int col, int from_row, int to_row) const
{
	const std::string &from = rows_[from_row], &to = rows_[to_row];
	int v = col + 3 * int(std::count(from.begin(), from.end(), '\t'));
	if(v <= 0) {
		return v;
	}
	for(int i = 0; i < v; ++i) {
		if(i < int(to.size()) && to[i] == '\t') {
			v -= 3;
		}
	}
	return v;
}

void text_editor_widget::on_set_yscroll(int, int new_value)
{
	scroll_pos_ = new_value / char_height_;
}

void text_editor_widget::refresh_scrollbar()
{
	int lines = 0;
	bool overflows = false;
	for(const std::string &row : rows_) {
		lines += int(row.size()) / ncols_ + 1;
		if(lines > nrows_) {
			overflows = true;
			break;
		}
	}
	if(!overflows) {
		set_virtual_height(height());
		return;
	}
	virtual_height_ = int(rows_.size()) * char_height_ + height() - char_height_;
	set_scroll_step(char_height_);
	set_yscroll(scroll_pos_ * char_height_);
	update_scrollbar();
}

namespace
{
// The visual lines a row takes beyond its first, as paging counts them.
int extra_lines(const std::string &row, int ncols)
{
	int lines = 0;
	for(int b = int(row.size()) - ncols; b > 0; b -= ncols) {
		++lines;
	}
	return lines;
}
} // namespace

void text_editor_widget::page_down()
{
	int budget = nrows_ - 1;
	int i = scroll_pos_;
	while(i < int(rows_.size()) - 2 && budget > 0) {
		scroll_pos_ = ++i;
		budget -= 1 + extra_lines(rows_[i], ncols_);
	}
	refresh_scrollbar();
}

void text_editor_widget::page_up()
{
	int budget = nrows_ - 1;
	int i = scroll_pos_;
	while(budget > 0 && i > 0) {
		scroll_pos_ = --i;
		budget -= 1 + extra_lines(rows_[i], ncols_);
	}
	refresh_scrollbar();
}

// Drawing.

void text_editor_widget::handle_draw() const
{
	const graphics::texture &glyphs = char_texture(font_size_);
	const graphics::color black(0, 0, 0, 255), match_colour(255, 255, 0, 128), band(255, 255, 255, 32),
	    cursor_colour(255, 255, 255, 255);
	const bool cursor_lit = ticks() % 500 <= 349;
	const position sel_begin = selection_begin(), sel_end = selection_end();
	rect_list rects;
	std::map<uint32_t, graphics::blit_queue> batches;
	const int xpos = x() + MARGIN, ypos = y() + MARGIN;
	int j = 0;
	for(int i = scroll_pos_; i < int(rows_.size()) && j < nrows_; ++i, ++j) {
		const int line_y = ypos + j * char_height_;
		if(begin_highlight_line_ <= i && i <= end_highlight_line_) {
			rects.add(rect(xpos, line_y, width(), char_height_), band);
		}
		auto match = std::lower_bound(search_matches_.begin(), search_matches_.end(),
		                              std::make_pair(position(i, 0), position(i, 0)));
		const std::string &row = rows_[i];
		int end_col = 0;
		walk_row(
		    row, ncols_, j, end_col, [this](int line) { return line < nrows_; },
		    [&](int k, int c, int w) {
			    const position here(i, k);
			    const rect cell(xpos + c * char_width_, ypos + j * char_height_, w * char_width_, char_height_);
			    graphics::color colour = get_character_color(i, k);
			    if(sel_begin <= here && here < sel_end) {
				    rects.add_cell(cell, colour);
				    colour = black;
			    } else {
				    while(match != search_matches_.end() && match->second <= here) {
					    ++match;
				    }
				    for(auto m = match; m != search_matches_.end() && m->first <= here; ++m) {
					    if(here < m->second) {
						    rects.add_cell(cell, match_colour);
						    colour = black;
					    }
				    }
			    }
			    if(has_glyph(row[k])) {
				    const char_area &a = get_char_area(font_size_, row[k]);
				    graphics::blit_queue &q = batches[colour.rgba()];
				    const short x1 = short(cell.x()), y1 = short(cell.y());
				    const short x2 = short(cell.x() + char_width_), y2 = short(cell.y() + char_height_);
				    if(!q.vertices.empty()) {
					    q.repeat_last();
					    q.add(x1, y1, a.x1, a.y1);
				    }
				    q.add(x1, y1, a.x1, a.y1);
				    q.add(x2, y1, a.x2, a.y1);
				    q.add(x1, y2, a.x1, a.y2);
				    q.add(x2, y2, a.x2, a.y2);
			    }
			    if(i == cursor_row_ && k == cursor_col_ && (!has_focus_ || cursor_lit)) {
				    rects.add(rect(cell.x() + 1, cell.y(), 1, char_height_), cursor_colour);
			    }
			    return true;
		    });
		if(has_focus_ && i == cursor_row_ && cursor_col_ >= int(row.size()) && cursor_lit && j < nrows_) {
			rects.add(rect(xpos + end_col * char_width_ + 1, ypos + j * char_height_, 1, char_height_), cursor_colour);
		}
	}
	for(const auto &r : rects.rects) {
		graphics::draw_rect(r.first, r.second);
	}
	for(auto &b : batches) {
		graphics::color(b.first).set_as_current_color();
		b.second.texture = glyphs.get_id();
		b.second.do_blit();
	}
	SDL_Color border = {255, 255, 255, 255};
	if(!has_focus_) {
		border.r = border.g = border.b = 128;
	}
	const SDL_Rect frame = {Sint16(x() + 1), Sint16(y() + 1), Uint16(std::max(0, width() - 2)),
	                        Uint16(std::max(0, height() - 2))};
	graphics::draw_hollow_rect(frame, border, 255);
	scrollable_widget::handle_draw();
}
// Input.

bool text_editor_widget::handle_event(const SDL_Event &event, bool claimed)
{
	if(!claimed) {
		claimed = handle_system_event(event);
	}
	if(scrollable_widget::handle_event(event, claimed)) {
		claimed = true;
	}
	switch(event.type) {
	case SDL_KEYDOWN:
		return handle_key_press(event.key) || claimed;
	case SDL_MOUSEMOTION:
		handle_mouse_motion(event.motion);
		return claimed;
	case SDL_MOUSEBUTTONDOWN:
		return handle_mouse_button_down(event.button) || claimed;
	case SDL_MOUSEBUTTONUP:
		handle_mouse_button_up();
		return claimed;
	default:
		// A clipboard request answered above, or an event an earlier
		// listener claimed, stays claimed.
		return claimed;
	}
}

void text_editor_widget::set_focus(bool focus)
{
	if(focus != has_focus_ && on_change_focus_) {
		on_change_focus_(focus);
	}
	has_focus_ = focus;
	if(focus) {
		SDL_EnableUNICODE(1);
		SDL_EnableKeyRepeat(500, 30);
		if(nrows_ == 1) {
			select_row_ = select_col_ = 0;
			cursor_row_ = 0;
			cursor_col_ = int(rows_[0].size());
			on_move_cursor(false);
		}
	}
}

void text_editor_widget::on_move_cursor(bool auto_shift)
{
	if(scroll_pos_ > cursor_row_) {
		scroll_pos_ = cursor_row_;
		refresh_scrollbar();
	} else if(scroll_pos_ < cursor_row_) {
		const int old = scroll_pos_;
		while(scroll_pos_ < cursor_row_ && char_position_on_screen(cursor_row_, cursor_col_).first == -1) {
			++scroll_pos_;
		}
		if(scroll_pos_ != old) {
			refresh_scrollbar();
		}
	}
	if(!auto_shift && !shift_held()) {
		set_anchor_to_cursor();
	}
	set_yscroll(scroll_pos_ * char_height_);
	if(!selection_empty()) {
		copy_selection(true);
	}
	if(on_move_cursor_) {
		on_move_cursor_();
	}
}

bool text_editor_widget::handle_key_press(const SDL_KeyboardEvent &event)
{
	if(!has_focus_) {
		return false;
	}
	if(event.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL)) {
		return handle_ctrl_key(event);
	}
	switch(event.keysym.sym) {
	case SDLK_ESCAPE:
		if(on_escape_) {
			on_escape_();
			return true;
		}
		return handle_typed_char(event);
	case SDLK_TAB:
		if(on_tab_) {
			on_tab_();
		}
		return nrows_ == 1 ? true : (handle_typed_char(event), true);
	case SDLK_RETURN:
		return handle_enter();
	case SDLK_BACKSPACE:
	case SDLK_DELETE:
		return handle_delete(event.keysym.sym == SDLK_BACKSPACE);
	case SDLK_UP:
	case SDLK_DOWN:
		last_op_ = nullptr;
		move_vertically(event.keysym.sym == SDLK_UP ? -1 : 1);
		return true;
	case SDLK_LEFT:
	case SDLK_RIGHT:
		last_op_ = nullptr;
		event.keysym.sym == SDLK_LEFT ? move_left() : move_right();
		on_move_cursor(false);
		return true;
	case SDLK_HOME:
	case SDLK_END:
		last_op_ = nullptr;
		cursor_col_ = event.keysym.sym == SDLK_HOME ? 0 : int(rows_[cursor_row_].size());
		on_move_cursor(false);
		return true;
	case SDLK_PAGEUP:
	case SDLK_PAGEDOWN:
		last_op_ = nullptr;
		page_cursor(event.keysym.sym == SDLK_PAGEUP);
		return true;
	default:
		return handle_typed_char(event);
	}
}

bool text_editor_widget::handle_ctrl_key(const SDL_KeyboardEvent &event)
{
	switch(event.keysym.sym) {
	case SDLK_z:
		last_op_ = nullptr;
		undo();
		return true;
	case SDLK_y:
		last_op_ = nullptr;
		redo();
		return true;
	case SDLK_c:
		last_op_ = nullptr;
		copy_selection(false);
		return true;
	case SDLK_x:
		last_op_ = nullptr;
		copy_selection(false);
		save_undo_state();
		delete_selection();
		on_change();
		return true;
	case SDLK_v:
		handle_paste(paste_from_clipboard(false));
		return true;
	case SDLK_BACKSPACE:
	case SDLK_DELETE:
		if(!selection_empty()) {
			return handle_delete(event.keysym.sym == SDLK_BACKSPACE);
		}
		event.keysym.sym == SDLK_BACKSPACE ? delete_word_before_cursor() : delete_to_row_end();
		return true;
	default:
		last_op_ = nullptr;
		return false;
	}
}

bool text_editor_widget::handle_typed_char(const SDL_KeyboardEvent &event)
{
	// Only ASCII: the low byte of a larger code point is another character.
	if(event.keysym.unicode > 0x7E) {
		return false;
	}
	const char c = char(event.keysym.unicode);
	if(!std::isprint(static_cast<unsigned char>(c)) && c != '\t') {
		return false;
	}
	if(record_op(OP_CHARS)) {
		save_undo_state();
	}
	delete_selection();
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
	rows_[cursor_row_].insert(rows_[cursor_row_].begin() + cursor_col_, c);
	++cursor_col_;
	set_anchor_to_cursor();
	refresh_scrollbar();
	on_change();
	return true;
}

bool text_editor_widget::handle_enter()
{
	if(record_op(OP_ENTER)) {
		save_undo_state();
	}
	if(nrows_ == 1) {
		if(on_enter_) {
			on_enter_();
		}
		return true;
	}
	if(on_begin_enter_ && !on_begin_enter_()) {
		return true;
	}
	delete_selection();
	truncate_col_position();
	std::string &row = rows_[cursor_row_];
	const std::string tail = row.substr(cursor_col_);
	row.erase(cursor_col_);
	const std::string indent = row.substr(0, row.find_first_not_of(" \t"));
	rows_.insert(rows_.begin() + cursor_row_ + 1, indent + tail);
	++cursor_row_;
	cursor_col_ = int(indent.size());
	set_anchor_to_cursor();
	refresh_scrollbar();
	on_change();
	on_move_cursor(false);
	if(on_enter_) {
		on_enter_();
	}
	return true;
}

bool text_editor_widget::handle_delete(bool backspace)
{
	if(record_op(OP_DELETE)) {
		save_undo_state();
	}
	if(!selection_empty()) {
		delete_selection();
	} else {
		if(backspace) {
			cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size()));
			if(cursor_row_ == 0 && cursor_col_ == 0) {
				return true;
			}
			if(cursor_col_ > 0) {
				--cursor_col_;
			} else {
				--cursor_row_;
				cursor_col_ = int(rows_[cursor_row_].size());
			}
			on_move_cursor(false);
		}
		std::string &row = rows_[cursor_row_];
		if(cursor_col_ < int(row.size())) {
			row.erase(cursor_col_, 1);
		} else if(cursor_row_ + 1 < int(rows_.size())) {
			cursor_col_ = int(row.size());
			row += rows_[cursor_row_ + 1];
			rows_.erase(rows_.begin() + cursor_row_ + 1);
		}
		set_anchor_to_cursor();
	}
	refresh_scrollbar();
	on_change();
	return true;
}

void text_editor_widget::delete_word_before_cursor()
{
	truncate_col_position();
	if(cursor_col_ > 0) {
		save_undo_state();
	}
	const std::string &row = rows_[cursor_row_];
	int p = cursor_col_;
	while(p > 0 && !is_word_char(row[p - 1])) {
		--p;
	}
	while(p > 0 && is_word_char(row[p - 1])) {
		--p;
	}
	select_row_ = cursor_row_;
	select_col_ = p;
	delete_selection();
	last_op_ = nullptr;
	on_change();
}

void text_editor_widget::delete_to_row_end()
{
	truncate_col_position();
	if(cursor_col_ < int(rows_[cursor_row_].size())) {
		save_undo_state();
	}
	select_row_ = cursor_row_;
	select_col_ = int(rows_[cursor_row_].size());
	delete_selection();
	last_op_ = nullptr;
	on_change();
}

void text_editor_widget::move_left()
{
	if(!selection_empty() && !shift_held()) {
		place_cursor(selection_begin());
		return;
	}
	cursor_col_ = std::min(cursor_col_, int(rows_[cursor_row_].size())) - 1;
	if(cursor_col_ < 0) {
		if(cursor_row_ > 0) {
			--cursor_row_;
			cursor_col_ = int(rows_[cursor_row_].size());
		} else {
			cursor_col_ = 0;
		}
	}
}

void text_editor_widget::move_right()
{
	if(!selection_empty() && !shift_held()) {
		place_cursor(selection_end());
		return;
	}
	if(cursor_col_ + 1 > int(rows_[cursor_row_].size())) {
		if(cursor_row_ + 1 < int(rows_.size())) {
			++cursor_row_;
			cursor_col_ = 0;
		}
	} else {
		++cursor_col_;
	}
}

void text_editor_widget::move_vertically(int delta)
{
	const int row = cursor_row_ + delta;
	if(row < 0 || row >= int(rows_.size())) {
		return;
	}
	cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
	cursor_row_ = row;
	on_move_cursor(false);
}

void text_editor_widget::page_cursor(bool up)
{
	const position before(cursor_row_, cursor_col_);
	up ? page_up() : page_down();
	while(up ? cursor_row_ > scroll_pos_ : scroll_pos_ > cursor_row_) {
		if(char_position_on_screen(cursor_row_, cursor_col_).first != -1) {
			break;
		}
		const int row = cursor_row_ + (up ? -1 : 1);
		cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
		cursor_row_ = row;
	}
	if(position(cursor_row_, cursor_col_) != before) {
		on_move_cursor(false);
	}
	if(!shift_held()) {
		set_anchor_to_cursor();
	}
}

void text_editor_widget::delete_selection()
{
	if(selection_empty()) {
		return;
	}
	truncate_col_position();
	const position begin = selection_begin(), end = selection_end();
	std::string &first = rows_[begin.first];
	if(begin.first == end.first) {
		first.erase(begin.second, end.second - begin.second);
	} else {
		first = first.substr(0, begin.second) + rows_[end.first].substr(end.second);
		rows_.erase(rows_.begin() + begin.first + 1, rows_.begin() + end.first + 1);
	}
	place_cursor(begin);
}

void text_editor_widget::copy_selection(bool mouse_selection)
{
	if(mouse_selection && !clipboard_has_mouse_area()) {
		return;
	}
	position begin = selection_begin(), end = selection_end();
	begin.second = std::min(begin.second, int(rows_[begin.first].size()));
	end.second = std::min(end.second, int(rows_[end.first].size()));
	std::string text;
	if(begin.first == end.first) {
		text = rows_[begin.first].substr(begin.second, std::max(0, end.second - begin.second));
	} else {
		text = rows_[begin.first].substr(begin.second);
		for(int row = begin.first + 1; row < end.first; ++row) {
			text += "\n" + rows_[row];
		}
		text += "\n" + rows_[end.first].substr(0, end.second);
	}
	copy_to_clipboard(text, mouse_selection);
}

void text_editor_widget::handle_paste(std::string text)
{
	last_op_ = nullptr;
	save_undo_state();
	delete_selection();
	text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
	const std::vector<std::string> lines = split(text, '\n', 0);
	truncate_col_position();
	std::string &row = rows_[cursor_row_];
	if(lines.size() <= 1) {
		const std::string line = lines.empty() ? std::string() : lines.front();
		row.insert(cursor_col_, line);
		cursor_col_ += int(line.size());
		refresh_scrollbar();
	} else {
		const std::string tail = row.substr(cursor_col_);
		row = row.substr(0, cursor_col_) + lines.front();
		std::vector<std::string> inserted(lines.begin() + 1, lines.end());
		inserted.back() += tail;
		rows_.insert(rows_.begin() + cursor_row_ + 1, inserted.begin(), inserted.end());
		cursor_row_ += int(lines.size()) - 1;
		cursor_col_ = int(lines.back().size());
		refresh_scrollbar();
	}
	set_anchor_to_cursor();
	on_change();
}

bool text_editor_widget::set_cursor_from_mouse(int mx, int my)
{
	const position p = mouse_position_to_row_col(mx, my);
	if(p.first == -1) {
		return false;
	}
	cursor_row_ = p.first;
	cursor_col_ = p.second;
	return true;
}

bool text_editor_widget::handle_mouse_button_down(const SDL_MouseButtonEvent &event)
{
	last_op_ = nullptr;
	const int mx = event.x, my = event.y;
	if(mx < x() || mx >= x() + width() || my < y() || my >= y() + height()) {
		if(has_focus_ && on_change_focus_) {
			on_change_focus_(false);
		}
		is_dragging_ = false;
		has_focus_ = false;
		return false;
	}
	if(event.button == SDL_BUTTON_WHEELUP || event.button == SDL_BUTTON_WHEELDOWN) {
		const bool up = event.button == SDL_BUTTON_WHEELUP;
		const int rows = int(rows_.size());
		if(up ? cursor_row_ >= 3 : rows >= 3 && cursor_row_ < rows - 3) {
			const int row = cursor_row_ + (up ? -3 : 3);
			scroll_pos_ = up ? std::max(0, scroll_pos_ - 3) : std::min(scroll_pos_ + 3, rows);
			cursor_col_ = find_equivalent_col(cursor_col_, cursor_row_, row);
			cursor_row_ = row;
			on_move_cursor(false);
		}
		return true;
	}
	set_focus(true);
	if(set_cursor_from_mouse(mx, my)) {
		on_move_cursor(false);
	}
	const unsigned now = ticks();
	if(last_click_at_ != -1 && now - unsigned(last_click_at_) <= 499) {
		++consecutive_clicks_;
		switch(consecutive_clicks_ % 3) {
		case 1:
			set_anchor_to_cursor();
			select_token(rows_[cursor_row_], select_row_, cursor_row_, select_col_, cursor_col_);
			break;
		case 2:
			select_row_ = cursor_row_;
			select_col_ = 0;
			cursor_col_ = int(rows_[cursor_row_].size());
			break;
		default:
			break;
		}
		if(!selection_empty()) {
			copy_selection(true);
		}
	} else {
		consecutive_clicks_ = 0;
		if(event.button == SDL_BUTTON_MIDDLE && clipboard_has_mouse_area()) {
			handle_paste(paste_from_clipboard(true));
		}
	}
	last_click_at_ = int(now);
	is_dragging_ = true;
	return true;
}

bool text_editor_widget::handle_mouse_motion(const SDL_MouseMotionEvent &event)
{
	if(!is_dragging_ || !has_focus_ || !input::held_mouse_buttons()) {
		return false;
	}
	if(set_cursor_from_mouse(event.x, event.y)) {
		on_move_cursor(true);
	}
	return false;
}

void text_editor_widget::handle_mouse_button_up()
{
	last_op_ = nullptr;
	is_dragging_ = false;
}

void text_editor_widget::select_token(const std::string &row, int &, int &, int &begin_col, int &end_col)
{
	const int c = begin_col, length = int(row.size());
	if(c >= length) {
		return;
	}
	const auto numeric = [&](int i) { return is_digit(row[i]) || row[i] == '.'; };
	if(is_digit(row[c]) || (row[c] == '.' && c + 1 < length && is_digit(row[c + 1]))) {
		int b = c;
		while(b >= 0 && numeric(b)) {
			--b;
		}
		begin_col = b >= 0 && row[b] == '-' ? b : b + 1;
		int e = c;
		while(e < length && numeric(e)) {
			++e;
		}
		end_col = e;
	} else if(is_word_char(row[c])) {
		int b = c, e = c;
		while(b > 0 && is_word_char(row[b - 1])) {
			--b;
		}
		while(e < length && is_word_char(row[e])) {
			++e;
		}
		begin_col = b;
		end_col = e;
	} else {
		end_col = c + 1;
	}
}
} // namespace gui

namespace
{
void textedit_search_changed(const gui::text_editor_widget_ptr &entry, const gui::text_editor_widget_ptr &editor)
{
	editor->set_search(entry->text());
}
} // namespace

// A file in a full-screen code editor under a search field; nothing is
// written back.
VIDEO_UTILITY(textedit)
{
	if(args.size() != 1) {
		std::cerr << "textedit usage: <filename>\n";
		return;
	}
	const std::string contents = sys::read_file(args[0]);
	if(contents.empty()) {
		std::cerr << "Could not read file (" << args[0] << ")\n";
		return;
	}
	const gui::text_editor_widget_ptr entry(new gui::text_editor_widget(120));
	const gui::text_editor_widget_ptr editor(new gui::code_editor_widget(600, 400));
	editor->set_text(contents);
	gui::text_editor_widget *const search = entry.get();
	entry->set_on_change_handler([search, editor]() { textedit_search_changed(search, editor); });
	entry->set_on_enter_handler([editor]() { editor->next_search_match(); });
	const boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()));
	d->add_widget(entry, 10, 10);
	d->add_widget(editor, 10, 30);
	d->show_modal();
}

// The search the editor relies on. Finding nothing is a failure too.
UNIT_TEST(test_regex)
{
	const std::string text = "abcdefg";
	const boost::regex re("cde", boost::regex::perl);
	boost::smatch match;
	const bool found = boost::regex_search(text, match, re);
	CHECK(found, "\"cde\" not found in \"" << text << "\"");
	CHECK_EQ(match.size(), 1u);
	CHECK_EQ(match.position(), 2);
	CHECK_EQ(match.length(), 3);
}
