// Built-in tests of the document directives "@base", "@flatten", "@derive" and "@macro", run by "--tests".

#include <iostream>
#include <string>

#include "core/test_registry.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
UNIT_TEST(json_base)
{
	// Four elements give three, as the template is not an element itself. The last one is a string
	// until it is evaluated to a map, so it takes the template only when it is added to the list.
	const variant v = json::parse("[{\"@base\": true, x: 5, y: 4}, {}, {a: 9, y: 2}, \"@eval {}\"]");
	CHECK_EQ(v.num_elements(), 3);
	CHECK_EQ(v[0]["x"], variant(5));
	CHECK_EQ(v[0]["y"], variant(4));
	CHECK(!v[0].has_key("@base"), "the template's own marker was kept");
	CHECK_EQ(v[1]["x"], variant(5));
	CHECK_EQ(v[1]["y"], variant(2));
	CHECK_EQ(v[1]["a"], variant(9));
	CHECK_EQ(v[2]["x"], variant(5));
	CHECK_EQ(v[2]["y"], variant(4));
}

UNIT_TEST(json_flatten)
{
	const variant v = json::parse("[\"@flatten\", [0,1,2], [3,4,5]]");
	CHECK_EQ(v.num_elements(), 6);
	for(int n = 0; n != 6; ++n) {
		CHECK_EQ(v[n], variant(n));
	}
}

UNIT_TEST(json_derive)
{
	// The derived members are merged as soon as their map closes, so the later y: 2 overwrites the
	// derived 3.
	const variant v = json::parse("{\"@derive\": {x: 4, y:3}, y: 2, a: 7}");
	CHECK_EQ(v["x"], variant(4));
	CHECK_EQ(v["y"], variant(2));
	CHECK_EQ(v["a"], variant(7));
}

UNIT_TEST(json_macro)
{
	// The formulas stay plain text until the call binds x to 2, which makes a 4 + 2 = 6.
	const variant v = json::parse("{\"@macro f\": {a: \"@eval 4 + x\", b: \"@eval y\"},"
	                              "value: {\"@call\": \"f\", x: 2, y: {a: 4, z: 5}}}");
	std::cerr << v.write_json(true) << "\n";
	// The macro's key leaves no member behind, so only "value" counts.
	CHECK_EQ(v.as_map().size(), 1u);
	CHECK_EQ(v["value"]["a"], variant(6));
	CHECK_EQ(v["value"]["b"]["a"], variant(4));
	CHECK_EQ(v["value"]["b"]["z"], variant(5));
}
