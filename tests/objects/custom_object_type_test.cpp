/*
 * Feeds small document texts to `custom_object_type::merge_prototype` and compares the merged
 * values, or the failure messages, with what is expected. Prototypes are pushed as the contents of
 * made-up paths and entered in the type's map of prototype files, where the merge looks them up by
 * id. Nothing here takes those entries out again, so every test uses ids with a prefix of its own
 * and registers its prototypes before it merges.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "objects/custom_object_type.hpp"
#include "support/failure_message.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// Inputs and expected values pass through the same parse, so a case compares values and not text:
// "'T'" stands for the string T, "null" for the null value.
variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// Makes the prototype document `text` findable under `id`.
std::string add_prototype(const std::string &id, const std::string &text)
{
	const std::string path = "test_prototypes/" + id + ".cfg";
	json::set_file_contents(path, text);
	// The key carries the extension, the id in a document does not: 'm_walk' is found under
	// "m_walk.cfg". Adding an id again replaces its path.
	custom_object_type::prototype_file_paths()[id + ".cfg"] = path;
	return path;
}

// The value at a '/'-separated path of keys.
variant at(variant v, const std::string &path)
{
	// For "editor_info/var" the first round takes characters 0 to 10 and moves `begin` to 12; the
	// second finds no slash, takes "var" up to the size, 15, and moves `begin` to 16, which ends
	// the loop. An empty path still makes one lookup, with the empty key.
	std::string::size_type begin = 0;
	while(begin <= path.size()) {
		std::string::size_type end = path.find('/', begin);
		if(end == std::string::npos) {
			end = path.size();
		}
		v = v[path.substr(begin, end - begin)];
		begin = end + 1;
	}
	return v;
}

using test_support::failure_of;

// One row of the merge table: what to register, what to merge and which parts of the result to
// look at.
struct merge_case {
	const char *name;
	// Id and document text. The id must equal the `id` field inside the text, or the merge fails,
	// as the `Errors` test shows.
	std::vector<std::pair<std::string, std::string>> prototypes;
	const char *object;
	// Key path and the merged value expected there.
	std::vector<std::pair<std::string, std::string>> expected;
};
} // namespace

// Only the key paths a row lists are compared, so a row says nothing about the other keys of its
// result.
TEST(CustomObjectTypeMerge, Cases)
{
	// In the first row 'walk' keeps the object's first place and its duration 5 over the
	// prototype's 3, and gains frames 4 from the prototype; 'jump', which only the prototype has,
	// comes after the object's own animations.
	const std::vector<merge_case> cases = {
	    {"animations merge by id at the object's position",
	     {{"m_walk", "{id: 'm_walk', animation: [{id: 'jump'}, {id: 'walk', duration: 3, frames: 4}]}"}},
	     "{id: 'o', prototype: ['m_walk'], animation: [{id: 'walk', duration: 5}, {id: 'run'}]}",
	     {{"animation", "[{id: 'walk', duration: 5, frames: 4}, {id: 'run'}, {id: 'jump'}]"}}},
	    {"animation is always a list",
	     {{"m_noanim", "{id: 'm_noanim'}"}},
	     "{id: 'o', prototype: ['m_noanim']}",
	     {{"animation", "[]"}}},
	    {"marker takes the prototype's handler, which stays under its own event",
	     {{"m_proc", "{id: 'm_proc', on_process: 'T'}"}},
	     "{id: 'o', prototype: ['m_proc'], on_process: '%PROTO%'}",
	     {{"on_process", "'T'"}, {"on_m_proc_PROTO_process", "'T'"}}},
	    {"only the first marker is replaced",
	     {{"m_proc2", "{id: 'm_proc2', on_process: 'T'}"}},
	     "{id: 'o', prototype: ['m_proc2'], on_process: 'a %PROTO% b %PROTO%'}",
	     {{"on_process", "'a T b %PROTO%'"}}},
	    {"marker without a prototype handler is null",
	     {{"m_none", "{id: 'm_none'}"}},
	     "{id: 'o', prototype: ['m_none'], on_create: 'x; %PROTO%'}",
	     {{"on_create", "'x; null'"}, {"on_m_none_PROTO_create", "null"}}},
	    {"an overridden handler stays available",
	     {{"m_over", "{id: 'm_over', on_die: 'theirs'}"}},
	     "{id: 'o', prototype: ['m_over'], on_die: 'mine'}",
	     {{"on_die", "'mine'"}, {"on_m_over_PROTO_die", "'theirs'"}}},
	    {"string lists are replaced, lists of maps concatenated",
	     {{"m_lists", "{id: 'm_lists', solid_dimensions: ['enemy'], object_type: [{id: 'x'}]}"}},
	     "{id: 'o', prototype: ['m_lists'], solid_dimensions: ['player'], object_type: [{id: 'y'}]}",
	     {{"solid_dimensions", "['player']"}, {"object_type", "[{id: 'x'}, {id: 'y'}]"}}},
	    {"null removes the prototype's value",
	     {{"m_null", "{id: 'm_null', hitpoints: 5, mass: 3}"}},
	     "{id: 'o', prototype: ['m_null'], hitpoints: null}",
	     {{"hitpoints", "null"}, {"mass", "3"}}},
	    {"the first of two prototypes wins",
	     {{"m_first", "{id: 'm_first', hitpoints: 1}"}, {"m_second", "{id: 'm_second', hitpoints: 2, mass: 7}"}},
	     "{id: 'o', prototype: ['m_first', 'm_second']}",
	     {{"hitpoints", "1"}, {"mass", "7"}, {"id", "'o'"}}},
	    {"variable maps are summed, the object winning",
	     {{"m_vars", "{id: 'm_vars', vars: {a: 1, b: 2}, tmp: {t: 1}}"}},
	     "{id: 'o', prototype: ['m_vars'], vars: {b: 3}, consts: {c: 4}}",
	     {{"vars", "{a: 1, b: 3}"}, {"tmp", "{t: 1}"}, {"consts", "{c: 4}"}}},
	    {"functions are joined, the prototype's first",
	     {{"m_fn", "{id: 'm_fn', functions: 'def f() 1'}"}},
	     "{id: 'o', prototype: ['m_fn'], functions: ['def g() 2']}",
	     {{"functions", "['def f() 1', 'def g() 2']"}}},
	    {"editor variables merge by name, ordered by name",
	     {{"m_ed", "{id: 'm_ed', editor_info: {category: 'c', var: [{name: 'z'}, {name: 'x', enum_values: ['p', "
	               "'q']}]}}"}},
	     "{id: 'o', prototype: ['m_ed'], editor_info: {var: [{name: 'x', enum_values: ['q', 'r'], info: 'i'}, "
	     "{name: 'b'}]}}",
	     {{"editor_info/var", "[{name: 'b'}, {name: 'x', enum_values: ['p', 'q', 'r'], info: 'i'}, {name: 'z'}]"},
	      {"editor_info/category", "'c'"}}},
	    {"an overridden property stays under the prototype's name",
	     {{"m_prop", "{id: 'm_prop', properties: {speed: 1, other: 2}}"}},
	     "{id: 'o', prototype: ['m_prop'], properties: {speed: 3}}",
	     {{"properties", "{speed: 3, other: 2, m_prop_speed: 1}"}}},
	    {"prototypes of prototypes are merged, and a shared one is no cycle",
	     {{"m_base", "{id: 'm_base', hitpoints: 9, mass: 1}"},
	      {"m_left", "{id: 'm_left', prototype: ['m_base'], mass: 2}"},
	      {"m_right", "{id: 'm_right', prototype: ['m_base']}"}},
	     "{id: 'o', prototype: ['m_left', 'm_right']}",
	     {{"hitpoints", "9"}, {"mass", "2"}}},
	};
	for(const merge_case &c : cases) {
		// Registered before the merge, which looks prototypes up by id while it runs; a row with
		// nested prototypes needs all of them in place.
		for(const auto &p : c.prototypes) {
			add_prototype(p.first, p.second);
		}
		const variant node = doc(c.object);
		// Kept as text, so that a merge editing the node in place could not change this reference
		// along with it.
		const std::string before = node.write_json();
		const variant merged = custom_object_type::merge_prototype(node);
		for(const auto &e : c.expected) {
			EXPECT_EQ(at(merged, e.first), doc(e.second))
			    << c.name << ": " << e.first << " is " << at(merged, e.first).write_json();
		}
		EXPECT_EQ(node.write_json(), before) << c.name << ": the given node changed";
	}
}

// A null `prototype` counts as none. The animation then stays the single map it was written as,
// while a merge with a prototype turns it into a list.
TEST(CustomObjectTypeMerge, WithoutPrototypeTheNodeComesBack)
{
	const variant node = doc("{id: 'o', animation: {id: 'stand'}, prototype: null}");
	const variant merged = custom_object_type::merge_prototype(node);
	EXPECT_EQ(merged, node);
	EXPECT_TRUE(merged["animation"].is_map());
}

// The optional second argument collects the file of each prototype used, including those reached
// through another prototype: the object names only 'p_path_a', yet the file of 'p_path_b' is
// listed after it.
TEST(CustomObjectTypeMerge, PathListHoldsPrototypesBeforeTheirOwn)
{
	const std::string a = add_prototype("p_path_a", "{id: 'p_path_a', prototype: ['p_path_b']}");
	const std::string b = add_prototype("p_path_b", "{id: 'p_path_b'}");
	std::vector<std::string> paths;
	custom_object_type::merge_prototype(doc("{id: 'o', prototype: ['p_path_a']}"), &paths);
	EXPECT_EQ(paths, (std::vector<std::string>{a, b}));
}

TEST(CustomObjectTypeMerge, Errors)
{
	// Found under its key, but refused because the id inside differs from the one asked for.
	add_prototype("e_bad_id", "{id: 'something_else'}");
	// From 'o' the chain runs e_cycle_a, e_cycle_b and back to e_cycle_a, the name the message
	// gives. Meeting a prototype twice is not enough for this failure: 'm_base' in the table above
	// is reached through two others and merges.
	add_prototype("e_cycle_a", "{id: 'e_cycle_a', prototype: ['e_cycle_b']}");
	add_prototype("e_cycle_b", "{id: 'e_cycle_b', prototype: ['e_cycle_a']}");
	add_prototype("e_self", "{id: 'e_self', prototype: ['e_self']}");
	const std::vector<std::pair<std::string, std::string>> cases = {
	    {"{id: 'o', prototype: ['e_missing']}", "Could not find file for prototype 'e_missing'"},
	    {"{id: 'o', prototype: ['e_bad_id']}", "PROTOTYPE NODE FOR e_bad_id DOES NOT SPECIFY AN ACCURATE id FIELD"},
	    {"{id: 'o', prototype: ['e_cycle_a']}", "PROTOTYPE 'e_cycle_a' LEADS BACK"},
	    {"{id: 'o', prototype: ['e_self']}", "PROTOTYPE 'e_self' LEADS BACK"},
	};
	for(const auto &c : cases) {
		// The merge runs inside the lambda, so its failure comes back as text and the loop goes on
		// to the next case.
		const std::string msg = failure_of([&] { custom_object_type::merge_prototype(doc(c.first)); });
		EXPECT_NE(msg.find(c.second), std::string::npos) << c.first << " gave: " << msg;
	}
	// An id is only ever a key of the file map, never a path.
	json::set_file_contents("../e_escape.cfg", "{id: '../e_escape'}");
	// The text exists under that path but has no entry in the map, so the merge must fail just as
	// it does for an unknown id.
	const std::string msg =
	    failure_of([&] { custom_object_type::merge_prototype(doc("{id: 'o', prototype: ['../e_escape']}")); });
	EXPECT_NE(msg.find("Could not find file for prototype '../e_escape'"), std::string::npos) << msg;
}
