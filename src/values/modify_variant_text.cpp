#include "values/modify_variant_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "values/json_tokenizer.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
using json::lex_token;

// A span of the text being rewritten and what replaces it; an empty span
// is an insertion.
struct text_edit {
	std::size_t begin, end;
	std::string replacement;
};

// Where a key's entry lies, as offsets into the searched text.
struct value_location {
	std::size_t begin = 0;       // the key's first character (its quote, when quoted)
	std::size_t key_end = 0;     // the end of the key token
	std::size_t value_begin = 0; // the value's first token
	std::size_t value_end = 0;   // the end of the value's last token
	std::size_t end = 0;         // past the comma after the value, or value_end
	bool has_comma = false;
};

struct text_position {
	int line, col;
};

bool is_open(const lex_token &t)
{
	return t.kind == lex_token::LEFT_BRACE || t.kind == lex_token::LEFT_BRACKET;
}

bool is_close(const lex_token &t)
{
	return t.kind == lex_token::RIGHT_BRACE || t.kind == lex_token::RIGHT_BRACKET;
}

// Tokens of one text, with string tokens spanning their quotes.
class token_reader
{
public:
	token_reader(const std::string &text, std::size_t from)
	    : begin_(text.data()), end_(text.data() + text.size()), cursor_(begin_ + std::min(from, text.size()))
	{
	}

	lex_token next()
	{
		const char *at = cursor_;
		try {
			return json::get_token_full(cursor_, end_);
		} catch(const json::TokenizerError &e) {
			ASSERT_MSG(false, "UNREADABLE TEXT AT OFFSET ", at - begin_, ": ", e.message);
		}
		return lex_token{};
	}
	std::size_t offset(const char *p) const { return static_cast<std::size_t>(p - begin_); }
	std::size_t position() const { return offset(cursor_); }

private:
	const char *begin_, *end_, *cursor_;
};

// Moves past one character, counting as the document reader does.
void step(text_position &at, char c)
{
	if(c == '\n') {
		++at.line;
		at.col = 0;
	} else {
		++at.col;
	}
}

// The position of text[to] for a text whose first character is at `start`.
text_position advance(text_position start, const std::string &text, std::size_t to)
{
	for(std::size_t i = 0; i != to && i != text.size(); ++i) {
		step(start, text[i]);
	}
	return start;
}

std::string write_pretty(const variant &v, const std::string &indent)
{
	std::ostringstream s;
	v.write_json_pretty(s, indent);
	return s.str();
}

// Reads on from the token `t` (already read, at depth 0) to the end of the
// value or element it begins: the end of the last token before the first
// ",", "}" or "]" met outside every bracket the value opens.
std::size_t end_of_value(token_reader &tokens, lex_token t, lex_token &stop)
{
	int depth = 0;
	for(;;) {
		if(is_open(t)) {
			++depth;
		} else if(is_close(t)) {
			--depth;
		}
		const std::size_t last_end = tokens.offset(t.last);
		t = tokens.next();
		ASSERT_MSG(t.kind != lex_token::END_TOKEN, "UNEXPECTED END");
		if(depth <= 0 && (t.kind == lex_token::COMMA_TOKEN || is_close(t))) {
			stop = t;
			return last_end;
		}
	}
}

value_location find_value_location(const std::string &text, text_position start, const variant &key)
{
	const variant::debug_info *info = key.get_debug_info();
	ASSERT_MSG(info && info->line >= 0, "NO DEBUG INFO");
	std::size_t i = 0;
	text_position at = start;
	for(; i != text.size() && !(at.line >= info->line && at.col >= info->column); ++i) {
		step(at, text[i]);
	}
	ASSERT_MSG(i != text.size(), "COULD NOT FIND LOCATION FOR ", key.write_json(false), ": ", at.line, ", ", at.col,
	           ": ", info->line, ", ", info->column, ": ", text);
	// The reader records a quoted key just inside its opening quote.
	if(i != 0 && (text[i - 1] == '"' || text[i - 1] == '\'' || text[i - 1] == '~')) {
		--i;
	}

	value_location loc;
	loc.begin = i;
	token_reader tokens(text, i);
	const lex_token key_token = tokens.next();
	ASSERT_MSG(key_token.kind == lex_token::STRING_TOKEN || key_token.kind == lex_token::WORD_TOKEN,
	           "COULD NOT FIND LOCATION FOR ", key.write_json(false), ": NO KEY AT LINE ", info->line, ", COLUMN ",
	           info->column);
	loc.key_end = tokens.offset(key_token.last);
	lex_token t = tokens.next();
	while(t.kind == lex_token::COLON_TOKEN) {
		t = tokens.next();
	}
	ASSERT_MSG(t.kind != lex_token::END_TOKEN, "UNEXPECTED END");
	loc.value_begin = tokens.offset(t.first);
	lex_token stop;
	loc.value_end = end_of_value(tokens, t, stop);
	loc.has_comma = stop.kind == lex_token::COMMA_TOKEN;
	loc.end = loc.has_comma ? tokens.offset(stop.last) : loc.value_end;
	return loc;
}

