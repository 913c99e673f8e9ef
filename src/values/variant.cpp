/*
 * Implements the sharing, conversion, position and copy-on-write parts of the value type.
 * Constructors fill a fresh record and take its first share; copying, assigning and destroying
 * then go through add_ref, assign_counted, move_counted and release, which keep the record counts
 * and the two address registries in step. Values still loading or delayed are found again through
 * those registries and overwritten where they stand. Accessors answer the common kinds inline in
 * the class and come here for the rest, converting or raising a type error. make_unique must run
 * before a write that other holders are not to see.
 */
#include "values/variant.hpp"

#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "core/memory_pool.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_call_stack.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_runtime.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/record_position.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace
{
// The registries and the empty map are never destroyed: values held in
// other statics may still be released while the process exits.
std::set<variant *> &loading_variants()
{
	static auto *values = new std::set<variant *>;
	return *values;
}

std::set<variant *> &delayed_variants()
{
	static auto *values = new std::set<variant *>;
	return *values;
}

const variant_map_type &empty_map()
{
	static const auto *map = new variant_map_type;
	return *map;
}

// The unit's start-up makes the process-wide state before any value exists.
const bool state_created =
    (loading_variants(), delayed_variants(), empty_map(), formula_call_stack(), variant_lookup_context(), true);

void release_list(variant_list *list)
{
	// Each pass drops one share and goes on to the parent only if the record died. For a slice of
	// a slice of a list, each held only by the next, three passes free all three; if the middle
	// one has another holder, the loop deletes the first and stops there.
	while(list != nullptr && --list->refcount == 0) {
		// Releasing a slice's parent is a loop, so long chains of slices
		// cannot exhaust the stack.
		variant_list *parent = list->parent;
		delete list;
		list = parent;
	}
}
} // namespace

template <typename Record> variant variant_access::adopt(variant::TYPE type, Record *variant::*, Record *r)
{
	++r->refcount;
	return variant(variant::parts(), type, 0, 0, r);
}

namespace
{
// A string record; a translated one when the text as written is given.
variant_own_string *new_string_record(const std::string *untranslated)
{
	if(untranslated == nullptr) {
		return new variant_own_string;
	}
	auto *record = new variant_translated_string;
	record->position.word.set_translated();
	record->untranslated_text = *untranslated;
	return record;
}
} // namespace

variant variant_access::adopt(variant_list *r)
{
	return adopt(variant::VARIANT_TYPE_LIST, &variant::list_, r);
}

variant variant_access::adopt(variant_map *r)
{
	return adopt(variant::VARIANT_TYPE_MAP, &variant::map_, r);
}

std::string variant_type_to_string(variant::TYPE type)
{
	static const char *const names[] = {"null", "bool",   "int", "decimal",  "object", "object_loading",
	                                    "list", "string", "map", "function", "delayed"};
	if(type < variant::VARIANT_TYPE_NULL || type > variant::VARIANT_TYPE_DELAYED) {
		return "unknown";
	}
	return names[type];
}

std::string variant::debug_info::message() const
{
	std::string result = filename != nullptr ? *filename : std::string();
	result += " " + std::to_string(line) + " (column " + std::to_string(column) + ")";
	return result;
}

// ---- construction ----

variant::variant(const game_logic::formula_callable *callable)
    : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0)
{
	if(callable != nullptr) {
		type_ = VARIANT_TYPE_CALLABLE;
		callable_ = const_cast<game_logic::formula_callable *>(callable);
		callable_->add_ref();
	}
}

variant::variant(const std::string &str) : type_(VARIANT_TYPE_STRING), reading_(0)
{
	variant_own_string *record = new variant_own_string;
	record->str = str;
	record->refcount = 1;
	string_ = record;
	// Needs string_ and its text in place. "abc" gives 0x61626300 and "abcd" 0x61626364, so the
	// map order tells them apart without opening either record.
	set_string_prefix();
}

variant::variant(const char *str) : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0)
{
	if(str != nullptr) {
		type_ = VARIANT_TYPE_STRING;
		variant_own_string *record = new variant_own_string;
		record->str = str;
		record->refcount = 1;
		string_ = record;
		set_string_prefix();
	}
}

