#pragma once
// What both document readers (the general one in json_general_reader.cpp
// and the descent reader for documents without directives) make of tokens:
// strings with their positions and shared texts, numbers, the gathered
// members of objects and the elements of lists, closed into records. Both
// read a document to exactly the same value because they build it here.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "values/json_repeated_texts.hpp"
#include "values/json_scalars.hpp"
#include "values/json_tokenizer.hpp"
#include "values/record_position.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace json
{
namespace read_values
{
// Counts lines as the tokenizer passes newlines, and notes where the line
// of each token began.
struct line_tracker {
	int lines_passed = 0;
	const char *last_newline = nullptr;
	int token_line = 1;
	const char *token_line_start = nullptr;

	void newline(const char *at)
	{
		++lines_passed;
		last_newline = at;
	}
	void token_start(const char *)
	{
		token_line = 1 + lines_passed;
		token_line_start = last_newline;
	}

	// Writes the line and column of the token begun at `at` (after
	// token_start) into `position`. Lines count from 1; the column counts
	// from 1 on the first line and from 0 after a newline, as documents have
	// always numbered them.
	void track(const char *at, const char *begin, variant::debug_info &position) const
	{
		// Both in one store: the position is copied as a whole word right after.
		const std::uint64_t both = place(at, begin);
		std::memcpy(&position.line, &both, sizeof both);
	}
	// The line and column as debug_info holds them, as one word.
	std::uint64_t place(const char *at, const char *begin) const
	{
		static_assert(offsetof(variant::debug_info, column) == offsetof(variant::debug_info, line) + sizeof(int),
		              "the line and column are one word");
		const int column = static_cast<int>(token_line_start ? at - token_line_start - 1 : at - begin + 1);
		return std::uint64_t(std::uint32_t(token_line)) | std::uint64_t(std::uint32_t(column)) << 32;
	}
};

// Gives a new string record the reader's position (no end). `number` is
// the number of the position's name, or 0 when records cannot keep it.
inline void position_string(variant_string *record, const variant::debug_info &position, std::uint32_t number)
{
	if(number != 0) {
		record->position.word.set_name(number);
		record->position.line = position.line;
		record->position.column = position.column;
	} else {
		record_positions::set(record, record->position, position);
	}
}

// Gives a new list or map record the reader's position, as set_debug_info
// does. `number` is as for position_string.
template <typename Record>
void position_container(Record *record, const variant::debug_info &position, std::uint32_t number)
{
	if(number != 0) {
		record->position.word.set_name(number);
		record->position.line = position.line;
		record->position.column = position.column;
		record->position.end_line = position.end_line;
		record->position.end_column = position.end_column;
	} else {
		record_positions::set(record, record->position, position);
	}
}

// A string value built straight from the token, with its position when one
// is given: one copy of the text and no temporary.
inline variant make_string(const lex_token &t, const variant::debug_info *position, std::uint32_t number)
{
	variant_own_string *record = new variant_own_string(t.first, t.last);
	if(t.escaped) {
		decode_escapes(record->str);
	}
	if(position) {
		position_string(record, *position, number);
	}
	return variant_access::adopt(record);
}

// Whether a string or word token may act as a directive where preprocessing
// is on: its text, as written, begins with "@" or "\\".
inline bool may_be_directive(const lex_token &t)
{
	return t.first != t.last && (*t.first == '@' || *t.first == '\\');
}

// A string with escapes or between tildes: a record of its own, translated
// for the latter.
[[gnu::noinline]] inline variant make_written_string(const lex_token &t, const variant::debug_info *position,
                                                     std::uint32_t number)
{
	variant value = make_string(t, t.translatable ? nullptr : position, number);
	if(t.translatable) {
		value = variant::create_translated_string(value.as_string());
		if(position) {
			value.set_debug_info(*position);
		}
	}
	return value;
}

// The value of a string or word token that is not a directive, read at
// `at`: positioned (`positioned`) for keys and members' values, not for
// elements. A plain text met again is a reading of the record it shares.
[[gnu::always_inline]] inline variant make_text(repeated_texts &texts, const lex_token &t, const char *end,
                                                const variant::debug_info &at, bool positioned, std::uint32_t number)
{
	if(t.escaped || t.translatable) {
		return make_written_string(t, positioned ? &at : nullptr, number);
	}
	std::uint32_t reading = 0;
	variant_keyed_string *owner = texts.find(t.first, t.last, end, at.line, at.column, !positioned, &reading);
	if(owner == nullptr) {
		return make_string(t, positioned ? &at : nullptr, number);
	}
	return variant_access::adopt_reading(owner, reading);
}

// Takes a JSON exponent that follows a number token into it. Only a number
// with a digit takes one: "-e5" stays "-" and a word.
inline void take_exponent(lex_token &t, const char *&cursor, const char *end)
{
	const std::size_t length = exponent_length(cursor, end);
	if(length != 0 && std::any_of(t.first, t.last, [](char c) { return c >= '0' && c <= '9'; })) {
		t.exponent = cursor;
		cursor += length;
		t.last = cursor;
	}
}

// The value of a number token (with its exponent taken).
inline variant number_value(const lex_token &t)
{
	if(t.exponent) {
		return variant(read_scientific(t.first, t.exponent, t.last));
	}
	if(t.decimal_point) {
		return variant(decimal::from_string(t.first, t.last));
	}
	return variant(read_int(t.first, t.last));
}

// The members of the objects being read, in key order, one object's after
// another's: only the innermost open object takes members.
typedef std::pair<variant, variant> gathered_member;

// A gathering object with this many members stops gathering at a key out
// of order, as a map of that size turns into a tree.
const std::size_t GATHERED_ORDER_LIMIT = variant_map_type::TREE_THRESHOLD;

enum class gathered_key {
	placed,
	repeated,     // the key was read before: it is left as it was
	out_of_order, // the key would go among the members, which may not move
};

// Places a key among the object's members, members[begin..], with a null
// value at `index`. A key above the last one, the common case, is appended;
// another is placed by a search, when `may_move` (every member moves as
// bytes) and the object has fewer than GATHERED_ORDER_LIMIT members.
[[gnu::always_inline]] inline gathered_key gather_key(std::vector<gathered_member> &members, std::size_t begin,
                                                      variant &&key, bool may_move, std::size_t &index)
{
	const std::less<variant> less;
	const std::size_t end = members.size();
	if(end == begin || less(members.back().first, key)) {
		members.emplace_back(std::move(key), variant());
		index = end;
		return gathered_key::placed;
	}
	if(!may_move || end - begin >= GATHERED_ORDER_LIMIT) {
		return gathered_key::out_of_order;
	}
	gathered_member *const first = members.data() + begin, *const last = members.data() + end;
	gathered_member *const at = std::lower_bound(
	    first, last, key, [&less](const gathered_member &m, const variant &k) { return less(m.first, k); });
	if(!less(key, at->first)) {
		return gathered_key::repeated;
	}
	index = std::size_t(at - members.data());
	members.emplace_back();
	// Every member moves as bytes: the null one made at the end is
	// overwritten, and the member at the slot, moved up, is built anew.
	gathered_member *const slot = members.data() + index;
	std::memmove(static_cast<void *>(slot + 1), static_cast<const void *>(slot), (end - index) * sizeof *slot);
	new(slot) gathered_member(std::move(key), variant());
	return gathered_key::placed;
}

// The map of a closed object that gathered members[begin..], which are
// taken off the end; positioned as position_container does.
inline variant gathered_map(std::vector<gathered_member> &members, std::size_t begin,
                            const variant::debug_info &position, std::uint32_t number)
{
	// The keys are strings, which every map may hold.
	auto *map = new variant_map;
	map->elements.take_sorted(members.data() + begin, members.size() - begin);
	members.resize(begin);
	position_container(map, position, number);
	return variant_access::adopt(map);
}

// The list of a closed array whose elements are values[begin..], which are
// taken off the end.
inline variant element_list(std::vector<variant> &values, std::size_t begin, const variant::debug_info &position,
                            std::uint32_t number)
{
	auto *list = new variant_list;
	list->elements.assign(std::make_move_iterator(values.begin() + begin), std::make_move_iterator(values.end()));
	list->view_own_elements();
	values.resize(begin);
	position_container(list, position, number);
	return variant_access::adopt(list);
}
} // namespace read_values
} // namespace json
