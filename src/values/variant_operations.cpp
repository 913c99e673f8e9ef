// Comparison, arithmetic, indexing, slicing, map edits and calls of values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/memory_pool.hpp"
#include "core/preferences.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/formula_runtime.hpp"
#include "values/record_position.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace
{
// The raw decimal value of an operand in decimal context.
int64_t decimal_operand(const variant &v)
{
	switch(v.type()) {
	case variant::VARIANT_TYPE_NULL:
		return 0;
	case variant::VARIANT_TYPE_INT:
		return int64_t(v.int_payload()) * decimal::DECIMAL_PRECISION;
	case variant::VARIANT_TYPE_DECIMAL:
		return v.decimal_payload();
	default:
		v.throw_type_error(variant::VARIANT_TYPE_DECIMAL);
	}
}

bool decimal_context(const variant &a, const variant &b)
{
	return a.is_decimal() || b.is_decimal();
}

bool int_like(const variant &v)
{
	return v.type() <= variant::VARIANT_TYPE_INT;
}

// An int-like operand (null 0, bool 0 or 1, int); other kinds raise the type
// error, expected int.
int int_operand(const variant &v)
{
	if(!int_like(v)) {
		v.throw_type_error(variant::VARIANT_TYPE_INT);
	}
	return v.is_null() ? 0 : v.int_payload();
}

// Int results wrap in 32-bit two's complement; the arithmetic is unsigned so
// that nothing overflows on the way.
int wrap(uint32_t v)
{
	return int(v);
}

// A decimal's integer part, truncated toward zero, wrapped to 32 bits.
int truncated(int64_t raw)
{
	return wrap(uint32_t(uint64_t(raw / decimal::DECIMAL_PRECISION)));
}

[[noreturn]] void divide_by_zero()
{
	raise_variant_error("divide by zero error");
}

// A floating-point result truncated toward zero into [lo, hi]; not a number
// gives 0, results beyond the range stop at its ends.
template <typename T> T saturate(double v)
{
	if(std::isnan(v)) {
		return 0;
	}
	if(v >= double(std::numeric_limits<T>::max())) {
		return std::numeric_limits<T>::max();
	}
	if(v <= double(std::numeric_limits<T>::min())) {
		return std::numeric_limits<T>::min();
	}
	return T(v);
}
} // namespace

// ---- comparison ----

bool variant::operator==(const variant &v) const
{
	if(type_ != v.type_) {
		if(type_ == VARIANT_TYPE_DECIMAL || v.type_ == VARIANT_TYPE_DECIMAL) {
			return decimal_operand(*this) == decimal_operand(v);
		}
		return false;
	}
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return true;
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
		return int_value_ == v.int_value_;
	case VARIANT_TYPE_DECIMAL:
		return decimal_value_ == v.decimal_value_;
	case VARIANT_TYPE_CALLABLE:
		return callable_->do_compare(v.callable_) == 0;
	case VARIANT_TYPE_CALLABLE_LOADING:
		return false;
	case VARIANT_TYPE_LIST: {
		if(list_->size() != v.list_->size()) {
			return false;
		}
		game_logic::count_evaluation_work(list_->size());
		for(const variant *a = list_->begin, *b = v.list_->begin; a != list_->end; ++a, ++b) {
			if(*a != *b) {
				return false;
			}
		}
		return true;
	}
	case VARIANT_TYPE_STRING:
		return string_->text() == v.string_->text();
	case VARIANT_TYPE_MAP:
		if(map_->elements.size() != v.map_->elements.size()) {
			return false;
		}
		game_logic::count_evaluation_work(map_->elements.size());
		return map_->elements == v.map_->elements;
	default:
		return record_ == v.record_;
	}
}