variant::variant(std::vector<variant> *list) : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0)
{
	ASSERT_MSG(list != nullptr, "array");
	type_ = VARIANT_TYPE_LIST;
	list_ = new variant_list;
	list_->elements.assign(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
	list->clear();
	list_->view_own_elements();
	list_->refcount = 1;
}

namespace
{
// Bools cannot be map keys; they sort right after null, so only the first
// two keys need a look.
void check_map_keys(const variant_map_type &map)
{
	for(auto i = map.begin(); i != map.end() && i->first.type() <= variant::VARIANT_TYPE_BOOL; ++i) {
		if(i->first.is_bool()) {
			std::cerr << "VALUE: " << i->first.to_debug_string() << "\n";
			raise_variant_error("A map may not have a bool key: " + i->first.to_debug_string());
		}
	}
}
} // namespace

variant::variant(const variant_map_type *map) : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0)
{
	ASSERT_MSG(map != nullptr, "map");
	// Checked before the record is allocated: a constructor that throws runs no destructor, so a
	// record made earlier would leak.
	check_map_keys(*map);
	type_ = VARIANT_TYPE_MAP;
	map_ = new variant_map;
	map_->elements = *map;
	map_->refcount = 1;
}

variant::variant(variant_map_type &&map) : type_(VARIANT_TYPE_NULL), reading_(0), decimal_value_(0)
{
	check_map_keys(map);
	type_ = VARIANT_TYPE_MAP;
	map_ = new variant_map;
	map_->elements.swap(map);
	map_->refcount = 1;
}

variant::variant(game_logic::const_formula_ptr body, const std::vector<std::string> &arg_names,
                 const game_logic::formula_callable *closure, int base_slot, const std::vector<variant> &default_args)
    : type_(VARIANT_TYPE_FUNCTION), reading_(0)
{
	fn_ = new variant_fn;
	fn_->arg_names = arg_names;
	fn_->body = std::move(body);
	fn_->closure = closure;
	fn_->default_args = default_args;
	fn_->base_slot = base_slot;
	fn_->refcount = 1;
}

variant variant::create_translated_string(const std::string &text)
{
	return create_translated_string(text, translate(text));
}

variant variant::create_translated_string(const std::string &untranslated, const std::string &translated)
{
	if(untranslated.empty()) {
		return variant(translated);
	}
	variant_own_string *record = new_string_record(&untranslated);
	record->str = translated;
	return variant_access::adopt(record);
}

variant variant::create_delayed(game_logic::const_formula_ptr formula, const game_logic::formula_callable *callable)
{
	auto *record = new variant_delayed;
	record->formula = std::move(formula);
	record->callable = callable;
	variant result;
	result.type_ = VARIANT_TYPE_DELAYED;
	result.delayed_ = record;
	// add_ref chooses by type_ and registers the address of result, so kind and record must be set
	// first. If returning moves the value, take_from registers the new address and the destructor
	// of result removes the old one.
	result.add_ref();
	return result;
}

variant variant::from_serialized_address(serialized_address address)
{
	variant result;
	if(game_logic::pml_formula_callable_read_scope::try_load_object(address, &result)) {
		return result;
	}
	result.type_ = VARIANT_TYPE_CALLABLE_LOADING;
	result.loading_address_ = address;
	result.add_ref();
	return result;
}

void variant::resolve_delayed()
{
	// Assigning below erases entries from the registry, so walk a copy.
	const std::set<variant *> pending = delayed_variants();
	for(variant *v : pending) {
		// A formula run below may have destroyed or overwritten a value that
		// was pending when the walk began.
		if(delayed_variants().count(v) == 0) {
			continue;
		}
		variant_delayed *record = v->delayed_;
		// Copies of a delayed value share one record, so the formula runs once: of three copies,
		// the first reached runs it and the other two take the stored result.
		if(!record->resolved) {
			const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime();
			ASSERT_MSG(runtime, "delayed value with no formula language to run it");
			record->result = runtime->execute(*record->formula, record->callable.get());
			record->resolved = true;
		}
		*v = record->result;
	}
	delayed_variants().clear();
}

