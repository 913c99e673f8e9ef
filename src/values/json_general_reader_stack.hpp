#pragma once
// The general document reader's stack of open containers
// (json_general_reader.cpp): what each entry is, what it takes next, the
// members and elements it has gathered, and the stack that keeps popped
// entries for reuse. Only the general reader includes it.

#include <cstddef>
#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace json
{
namespace general_reader
{
// What an entry of the reader's stack is: an object or array being built,
// or a slot for one value not yet begun (the document's, or an element's).
enum class container_kind : std::uint8_t { awaiting_value, object, array };

// What a container takes next. An object's member is a key, a colon, its
// value, then a comma (or the closing brace); an array's elements alternate
// with commas. Commas and colons are read on a short road (take_separator).
enum class expecting : std::uint8_t {
	entry,        // a key, an element, a value or a closing bracket
	colon,        // after a key
	member_value, // after the key's colon
	comma,        // after a member or an element
};

// What an object becomes when it closes, by the directives among its keys.
enum class object_role : std::uint8_t {
	value,
	array_template, // "@base" directly in an array: the array's template
	macro_call,     // "@call": replaced by the macro's body
};

typedef variant_map_type entry_map;

// Where a member's value goes: the node made for its key when the key was
// read, and whether this key made it (it may hold a template's value).
// Moving the stack's entries keeps the nodes, so it stays valid until the
// value is stored; only the reader erases entries, and only this one.
struct member_slot {
	entry_map::iterator node;
	bool made_by_key = false;
	// The member's index in the reader's members_, for a gathering object.
	std::size_t index = 0;
};

// The flags and indexes of a stack entry (see open_container), reset at
// once when an entry is reused.
struct container_state {
	container_kind kind = container_kind::awaiting_value;
	expecting next = expecting::entry;
	// Whether "@" strings and directives act in this container.
	bool preprocess = false;

	// While an object gathers, its members are the reader's
	// members_[members_begin..] in key order, as an array's elements are in
	// values_, and its map takes them at once when it closes. An object
	// stops gathering, for good, and keeps its members in `entries` instead
	// when a key may be a directive, when it starts from a template, or when
	// a key out of order comes after many members or after a value that
	// cannot move as bytes (such an object also closes through `entries`).
	bool gathering = true;
	// Whether a member's value cannot move as bytes (see take_sorted).
	bool pinned_value = false;
	std::size_t members_begin = 0;

	// See open_container::seen_keys.
	bool seen_keys_explicit = false;
	object_role role = object_role::value;
	// The key just read is "@derive": its value is merged, not stored.
	bool deriving = false;

	// An array's elements are the reader's values_[items_begin..]: only the
	// innermost open array ever receives elements, so those of every open
	// array lie together at the end of that one stack.
	std::size_t items_begin = 0;
	// "@flatten" was an element: list elements are spliced in.
	bool flattening = false;

	// For a list or map that is a member's value (its place in the object
	// is open_container::slot).
	bool is_member = false;
	// For the body of "@macro NAME": where its text begins.
	const char *macro_start = nullptr;

	bool member_pending() const { return next == expecting::colon || next == expecting::member_value; }
};

// One entry of the reader's stack: the document slot, or an object or array
// being built.
struct open_container : container_state {
	// These are written before they are read, so a reused entry keeps what
	// they held. A member's place in the object (while is_member), and the
	// container's position (set when the entry is pushed).
	member_slot slot;
	variant::debug_info position;
	// An object's member whose key has been read and whose value has not
	// (`next` is colon or member_value): a scalar value goes straight into
	// its slot, a list or map opens an entry that takes the slot, the key's
	// position and any macro with it. Set with each key.
	member_slot pending;
	variant::debug_info pending_position;
	const char *pending_macro_start = nullptr;

	// An object's members, once it no longer gathers.
	entry_map entries;
	// Keys read in this object. While `seen_keys_explicit` is false, the keys
	// of `entries` count as seen too (every entry then came from a key of this
	// object), so the common case keeps no second set; seen_keys then holds
	// only keys whose value was not stored under them.
	std::set<variant> seen_keys;
	// Set by a "@base" object among the elements; later maps start from it.
	variant base_template;

	// Makes a popped entry as a new one is.
	void reset()
	{
		static_cast<container_state &>(*this) = container_state();
		if(entries.capacity() != 0) {
			entries.clear();
		}
		if(!seen_keys.empty()) {
			seen_keys.clear();
		}
		if(!base_template.is_null()) {
			base_template = variant();
		}
	}

	// Makes the slot for a key, or returns false when the key was read
	// before (the key is then left as it was).
	bool place_key(variant &&key, member_slot &out)
	{
		if(!seen_keys.empty() && seen_keys.count(key) != 0) {
			return false;
		}
		if(seen_keys_explicit) {
			seen_keys.insert(key);
			const std::size_t before = entries.size();
			out.node = entries.try_emplace(std::move(key)).first;
			out.made_by_key = entries.size() != before;
			return true;
		}
		// Documents the engine writes have their keys in order: the end hint
		// places them with one comparison. A key already present is not moved.
		const std::size_t before = entries.size();
		out.node = entries.try_emplace(entries.end(), std::move(key));
		out.made_by_key = true;
		return entries.size() != before;
	}
	// The key's value went somewhere other than its slot.
	void drop_slot(const member_slot &slot)
	{
		seen_keys.insert(slot.node->first);
		if(slot.made_by_key) {
			entries.erase(slot.node);
		}
	}
	// Must be called before entries receive members that were not keys of
	// this object (templates, merges).
	void make_seen_keys_explicit()
	{
		if(!seen_keys_explicit) {
			for(const auto &entry : entries) {
				seen_keys.insert(entry.first);
			}
			seen_keys_explicit = true;
		}
	}
};

// The reader's stack of open containers. Popped entries are kept and
// reused, so opening a container builds nothing.
class reader_stack
{
public:
	void reserve(std::size_t n) { entries_.reserve(n); }
	std::size_t size() const { return size_; }
	open_container &front() { return entries_.front(); }
	open_container &back() { return entries_[size_ - 1]; }
	open_container &operator[](std::size_t i) { return entries_[i]; }
	// A new entry on top, as if default-made.
	open_container &push()
	{
		if(size_ == entries_.size()) {
			entries_.emplace_back();
		} else {
			entries_[size_].reset();
		}
		return entries_[size_++];
	}
	void pop_back() { --size_; }

private:
	std::vector<open_container> entries_;
	std::size_t size_ = 0;
};

static_assert(std::is_nothrow_move_constructible<open_container>::value,
              "the stack's entries must move, not copy, when it grows: member slots point into them");
} // namespace general_reader
} // namespace json