bool variant::operator<=(const variant &v) const
{
	if(type_ != v.type_) {
		if(type_ == VARIANT_TYPE_DECIMAL || v.type_ == VARIANT_TYPE_DECIMAL) {
			const bool numeric_pair = (type_ <= VARIANT_TYPE_DECIMAL && type_ != VARIANT_TYPE_BOOL) &&
			                          (v.type_ <= VARIANT_TYPE_DECIMAL && v.type_ != VARIANT_TYPE_BOOL);
			if(!numeric_pair) {
				(type_ == VARIANT_TYPE_DECIMAL ? v : *this).throw_type_error(VARIANT_TYPE_DECIMAL);
			}
			return decimal_operand(*this) <= decimal_operand(v);
		}
		return type_ < v.type_;
	}
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return true;
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
		return int_value_ <= v.int_value_;
	case VARIANT_TYPE_DECIMAL:
		return decimal_value_ <= v.decimal_value_;
	case VARIANT_TYPE_CALLABLE:
		return v.callable_->do_compare(callable_) >= 0;
	case VARIANT_TYPE_CALLABLE_LOADING:
		return false;
	case VARIANT_TYPE_LIST: {
		const variant *a = list_->begin, *b = v.list_->begin;
		game_logic::count_evaluation_work(std::min(list_->size(), v.list_->size()));
		for(; a != list_->end && b != v.list_->end; ++a, ++b) {
			if(*a < *b) {
				return true;
			}
			if(*a > *b) {
				return false;
			}
		}
		return list_->size() <= v.list_->size();
	}
	case VARIANT_TYPE_STRING:
		return string_->text().compare(v.string_->text()) <= 0;
	case VARIANT_TYPE_MAP: {
		auto a = map_->elements.begin(), b = v.map_->elements.begin();
		game_logic::count_evaluation_work(std::min(map_->elements.size(), v.map_->elements.size()));
		for(; a != map_->elements.end() && b != v.map_->elements.end(); ++a, ++b) {
			if(a->first < b->first) {
				return true;
			}
			if(a->first > b->first) {
				return false;
			}
			if(a->second < b->second) {
				return true;
			}
			if(a->second > b->second) {
				return false;
			}
		}
		return map_->elements.size() <= v.map_->elements.size();
	}
	default:
		return record_ <= v.record_;
	}
}

// Map keys are compared on every lookup and insertion; most differ in their
// first byte, which settles it without a library call.
bool variant::string_less(const variant &a, const variant &b)
{
	const std::string &x = a.string_->text();
	const std::string &y = b.string_->text();
	const std::size_t common = x.size() < y.size() ? x.size() : y.size();
	const auto *p = reinterpret_cast<const unsigned char *>(x.data());
	const auto *q = reinterpret_cast<const unsigned char *>(y.data());
	if(common != 0 && *p != *q) {
		return *p < *q;
	}
	const int order = std::memcmp(p, q, common);
	return order != 0 ? order < 0 : x.size() < y.size();
}

// ---- arithmetic ----

namespace
{
variant concatenate_lists(const variant_list *a, const variant_list *b);
}

variant variant::operator+(const variant &v) const
{
	if(type_ == VARIANT_TYPE_INT && v.type_ == VARIANT_TYPE_INT) {
		return variant(wrap(uint32_t(int_value_) + uint32_t(v.int_value_)));
	}
	if(type_ == VARIANT_TYPE_STRING) {
		if(v.type_ == VARIANT_TYPE_STRING) {
			check_value_size(uint64_t(string_->text().size()) + v.string_->text().size(), "a string");
			return variant(string_->text() + v.string_->text());
		}
		if(v.type_ == VARIANT_TYPE_MAP) {
			v.throw_type_error(VARIANT_TYPE_STRING);
		}
		std::string text = string_->text();
		v.serialize_to_string(text);
		check_value_size(text.size(), "a string");
		return variant(text);
	}
	if(v.type_ == VARIANT_TYPE_STRING) {
		std::string text;
		serialize_to_string(text);
		check_value_size(uint64_t(text.size()) + v.string_->text().size(), "a string");
		return variant(text + v.string_->text());
	}
	if(decimal_context(*this, v)) {
		return variant(decimal::from_raw_value(decimal_operand(*this)) + decimal::from_raw_value(decimal_operand(v)));
	}
	if(type_ == VARIANT_TYPE_INT || type_ == VARIANT_TYPE_BOOL) {
		return variant(wrap(uint32_t(int_value_) + uint32_t(int_operand(v))));
	}
	if(type_ == VARIANT_TYPE_NULL) {
		return v;
	}
	if(v.type_ == VARIANT_TYPE_NULL) {
		return *this;
	}
	if(type_ == VARIANT_TYPE_LIST) {
		if(v.type_ != VARIANT_TYPE_LIST) {
			throw_type_error(VARIANT_TYPE_INT);
		}
		check_value_size(uint64_t(list_->size()) + v.list_->size(), "a list");
		return concatenate_lists(list_, v.list_);
	}
	if(type_ == VARIANT_TYPE_MAP && v.type_ == VARIANT_TYPE_MAP) {
		game_logic::count_evaluation_work(map_->elements.size() + v.map_->elements.size());
		variant_map_type merged = map_->elements;
		for(const auto &entry : v.map_->elements) {
			merged[entry.first] = entry.second;
		}
		check_value_size(merged.size(), "a map");
		return variant(std::move(merged));
	}
	throw_type_error(VARIANT_TYPE_INT);
}

