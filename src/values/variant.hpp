#pragma once
// The one dynamic value of the engine: a kind number and an eight-byte
// payload, 16 bytes in all, passed and stored by value.
//
// Null, bool, int and decimal live in the payload and copy without touching
// memory elsewhere. Lists, strings, maps, function values and delayed values
// point at a shared record with a plain (non-atomic) count; objects point at
// a callable and share it through the callable's own count. Copying takes one
// share, destroying gives it back; a record dies with its last share.
//
// Records are shared between copies, so writes into one are seen by every
// holder. Whatever must not be seen by other holders is made unique first
// (make_unique, add_attr, remove_attr).
//
// Two registries hold value addresses, not records: every live value of kind
// object_loading (an object still being read from a saved document) and
// every live delayed value. Copying such a value registers the copy, so the
// end of loading can overwrite each one in place with its final value.
//
// Values, and everything reachable from them, belong to one thread at a time.

#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/decimal.hpp"
#include "values/formula_fwd.hpp"

struct variant_list;
struct variant_string;
struct variant_map;
struct variant_fn;
struct variant_delayed;
class variant;

namespace std
{
// The order of map keys. Keys are mostly strings, which compare directly;
// every other pair goes through variant::operator<, so the order is the same.
template <> struct less<::variant> {
	bool operator()(const ::variant &a, const ::variant &b) const;
};
} // namespace std

// The entries of a map value (values/variant_map_type.hpp).
class variant_map_type;

class variant
{
public:
	// The numbers order values of different kinds; they are stable.
	enum TYPE {
		VARIANT_TYPE_NULL,
		VARIANT_TYPE_BOOL,
		VARIANT_TYPE_INT,
		VARIANT_TYPE_DECIMAL,
		VARIANT_TYPE_CALLABLE,
		VARIANT_TYPE_CALLABLE_LOADING,
		VARIANT_TYPE_LIST,
		VARIANT_TYPE_STRING,
		VARIANT_TYPE_MAP,
		VARIANT_TYPE_FUNCTION,
		VARIANT_TYPE_DELAYED,
	};

	// Where a document value came from. Only lists, strings and maps carry it.
	struct debug_info {
		// Interned by the document reader; alive for the whole run. Null: no position.
		const std::string *filename = nullptr;
		int line = -1, column = -1;
		int end_line = -1, end_column = -1;

		// "FILE LINE (column COLUMN)".
		std::string message() const;
	};

	// A pointer-sized serialised object address.
	typedef uintptr_t serialized_address;

