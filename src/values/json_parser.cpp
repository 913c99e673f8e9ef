#include "values/json_parser.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/thread.hpp"
#include "values/formula_callable.hpp"
#include "values/json_descent_reader.hpp"
#include "values/json_directives.hpp"
#include "values/json_read_values.hpp"
#include "values/json_repeated_texts.hpp"
#include "values/json_scalars.hpp"
#include "values/json_tokenizer.hpp"
#include "values/preprocessor.hpp"
#include "values/record_position.hpp"
#include "values/variant_map_type.hpp"

namespace json
{
namespace
{
using read_values::gathered_key;
using read_values::gathered_member;
using read_values::line_tracker;

// Every document name ever parsed. Positions point at these copies, so the
// set never shrinks. The lock is held only for the insertion.
const std::string *intern_document_name(const std::string &name)
{
	static threading::mutex mutex;
	static std::set<std::string> document_names;
	threading::lock lock(mutex);
	const auto inserted = document_names.insert(name);
	if(inserted.second) {
		record_positions::register_name(&*inserted.first);
	}
	return &*inserted.first;
}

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

// Members whose keys are not "@" strings are assigned over the object's.
[[gnu::cold]] void merge_into_object(open_container &object, const variant &map)
{
	object.make_seen_keys_explicit();
	merge_members(object.entries, map);
}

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

class document_reader
{
public:
	// `name` is the interned name of the document.
	document_reader(const std::string &doc, const std::string *name, JSON_PARSE_OPTIONS options, macro_table *macros,
	                const game_logic::formula_callable *callable)
	    : doc_(doc), begin_(doc.data()), end_(doc.data() + doc.size()), name_(name),
	      name_number_(record_positions::name_number(name_)), preprocess_((options & JSON_PARSE_PREPROCESS) != 0),
	      macros_(macros ? macros : &own_macros_), callable_(callable), texts_(name_number_, doc.size())
	{
		tracker_.filename = name_;
		tracker_.line = 1;
		tracker_.column = 1;
	}

	variant read();

private:
	[[noreturn, gnu::cold]] void fail(const std::string &message, const char *at) const
	{
		const std::size_t offset = static_cast<std::size_t>(at - begin_);
		throw parse_error(message, *name_, line_of_offset(doc_, offset), column_of_offset(doc_, offset));
	}

	lex_token next_token(const char *&cursor);
	void track(const char *at);
	void push_container();
	void open(container_kind kind, const char *at);
	void handle(const lex_token &t);
	void on_string(const lex_token &t);
	variant directive_string(const lex_token &t, container_kind kind, bool &macro_key, bool &flatten_marker);
	void on_key(variant &&key, bool macro_key, bool directive_like, const char *at);
	bool gather_key(open_container &object, variant &&key);
	void stop_gathering(open_container &object);
	void on_element(variant &&value, bool flatten_marker);
	void on_scalar(variant &&value, const char *at);
	void on_member_value(variant &&value, const char *at);
	void on_open(container_kind kind, const char *at);
	void on_close(container_kind kind, const char *at);
	void on_colon(const lex_token &t);
	void take_colon(open_container &top, const char *after);
	void take_separator(const char *&cursor);
	void finish_top(variant &&value);
	void add_to_object(open_container &object, const member_slot &slot, variant &&value);
	void add_to_array(open_container &array, variant &&value);
	variant preprocess_string(const std::string &text, const char *at) const;
	variant make_text(const lex_token &t, bool positioned);

	// Directives: hooks at which "@base", "@call", "@derive" and "@macro"
	// take effect.
	void note_directive_word(directive_word word);
	bool complete_object(const variant &value, const char *at);
	bool complete_macro_body(const variant &value, const char *at);
	void refuse_scalar_macro_body(const char *macro_start, const char *at) const;
	variant call_macro(const variant &call, const char *at) const;
	void prefill_from_template(open_container &object, const open_container &array);