namespace
{
// The entries of `from` added to the map record `into`, which one value
// alone holds, in place: over its own entries (Over) or beneath them. False,
// with nothing changed, near the size limit: there the union itself decides,
// as for `+` (keys may overlap), before any entry moves.
template <bool Over> bool merge_in_place(variant_map &into, variant_map &from)
{
	if(uint64_t(into.elements.size()) + from.elements.size() > preferences::max_value_size()) {
		return false;
	}
	game_logic::count_evaluation_work(from.elements.size());
	// Nobody else sees the values of a record held once: they move over.
	const bool movable = from.refcount == 1;
	for(auto &entry : from.elements) {
		variant value = movable ? std::move(entry.second) : entry.second;
		if(Over) {
			into.elements.insert_or_assign(entry.first, std::move(value));
		} else {
			into.elements.try_emplace(entry.first, std::move(value));
		}
	}
	record_positions::clear(&into, into.position);
	return true;
}
} // namespace

variant &variant::operator+=(variant v)
{
	// sum over ints.
	if(type_ == VARIANT_TYPE_INT && v.type_ == VARIANT_TYPE_INT) {
		// The whole word, as the int constructor writes it.
		decimal_value_ = int64_t(uint32_t(int_value_) + uint32_t(v.int_value_));
		return *this;
	}
	// v holds its own share, so a record both operands show has two holders
	// and takes the copying path below.
	// A key sharing its text has none of its own to extend.
	if(type_ == VARIANT_TYPE_STRING && string_->refcount == 1 && !string_->translated() && !string_->shared_text() &&
	   v.type_ != VARIANT_TYPE_MAP) {
		std::string &own = own_text(string_);
		// The prefix is the first four bytes: appending keeps it once there.
		const bool prefix_kept = own.size() >= 4;
		if(v.type_ == VARIANT_TYPE_STRING) {
			check_value_size(uint64_t(own.size()) + v.string_->text().size(), "a string");
			own += v.string_->text();
		} else {
			// Formed apart first: a failure leaves *this as it was.
			std::string text;
			v.serialize_to_string(text);
			check_value_size(uint64_t(own.size()) + text.size(), "a string");
			own += text;
		}
		record_positions::clear(string_, string_->position);
		if(!prefix_kept) {
			set_string_prefix();
		}
		return *this;
	}
	if(type_ == VARIANT_TYPE_MAP && v.type_ == VARIANT_TYPE_MAP && map_->refcount == 1 &&
	   merge_in_place<true>(*map_, *v.map_)) {
		return *this;
	}
	*this = *this + v;
	return *this;
}

variant &variant::add_beneath(variant v)
{
	if(type_ == VARIANT_TYPE_MAP && v.type_ == VARIANT_TYPE_MAP && map_->refcount == 1 &&
	   merge_in_place<false>(*map_, *v.map_)) {
		return *this;
	}
	*this = v + *this;
	return *this;
}

