#pragma once
// The document reader's table of texts a document repeats.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "values/variant_records.hpp"

namespace json
{
// The texts a document repeats (keys, and strings such as types and tags),
// so that their repetitions show one record (variant_keyed_string) instead
// of each holding a record and a copy of the text. A text met for the first
// time becomes its slot's candidate and keeps a record of its own, as every
// text met once does; met again while still the candidate, it takes the
// slot and its shared record is made. A slot is chosen by a hash: a text
// met once (a label, a row of tiles) replaces only the candidate, never a
// shared record, and two repeated texts in one slot only cost sharing.
class repeated_texts
{
public:
	// `name` is the number of the document's name (record_positions::name_number);
	// a document of `size` bytes is given slots for its size.
	repeated_texts(std::uint32_t name, std::size_t size) : name_(name), mask_(slot_count(size) - 1)
	{
		slots_.reset(new slot[mask_ + 1]);
	}
	repeated_texts(const repeated_texts &) = delete;
	repeated_texts &operator=(const repeated_texts &) = delete;
	~repeated_texts()
	{
		for(std::size_t i = 0; i <= mask_; ++i) {
			release(slots_[i].owner);
		}
	}

	// The record a repeated text shares, or null when the text gets a record
	// of its own (always when records cannot name the document); *reading
	// is then the number of this reading, read at the line and column. The
	// text must outlive the reading (it is the document's, which ends at
	// `end`).
	variant_keyed_string *find(const char *first, const char *last, const char *end, std::int32_t line,
	                           std::int32_t column, bool hidden, std::uint32_t *reading)
	{
		if(name_ == 0) {
			return nullptr;
		}
		const text_words words(first, static_cast<std::uint32_t>(last - first), end);
		const std::uint32_t hash = words.hash();
		slot &s = slots_[hash & mask_];
		if(s.text.same(words)) {
			*reading = variant_keyed_string::reading_of(s.base, line, column, hidden);
			if(*reading != 0) {
				return s.owner;
			}
		} else if(!s.candidate.same(words, hash)) {
			s.candidate = candidate_text{first, words.length, hash};
			return nullptr;
		} else {
			s.text = words;
			s.candidate = candidate_text();
		}
		// A text met again, or a reading its record cannot write: a new record.
		release(s.owner);
		s.base = variant_keyed_string::base_for(line, column);
		s.owner = new variant_keyed_string(first, last, name_, s.base);
		s.owner->refcount = 1;
		*reading = variant_keyed_string::reading_of(s.base, line, column, hidden);
		return s.owner;
	}

private:
	// A text of the document, with its first and last eight bytes as words
	// (zero beyond its end), so that most comparisons read no memory.
	struct text_words {
		text_words() = default;
		// `end` is the end of the document, which no word may pass.
		text_words(const char *p, std::uint32_t n, const char *end) : first(p), length(n)
		{
			if(end - p >= 8) {
				std::memcpy(&head, p, 8);
				if(n < 8) {
					head &= (std::uint64_t(1) << (8 * n)) - 1;
				}
			} else {
				std::memcpy(&head, p, n < 8 ? n : 8);
			}
			if(n > 8) {
				std::memcpy(&tail, p + n - 8, 8);
			}
		}
		std::uint32_t hash() const
		{
			const std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ length) * 0xFF51AFD7ED558CCDULL;
			return static_cast<std::uint32_t>(h >> 40);
		}
		// The words cover texts of up to 16 bytes; the middle of a longer one
		// is compared in memory.
		bool same(const text_words &w) const
		{
			return first != nullptr && length == w.length && head == w.head && tail == w.tail &&
			       (length <= 16 || std::memcmp(first + 8, w.first + 8, length - 16) == 0);
		}

		const char *first = nullptr;
		std::uint32_t length = 0;
		std::uint64_t head = 0, tail = 0;
	};
	// A text met once: most never come again, so only its hash is kept to
	// tell it, and the document is read when the hash matches.
	struct candidate_text {
		const char *first = nullptr;
		std::uint32_t length = 0, hash = 0;

		bool same(const text_words &w, std::uint32_t h) const
		{
			return first != nullptr && length == w.length && hash == h && std::memcmp(first, w.first, length) == 0;
		}
	};
	// One cache line.
	struct alignas(64) slot {
		// The text whose record the slot holds a share of, and the record's base.
		text_words text;
		variant_keyed_string *owner = nullptr;
		variant_keyed_string::base base;
		// The last text met once here.
		candidate_text candidate;
	};

	// A slot per 32 bytes of the document, from 16 to 4,096, a power of two:
	// a few hundred repeated texts seldom meet in one slot.
	static std::size_t slot_count(std::size_t size)
	{
		std::size_t n = 16;
		while(n < 4096 && n * 32 < size) {
			n *= 2;
		}
		return n;
	}

	static void release(variant_keyed_string *owner)
	{
		if(owner != nullptr && --owner->refcount == 0) {
			destroy_string_record(owner);
		}
	}

	const std::uint32_t name_;
	const std::size_t mask_;
	std::unique_ptr<slot[]> slots_;
};
} // namespace json