void variant::swap_loading_set(std::set<variant *> &values)
{
	// Trades whole sets: the caller gets the addresses registered so far and the registry goes on
	// with the caller's set. From then on, copying or destroying a loading value updates only the
	// set the registry now holds.
	loading_variants().swap(values);
}

void assign_formula_value_or_string(variant *out, const std::string &text)
{
	if(const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime()) {
		// A bad formula fails as an assertion: it must come back here as an
		// exception, not end the process.
		const assert_recover_scope recover;
		try {
			const game_logic::formula_ptr f = runtime->compile(variant(text));
			if(f) {
				*out = runtime->execute(*f, nullptr);
				return;
			}
		} catch(...) {
		}
	}
	*out = variant(text);
}

// ---- sharing ----

void variant::add_ref()
{
	// Runs on a value whose kind and payload are already in place. Scalars need nothing, and a
	// loading value has no record to count, so only its address is registered.
	switch(type_) {
	case VARIANT_TYPE_CALLABLE:
		callable_->add_ref();
		break;
	case VARIANT_TYPE_CALLABLE_LOADING:
		loading_variants().insert(this);
		break;
	case VARIANT_TYPE_LIST:
		++list_->refcount;
		break;
	case VARIANT_TYPE_STRING:
		++string_->refcount;
		break;
	case VARIANT_TYPE_MAP:
		++map_->refcount;
		break;
	case VARIANT_TYPE_FUNCTION:
		++fn_->refcount;
		break;
	case VARIANT_TYPE_DELAYED:
		delayed_variants().insert(this);
		++delayed_->refcount;
		break;
	default:
		break;
	}
}

void variant::destroy_record(TYPE type, void *record)
{
	switch(type) {
	case VARIANT_TYPE_LIST: {
		auto *list = static_cast<variant_list *>(record);
		// The count is already zero here, so the list is deleted directly instead of through
		// release_list, which would count it down again. parent is read first because the delete
		// ends the record's life.
		variant_list *parent = list->parent;
		delete list;
		release_list(parent);
		break;
	}
	case VARIANT_TYPE_STRING:
		destroy_string_record(static_cast<variant_string *>(record));
		break;
	case VARIANT_TYPE_MAP:
		delete static_cast<variant_map *>(record);
		break;
	default:
		delete static_cast<variant_fn *>(record);
		break;
	}
}

void variant::release_record(TYPE type, void *record)
{
	if(counted_plainly(type)) {
		// The cast relies on the share count being the first member of list, string, map and
		// function records; a member placed before it would be decremented instead.
		if(--*static_cast<int *>(record) == 0) {
			destroy_record(type, record);
		}
		return;
	}
	switch(type) {
	case VARIANT_TYPE_CALLABLE:
		static_cast<game_logic::formula_callable *>(record)->release();
		break;
	case VARIANT_TYPE_DELAYED:
		if(--static_cast<variant_delayed *>(record)->refcount == 0) {
			delete static_cast<variant_delayed *>(record);
		}
		break;
	default:
		break;
	}
}

void variant::release()
{
	if(type_ == VARIANT_TYPE_CALLABLE_LOADING) {
		loading_variants().erase(this);
		return;
	}
	// A dying delayed value leaves the registry as well as giving back its share; an address left
	// behind would have resolve_delayed write into dead memory.
	if(type_ == VARIANT_TYPE_DELAYED) {
		delayed_variants().erase(this);
	}
	release_record(type_, record_);
}

namespace
{
bool registered_kind(variant::TYPE type)
{
	return type == variant::VARIANT_TYPE_CALLABLE_LOADING || type == variant::VARIANT_TYPE_DELAYED;
}
} // namespace