namespace
{
// Shares storage where it can, so that extending a list again and again by
// small lists is amortised linear: when a owns storage with room for both,
// the result takes that storage over, a keeps viewing its old range as a
// slice of the result, and b's elements go behind a's without moving them.
variant concatenate_lists(const variant_list *a_const, const variant_list *b)
{
	auto *a = const_cast<variant_list *>(a_const);
	const size_t total = a->size() + b->size();
	// Counted before anything changes hands: the budget may end it here.
	const bool a_owns_its_storage = a->parent == nullptr && !a->elements.empty();
	const bool in_place = a_owns_its_storage && a->elements.capacity() >= total;
	game_logic::count_evaluation_work(in_place ? b->size() : total);
	auto *result = new variant_list;
	if(in_place) {
		result->elements.swap(a->elements);
		a->parent = result;
		++result->refcount;
		for(const variant *e = b->begin; e != b->end; ++e) {
			result->elements.push_back(*e);
		}
	} else {
		result->elements.reserve(2 * total);
		result->elements.insert(result->elements.end(), a->begin, a->end);
		result->elements.insert(result->elements.end(), b->begin, b->end);
	}
	result->view_own_elements();
	return variant_access::adopt(result);
}
} // namespace

variant variant::operator-(const variant &v) const
{
	if(decimal_context(*this, v)) {
		return variant(decimal::from_raw_value(decimal_operand(*this)) - decimal::from_raw_value(decimal_operand(v)));
	}
	const int a = int_operand(*this);
	return variant(wrap(uint32_t(a) - uint32_t(int_operand(v))));
}

variant variant::operator*(const variant &v) const
{
	if(decimal_context(*this, v)) {
		return variant(decimal::from_raw_value(decimal_operand(*this)) * decimal::from_raw_value(decimal_operand(v)));
	}
	if(type_ == VARIANT_TYPE_LIST) {
		const int n = int_operand(v);
		const uint32_t count = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
		// Nothing repeated any number of times is nothing, at once.
		if(list_->size() == 0 || count == 0) {
			std::vector<variant> none;
			return variant(&none);
		}
		// A script asking for billions of elements gets an error, not an
		// allocation failure that would end the process.
		if(uint64_t(count) * list_->size() > preferences::max_value_size()) {
			raise_variant_error("list repeated " + std::to_string(count) + " times is too long");
		}
		std::vector<variant> repeated;
		repeated.reserve(size_t(count) * list_->size());
		for(uint32_t i = 0; i != count; ++i) {
			game_logic::append_counted(repeated, list_->begin, list_->end);
		}
		return variant(&repeated);
	}
	const int a = int_operand(*this);
	return variant(wrap(uint32_t(a) * uint32_t(int_operand(v))));
}

variant variant::operator/(const variant &v) const
{
	if(type_ == VARIANT_TYPE_DECIMAL) {
		if(v.is_null() || ((v.is_int() || v.is_decimal()) && decimal_operand(v) == 0)) {
			divide_by_zero();
		}
		return variant(decimal::from_raw_value(decimal_value_) / decimal::from_raw_value(decimal_operand(v)));
	}
	if(v.type_ == VARIANT_TYPE_DECIMAL) {
		if(v.decimal_value_ == 0) {
			divide_by_zero();
		}
		return variant(decimal::from_raw_value(decimal_operand(*this)) / decimal::from_raw_value(v.decimal_value_));
	}
	const int a = int_operand(*this);
	if(v.type_ == VARIANT_TYPE_NULL || (int_like(v) && v.int_value_ == 0)) {
		divide_by_zero();
	}
	const int b = int_operand(v);
	// The one quotient that does not fit wraps instead of trapping.
	return variant(b == -1 ? wrap(0u - uint32_t(a)) : a / b);
}

variant variant::operator%(const variant &v) const
{
	int a = 0;
	if(type_ == VARIANT_TYPE_DECIMAL) {
		a = truncated(decimal_value_);
	} else {
		a = int_operand(*this);
	}
	int b = 0;
	switch(v.type_) {
	case VARIANT_TYPE_NULL:
		divide_by_zero();
	case VARIANT_TYPE_BOOL:
		if(v.int_value_ == 0) {
			divide_by_zero();
		}
		return variant(0);
	case VARIANT_TYPE_INT:
		b = v.int_value_;
		break;
	case VARIANT_TYPE_DECIMAL:
		b = truncated(v.decimal_value_);
		break;
	default:
		v.throw_type_error(VARIANT_TYPE_INT);
	}
	if(b == 0) {
		divide_by_zero();
	}
	return variant(b == -1 ? 0 : a % b);
}

