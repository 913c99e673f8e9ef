#include "values/json_descent_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "values/json_read_values.hpp"
#include "values/json_repeated_texts.hpp"
#include "values/json_tokenizer.hpp"
#include "values/record_position.hpp"

namespace json
{
namespace
{
using read_values::gathered_key;
using read_values::gathered_member;
using tokenizer_detail::CHARS;

// The reader's line count as the string scan sees it, through a type of
// its own at each place a string is scanned: each place then has a scan of
// its own, called from there only, which the compiler puts inline.
template <int place> struct lines_at {
	read_values::line_tracker &lines;
	void newline(const char *at) { lines.newline(at); }
};
enum scan_place { KEY_SCAN, MEMBER_SCAN, ELEMENT_SCAN };

// Thrown at the first thing the descent leaves to the general reader.
struct not_common {
};

// Deeper documents are left to the general reader, which keeps its open
// containers on a stack of its own: the descent nests on the thread's.
const int DESCENT_DEPTH_LIMIT = 100;

class descent_reader
{
public:
	descent_reader(const std::string &doc, const std::string *name, bool preprocess)
	    : begin_(doc.data()), end_(doc.data() + doc.size()), name_number_(record_positions::name_number(name)),
	      preprocess_(preprocess), texts_(name_number_, doc.size())
	{
		tracker_.filename = name;
		tracker_.line = 1;
		tracker_.column = 1;
	}

	bool read(variant &out);

private:
	[[noreturn, gnu::cold, gnu::noinline]] static void give_up() { throw not_common(); }

	// Reads of *p may reach `end_`, where the text (a std::string) has its
	// terminating zero, which no token begins with.
	[[gnu::always_inline]] const char *space(const char *p) { return tokenizer_detail::skip_space(p, end_, lines_); }
	// Positions the token at `at`; its line and column as one word.
	[[gnu::always_inline]] std::uint64_t track(const char *at)
	{
		lines_.token_start(at);
		const std::uint64_t place = lines_.place(at, begin_);
		std::memcpy(&tracker_.line, &place, sizeof place);
		return place;
	}
	// The line and column of the last token positioned, as one word.
	std::uint64_t tracked() const
	{
		std::uint64_t place;
		std::memcpy(&place, &tracker_.line, sizeof place);
		return place;
	}
	// A container begun at `start` (a line and a column as one word).
	variant object(const char *&p, std::uint64_t start);
	variant array(const char *&p, std::uint64_t start);
	template <bool member> variant value(const char *&p);
	template <bool member> variant text_value(const char *&p);
	template <int place> lex_token scan_string(const char *&p)
	{
		lines_at<place> lines{lines_};
		return tokenizer_detail::read_string<true>(p, end_, lines);
	}
	lex_token key(const char *&p);
	void enter(const char *&p);
	void next_item(const char *&p, char closing);
	variant::debug_info close(const char *&p, std::uint64_t start);