void variant::assign_counted(const variant &v)
{
	// The new share is taken before the old one is given back: `v` may live
	// inside the record this value releases.
	const TYPE old_type = type_;
	void *const old_record = record_;
	// This address must leave the registry before add_ref runs: when one loading value replaces
	// another, add_ref inserts the same address again, and a later erase would remove the new
	// entry.
	if(registered_kind(old_type)) {
		(old_type == VARIANT_TYPE_DELAYED ? delayed_variants() : loading_variants()).erase(this);
	}
	copy_words(v);
	if(type_ > VARIANT_TYPE_DECIMAL) {
		add_ref();
	}
	if(old_type > VARIANT_TYPE_DECIMAL && old_type != VARIANT_TYPE_CALLABLE_LOADING) {
		release_record(old_type, old_record);
	}
}

void variant::move_counted(variant &v) noexcept
{
	// When either side is registered the move is an ordinary copy and v keeps its value, so
	// callers cannot count on a moved-from value being null.
	if(registered_kind(v.type_) || registered_kind(type_)) {
		assign_counted(v);
	} else {
		const TYPE old_type = type_;
		void *const old_record = record_;
		copy_words(v);
		// v is emptied before the old record is released: if v lives inside that record, its
		// destructor then finds null and does not give back the share that has just moved here.
		v.type_ = VARIANT_TYPE_NULL;
		v.reading_ = 0;
		v.prefix_ = 0;
		v.decimal_value_ = 0;
		release_record(old_type, old_record);
	}
}

// ---- accessors ----

bool variant::as_bool_other() const
{
	// as_bool has answered bool and int already. Here null, zero and empty containers or strings
	// are false, objects and functions are true, and a delayed value is a type error.
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return false;
	case VARIANT_TYPE_DECIMAL:
		return decimal_value_ != 0;
	case VARIANT_TYPE_CALLABLE:
	case VARIANT_TYPE_CALLABLE_LOADING:
	case VARIANT_TYPE_FUNCTION:
		return true;
	case VARIANT_TYPE_LIST:
		return list_->begin != list_->end;
	case VARIANT_TYPE_STRING:
		return !string_->text().empty();
	case VARIANT_TYPE_MAP:
		return !map_->elements.empty();
	default:
		throw_type_error(VARIANT_TYPE_BOOL);
	}
}

int variant::as_int_other(int default_value) const
{
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return default_value;
	case VARIANT_TYPE_BOOL:
		return int_value_;
	// For example, -2.5 gives -2, and an integer part of 4294967301 gives 5.
	case VARIANT_TYPE_DECIMAL:
		// Truncates toward zero; integer parts beyond 32 bits wrap.
		return int(uint32_t(uint64_t(decimal_value_ / decimal::DECIMAL_PRECISION)));
	default:
		throw_type_error(VARIANT_TYPE_INT);
	}
}

decimal variant::as_decimal_other(decimal default_value) const
{
	// A bool is a type error here, although as_int turns it into 0 or 1.
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return default_value;
	case VARIANT_TYPE_INT:
		return decimal::from_int(int_value_);
	default:
		throw_type_error(VARIANT_TYPE_DECIMAL);
	}
}

const std::string &variant::as_string() const
{
	if(type_ != VARIANT_TYPE_STRING) {
		throw_type_error(VARIANT_TYPE_STRING);
	}
	return string_->text();
}

std::string variant::as_string_or_default(const char *default_value) const
{
	if(type_ == VARIANT_TYPE_NULL) {
		return default_value != nullptr ? default_value : "";
	}
	return as_string();
}

std::vector<variant> variant::as_list() const
{
	if(type_ == VARIANT_TYPE_LIST) {
		game_logic::count_evaluation_work(list_->size());
		return std::vector<variant>(list_->begin, list_->end);
	}
	if(type_ == VARIANT_TYPE_NULL) {
		return std::vector<variant>();
	}
	// Any other kind becomes a list of one, maps and strings included; to tell a real list apart,
	// test is_list first.
	return std::vector<variant>(1, *this);
}

std::vector<std::string> variant::as_list_string() const
{
	if(type_ != VARIANT_TYPE_LIST) {
		throw_type_error(VARIANT_TYPE_LIST);
	}
	std::vector<std::string> result;
	result.reserve(list_->size());
	for(const variant *e = list_->begin; e != list_->end; ++e) {
		result.push_back(e->as_string());
	}
	return result;
}