variant variant::operator^(const variant &v) const
{
	if(decimal_context(*this, v)) {
		int64_t base = 0, exponent = 0;
		if(type_ == VARIANT_TYPE_DECIMAL) {
			exponent = decimal_operand(v);
			base = decimal_operand(*this);
		} else {
			base = decimal_operand(*this);
			exponent = decimal_operand(v);
		}
		const double p =
		    std::pow(double(base) / decimal::DECIMAL_PRECISION, double(exponent) / decimal::DECIMAL_PRECISION);
		return variant(decimal::from_raw_value(saturate<int64_t>(p * decimal::DECIMAL_PRECISION)));
	}
	const int exponent = int_operand(v);
	const int base = int_operand(*this);
	return variant(saturate<int>(std::pow(double(base), double(exponent))));
}

variant variant::operator-() const
{
	switch(type_) {
	case VARIANT_TYPE_NULL:
		return variant(0);
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
		return variant(wrap(0u - uint32_t(int_value_)));
	case VARIANT_TYPE_DECIMAL:
		return variant(-decimal::from_raw_value(decimal_value_));
	default:
		throw_type_error(VARIANT_TYPE_INT);
	}
}

// ---- indexing and members ----

const variant &variant::operator[](size_t index) const
{
	if(type_ == VARIANT_TYPE_CALLABLE && index == 0) {
		return *this;
	}
	if(type_ != VARIANT_TYPE_LIST) {
		throw_type_error(VARIANT_TYPE_LIST);
	}
	if(index >= list_->size()) {
		raise_variant_error("invalid index of " + std::to_string(uint32_t(index)) + " into " + json_for_error(*this));
	}
	return list_->begin[index];
}

const variant &variant::operator[](const variant &key) const
{
	switch(type_) {
	case VARIANT_TYPE_MAP: {
		variant_lookup_state &context = variant_lookup_context();
		const auto found = map_->elements.find(key);
		if(found != map_->elements.end()) {
			// Loops read one map again and again: its share is kept already.
			if(context.found_key_map.type_ != VARIANT_TYPE_MAP || context.found_key_map.map_ != map_) {
				context.found_key_map = *this;
			}
			return found->second;
		}
		context.missing_key_map = *this;
		context.missing_key = key;
		return context.missing_key_value;
	}
	case VARIANT_TYPE_CALLABLE:
	case VARIANT_TYPE_LIST:
		switch(key.type_) {
		case VARIANT_TYPE_NULL:
			return (*this)[size_t(0)];
		case VARIANT_TYPE_BOOL:
		case VARIANT_TYPE_INT:
			return (*this)[size_t(uint32_t(key.int_value_))];
		case VARIANT_TYPE_DECIMAL:
			return (*this)[size_t(uint32_t(truncated(key.decimal_value_)))];
		default:
			key.throw_type_error(VARIANT_TYPE_INT);
		}
	default:
		raise_not_list_or_map_error(*this, ") ");
	}
}

const variant &variant::operator[](const std::string &key) const
{
	return (*this)[variant(key)];
}

variant variant::get_member(const std::string &name) const
{
	if(type_ == VARIANT_TYPE_CALLABLE) {
		if(callable_->answers_self() && name == "self") {
			return *this;
		}
		return callable_->get_value(name);
	}
	if(type_ == VARIANT_TYPE_MAP) {
		return (*this)[name];
	}
	return name == "self" ? *this : variant();
}

variant variant::get_list_slice(int begin, int end) const
{
	if(begin >= end) {
		std::vector<variant> empty;
		return variant(&empty);
	}
	if(type_ != VARIANT_TYPE_LIST) {
		throw_type_error(VARIANT_TYPE_LIST);
	}
	const size_t size = list_->size();
	if(begin < 0 || size_t(end) > size) {
		raise_variant_error("ILLEGAL INDEX INTO LIST WHEN SLICING: " + std::to_string(begin) + ", " +
		                    std::to_string(end) + " / " + std::to_string(size));
	}
	auto *slice = new variant_list;
	slice->begin = list_->begin + begin;
	slice->end = list_->begin + end;
	slice->parent = list_;
	++list_->refcount;
	return variant_access::adopt(slice);
}

