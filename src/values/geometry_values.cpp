#include "values/geometry_values.hpp"

#include <cstdint>
#include <vector>

#include "values/variant.hpp"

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