	// Scalars keep the whole payload defined, so that copying it as one
	// 64-bit word never reads indeterminate bytes. An int is written as that
	// one word too (its zero-extended bits: the int member is the low half on
	// this little-endian layout): a 32-bit store over a 64-bit one cannot be
	// forwarded to the 64-bit load of the next copy, which then waits for
	// the stores to reach the cache, a stall in every loop making ints.
	variant() : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0) {}
	variant(int n) : type_(VARIANT_TYPE_INT), reading_(0), decimal_value_(int64_t(uint32_t(n))) {}
	variant(decimal d) : type_(VARIANT_TYPE_DECIMAL), reading_(0), decimal_value_(d.value()) {}
	// Only a real bool: pointers and other scalars must not turn into one.
	template <typename T, typename std::enable_if<std::is_same<T, bool>::value, int>::type = 0>
	variant(T b) : type_(VARIANT_TYPE_BOOL), reading_(0), decimal_value_(b ? 1 : 0)
	{
	}
	static variant from_bool(bool b) { return variant(b); }

	// An object value sharing the callable; a null pointer gives null.
	explicit variant(const game_logic::formula_callable *callable);
	explicit variant(const std::string &str);
	// A null pointer gives null, not the empty string.
	explicit variant(const char *str);
	// Takes the elements out of *list (left empty); nothing is copied.
	explicit variant(std::vector<variant> *list);
	// Copies the map. Bool keys are refused.
	explicit variant(const variant_map_type *map);
	// The same, taking the entries instead of copying them.
	explicit variant(variant_map_type &&map);
	// A function value: body, argument names, closure (may be null), the slot
	// of the first argument and the defaults of the trailing arguments.
	variant(game_logic::const_formula_ptr body, const std::vector<std::string> &arg_names,
	        const game_logic::formula_callable *closure, int base_slot, const std::vector<variant> &default_args);

	static variant create_translated_string(const std::string &text);
	static variant create_translated_string(const std::string &untranslated, const std::string &translated);
	// A value computed by the formula when loading ends (resolve_delayed).
	static variant create_delayed(game_logic::const_formula_ptr formula,
	                              const game_logic::formula_callable *callable = nullptr);
	static variant from_serialized_address(serialized_address address);

	// Overwrites every live delayed value with its formula's result.
	static void resolve_delayed();
	// Exchanges the set of live object_loading value addresses.
	static void swap_loading_set(std::set<variant *> &values);

	variant(const variant &v)
	    : type_(v.type_), reading_(v.reading_), prefix_(v.prefix_), decimal_value_(v.decimal_value_)
	{
		if(type_ > VARIANT_TYPE_DECIMAL) {
			if(counted_plainly(type_)) {
				++*shared_count();
			} else {
				add_ref();
			}
		}
	}
	variant(variant &&v) noexcept
	    : type_(v.type_), reading_(v.reading_), prefix_(v.prefix_), decimal_value_(v.decimal_value_)
	{
		if(type_ > VARIANT_TYPE_DECIMAL) {
			take_from(v);
		}
	}
	variant &operator=(const variant &v)
	{
		if(type_ <= VARIANT_TYPE_DECIMAL && v.type_ <= VARIANT_TYPE_DECIMAL) {
			copy_words(v);
		} else if(this != &v) {
			assign_counted(v);
		}
		return *this;
	}
	variant &operator=(variant &&v) noexcept
	{
		if(type_ <= VARIANT_TYPE_DECIMAL && v.type_ <= VARIANT_TYPE_DECIMAL) {
			copy_words(v);
		} else if(type_ <= VARIANT_TYPE_DECIMAL && v.type_ != VARIANT_TYPE_CALLABLE_LOADING &&
		          v.type_ != VARIANT_TYPE_DELAYED) {
			// Nothing to give back here, and the share simply changes hands.
			copy_words(v);
			v.type_ = VARIANT_TYPE_NULL;
			v.reading_ = 0;
			v.prefix_ = 0;
			v.decimal_value_ = 0;
		} else if(this != &v) {
			move_counted(v);
		}
		return *this;
	}
	~variant()
	{
		if(type_ > VARIANT_TYPE_DECIMAL) {
			if(!counted_plainly(type_)) {
				release();
			} else if(--*shared_count() == 0) {
				destroy_record(type_, record_);
			}
		}
	}

	// The per-kind share operations behind copying and destruction.
	void add_ref();
	void release();

	TYPE type() const { return type_; }
	bool is_null() const { return type_ == VARIANT_TYPE_NULL; }
	bool is_bool() const { return type_ == VARIANT_TYPE_BOOL; }
	bool is_int() const { return type_ == VARIANT_TYPE_INT; }
	bool is_decimal() const { return type_ == VARIANT_TYPE_DECIMAL; }
	bool is_numeric() const { return type_ == VARIANT_TYPE_INT || type_ == VARIANT_TYPE_DECIMAL; }
	bool is_callable() const { return type_ == VARIANT_TYPE_CALLABLE; }
	bool is_callable_loading() const { return type_ == VARIANT_TYPE_CALLABLE_LOADING; }
	bool is_list() const { return type_ == VARIANT_TYPE_LIST; }
	bool is_string() const { return type_ == VARIANT_TYPE_STRING; }
	bool is_map() const { return type_ == VARIANT_TYPE_MAP; }
	bool is_function() const { return type_ == VARIANT_TYPE_FUNCTION; }
	bool is_delayed() const { return type_ == VARIANT_TYPE_DELAYED; }
	// Lists, strings and maps: the kinds that carry a document position.
	bool has_record_debug_info() const { return type_ >= VARIANT_TYPE_LIST && type_ <= VARIANT_TYPE_MAP; }

	bool as_bool() const
	{
		if(type_ == VARIANT_TYPE_BOOL || type_ == VARIANT_TYPE_INT) {
			return int_value_ != 0;
		}
		return as_bool_other();
	}
	// Bool and int answer; every other kind gives the default.
	bool as_bool(bool default_value) const
	{
		if(type_ == VARIANT_TYPE_BOOL || type_ == VARIANT_TYPE_INT) {
			return int_value_ != 0;
		}
		return default_value;
	}
	int as_int(int default_value = 0) const
	{
		if(type_ == VARIANT_TYPE_INT) {
			return int_value_;
		}
		return as_int_other(default_value);
	}
	decimal as_decimal(decimal default_value = decimal()) const
	{
		if(type_ == VARIANT_TYPE_DECIMAL) {
			return decimal::from_raw_value(decimal_value_);
		}
		return as_decimal_other(default_value);
	}
	// A reference into the record, valid while it lives.
	const std::string &as_string() const;
	std::string as_string_or_default(const char *default_value = nullptr) const;
	std::vector<variant> as_list() const;
	std::vector<std::string> as_list_string() const;
	std::vector<std::string> as_list_string_optional() const;
	std::vector<int> as_list_int() const;
	std::vector<decimal> as_list_decimal() const;
	// The entries of a map; one shared empty map for every other kind.
	const variant_map_type &as_map() const;
	// The callable of an object value; null for null; other kinds are errors.
	const game_logic::formula_callable *as_callable() const { return mutable_callable(); }
	game_logic::formula_callable *mutable_callable() const
	{
		return type_ == VARIANT_TYPE_CALLABLE ? callable_ : callable_of_other_kind();
	}

	// The raw payloads, for code that has already tested the kind.
	int int_payload() const { return int_value_; }
	int64_t decimal_payload() const { return decimal_value_; }
	serialized_address loading_address() const { return loading_address_; }

	int num_elements() const;
	// The elements of a list, for iteration; empty for every other kind.
	std::pair<const variant *, const variant *> element_range() const;
	// Writes go into the shared storage. Null when out of range or not a list.
	variant *get_list_element_mutable(int index);
	// The share count of an object, list, string or map; -1 otherwise.
	int refcount() const;

	const debug_info *get_debug_info() const;
	void set_debug_info(const debug_info &info);

	// Gives this value records that no other holder shares (copy-on-write).
	void make_unique();

	// Raises the type error saying this value is not of the expected kind.
	[[noreturn]] void throw_type_error(TYPE expected) const;
	// mutable_callable() of a value that is no object: null for null.
	game_logic::formula_callable *callable_of_other_kind() const;

	// Comparison: one total order across kinds.
	bool operator==(const variant &v) const;
	bool operator!=(const variant &v) const { return !(*this == v); }
	bool operator<=(const variant &v) const;
	bool operator<(const variant &v) const { return !(v <= *this); }
	bool operator>(const variant &v) const { return !(*this <= v); }
	bool operator>=(const variant &v) const { return v <= *this; }
	// a < b for two strings, without the checks of the general order.
	static bool string_less(const variant &a, const variant &b);

	// Arithmetic of the formula language.
	variant operator+(const variant &v) const;
	variant operator-(const variant &v) const;
	variant operator*(const variant &v) const;
	variant operator/(const variant &v) const;
	variant operator%(const variant &v) const;
	variant operator^(const variant &v) const;
	variant operator-() const;
	// The same value as *this + v, stored in *this. A string or map record
	// that *this alone holds is extended where it stands instead of being
	// copied, so that building one step by step is linear; a record with
	// another holder is never changed. *this must not live inside v.
	variant &operator+=(variant v);
	// The same value as v + *this, stored in *this: a map record that
	// *this alone holds takes v's entries where it stands, keeping its own
	// entries over them. *this must not live inside v.
	variant &add_beneath(variant v);

	// References stay valid while the indexed value's record lives.
	const variant &operator[](size_t index) const;
	const variant &operator[](const variant &key) const;
	const variant &operator[](const std::string &key) const;
	variant get_member(const std::string &name) const;
	variant get_list_slice(int begin, int end) const;

	bool has_key(const variant &key) const;
	bool has_key(const std::string &key) const;
	// Defined with the map entries (values/variant_map_type.hpp), like the
	// in-place edits below: code calling them includes that header.
	inline const variant *get_attr_ptr(const variant &key) const;
	// The entry in the shared record, like get_list_element_mutable: writes
	// are seen by every holder. Null when absent or not a map.
	inline variant *get_attr_mutable(const variant &key);
	variant get_keys() const;
	variant get_values() const;
	// Copy-on-write edits: this value gets its own record first.
	variant add_attr(const variant &key, const variant &value);
	variant remove_attr(const variant &key);
	// `*this += {key: value}` when it can be done in place (a map that
	// nothing else holds, a key that may be a map key, room under the value
	// size limit); false, with nothing changed, otherwise. The value may be
	// moved from.
	inline bool add_entry_in_place(const variant &key, variant &value);
	// For a loop about to call add_entry_in_place about `more` times: room
	// for that many more entries, within the value size limit; and the room
	// left unused given back at its end. Neither changes the value, and both
	// do nothing unless this value alone holds a map.
	inline void reserve_entries_in_place(size_t more);
	inline void trim_entries_in_place();
	// Edits of the shared record, seen by every holder.
	void add_attr_in_place(const variant &key, const variant &value);
	void remove_attr_in_place(const variant &key);

	variant operator()(const std::vector<variant> &args) const;
	variant bind_closure(const game_logic::formula_callable *closure) const;

	// Formula text, appended to `out`.
	void serialize_to_string(std::string &out) const;
	std::string write_json(bool pretty = true) const;
	void write_json(std::ostream &s) const;
	void write_json_pretty(std::ostream &s, const std::string &indent) const;
	// The plain text: display and string interpolation.
	std::string string_cast() const;
	// out += string_cast(), written straight into out.
	void append_string_cast(std::string &out) const;
	// The debug dump, for messages: cut after MESSAGE_TEXT_LIMIT characters
	// (then "..."), so that a huge value costs a bounded time to show.
	std::string to_debug_string(std::vector<const game_logic::formula_callable *> *seen = nullptr) const;
	// The indented JSON of the value for a message, cut the same way.
	std::string write_json_for_message() const;
	static const size_t MESSAGE_TEXT_LIMIT = 1000;