std::vector<std::string> variant::as_list_string_optional() const
{
	return is_null() ? std::vector<std::string>() : as_list_string();
}

std::vector<int> variant::as_list_int() const
{
	if(type_ != VARIANT_TYPE_LIST) {
		throw_type_error(VARIANT_TYPE_LIST);
	}
	std::vector<int> result;
	result.reserve(list_->size());
	for(const variant *e = list_->begin; e != list_->end; ++e) {
		// Null elements read as 0, bools as 0 or 1, and decimals are truncated, so the list [null,
		// true, 2.5] gives 0, 1, 2.
		result.push_back(e->as_int(0));
	}
	return result;
}

std::vector<decimal> variant::as_list_decimal() const
{
	if(type_ != VARIANT_TYPE_LIST) {
		throw_type_error(VARIANT_TYPE_LIST);
	}
	std::vector<decimal> result;
	result.reserve(list_->size());
	for(const variant *e = list_->begin; e != list_->end; ++e) {
		result.push_back(e->as_decimal(decimal()));
	}
	return result;
}

const variant_map_type &variant::as_map() const
{
	// No kind raises an error here. The empty map lives for the whole run, so a reference to it
	// stays valid, while a reference to a map's own entries lasts only as long as its record.
	return type_ == VARIANT_TYPE_MAP ? map_->elements : empty_map();
}

game_logic::formula_callable *variant::callable_of_other_kind() const
{
	if(type_ != VARIANT_TYPE_NULL) {
		throw_type_error(VARIANT_TYPE_CALLABLE);
	}
	return nullptr;
}

int variant::num_elements() const
{
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return 0;
	case VARIANT_TYPE_CALLABLE:
		return 1;
	case VARIANT_TYPE_LIST:
		return int(list_->size());
	case VARIANT_TYPE_MAP:
		return int(map_->elements.size());
	default:
		raise_not_list_or_map_error(*this, ")");
	}
}

std::pair<const variant *, const variant *> variant::element_range() const
{
	if(type_ == VARIANT_TYPE_LIST) {
		return std::make_pair(list_->begin, list_->end);
	}
	return std::pair<const variant *, const variant *>(nullptr, nullptr);
}

variant *variant::get_list_element_mutable(int index)
{
	// Indexes count from the start only: in a list of three, 2 is the last valid one and both 3
	// and -1 give null.
	if(type_ != VARIANT_TYPE_LIST || index < 0 || size_t(index) >= list_->size()) {
		return nullptr;
	}
	return list_->begin + index;
}

int variant::refcount() const
{
	switch(type_) {
	case VARIANT_TYPE_CALLABLE:
		return callable_->refcount();
	case VARIANT_TYPE_LIST:
		return list_->refcount;
	case VARIANT_TYPE_STRING:
		return string_->refcount;
	case VARIANT_TYPE_MAP:
		return map_->refcount;
	default:
		return -1;
	}
}

// ---- positions ----

namespace
{
// The record whose reading the value of this record and reading number is,
// or null when the value is not a reading.
variant_keyed_string *keyed_record(variant_string *r, std::uint32_t reading)
{
	// The downcast is valid only because shared_text() has just said the record is a keyed one;
	// reading 0 means the position belongs to the record itself.
	return reading != 0 && r->shared_text() ? static_cast<variant_keyed_string *>(r) : nullptr;
}

// The reading's position, without writing it out.
variant::debug_info reading_position(variant_keyed_string *r, std::uint32_t reading)
{
	if(r->readings_apart) {
		if(const variant::debug_info *entry = record_positions::find_reading_entry(r, reading)) {
			return *entry;
		}
	}
	variant::debug_info info;
	if(r->position_of(reading, info.line, info.column)) {
		info.filename = record_positions::name_of(r->position.word.name());
	} else {
		info.line = info.column = -1;
	}
	return info;
}

// As record_positions::get does for a record: the first time it is asked
// for, the reading's position is written out and stays in the table.
const variant::debug_info *get_reading_position(variant_keyed_string *r, std::uint32_t reading)
{
	if(r->readings_apart) {
		if(const variant::debug_info *entry = record_positions::find_reading_entry(r, reading)) {
			return entry->filename != nullptr ? entry : nullptr;
		}
	}
	variant::debug_info written = reading_position(r, reading);
	if(written.filename == nullptr) {
		return nullptr;
	}
	variant::debug_info &entry = record_positions::reading_entry(r, reading);
	entry = written;
	r->readings_apart = true;
	return &entry;
}

void set_reading_position(variant_keyed_string *r, std::uint32_t reading, const variant::debug_info &info)
{
	record_positions::reading_entry(r, reading) = info;
	// Without the flag, later lookups would skip the table and return the old position.
	r->readings_apart = true;
}
} // namespace