	const char *const begin_;
	const char *const end_;
	const std::uint32_t name_number_;
	const bool preprocess_;
	// The position of the last string or bracket read, as documents carry it.
	variant::debug_info tracker_;
	read_values::line_tracker lines_;
	repeated_texts texts_;
	// The elements of the open arrays and the members of the open objects,
	// each container's after its parent's, as in the general reader.
	std::vector<variant> values_;
	std::vector<gathered_member> members_;
	int depth_ = 0;
};

bool descent_reader::read(variant &out)
{
	// As the general reader reserves them.
	values_.reserve(std::min<std::size_t>(std::size_t(end_ - begin_) / 256, 1 << 16));
	members_.reserve(256);
	try {
		const char *p = space(begin_);
		variant document;
		// The document's own container is positioned where reading starts.
		if(*p == '{') {
			document = object(p, tracked());
		} else if(*p == '[') {
			document = array(p, tracked());
		} else {
			return false;
		}
		if(space(p) != end_) {
			return false;
		}
		out = std::move(document);
		return true;
	} catch(const not_common &) {
	} catch(const TokenizerError &) {
	}
	return false;
}

// The token of a key: a string, or a word (the caller refuses true, false
// and null). The token is returned as the scan makes it: a copy would read
// it back while its stores are still on their way.
[[gnu::always_inline]] inline lex_token descent_reader::key(const char *&p)
{
	const char c = *p;
	if(c == '"' || c == '\'' || c == '~') {
		// A string is positioned just inside its quote.
		track(p + 1);
		return scan_string<KEY_SCAN>(p);
	}
	if(!(CHARS[c] & tokenizer_detail::WORD_START)) {
		give_up();
	}
	track(p);
	return tokenizer_detail::read_word(p, end_);
}

// `p` at the "{"; a member's object is positioned at its key, an element's
// at its brace.
variant descent_reader::object(const char *&p, std::uint64_t start)
{
	enter(p);
	const std::size_t begin = members_.size();
	while(*p != '}') {
		const lex_token t = key(p);
		// Where preprocessing is off a key that may be a directive still makes
		// its object keep a general map.
		if((t.kind != lex_token::STRING_TOKEN && t.kind != lex_token::WORD_TOKEN) || read_values::may_be_directive(t)) {
			give_up();
		}
		std::size_t index = 0;
		if(read_values::gather_key(members_, begin,
		                           read_values::make_text(texts_, t, end_, tracker_, true, name_number_), true,
		                           index) != gathered_key::placed) {
			give_up();
		}
		p = space(p);
		if(*p != ':') {
			give_up();
		}
		p = space(p + 1);
		variant member = value<true>(p);
		members_[index].second = std::move(member);
		next_item(p, '}');
	}
	const variant::debug_info position = close(p, start);
	return read_values::gathered_map(members_, begin, position, name_number_);
}

variant descent_reader::array(const char *&p, std::uint64_t start)
{
	enter(p);
	const std::size_t begin = values_.size();
	while(*p != ']') {
		variant element = value<false>(p);
		values_.push_back(std::move(element));
		next_item(p, ']');
	}
	const variant::debug_info position = close(p, start);
	return read_values::element_list(values_, begin, position, name_number_);
}

// `p` at the opening bracket: past it and the space after it.
[[gnu::always_inline]] inline void descent_reader::enter(const char *&p)
{
	if(++depth_ > DESCENT_DEPTH_LIMIT) {
		give_up();
	}
	p = space(p + 1);
}

// After a member or an element: past its comma and the space after it, or
// at the container's closing bracket.
[[gnu::always_inline]] inline void descent_reader::next_item(const char *&p, char closing)
{
	p = space(p);
	if(*p == ',') {
		p = space(p + 1);
	} else if(*p != closing) {
		give_up();
	}
}

// `p` at the closing bracket, which ends the container's position. The
// words are written as words: a copy of the tracker would read its halves
// back while they are still on their way.
[[gnu::always_inline]] inline variant::debug_info descent_reader::close(const char *&p, std::uint64_t start)
{
	static_assert(offsetof(variant::debug_info, end_line) == offsetof(variant::debug_info, line) + 2 * sizeof(int),
	              "the end follows the start");
	const std::uint64_t end = track(p);
	variant::debug_info position;
	position.filename = tracker_.filename;
	std::memcpy(&position.line, &start, sizeof start);
	std::memcpy(&position.end_line, &end, sizeof end);
	++p;
	--depth_;
	return position;
}

// A string, or a word read as one.
template <bool member> [[gnu::always_inline]] inline variant descent_reader::text_value(const char *&p)
{
	// Positioned just inside the quote.
	track(p + 1);
	const lex_token t = scan_string < member ? MEMBER_SCAN : ELEMENT_SCAN > (p);
	if(preprocess_ && read_values::may_be_directive(t)) {
		give_up();
	}
	return read_values::make_text(texts_, t, end_, tracker_, member, name_number_);
}

// A member's value (`member`: strings positioned, containers at the key,
// whose position is still the tracker's) or an element.
template <bool member> [[gnu::always_inline]] inline variant descent_reader::value(const char *&p)
{
	const char c = *p;
	switch(c) {
	case '"':
	case '\'':
	case '~':
		return text_value<member>(p);
	case '{':
		return object(p, member ? tracked() : track(p));
	case '[':
		return array(p, member ? tracked() : track(p));
	default:
		break;
	}
	const unsigned char kind = CHARS[c];
	if(kind & tokenizer_detail::WORD_START) {
		const lex_token t = tokenizer_detail::read_word(p, end_);
		switch(t.kind) {
		case lex_token::TRUE_TOKEN:
			return variant::from_bool(true);
		case lex_token::FALSE_TOKEN:
			return variant::from_bool(false);
		case lex_token::NULL_TOKEN:
			return variant();
		default:
			break;
		}
		// A word has no newline: the lines are still those at its start.
		track(t.first);
		return read_values::make_text(texts_, t, end_, tracker_, member, name_number_);
	}
	// Only numbers that begin with a digit, after an optional "-".
	const char *digit = p + (c == '-' ? 1 : 0);
	if(!(kind & tokenizer_detail::NUMBER) || *digit < '0' || *digit > '9') {
		give_up();
	}
	lex_token t = tokenizer_detail::read_number(p, end_);
	read_values::take_exponent(t, p, end_);
	return read_values::number_value(t);
}
} // namespace

bool read_by_descent(const std::string &doc, const std::string *name, bool preprocess, variant &out)
{
	return descent_reader(doc, name, preprocess).read(out);
}
} // namespace json
