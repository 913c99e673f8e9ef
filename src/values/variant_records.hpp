#pragma once
// The shared records behind the counted kinds of `variant`. Private to the
// value units; everything else goes through variant's own interface.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/record_position.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

// Every record but the delayed one starts with its share count (see
// variant::shared_count), so copying and destroying a value adjust it
// without asking the kind first.
struct variant_list : memory_pool::pooled {
	variant_list() = default;
	variant_list(const variant_list &) = delete;
	variant_list &operator=(const variant_list &) = delete;
	~variant_list()
	{
		if(position.word.apart()) {
			record_positions::forget(this);
		}
	}

	int refcount = 0;
	container_position position;
	// Empty for a slice, which views its parent's storage. Short lists, the
	// most common kind, keep their elements in the value pool.
	std::vector<variant, memory_pool::allocator<variant>> elements;
	// The range this list shows. Every operation reads begin..end, never
	// `elements` directly, so slices look like ordinary lists.
	variant *begin = nullptr;
	variant *end = nullptr;
	// Counted: a slice keeps the list whose storage it views alive.
	variant_list *parent = nullptr;

	size_t size() const { return size_t(end - begin); }
	// Shows the whole of the record's own storage.
	void view_own_elements()
	{
		begin = elements.empty() ? nullptr : &elements[0];
		end = begin + elements.size();
	}
};

// A string record: its share count, kind flags and position; the text
// follows in the record's real type (variant_own_string, or one derived
// from it, so the text is always in the same place).
//
// A key or string that the document reader meets again in the same
// document shares one record with the other readings of that text from the
// second reading on (variant_keyed_string): the objects of a document repeat
// the same few keys, types and tags. Such a record has no position of its
// own; each value showing it carries its reading's number (variant::reading_),
// which holds the reading's position. A copy of the value is the same
// reading, as a copy of any value shares its record and position.
struct variant_string : memory_pool::pooled {
	variant_string(const variant_string &) = delete;
	variant_string &operator=(const variant_string &) = delete;
	~variant_string()
	{
		if(position.word.apart()) {
			record_positions::forget(this);
		}
	}

	int refcount = 0;
	// Also holds the kind: position.word.translated marks a
	// variant_translated_string, position.word.shared_text a
	// variant_keyed_string.
	string_position position;

	bool translated() const { return position.word.translated(); }
	// The text is shown by several readings of a key: it is never extended
	// in place.
	bool shared_text() const { return position.word.shared_text(); }

	// The characters of the value.
	inline const std::string &text() const;
	// The text as written before translation; null when not translated.
	const std::string *untranslated() const;

protected:
	variant_string() = default;
};

struct variant_own_string : variant_string {
	variant_own_string() = default;
	// The text is built in place: the reader makes most strings this way.
	variant_own_string(const char *first, const char *last) : str(first, last) {}

	std::string str;
};

struct variant_translated_string : variant_own_string {
	std::string untranslated_text;
};

// The record of a text read more than once. position.word names the
// document; line and column are unused. A reading's number holds its
// position, written relative to the record's base (reading_of): a record
// takes only the readings it can write, and the reader gives the text a new
// record when one does not fit. A reading's position is in the position
// table (record_positions::reading_entry) once it has been asked for or set.
struct variant_keyed_string : variant_own_string {
	// Where a record's readings count their positions from. A negative
	// column: readings hold a line offset and a column (documents of short
	// lines); else a column offset on the base's line (a long line, as in a
	// document written without line breaks).
	struct base {
		std::int32_t line = 0, column = -1;
	};

	variant_keyed_string(const char *first, const char *last, std::uint32_t name, base from)
	    : variant_own_string(first, last), reading_base(from)
	{
		position.word.set_shared_text();
		position.word.set_name(name);
	}
	~variant_keyed_string()
	{
		if(readings_apart) {
			record_positions::forget_readings(this);
		}
	}

	// A reading number is READING over the position's bits; HIDDEN marks a
	// reading that shows no position (an element of a list), whose position
	// still tells it from the text's other readings.
	static constexpr std::uint32_t READING = 1u << 23, HIDDEN = 1u << 22;
	static constexpr int POSITION_BITS = 22, COLUMN_BITS = 10;

	// A base under which the position can be written.
	static base base_for(std::int32_t line, std::int32_t column)
	{
		return column < (1 << COLUMN_BITS) ? base{line, -1} : base{line, column};
	}
	// The number of the reading at the position under the base, or 0 when
	// the base cannot write it.
	static std::uint32_t reading_of(const base &from, std::int32_t line, std::int32_t column, bool hidden)
	{
		std::uint32_t bits = 0;
		if(from.column < 0) {
			const std::int64_t lines = std::int64_t(line) - from.line;
			if(lines < 0 || lines >= (1 << (POSITION_BITS - COLUMN_BITS)) || column < 0 ||
			   column >= (1 << COLUMN_BITS)) {
				return 0;
			}
			bits = std::uint32_t(lines) << COLUMN_BITS | std::uint32_t(column);
		} else {
			const std::int64_t columns = std::int64_t(column) - from.column;
			if(line != from.line || columns < 0 || columns >= (1 << POSITION_BITS)) {
				return 0;
			}
			bits = std::uint32_t(columns);
		}
		return READING | (hidden ? HIDDEN : 0) | bits;
	}
	// The line and column the reading was read at; false for a hidden one.
	bool position_of(std::uint32_t reading, std::int32_t &line, std::int32_t &column) const
	{
		if((reading & HIDDEN) != 0) {
			return false;
		}
		const std::uint32_t bits = reading & ((1u << POSITION_BITS) - 1);
		if(reading_base.column < 0) {
			line = reading_base.line + std::int32_t(bits >> COLUMN_BITS);
			column = std::int32_t(bits & ((1u << COLUMN_BITS) - 1));
		} else {
			line = reading_base.line;
			column = reading_base.column + std::int32_t(bits);
		}
		return true;
	}

