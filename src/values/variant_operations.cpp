// Comparison, arithmetic, indexing, slicing, map edits and calls of values.

#include "core/asserts.hpp"
#include "formula/formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_records.hpp"

namespace
{
// The raw decimal value of an operand in decimal context.
int64_t decimal_operand(const variant& v)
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
} // namespace

// ---- comparison ----

bool variant::operator==(const variant& v) const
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
		for(const variant *a = list_->begin, *b = v.list_->begin; a != list_->end; ++a, ++b) {
			if(*a != *b) {
				return false;
			}
		}
		return true;
	}
	case VARIANT_TYPE_STRING:
		return string_->str == v.string_->str;
	case VARIANT_TYPE_MAP:
		return map_->elements.size() == v.map_->elements.size() && map_->elements == v.map_->elements;
	default:
		return record_ == v.record_;
	}
}

bool variant::operator<=(const variant& v) const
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
		return string_->str.compare(v.string_->str) <= 0;
	case VARIANT_TYPE_MAP: {
		auto a = map_->elements.begin(), b = v.map_->elements.begin();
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