private:
	bool as_bool_other() const;
	int as_int_other(int default_value) const;
	decimal as_decimal_other(decimal default_value) const;
	// Registered values are known by their address: the new holder
	// registers itself and the old one stays valid until it is destroyed.
	void take_from(variant &v) noexcept
	{
		if(type_ == VARIANT_TYPE_CALLABLE_LOADING || type_ == VARIANT_TYPE_DELAYED) {
			add_ref();
			return;
		}
		v.type_ = VARIANT_TYPE_NULL;
		v.reading_ = 0;
		v.prefix_ = 0;
		v.decimal_value_ = 0;
	}
	// Copies the kind, reading, prefix and payload as they stand, taking no
	// share: two eight-byte words, as they are written (a wider load would
	// wait for the stores of a value just made to reach the cache).
	void copy_words(const variant &v)
	{
		std::uint64_t head;
		std::memcpy(&head, static_cast<const void *>(&v), sizeof head);
		const int64_t payload = v.decimal_value_;
		std::memcpy(static_cast<void *>(this), &head, sizeof head);
		decimal_value_ = payload;
	}
	void assign_counted(const variant &v);
	void move_counted(variant &v) noexcept;
	// Drops a share of a counted payload without touching the registries.
	static void release_record(TYPE type, void *record);
	// Lists, strings, maps and function values: a record whose share count
	// is its first member (values/variant_records.hpp) and which no registry
	// knows, so a share is taken or given back inline.
	static bool counted_plainly(TYPE type)
	{
		return unsigned(type - VARIANT_TYPE_LIST) <= unsigned(VARIANT_TYPE_FUNCTION - VARIANT_TYPE_LIST);
	}
	int *shared_count() const { return static_cast<int *>(record_); }
	// Frees such a record once its last share is gone.
	static void destroy_record(TYPE type, void *record);

	// The kind and the reading share one 32-bit word; both are copied with
	// the payload.
	TYPE type_ : 8;
	// For a string showing the text of a key or string that the document
	// reader met more than once in one document: which reading of the text
	// this value is, and where it was read (values/variant_records.hpp).
	// 0 for every other value.
	std::uint32_t reading_ : 24;
	// For a string, its first four bytes as one big-endian number (missing
	// bytes are zero): two keys whose prefixes differ are ordered without
	// reading their records. Zero for every other kind. It sits in what
	// would be padding, so a value stays 16 bytes.
	uint32_t prefix_ = 0;
	union {
		// Bools are held as the int 0 or 1.
		int int_value_;
		int64_t decimal_value_;
		game_logic::formula_callable *callable_;
		serialized_address loading_address_;
		variant_list *list_;
		variant_string *string_;
		variant_map *map_;
		variant_fn *fn_;
		variant_delayed *delayed_;
		void *record_;
	};

	// Sets prefix_ from the string record's text.
	void set_string_prefix();
	// The prefix of a string of this text.
	static inline std::uint32_t string_prefix(const std::string &text);

	// A value of a counted kind made from its parts, taking no share. The
	// kind, reading and prefix are written as one word, so that copying the
	// new value does not wait for several narrower stores (see copy_words).
	struct parts {
	};
	variant(parts, TYPE type, std::uint32_t reading, std::uint32_t prefix, void *record)
	{
		const std::uint64_t head = std::uint64_t(type) | std::uint64_t(reading) << 8 | std::uint64_t(prefix) << 32;
		std::memcpy(static_cast<void *>(this), &head, sizeof head);
		record_ = record;
	}

	friend struct variant_access;
	friend struct std::less<variant>;
};