	const base reading_base;
	// Some reading's position is in the table.
	bool readings_apart = false;
};

inline const std::string &variant_string::text() const
{
	return static_cast<const variant_own_string *>(this)->str;
}

// The text of a record, for writing it in place: the caller has checked
// that no other reading shows it.
inline std::string &own_text(variant_string *r)
{
	return static_cast<variant_own_string *>(r)->str;
}

inline const std::string *variant_string::untranslated() const
{
	return translated() ? &static_cast<const variant_translated_string *>(this)->untranslated_text : nullptr;
}

// Deletes a string record as what it really is.
inline void destroy_string_record(variant_string *r)
{
	if(r->translated()) {
		delete static_cast<variant_translated_string *>(r);
	} else if(r->shared_text()) {
		delete static_cast<variant_keyed_string *>(r);
	} else {
		delete static_cast<variant_own_string *>(r);
	}
}

// variant_map is defined with variant_map_type, so that lookups inline.

struct variant_fn : memory_pool::pooled {
	int refcount = 0;
	std::vector<std::string> arg_names;
	game_logic::const_formula_ptr body;
	game_logic::const_formula_callable_ptr closure;
	// Defaults of the trailing arguments.
	std::vector<variant> default_args;
	int base_slot = 0;
};

struct variant_delayed : memory_pool::pooled {
	game_logic::const_formula_ptr formula;
	game_logic::const_formula_callable_ptr callable;
	bool resolved = false;
	variant result;
	int refcount = 0;
};

static_assert(sizeof(variant_own_string) <= 64, "a string record fits one cache line");
// The share count is where variant::shared_count looks for it.
static_assert(std::is_standard_layout<variant_list>::value && offsetof(variant_list, refcount) == 0 &&
                  std::is_standard_layout<variant_string>::value && offsetof(variant_string, refcount) == 0 &&
                  std::is_standard_layout<variant_map>::value && offsetof(variant_map, refcount) == 0 &&
                  std::is_standard_layout<variant_fn>::value && offsetof(variant_fn, refcount) == 0,
              "a counted record starts with its share count");
static_assert(alignof(variant_list) <= memory_pool::BLOCK_ALIGNMENT &&
                  alignof(variant_string) <= memory_pool::BLOCK_ALIGNMENT &&
                  alignof(variant_map) <= memory_pool::BLOCK_ALIGNMENT &&
                  alignof(variant_fn) <= memory_pool::BLOCK_ALIGNMENT &&
                  alignof(variant_delayed) <= memory_pool::BLOCK_ALIGNMENT,
              "records come from the value pool");

// Reaches the payload of a value whose kind the caller has checked.
struct variant_access {
	static variant_list *list(const variant &v) { return v.list_; }
	static variant_string *string(const variant &v) { return v.string_; }
	static variant_map *map(const variant &v) { return v.map_; }
	static variant_fn *fn(const variant &v) { return v.fn_; }
	static variant_delayed *delayed(const variant &v) { return v.delayed_; }
	static game_logic::formula_callable *callable(const variant &v) { return v.callable_; }

	// The reading number of a string value; 0 when it is not a reading of
	// a variant_keyed_string.
	static std::uint32_t reading(const variant &v) { return v.reading_; }
	// A value showing the reading of the record, taking a share of it.
	static inline variant adopt_reading(variant_keyed_string *r, std::uint32_t reading);

	// A value taking the first share of a new record.
	static variant adopt(variant_list *r);
	static inline variant adopt(variant_string *r);
	static variant adopt(variant_map *r);

private:
	template <typename Record> static variant adopt(variant::TYPE type, Record *variant::*payload, Record *r);
};

// Strings are made by the hundred thousand when documents are read: these
// two stay inline.
inline std::uint32_t variant::string_prefix(const std::string &text)
{
	static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the prefix is read as a little-endian word");
	const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
	if(text.size() >= 4) {
		uint32_t word;
		std::memcpy(&word, bytes, sizeof word);
		return __builtin_bswap32(word);
	}
	uint32_t prefix = 0;
	for(std::size_t i = 0; i != text.size(); ++i) {
		prefix |= uint32_t(bytes[i]) << (24 - 8 * i);
	}
	return prefix;
}

inline void variant::set_string_prefix()
{
	prefix_ = string_prefix(string_->text());
}

inline variant variant_access::adopt(variant_string *r)
{
	++r->refcount;
	return variant(variant::parts(), variant::VARIANT_TYPE_STRING, 0, variant::string_prefix(r->text()), r);
}

inline variant variant_access::adopt_reading(variant_keyed_string *r, std::uint32_t reading)
{
	++r->refcount;
	return variant(variant::parts(), variant::VARIANT_TYPE_STRING, reading, variant::string_prefix(r->text()), r);
}

// Shared pieces of the value layer's error texts.
// The value as indented JSON, or "(COULD NOT SERIALIZE TYPE)".
std::string json_for_error(const variant &v);
// " at FILE LINE (column COLUMN)\n" for a positioned string, else empty.
std::string string_position_suffix(const variant &v);
// "type error:  expected a list or a map but found KIND (JSON" + after_json,
// then the position of a positioned string.
[[noreturn]] void raise_not_list_or_map_error(const variant &v, const char *after_json);
