#pragma once
// The document reader's table of texts a document repeats. Only the reader
// includes it (and its test): internal to each, the table's lookup is folded
// into the reader's loop.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "values/variant_records.hpp"

namespace json
{
namespace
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
	repeated_texts(std::uint32_t name, std::size_t size)
	    : name_(name), mask_(slot_count(size) - 1), slots_(new slot[mask_ + 1]),
	      candidate_tags_(new std::uint16_t[mask_ + 1]()), candidates_(new candidate_text[mask_ + 1])
	{
	}
	repeated_texts(const repeated_texts &) = delete;
	repeated_texts &operator=(const repeated_texts &) = delete;
	~repeated_texts()
	{
		for(const shared_text &shared : shared_) {
			release(shared.owner);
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
		const std::size_t i = hash & mask_;
		const std::uint16_t tag = tag_of(hash);
		const slot &s = slots_[i];
		if(s.tag == tag && shared_[s.entry].same(words)) {
			const shared_text &shared = shared_[s.entry];
			*reading = variant_keyed_string::reading_of(shared.base, line, column, hidden);
			return *reading != 0 ? shared.owner : share(i, tag, words, line, column, hidden, reading);
		}
		if(candidate_tags_[i] != tag || !candidates_[i].same(words, hash)) {
			candidate_tags_[i] = tag;
			candidates_[i] = candidate_text{first, words.length, hash};
			return nullptr;
		}
		candidate_tags_[i] = 0;
		return share(i, tag, words, line, column, hidden, reading);
	}

private:
	// A text of the document, with its first and last eight bytes as words
	// (zero beyond its end), so that most comparisons read no memory.
	struct text_words {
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

		const char *first;
		std::uint32_t length;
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
	// A text a slot shares a record of. These are kept together, in the
	// order the slots took them, so that the few hundred a document repeats
	// stay in the cache: a slot itself is four bytes.
	struct shared_text {
		std::uint64_t head, tail;
		std::uint32_t length;
		variant_keyed_string::base base;
		variant_keyed_string *owner;

		// The words cover texts of up to 16 bytes; the middle of a longer one
		// is compared with the record's text.
		bool same(const text_words &w) const
		{
			return length == w.length && head == w.head && tail == w.tail &&
			       (length <= 16 || std::memcmp(owner->str.data() + 8, w.first + 8, length - 16) == 0);
		}
	};
	struct slot {
		std::uint16_t tag = 0; // of the slot's shared text (tag_of); 0: none
		std::uint16_t entry = 0;
	};
	// Bits of the hash that tell texts of one slot apart, never 0.
	static std::uint16_t tag_of(std::uint32_t hash) { return static_cast<std::uint16_t>((hash >> 8) | 1); }

	// The slot's new record: of a text met again, or of its text at a
	// reading the old record cannot write.
	[[gnu::noinline]] variant_keyed_string *share(std::size_t i, std::uint16_t tag, const text_words &words,
	                                              std::int32_t line, std::int32_t column, bool hidden,
	                                              std::uint32_t *reading)
	{
		slot &s = slots_[i];
		if(s.tag == 0) {
			s.entry = static_cast<std::uint16_t>(shared_.size());
			shared_.emplace_back();
		}
		s.tag = tag;
		shared_text &shared = shared_[s.entry];
		release(shared.owner);
		shared.head = words.head;
		shared.tail = words.tail;
		shared.length = words.length;
		shared.base = variant_keyed_string::base_for(line, column);
		shared.owner = new variant_keyed_string(words.first, words.first + words.length, name_, shared.base);
		shared.owner->refcount = 1;
		*reading = variant_keyed_string::reading_of(shared.base, line, column, hidden);
		return shared.owner;
	}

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
	// The tag of each slot's candidate (0: none), read before the candidate.
	std::unique_ptr<std::uint16_t[]> candidate_tags_;
	std::unique_ptr<candidate_text[]> candidates_;
	std::vector<shared_text> shared_;
};
} // namespace
} // namespace json
