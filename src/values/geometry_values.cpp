#include "values/geometry_values.hpp"

#include <cstdint>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "values/variant.hpp"

namespace
{
void check_coordinate(const variant &value, const variant &holder, const std::string &what)
{
	// A decimal is truncated as as_int() does, before it could wrap.
	const int64_t n = value.is_decimal() ? value.as_decimal().as_int() : int64_t(value.as_int());
	if(n >= -MAX_DOCUMENT_COORDINATE && n <= MAX_DOCUMENT_COORDINATE) {
		return;
	}
	const variant::debug_info *info = holder.get_debug_info();
	ASSERT_MSG(false, "Coordinate out of range: ", what, " is ", n, ", beyond +/-", MAX_DOCUMENT_COORDINATE,
	           info && info->filename ? " at " + info->message() : std::string());
}
} // namespace

int document_coordinate(const variant &node, const std::string &key, int fallback)
{
	const variant value = node[key];
	if(value.is_null()) {
		return fallback;
	}
	check_coordinate(value, node, key);
	return value.as_int();
}

rect document_rect(const variant &v, const std::string &what)
{
	for(const variant &item : v.as_list()) {
		check_coordinate(item, v, what);
	}
	return rect_from_variant(v);
}

point point_from_variant(const variant &v)
{
	return point(v.as_list_int());
}

rect rect_from_variant(const variant &v)
{
	return rect(v.as_list_int());
}

variant point_to_variant(const point &p)
{
	std::vector<variant> items = {variant(p.x), variant(p.y)};
	return variant(&items);
}

variant rect_to_variant(const rect &r)
{
	std::vector<variant> items = {variant(r.x()), variant(r.y()), variant(int(int64_t(r.x2()) - 1)),
	                              variant(int(int64_t(r.y2()) - 1))};
	return variant(&items);
}
