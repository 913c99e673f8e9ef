#pragma once
// The document position of a list, string or map record, as the record
// keeps it: the number of the document's name and the line and column
// (and, for lists and maps, the end line and end column), 12 or 20 bytes
// instead of a whole variant::debug_info in every record.
//
// variant::get_debug_info hands out a pointer to a whole debug_info. The
// first time a record's position is asked for, it is written out into a
// table kept apart from the values (the position table), and from then on
// that entry is the record's position: later edits change it in place, so
// a pointer once handed out reads what the record's position is, as long as
// the record lives. Positions that cannot be kept in the record (a name the
// document reader did not intern, or a string given an end) go straight to
// the table. A record whose position is in the table takes its entry away
// when it dies.
//
// The table and the names are shared by every thread (documents are read
// on several); a record itself belongs to one thread at a time, like its
// value.

#include <cstdint>
#include <string>

#include "values/variant.hpp"

// Shares the word after the record's share count with the flags of the
// string kinds, so that a string's head is 16 bytes. One plain word, not
// bit fields: a new record writes it whole, without first reading the
// fresh memory it lands in.
class position_word
{
public:
	// The number of the document name (name_number); 0: none.
	std::uint32_t name() const { return bits_ & NAME; }
	void set_name(std::uint32_t number) { bits_ = (bits_ & ~NAME) | number; }
	// The position is the record's entry in the position table.
	bool apart() const { return (bits_ & APART) != 0; }
	void set_apart(bool on) { bits_ = on ? bits_ | APART : bits_ & ~APART; }
	// Whether there is a position to clear, or a flag set.
	bool any() const { return bits_ != 0; }
	// Flags of string records (values/variant_records.hpp).
	bool translated() const { return (bits_ & TRANSLATED) != 0; }
	void set_translated() { bits_ |= TRANSLATED; }
	bool shared_text() const { return (bits_ & SHARED_TEXT) != 0; }
	void set_shared_text() { bits_ |= SHARED_TEXT; }
	// Only the flags of the string kinds.
	std::uint32_t kind_flags() const { return bits_ & (TRANSLATED | SHARED_TEXT); }
	void set_kind_flags(std::uint32_t flags) { bits_ = (bits_ & ~(TRANSLATED | SHARED_TEXT)) | flags; }

	static constexpr std::uint32_t MAX_NAME = (1u << 24) - 1;

private:
	static constexpr std::uint32_t NAME = MAX_NAME, APART = 1u << 24, TRANSLATED = 1u << 25, SHARED_TEXT = 1u << 26;
	std::uint32_t bits_ = 0;
};

// The position of a string: the reader gives strings no end.
struct string_position {
	position_word word;
	std::int32_t line = -1, column = -1;
};

// The position of a list or map.
struct container_position {
	position_word word;
	std::int32_t line = -1, column = -1;
	std::int32_t end_line = -1, end_column = -1;
};

namespace record_positions
{
// Numbers the name for positions kept in records; the reader calls it for
// every document name it interns (whose copies live for the whole run).
void register_name(const std::string *name);
// The record's entry in the table, made when missing.
variant::debug_info &table_entry(const void *record);
// Takes the record's entry away.
void forget(const void *record);
// The entry of one reading of a key whose readings share a record
// (values/variant_records.hpp), kept like table_entry; made when missing.
variant::debug_info &reading_entry(const void *record, std::uint32_t reading);
// The same entry, or null when it has not been made.
const variant::debug_info *find_reading_entry(const void *record, std::uint32_t reading);
// Takes away the entries of every reading of the record.
void forget_readings(const void *record);
// The number of a registered name, 0 for any other pointer.
std::uint32_t name_number(const std::string *name);
const std::string *name_of(std::uint32_t number);

inline void write_ends(string_position &, variant::debug_info &info)
{
	info.end_line = -1;
	info.end_column = -1;
}
inline void write_ends(container_position &p, variant::debug_info &info)
{
	info.end_line = p.end_line;
	info.end_column = p.end_column;
}
inline bool read_ends(string_position &, const variant::debug_info &info)
{
	return info.end_line == -1 && info.end_column == -1;
}
inline bool read_ends(container_position &p, const variant::debug_info &info)
{
	p.end_line = info.end_line;
	p.end_column = info.end_column;
	return true;
}

// The record's position as variant::get_debug_info gives it: null when it
// has none (or its name is null).
template <typename Position> const variant::debug_info *get(const void *record, const Position &position)
{
	if(position.word.apart()) {
		const variant::debug_info &entry = table_entry(record);
		return entry.filename != nullptr ? &entry : nullptr;
	}
	if(position.word.name() == 0) {
		return nullptr;
	}
	// Written out once; the record's own copy is no longer read.
	Position &p = const_cast<Position &>(position);
	variant::debug_info &entry = table_entry(record);
	entry.filename = name_of(p.word.name());
	entry.line = p.line;
	entry.column = p.column;
	write_ends(p, entry);
	p.word.set_apart(true);
	return &entry;
}

// All five fields, as variant::set_debug_info sets them.
template <typename Position> void set(void *record, Position &position, const variant::debug_info &info)
{
	if(position.word.apart()) {
		table_entry(record) = info;
		return;
	}
	if(info.filename == nullptr) {
		position.word.set_name(0);
		return;
	}
	const std::uint32_t number = name_number(info.filename);
	if(number != 0 && read_ends(position, info)) {
		position.word.set_name(number);
		position.line = info.line;
		position.column = info.column;
		return;
	}
	table_entry(record) = info;
	position.word.set_apart(true);
}

// No position.
template <typename Position> void clear(const void *record, Position &position)
{
	if(position.word.apart()) {
		forget(record);
		position.word.set_apart(false);
	}
	position.word.set_name(0);
}

// The position of `from` given to `to`, a record without one.
template <typename Position> void copy(void *to, Position &to_position, const void *from, const Position &from_position)
{
	if(from_position.word.apart()) {
		set(to, to_position, table_entry(from));
		return;
	}
	const std::uint32_t flags = to_position.word.kind_flags();
	to_position = from_position;
	to_position.word.set_kind_flags(flags);
}
} // namespace record_positions