const variant::debug_info *variant::get_debug_info() const
{
	switch(type_) {
	case VARIANT_TYPE_LIST:
		return record_positions::get(list_, list_->position);
	case VARIANT_TYPE_STRING:
		if(variant_keyed_string *keyed = keyed_record(string_, reading_)) {
			return get_reading_position(keyed, reading_);
		}
		return record_positions::get(string_, string_->position);
	case VARIANT_TYPE_MAP:
		return record_positions::get(map_, map_->position);
	default:
		return nullptr;
	}
}

void variant::set_debug_info(const debug_info &info)
{
	switch(type_) {
	case VARIANT_TYPE_LIST:
		record_positions::set(list_, list_->position, info);
		break;
	case VARIANT_TYPE_STRING:
		// Changes the position of this reading alone. In the other cases the position belongs to
		// the record, so every holder sees the change; kinds without a position ignore the call.
		if(variant_keyed_string *keyed = keyed_record(string_, reading_)) {
			set_reading_position(keyed, reading_, info);
			break;
		}
		record_positions::set(string_, string_->position, info);
		break;
	case VARIANT_TYPE_MAP:
		record_positions::set(map_, map_->position, info);
		break;
	default:
		break;
	}
}

// ---- copy-on-write ----

void variant::make_unique()
{
	switch(type_) {
	case VARIANT_TYPE_STRING: {
		if(string_->refcount == 1) {
			return;
		}
		variant_own_string *copy = new_string_record(string_->untranslated());
		// The copy is no keyed record, so the reading's own position is worked out now and stored
		// on it; copying the record's position would lose where this reading was found.
		if(variant_keyed_string *keyed = keyed_record(string_, reading_)) {
			record_positions::set(copy, copy->position, reading_position(keyed, reading_));
		} else {
			record_positions::copy(copy, copy->position, string_, string_->position);
		}
		copy->str = string_->text();
		*this = variant_access::adopt(copy);
		break;
	}
	case VARIANT_TYPE_MAP: {
		if(map_->refcount == 1) {
			return;
		}
		auto *copy = new variant_map;
		record_positions::copy(copy, copy->position, map_, map_->position);
		for(const auto &entry : map_->elements) {
			// The map still holds its own shares, so these local copies are never sole holders and
			// make_unique gives each string, list and map a record of its own.
			variant key = entry.first, value = entry.second;
			key.make_unique();
			value.make_unique();
			// Entries arrive in key order and copied keys compare as before, so the end is the
			// right hint and no insertion has to search.
			copy->elements.emplace_hint(copy->elements.end(), std::move(key), std::move(value));
		}
		*this = variant_access::adopt(copy);
		break;
	}
	case VARIANT_TYPE_LIST: {
		// A slice views storage that its parent shares, even when nobody
		// else holds the slice itself.
		if(list_->refcount == 1 && list_->parent == nullptr) {
			return;
		}
		auto *copy = new variant_list;
		record_positions::copy(copy, copy->position, list_, list_->position);
		// Only the viewed window is copied: a slice of two elements from a list of a thousand
		// copies two.
		copy->elements.assign(list_->begin, list_->end);
		copy->view_own_elements();
		*this = variant_access::adopt(copy);
		// list_ is the new list by now. The elements still share their records with the old one,
		// unless it died in the assignment above; an element left as sole holder is not copied
		// again.
		for(variant *e = list_->begin; e != list_->end; ++e) {
			e->make_unique();
		}
		break;
	}
	default:
		break;
	}
}