	const std::string &doc_;
	const char *const begin_;
	const char *const end_;
	const std::string *const name_;
	// How records keep name_ (see record_positions::name_number).
	const std::uint32_t name_number_;
	bool preprocess_;
	// The position of the current token, as documents carry it.
	variant::debug_info tracker_;
	line_tracker lines_;
	macro_table own_macros_;
	macro_table *macros_;
	const game_logic::formula_callable *callable_;
	reader_stack stack_;
	// The elements of the open arrays (see open_container::items_begin).
	std::vector<variant> values_;
	// The members of the gathering objects (see open_container::gathering).
	std::vector<gathered_member> members_;
	int depth_ = 0;
	// Reused for every token's text, so reading keeps no per-token buffer.
	std::string text_;
	repeated_texts texts_;
};

// The tokenizer's next token, with a JSON exponent taken into the number.
lex_token document_reader::next_token(const char *&cursor)
{
	lex_token t;
	try {
		t = scan_token(cursor, end_, lines_);
	} catch(const TokenizerError &e) {
		fail(e.message, e.location);
	}
	if(t.kind == lex_token::NUMBER_TOKEN) {
		read_values::take_exponent(t, cursor, end_);
	}
	return t;
}

variant document_reader::read()
{
	// Room for the elements of the open arrays at once: growing this stack
	// step by step makes large requests of the allocator, each of which
	// first sweeps up every small block freed since the last one.
	values_.reserve(std::min<std::size_t>(doc_.size() / 256, 1 << 16));
	stack_.reserve(64);
	members_.reserve(256);
	push_container();
	push_container();
	stack_.front().kind = container_kind::array;

	const char *cursor = begin_;
	for(;;) {
		const lex_token t = next_token(cursor);
		if(t.kind == lex_token::END_TOKEN) {
			break;
		}
		handle(t);
		take_separator(cursor);
	}
	if(stack_.size() != 1 || values_.size() != 1) {
		fail("Unexpected end of input", end_);
	}
	return values_.front();
}

// Commas and colons are nearly half the tokens of a document, and where one
// is awaited it is read here without the general dispatch. Anything else is
// left for the next token (after the white space, which is never read twice).
void document_reader::take_separator(const char *&cursor)
{
	open_container &top = stack_.back();
	if((top.next != expecting::comma && top.next != expecting::colon) || stack_.size() == 1) {
		return;
	}
	try {
		cursor = tokenizer_detail::skip_space(cursor, end_, lines_);
	} catch(const TokenizerError &e) {
		fail(e.message, e.location);
	}
	if(cursor == end_) {
		return;
	}
	if(top.next == expecting::comma && *cursor == ',') {
		top.next = expecting::entry;
		++cursor;
	} else if(top.next == expecting::colon && *cursor == ':') {
		++cursor;
		take_colon(top, cursor);
	}
}

void document_reader::track(const char *at)
{
	lines_.track(at, begin_, tracker_);
}

void document_reader::push_container()
{
	open_container &entry = stack_.push();
	entry.preprocess = preprocess_;
	entry.position = tracker_;
	entry.members_begin = members_.size();
}

void document_reader::open(container_kind kind, const char *at)
{
	if(++depth_ > MAX_NESTING_DEPTH) {
		fail("Document nested too deeply: more than " + std::to_string(MAX_NESTING_DEPTH) + " lists and maps", at);
	}
	open_container &top = stack_.back();
	top.kind = kind;
	top.items_begin = values_.size();
}

void document_reader::handle(const lex_token &t)
{
	if(stack_.size() == 1) {
		fail("Unexpected characters at end of input", t.first);
	}
	open_container &top = stack_.back();
	if(top.next == expecting::colon && t.kind != lex_token::COLON_TOKEN) {
		fail("Unexpected characters, when expecting a ':'", t.first);
	}
	if(top.next == expecting::comma) {
		if(t.kind == lex_token::COMMA_TOKEN) {
			top.next = expecting::entry;
			return;
		}
		if(t.kind != lex_token::RIGHT_BRACE && t.kind != lex_token::RIGHT_BRACKET) {
			fail("Unexpected characters, when expecting a ','", t.first);
		}
	}
	// Only strings and brackets carry positions; numbers and the words true,
	// false and null need none.
	if((t.kind >= lex_token::STRING_TOKEN && t.kind <= lex_token::RIGHT_BRACKET) || t.kind == lex_token::WORD_TOKEN) {
		track(t.first);
	}
	switch(t.kind) {
	case lex_token::STRING_TOKEN:
	case lex_token::WORD_TOKEN:
		on_string(t);
		break;
	case lex_token::LEFT_BRACE:
		on_open(container_kind::object, t.first);
		break;
	case lex_token::LEFT_BRACKET:
		on_open(container_kind::array, t.first);
		break;
	case lex_token::RIGHT_BRACE:
		on_close(container_kind::object, t.first);
		break;
	case lex_token::RIGHT_BRACKET:
		on_close(container_kind::array, t.first);
		break;
	case lex_token::COLON_TOKEN:
		on_colon(t);
		break;
	case lex_token::COMMA_TOKEN:
		fail("Unexpected ,", t.first);
	case lex_token::TRUE_TOKEN:
		on_scalar(variant::from_bool(true), t.first);
		break;
	case lex_token::FALSE_TOKEN:
		on_scalar(variant::from_bool(false), t.first);
		break;
	case lex_token::NULL_TOKEN:
		on_scalar(variant(), t.first);
		break;
	case lex_token::NUMBER_TOKEN:
		on_scalar(read_values::number_value(t), t.first);
		break;
	case lex_token::END_TOKEN:
		break;
	}
}

[[gnu::cold]] variant document_reader::preprocess_string(const std::string &text, const char *at) const
{
	if(text.empty() || text[0] != '@') {
		return variant(text);
	}
	try {
		return preprocess_document_string(text, callable_, &tracker_);
	} catch(const preprocessor_error &e) {
		fail("Preprocessor error: " + text + (e.reason.empty() ? "" : ": " + e.reason), at);
	}
}

// A function of its own, flattened, called from one place: the table's
// lookup is then inline in it (the compiler leaves it out of line
// otherwise, about 10% of the reader's time), and it inline in the loop.
[[gnu::flatten]] variant document_reader::make_text(const lex_token &t, bool positioned)
{
	return read_values::make_text(texts_, t, end_, tracker_, positioned, name_number_);
}

void document_reader::on_string(const lex_token &t)
{
	const open_container &top = stack_.back();
	// A member's value is read in the object's entry, as a slot's would be.
	const container_kind kind = top.member_pending() ? container_kind::awaiting_value : top.kind;
	bool macro_key = false;
	bool flatten_marker = false;
	// Whether the value already has the token's position.
	bool positioned = false;
	variant value;
	// Only text that begins with "@" once decoded is preprocessed.
	if(preprocess_ && read_values::may_be_directive(t)) {
		value = directive_string(t, kind, macro_key, flatten_marker);
		if(t.translatable && value.is_string()) {
			value = variant::create_translated_string(value.as_string());
			if(kind != container_kind::array) {
				value.set_debug_info(tracker_);
			}
		}
	} else {
		positioned = kind != container_kind::array;
		value = make_text(t, positioned);
	}

	switch(kind) {
	case container_kind::object:
		on_key(std::move(value), macro_key, read_values::may_be_directive(t), t.first);
		break;
	case container_kind::array:
		on_element(std::move(value), flatten_marker);
		break;
	case container_kind::awaiting_value:
		if(!positioned) {
			value.set_debug_info(tracker_);
		}
		on_scalar(std::move(value), t.first);
		break;
	}
}

[[gnu::cold]] variant document_reader::directive_string(const lex_token &t, container_kind kind, bool &macro_key,
                                                        bool &flatten_marker)
{
	static const std::string MACRO_PREFIX = "@macro ";
	text_.assign(t.first, t.last);
	if(t.kind == lex_token::STRING_TOKEN) {
		decode_escapes(text_);
	}
	if(kind == container_kind::object && text_.size() > MACRO_PREFIX.size() &&
	   text_.compare(0, MACRO_PREFIX.size(), MACRO_PREFIX) == 0) {
		text_.erase(0, MACRO_PREFIX.size());
		macro_key = true;
	}
	variant value = preprocess_string(text_, t.first);
	const directive_word word = directive_of(text_);
	if(!macro_key) {
		note_directive_word(word);
	}
	flatten_marker = kind == container_kind::array && word == directive_word::flatten;
	return value;
}

// `directive_like`: the key's text may begin with "@" (it acts as a
// directive where preprocessing is on).
void document_reader::on_key(variant &&key, bool macro_key, bool directive_like, const char *at)
{
	open_container &object = stack_.back();
	if(object.gathering && (macro_key || directive_like)) {
		stop_gathering(object);
	}
	const bool placed =
	    object.gathering ? gather_key(object, std::move(key)) : object.place_key(std::move(key), object.pending);
	if(!placed) {
		fail("Repeated attribute: " + key.write_json_for_message(), at);
	}
	object.pending_position = tracker_;
	object.pending_macro_start = macro_key ? at : nullptr;
	object.next = expecting::colon;
}

// Adds the key to a gathering object, or returns false when the key was
// read before (the key is then left as it was).
bool document_reader::gather_key(open_container &object, variant &&key)
{
	switch(read_values::gather_key(members_, object.members_begin, std::move(key), !object.pinned_value,
	                               object.pending.index)) {
	case gathered_key::placed:
		return true;
	case gathered_key::repeated:
		return false;
	case gathered_key::out_of_order:
		break;
	}
	stop_gathering(object);
	return object.place_key(std::move(key), object.pending);
}

// Moves a gathering object's members into its entries. Called only while
// no member of the object is pending, so no slot points at them.
[[gnu::cold]] void document_reader::stop_gathering(open_container &object)
{
	object.entries.reserve(members_.size() - object.members_begin);
	for(std::size_t i = object.members_begin; i != members_.size(); ++i) {
		object.entries.try_emplace(object.entries.end(), std::move(members_[i].first), std::move(members_[i].second));
	}
	members_.resize(object.members_begin);
	object.gathering = false;
}

void document_reader::on_element(variant &&value, bool flatten_marker)
{
	open_container &array = stack_.back();
	if(flatten_marker) {
		array.flattening = true;
	} else {
		add_to_array(array, std::move(value));
	}
	array.next = expecting::comma;
}

void document_reader::on_scalar(variant &&value, const char *at)
{
	open_container &top = stack_.back();
	if(top.member_pending()) {
		on_member_value(std::move(value), at);
		return;
	}
	switch(top.kind) {
	case container_kind::object:
		fail("Unexpected value in object", at);
	case container_kind::array:
		add_to_array(top, std::move(value));
		top.next = expecting::comma;
		break;
	case container_kind::awaiting_value:
		refuse_scalar_macro_body(top.macro_start, at);
		finish_top(std::move(value));
		break;
	}
}

// A scalar value of the pending member goes into its slot.
void document_reader::on_member_value(variant &&value, const char *at)
{
	open_container &object = stack_.back();
	refuse_scalar_macro_body(object.pending_macro_start, at);
	object.next = expecting::comma;
	add_to_object(object, object.pending, std::move(value));
}

// An opening bracket fills the top slot or the pending member, or makes a
// new element when the top is an array; objects opened in an array start
// from its template.
void document_reader::on_open(container_kind kind, const char *at)
{
	open_container &top = stack_.back();
	if(top.member_pending()) {
		// The member is finished when its value closes (finish_top).
		top.next = expecting::entry;
		const member_slot slot = top.pending;
		const char *macro_start = top.pending_macro_start;
		const variant::debug_info key_position = top.pending_position;
		// A macro body's own entry counts as opened at its key, before the
		// colon switched preprocessing off.
		const bool preprocess = preprocess_ || macro_start != nullptr;
		push_container();
		open_container &member = stack_.back();
		member.is_member = true;
		member.slot = slot;
		member.macro_start = macro_start;
		member.position = key_position;
		member.preprocess = preprocess;
	} else if(top.kind == container_kind::array) {
		push_container();
		if(kind == container_kind::object) {
			prefill_from_template(stack_.back(), stack_[stack_.size() - 2]);
		}
	}
	if(stack_.back().kind != container_kind::awaiting_value) {
		fail(kind == container_kind::object ? "Unexpected {" : "Unexpected [", at);
	}
	open(kind, at);
}

// A closing bracket finishes the top container, which must be of its kind.
void document_reader::on_close(container_kind kind, const char *at)
{
	open_container &top = stack_.back();
	if(top.kind != kind || top.member_pending()) {
		fail(kind == container_kind::object ? "Unexpected }" : "Unexpected ]", at);
	}
	top.position.end_line = tracker_.line;
	top.position.end_column = tracker_.column;
	variant value;
	if(kind == container_kind::object && top.gathering && !top.pinned_value) {
		value = read_values::gathered_map(members_, top.members_begin, top.position, name_number_);
	} else if(kind == container_kind::object && top.gathering) {
		stop_gathering(top);
		value = variant(std::move(top.entries));
		value.set_debug_info(top.position);
	} else if(kind == container_kind::object) {
		const std::size_t size = top.entries.size();
		if(top.entries.capacity() > size && !top.entries.is_tree()) {
			// Only the entries are kept: a copy has no room to spare.
			value = variant(entry_map(top.entries));
		} else {
			value = variant(std::move(top.entries));
		}
		value.set_debug_info(top.position);
	} else {
		value = read_values::element_list(values_, top.items_begin, top.position, name_number_);
	}
	--depth_;
	const bool consumed = kind == container_kind::object ? complete_object(value, at) : complete_macro_body(value, at);
	if(!consumed) {
		finish_top(std::move(value));
	}
}

void document_reader::on_colon(const lex_token &t)
{
	open_container &top = stack_.back();
	if(top.next != expecting::colon) {
		fail("Unexpected :", t.first);
	}
	take_colon(top, t.last);
}

void document_reader::take_colon(open_container &top, const char *after)
{
	top.next = expecting::member_value;
	if(top.pending_macro_start) {
		// The body of "@macro NAME" is read as plain text, so nothing in it
		// acts until a call reads it again.
		preprocess_ = false;
		top.pending_macro_start = after;
	}
}

void document_reader::finish_top(variant &&value)
{
	const bool is_member = stack_.back().is_member;
	const member_slot slot = stack_.back().slot;
	stack_.pop_back();
	open_container &receiver = stack_.back();
	if(is_member) {
		add_to_object(receiver, slot, std::move(value));
	} else {
		add_to_array(receiver, std::move(value));
	}
	receiver.next = expecting::comma;
}

static_assert(std::is_nothrow_move_constructible<open_container>::value,
              "the stack's entries must move, not copy, when it grows: member slots point into them");

void document_reader::add_to_object(open_container &object, const member_slot &slot, variant &&value)
{
	if(object.gathering) {
		object.pinned_value |= value.is_callable_loading() || value.type() == variant::VARIANT_TYPE_DELAYED;
		members_[slot.index].second = std::move(value);
		return;
	}
	const variant &key = slot.node->first;
	if(object.preprocess && key.is_string() && key.as_string().size() == 5 && key.as_string() == "@base") {
		object.drop_slot(slot);
		return;
	}
	if(object.deriving) {
		object.deriving = false;
		object.drop_slot(slot);
		if(value.is_map()) {
			merge_into_object(object, value);
		}
		return;
	}
	// A member from a template or a merge is overwritten.
	slot.node->second = std::move(value);
}

// Elements of the open arrays, the document's own slot included.
void document_reader::add_to_array(open_container &array, variant &&value)
{
	if(array.flattening && value.is_list()) {
		// Copied first: the elements may be shared with the list being built.
		const std::vector<variant> elements = value.as_list();
		for(const variant &element : elements) {
			add_to_array(array, variant(element));
		}
	} else if(!array.base_template.is_null() && value.is_map()) {
		values_.push_back(merge_with_template(array.base_template, value));
	} else {
		values_.push_back(std::move(value));
	}
}

void document_reader::prefill_from_template(open_container &object, const open_container &array)
{
	if(!array.base_template.is_null()) {
		stop_gathering(object);
		merge_into_object(object, array.base_template);
	}
}

// A key of the innermost object, as read: "@call", "@base" (an object
// directly in an array) and "@derive" mark the object.
void document_reader::note_directive_word(directive_word word)
{
	open_container &object = stack_.back();
	if(object.kind != container_kind::object || object.member_pending()) {
		return;
	}
	if(word == directive_word::call) {
		// A template is never called.
		if(object.role != object_role::array_template) {
			object.role = object_role::macro_call;
		}
	} else if(word == directive_word::derive) {
		object.deriving = true;
	} else if(word == directive_word::base && stack_[stack_.size() - 2].kind == container_kind::array) {
		object.role = object_role::array_template;
	}
}

// A finished object: a template of its array, a macro call, a macro body,
// or (false) an ordinary value.
bool document_reader::complete_object(const variant &value, const char *at)
{
	open_container &top = stack_.back();
	if(top.role == object_role::array_template) {
		stack_.pop_back();
		open_container &array = stack_.back();
		array.base_template = value;
		array.next = expecting::comma;
		return true;
	}
	if(top.role == object_role::macro_call) {
		finish_top(call_macro(value, at));
		return true;
	}
	return complete_macro_body(value, at);
}

bool document_reader::complete_macro_body(const variant &, const char *at)
{
	open_container &slot = stack_.back();
	if(!slot.macro_start) {
		return false;
	}
	const member_slot name_slot = slot.slot;
	const std::string name =
	    name_slot.node->first.is_string() ? name_slot.node->first.as_string() : name_slot.node->first.string_cast();
	define_macro(*macros_, name, slot.macro_start, at + 1);
	preprocess_ = true;
	stack_.pop_back();
	// The name stays taken in the object, though no member holds it.
	stack_.back().drop_slot(name_slot);
	stack_.back().next = expecting::comma;
	return true;
}

// Only an object or a list can be read again as a macro body.
void document_reader::refuse_scalar_macro_body(const char *macro_start, const char *at) const
{
	if(macro_start) {
		fail("Macro body must be an object or a list", at);
	}
}

// The macro's body read again, with the calling object's members as the
// variables of its formulas.
[[gnu::cold]] variant document_reader::call_macro(const variant &call, const char *at) const
{
	variant result;
	if(!json::call_macro(call, *macros_, result)) {
		fail("Could not find macro", at);
	}
	return result;
}
} // namespace

parse_error::parse_error(const std::string &msg) : message(msg), line_number(-1), column_number(-1) {}

parse_error::parse_error(const std::string &msg, const std::string &file, int line, int column)
    : message(msg), file_name(file), line_number(line), column_number(column)
{
}

std::string parse_error::error_message() const
{
	if(line_number == -1) {
		return "PARSE ERROR: " + file_name + ": " + message;
	}
	return "PARSE ERROR: " + file_name + ": line " + std::to_string(line_number) + " col " +
	       std::to_string(column_number) + ": " + message;
}

variant parse_internal(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                       const game_logic::formula_callable *callable)
{
	const std::string *const interned = intern_document_name(name);
	variant value;
	if(read_by_descent(doc, interned, (options & JSON_PARSE_PREPROCESS) != 0, value)) {
		return value;
	}
	return document_reader(doc, interned, options, macros, callable).read();
}

namespace readers
{
bool read_common(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, variant *out)
{
	return read_by_descent(doc, intern_document_name(name), (options & JSON_PARSE_PREPROCESS) != 0, *out);
}

variant read_general(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                     const game_logic::formula_callable *callable)
{
	return document_reader(doc, intern_document_name(name), options, macros, callable).read();
}
} // namespace readers

variant parse(const std::string &doc, JSON_PARSE_OPTIONS options)
{
	return parse_internal(doc, "", options, nullptr, nullptr);
}

int line_of_offset(const std::string &doc, std::size_t offset)
{
	offset = std::min(offset, doc.size());
	int line = 1;
	for(std::size_t i = 0; i != offset; ++i) {
		line += doc[i] == '\n' ? 1 : 0;
	}
	return line;
}

int column_of_offset(const std::string &doc, std::size_t offset)
{
	long line_break = -1;
	for(std::size_t i = std::min(offset + 1, doc.size()); i-- > 0;) {
		if(doc[i] == '\n' || doc[i] == '\r') {
			line_break = static_cast<long>(i);
			break;
		}
	}
	return static_cast<int>(static_cast<long>(offset) + 1 - line_break);
}
} // namespace json