// ---- maps ----

bool variant::has_key(const variant &key) const
{
	const variant *value = get_attr_ptr(key);
	return value != nullptr && !value->is_null();
}

bool variant::has_key(const std::string &key) const
{
	return has_key(variant(key));
}

namespace
{
// The keys or the values of a map, in key order, as a list.
variant map_column(const variant &m, bool keys)
{
	if(!m.is_map()) {
		m.throw_type_error(variant::VARIANT_TYPE_MAP);
	}
	const auto &entries = variant_access::map(m)->elements;
	std::vector<variant> column;
	column.reserve(entries.size());
	for(const auto &entry : entries) {
		game_logic::count_evaluation_work(1);
		column.push_back(keys ? entry.first : entry.second);
	}
	return variant(&column);
}
} // namespace

variant variant::get_keys() const
{
	return map_column(*this, true);
}

variant variant::get_values() const
{
	return map_column(*this, false);
}

namespace
{
// Gives a map value its own top record (nested records stay shared) before
// an edit that other holders must not see.
void own_map_record(variant &v)
{
	variant_map *shared = variant_access::map(v);
	if(shared->refcount <= 1) {
		return;
	}
	auto *copy = new variant_map;
	record_positions::copy(copy, copy->position, shared, shared->position);
	copy->elements = shared->elements;
	v = variant_access::adopt(copy);
}
} // namespace

variant variant::add_attr(const variant &key, const variant &value)
{
	// The arguments may live in a record released below.
	const variant k = key, val = value;
	variant_lookup_context().found_key_map = variant();
	if(type_ != VARIANT_TYPE_MAP) {
		return variant();
	}
	own_map_record(*this);
	map_->elements[k] = val;
	return *this;
}

variant variant::remove_attr(const variant &key)
{
	const variant k = key;
	variant_lookup_context().found_key_map = variant();
	if(type_ != VARIANT_TYPE_MAP) {
		return variant();
	}
	own_map_record(*this);
	map_->elements.erase(k);
	return *this;
}

void variant::add_attr_in_place(const variant &key, const variant &value)
{
	if(type_ == VARIANT_TYPE_MAP) {
		const variant val = value;
		map_->elements[key] = val;
	}
}

void variant::remove_attr_in_place(const variant &key)
{
	if(type_ == VARIANT_TYPE_MAP) {
		const variant k = key;
		map_->elements.erase(k);
	}
}

// ---- function values ----

variant variant::operator()(const std::vector<variant> &args) const
{
	if(type_ != VARIANT_TYPE_FUNCTION) {
		throw_type_error(VARIANT_TYPE_FUNCTION);
	}
	const size_t max_args = fn_->arg_names.size();
	const size_t min_args = max_args - fn_->default_args.size();
	if(args.size() < min_args || args.size() > max_args) {
		raise_variant_error("Function passed " + std::to_string(args.size()) + " arguments, between " +
		                    std::to_string(min_args) + " and " + std::to_string(max_args) + " expected");
	}
	std::vector<variant> values = args;
	for(size_t p = args.size(); p < max_args; ++p) {
		values.push_back(fn_->default_args[p - min_args]);
	}
	const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime();
	ASSERT_MSG(runtime && fn_->body, "function value with no formula language to run it");
	// Keep the record alive while its body runs, whatever the body does to
	// the value that called it.
	const variant keep = *this;
	return runtime->call_function(*fn_->body, fn_->closure.get(), fn_->base_slot, values);
}

variant variant::bind_closure(const game_logic::formula_callable *closure) const
{
	if(type_ != VARIANT_TYPE_FUNCTION) {
		return variant();
	}
	return variant(fn_->body, fn_->arg_names, closure, fn_->base_slot, fn_->default_args);
}