// Assertion messages show values through this (found by argument-dependent
// lookup), cut like write_json_for_message.
void stream_value(std::ostream &s, const variant &v);

static_assert(sizeof(int) == 4, "the int kind is 32 bits");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "an int payload is the low half of the 64-bit word");
static_assert(sizeof(void *) != 8 || sizeof(variant) <= 16, "a value is a kind and an eight-byte payload");

inline bool std::less<::variant>::operator()(const ::variant &a, const ::variant &b) const
{
	// Int keys, the other common kind, compare as numbers in every order.
	if(a.type() == ::variant::VARIANT_TYPE_INT && b.type() == ::variant::VARIANT_TYPE_INT) {
		return a.int_value_ < b.int_value_;
	}
	if(a.type() == ::variant::VARIANT_TYPE_STRING && b.type() == ::variant::VARIANT_TYPE_STRING) {
		if(a.prefix_ != b.prefix_) {
			return a.prefix_ < b.prefix_;
		}
		return ::variant::string_less(a, b);
	}
	return a < b;
}

typedef std::vector<variant> variant_vector;

// The printed name of kinds 0 to 9.
std::string variant_type_to_string(variant::TYPE type);

// Parses and runs `text` as a formula with no variables; on any failure *out
// becomes the text itself.
void assign_formula_value_or_string(variant *out, const std::string &text);

std::ostream &operator<<(std::ostream &s, const variant &v);
