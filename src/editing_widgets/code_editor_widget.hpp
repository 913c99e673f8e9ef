#pragma once
// The text editor for the engine's source texts: extended-JSON documents
// whose strings hold formulas, or (in formula mode) one bare formula.
//
// Every change recolours the text (formula tokens inside strings by kind,
// quotes grey, unmatched brackets red), pairs the brackets of the formulas
// and parses the text as a document, so that the owner can ask which map
// the cursor is in, rewrite that map from a new value keeping the rest of
// the text byte for byte, or highlight its rows. A double click on a
// bracket selects its group; one on a number opens a slider that scrubs the
// number in place (a run of moves is one undo step).
//
// The text is read with the preprocessor on, as the author's own text. A
// map that came from another file ("@include") carries that file's
// positions and is never taken for a map of this text.
//
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/decimal.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "graphics/color_utils.hpp"
#include "gui/widget.hpp"
#include "values/json_tokenizer.hpp"
#include "values/variant.hpp"

namespace gui
{
class code_editor_widget;
typedef boost::intrusive_ptr<code_editor_widget> code_editor_widget_ptr;

class code_editor_widget : public text_editor_widget
{
public:
	// A document token of the text: its kind and its offsets in the text
	// (a string's range includes its quotes).
	struct document_token {
		json::lex_token::TYPE kind;
		int begin, end;
	};

	// The answer of the object lookups: the offsets of the opening brace
	// and just past the closing one, the map read from there (null when
	// none) and the tokens from brace to brace. Empty: 0, 0, null, none.
	struct ObjectInfo {
		int begin = 0, end = 0;
		variant obj;
		std::vector<document_token> tokens;
	};

	// One piece of the slider's mapping from position to value.
	struct slider_transform {
		float begin_pos, end_pos;
		decimal begin_value, end_value;
	};

	code_editor_widget(int width, int height);

	// Formula mode: the whole text is one formula.
	void set_formula(bool value = true) { is_formula_ = value; }

	// A position outside the text fails "Unexpected position in code
	// editor widget: ".
	ObjectInfo get_object_at(int row, int col) const;
	ObjectInfo get_current_object() const { return get_object_at(cursor_row(), cursor_col()); }
	// The object at the cursor rewritten to hold obj, as one undo step;
	// nothing without an object of this text there.
	void set_current_object(const variant &obj);
	void set_highlight_current_object(bool on);

	// The colour drawn for the character; outside the text fails "Invalid
	// row: " or "Invalid col: ".
	graphics::color get_character_color(int row, int col) const override;

	// The slider's callback: the number rewritten for the position.
	void on_slider_move(double pos);

	// For the owner and tests.
	const std::vector<std::vector<graphics::color>> &colors() const { return colors_; }
	const std::map<position, std::vector<position>> &bracket_map() const { return bracket_map_; }
	const std::vector<document_token> &tokens() const { return tokens_; }
	const variant &current_obj() const { return current_obj_; }
	const widget_ptr &slider() const { return slider_; }
	const std::vector<slider_transform> &slider_transforms() const { return slider_transforms_; }
	const std::vector<widget_ptr> &slider_labels() const { return slider_labels_; }

	// The fixed colours of the scan: by formula token kind, and the others.
	static graphics::color token_color(int kind);

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void select_token(const std::string &row, int &begin_row, int &end_row, int &begin_col, int &end_col) override;
	void on_change() override;
	void on_move_cursor(bool auto_shift = false) override;

private:
	void generate_tokens();
	void recolor();
	// The string of the working text whose opening quote is at `open`; the
	// index the plain scan resumes at.
	size_t color_string(const std::string &text, size_t open, bool added_quotes);
	void open_slider(const std::string &word, int row, int begin_col, int end_col);
	// The value read at or inside the map v, null when v does not hold the
	// reader's position (line, column) or is not of this text.
	variant find_innermost_map(const variant &v, int line, int column) const;

	std::vector<std::vector<graphics::color>> colors_;
	std::map<position, std::vector<position>> bracket_map_;
	widget_ptr slider_;
	int slider_row_ = 0, slider_begin_col_ = 0, slider_end_col_ = 0;
	bool slider_decimal_ = false;
	std::vector<slider_transform> slider_transforms_;
	std::vector<widget_ptr> slider_labels_;
	std::string current_text_;
	variant current_obj_;
	std::vector<document_token> tokens_;
	bool is_formula_ = false;
};
} // namespace gui