// The span of the list element that begins at `from` (after a comma that
// ends the previous element, if there is one).
std::pair<std::size_t, std::size_t> list_element_span(const std::string &text, std::size_t from)
{
	token_reader tokens(text, from);
	lex_token t = tokens.next();
	if(t.kind == lex_token::COMMA_TOKEN) {
		t = tokens.next();
	}
	ASSERT_NE(t.kind, lex_token::END_TOKEN);
	lex_token stop;
	const std::size_t begin = tokens.offset(t.first);
	return {begin, end_of_value(tokens, t, stop)};
}

bool only_space(const std::string &text, std::size_t begin, std::size_t end)
{
	return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin),
	                   text.begin() + static_cast<std::ptrdiff_t>(end),
	                   [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Removing an entry that has its line to itself takes the whole line, so
// no line of blanks is left behind.
text_edit removal(const std::string &text, const value_location &loc)
{
	const std::size_t line_start = text.rfind('\n', loc.begin == 0 ? 0 : loc.begin - 1);
	const std::size_t line_end = text.find('\n', loc.end);
	if(line_start != std::string::npos && line_start < loc.begin && line_end != std::string::npos &&
	   only_space(text, line_start + 1, loc.begin) && only_space(text, loc.end, line_end)) {
		return {line_start + 1, line_end + 1, ""};
	}
	return {loc.begin, loc.end, ""};
}

// A key as the reader takes it back: bare when it is a plain word, else
// quoted with the value writer's escapes.
std::string key_text(const std::string &key)
{
	const bool word = !key.empty() && key != "true" && key != "false" && key != "null" &&
	                  std::all_of(key.begin(), key.end(),
	                              [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; });
	return word ? key : variant(key).write_json(false);
}

// One insertion after the opening brace for every added key, laid out like
// the entries already there: each on a line of its own at their indentation
// when the map spans lines, otherwise on the brace's line.
text_edit key_insertion(const std::string &text, const std::vector<std::pair<variant, variant>> &added,
                        const std::string &indent)
{
	token_reader tokens(text, 0);
	const lex_token brace = tokens.next();
	ASSERT_MSG(brace.kind == lex_token::LEFT_BRACE, "UNEXPECTED TOKEN AT START OF MAP");
	const std::size_t after_brace = tokens.offset(brace.last);
	const lex_token first = tokens.next();
	const std::size_t first_at = first.kind == lex_token::END_TOKEN ? text.size() : tokens.offset(first.first);
	const std::size_t newline = text.find('\n', after_brace);
	std::string inserted;
	if(newline != std::string::npos && newline < first_at) {
		std::size_t line_start = text.rfind('\n', first_at - 1) + 1;
		std::size_t indent_end = line_start;
		while(indent_end != first_at && (text[indent_end] == ' ' || text[indent_end] == '\t')) {
			++indent_end;
		}
		std::string key_indent = text.substr(line_start, indent_end - line_start);
		if(first.kind != lex_token::STRING_TOKEN && first.kind != lex_token::WORD_TOKEN) {
			key_indent = indent + "\t";
		}
		for(const auto &entry : added) {
			inserted += "\n" + key_indent + key_text(entry.first.as_string()) + ": " +
			            write_pretty(entry.second, key_indent) + ",";
		}
	} else {
		for(const auto &entry : added) {
			if(!inserted.empty()) {
				inserted += ", ";
			}
			inserted += key_text(entry.first.as_string()) + ": " + write_pretty(entry.second, indent + "\t");
		}
		if(first.kind != lex_token::RIGHT_BRACE) {
			const bool space_follows =
			    after_brace != text.size() && std::isspace(static_cast<unsigned char>(text[after_brace]));
			inserted += space_follows ? "," : ", ";
		}
	}
	return {after_brace, after_brace, inserted};
}

std::string apply_edits(std::string text, std::vector<text_edit> edits)
{
	// Later spans first, so every offset still means what it meant; of two
	// edits at one offset the removal goes before the insertion.
	std::sort(edits.begin(), edits.end(), [](const text_edit &a, const text_edit &b) {
		return a.begin != b.begin ? a.begin > b.begin : a.end > b.end;
	});
	for(const text_edit &edit : edits) {
		text.replace(edit.begin, edit.end - edit.begin, edit.replacement);
	}
	return text;
}

std::string modify(const std::string &contents, const variant &before, const variant &after, text_position start,
                   const std::string &indent);

std::string modify_map(const std::string &contents, const variant &before, const variant &after, text_position start,
                       const std::string &indent)
{
	const variant_map_type &m1 = before.as_map();
	const variant_map_type &m2 = after.as_map();
	std::vector<text_edit> edits;
	for(const auto &entry : m1) {
		const variant *now = m2.find_value(entry.first);
		if(!now) {
			edits.push_back(removal(contents, find_value_location(contents, start, entry.first)));
		} else if(*now != entry.second) {
			const value_location loc = find_value_location(contents, start, entry.first);
			std::string replacement =
			    modify(contents.substr(loc.value_begin, loc.value_end - loc.value_begin), entry.second, *now,
			           advance(start, contents, loc.value_begin), indent + "\t");
			if(!loc.has_comma) {
				replacement += ",";
			}
			edits.push_back({loc.value_begin, loc.value_end, replacement});
		}
	}
	std::vector<std::pair<variant, variant>> added;
	for(const auto &entry : m2) {
		if(!m1.contains(entry.first)) {
			ASSERT_MSG(entry.first.is_string(), "ERROR: NON-STRING VALUE ADDED: ", entry.first.write_json(false));
			added.emplace_back(entry.first, entry.second);
		}
	}
	if(!added.empty()) {
		edits.push_back(key_insertion(contents, added, indent));
	}
	return apply_edits(contents, std::move(edits));
}

// The text between two elements, to put before appended ones: kept when it
// is a comma and spacing, otherwise (it holds a comment) only its comma and
// the indentation of the next line.
std::string element_separator(const std::string &between)
{
	if(std::count(between.begin(), between.end(), ',') == 1 && std::all_of(between.begin(), between.end(), [](char c) {
		   return c == ',' || std::isspace(static_cast<unsigned char>(c));
	   })) {
		return between;
	}
	const std::size_t newline = between.rfind('\n');
	if(newline == std::string::npos) {
		return ", ";
	}
	const std::size_t indent_end = between.find_first_not_of(" \t", newline + 1);
	return ",\n" +
	       between.substr(newline + 1, (indent_end == std::string::npos ? between.size() : indent_end) - newline - 1);
}

std::string modify_list(const std::string &contents, const variant &before, const variant &after, text_position start,
                        const std::string &indent)
{
	const std::vector<variant> l1 = before.as_list(), l2 = after.as_list();
	token_reader tokens(contents, 0);
	const lex_token bracket = tokens.next();
	ASSERT_MSG(bracket.kind == lex_token::LEFT_BRACKET, "UNEXPECTED TOKEN AT START OF LIST");
	std::vector<std::pair<std::size_t, std::size_t>> spans;
	std::size_t from = tokens.offset(bracket.last);
	for(std::size_t i = 0; i != l1.size(); ++i) {
		spans.push_back(list_element_span(contents, from));
		from = spans.back().second;
	}
	const std::string separator =
	    l1.size() >= 2 ? element_separator(contents.substr(spans[0].second, spans[1].first - spans[0].second)) : ",";

	std::vector<text_edit> edits;
	const std::string inner = indent + "\t";
	for(std::size_t i = 0; i != l1.size(); ++i) {
		if(l1[i] != l2[i]) {
			const auto &span = spans[i];
			edits.push_back({span.first, span.second,
			                 modify(contents.substr(span.first, span.second - span.first), l1[i], l2[i],
			                        advance(start, contents, span.first), inner)});
		}
	}
	std::string appended;
	for(std::size_t i = l1.size(); i != l2.size(); ++i) {
		appended += l2[i].is_list() || l2[i].is_map() ? ",\n" + inner : separator;
		appended += write_pretty(l2[i], inner);
	}
	if(!appended.empty()) {
		edits.push_back({spans.back().second, spans.back().second, appended});
	}
	return apply_edits(contents, std::move(edits));
}

std::string modify(const std::string &contents, const variant &before, const variant &after, text_position start,
                   const std::string &indent)
{
	if(before == after) {
		return contents;
	}
	if(before.is_map() && after.is_map()) {
		return modify_map(contents, before, after, start, indent);
	}
	if(before.is_list() && after.is_list() && before.num_elements() != 0 &&
	   after.num_elements() >= before.num_elements()) {
		return modify_list(contents, before, after, start, indent);
	}
	return write_pretty(after, indent);
}
} // namespace

std::string modify_variant_text(const std::string &contents, const variant &before, const variant &after, int line,
                                int col, const std::string &indent)
{
	return modify(contents, before, after, text_position{line, col}, indent);
}
