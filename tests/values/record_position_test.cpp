#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

using namespace value_test;

namespace
{
std::string fields(const variant::debug_info *info)
{
	if(info == nullptr) {
		return "none";
	}
	return *info->filename + " " + std::to_string(info->line) + ":" + std::to_string(info->column) + "-" +
	       std::to_string(info->end_line) + ":" + std::to_string(info->end_column);
}

variant::debug_info at(const std::string *name, int line, int column, int end_line = -1, int end_column = -1)
{
	variant::debug_info info;
	info.filename = name;
	info.line = line;
	info.column = column;
	info.end_line = end_line;
	info.end_column = end_column;
	return info;
}

// A name the document reader interned, whose positions records keep
// themselves, and one it never saw, whose positions go to the table apart.
struct names {
	const std::string *kept =
	    json::parse_internal("{}", "kept_in_records.cfg", json::JSON_PARSE_PLAIN, nullptr, nullptr)
	        .get_debug_info()
	        ->filename;
	const std::string apart_name = "kept_apart.cfg";
	const std::string *apart = &apart_name;
};

// Every operation on a position gives the same fields whether the record
// keeps the position or the table apart does.
TEST(RecordPosition, RecordsAndTheTableAgree)
{
	const names n;
	for(const std::string *name : {n.kept, n.apart}) {
		SCOPED_TRACE(*name);
		const std::vector<variant> values = {str("text"), list_of({variant(1)}), map_of({{str("k"), variant(2)}})};
		for(variant v : values) {
			SCOPED_TRACE(v.write_json(false));
			EXPECT_EQ(fields(v.get_debug_info()), "none");
			v.set_debug_info(at(name, 3, 7));
			EXPECT_EQ(fields(v.get_debug_info()), *name + " 3:7--1:-1");
			// A pointer handed out reads later positions.
			const variant::debug_info *held = v.get_debug_info();
			variant other = v;
			other.set_debug_info(at(name, 4, 1));
			EXPECT_EQ(fields(held), *name + " 4:1--1:-1");
			EXPECT_EQ(v.get_debug_info(), held);
			// A copy of the record has the same position, apart from the first.
			variant copy = v;
			copy.make_unique();
			EXPECT_EQ(fields(copy.get_debug_info()), *name + " 4:1--1:-1");
			copy.set_debug_info(at(name, 9, 9));
			EXPECT_EQ(fields(v.get_debug_info()), *name + " 4:1--1:-1");
			// A null name is no position, and a position may come back.
			v.set_debug_info(at(nullptr, 5, 5));
			EXPECT_EQ(v.get_debug_info(), nullptr);
			v.set_debug_info(at(name, 6, 2));
			EXPECT_EQ(fields(v.get_debug_info()), *name + " 6:2--1:-1");
		}
		// Ends: lists and maps keep them either way; a string given one
		// keeps it too.
		for(variant v : {list_of({}), map_of({}), str("s")}) {
			v.set_debug_info(at(name, 1, 2, 3, 4));
			EXPECT_EQ(fields(v.get_debug_info()), *name + " 1:2-3:4");
		}
	}
}

// An edit in place drops the position, wherever it was kept; a value
// dying with its position in the table leaves none behind for the next
// record made at its address.
TEST(RecordPosition, EditsAndDeathsDropPositions)
{
	const names n;
	for(const std::string *name : {n.kept, n.apart}) {
		SCOPED_TRACE(*name);
		variant s = str("a");
		s.set_debug_info(at(name, 2, 2));
		s.get_debug_info();
		s += str("b");
		EXPECT_EQ(s.get_debug_info(), nullptr);
		EXPECT_EQ(s.as_string(), "ab");

		variant m = map_of({{str("k"), variant(1)}});
		m.set_debug_info(at(name, 2, 2, 2, 9));
		m.get_debug_info();
		m += map_of({{str("j"), variant(2)}});
		EXPECT_EQ(m.get_debug_info(), nullptr);

		for(int i = 0; i != 100; ++i) {
			variant dies = str("x");
			dies.set_debug_info(at(name, i, i));
			dies.get_debug_info();
		}
		for(int i = 0; i != 100; ++i) {
			EXPECT_EQ(str("y").get_debug_info(), nullptr);
			EXPECT_EQ(list_of({}).get_debug_info(), nullptr);
		}
	}
}
} // namespace
