#include "values/json_general_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/json_directives.hpp"
#include "values/json_general_reader_stack.hpp"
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
using general_reader::container_kind;
using general_reader::entry_map;
using general_reader::expecting;
using general_reader::member_slot;
using general_reader::object_role;
using general_reader::open_container;
using general_reader::reader_stack;
using read_values::gathered_key;
using read_values::gathered_member;
using read_values::line_tracker;

// Members whose keys are not "@" strings are assigned over the object's.
[[gnu::cold]] void merge_into_object(open_container &object, const variant &map)
{
	object.make_seen_keys_explicit();
	merge_members(object.entries, map);
}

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

variant read_by_general_reader(const std::string &doc, const std::string *name, JSON_PARSE_OPTIONS options,
                               macro_table *macros, const game_logic::formula_callable *callable)
{
	return document_reader(doc, name, options, macros, callable).read();
}
} // namespace json
