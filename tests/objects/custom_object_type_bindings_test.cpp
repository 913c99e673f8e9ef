/*
 * Builds object types from small JSON documents and checks what their formula-related keys turn
 * into: variables, constants, tags, properties, functions and event handlers. Documents go through
 * doc and make_type, while handler and constant_of pick out a compiled formula and its value.
 * Constants and the callable definition are looked up globally during compilation, so the tests
 * also check what is still registered after a type is built or fails to build. Reuse between a
 * base type and its variation is judged by comparing pointers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "support/failure_message.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

// Types load their frames' textures, so these tests need the window.
namespace
{
const char *const STAND = "{id: 'stand', image: 'frames/sheet.png'}";

// With empty keys the text ends in ", }", so make_type("") relies on the plain parser accepting a
// trailing comma.
variant doc(const std::string &keys)
{
	return json::parse("{id: 't', animation: [" + std::string(STAND) + "], " + keys + "}", json::JSON_PARSE_PLAIN);
}

std::unique_ptr<custom_object_type> make_type(const std::string &keys, const custom_object_type *base = nullptr)
{
	return std::unique_ptr<custom_object_type>(new custom_object_type(doc(keys), base));
}

// The message of the failed assertion or type error, "no failure" otherwise.
inline std::string failure_of(const std::function<void()> &f)
{
	return test_support::failure_of(f, "no failure");
}

const game_logic::const_formula_ptr &handler(const custom_object_type &t, const std::string &event)
{
	// The result is a reference, so the null formula for a missing event must outlive the call.
	static const game_logic::const_formula_ptr none;
	const size_t id = static_cast<size_t>(object_event_id_from_name(event));
	// The handler vector may be shorter than the number of known events, so the id is checked
	// before indexing.
	return id < t.event_handlers().size() ? t.event_handlers()[id] : none;
}

variant constant_of(const game_logic::const_formula_ptr &f)
{
	variant v;
	// The null test comes first, so a missing handler is reported as a failed expectation instead
	// of being dereferenced; v then stays null.
	EXPECT_TRUE(f && f->evaluates_to_constant(v));
	return v;
}
} // namespace

class CustomObjectTypeBindingsGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir images_;
};

TEST_F(CustomObjectTypeBindingsGl, VariablesConstantsAndTags)
{
	const auto t = make_type("vars: {a: 1, b: 'x'}, tmp: {t: 2}, consts: {K: 5}, tags: 'enemy, flying,, boss', "
	                         "on_create: 'K + 1', next_animation: \"'stand'\"");
	EXPECT_EQ(t->variables().at("b"), variant("x"));
	EXPECT_EQ(t->tmp_variables().at("t"), variant(2));
	EXPECT_EQ(t->consts()->get_value("K"), variant(5));
	std::vector<std::string> tags;
	// The tags come back in key order rather than document order, with spaces trimmed, and the
	// blank item between the two commas yields no tag.
	for(const auto &tag : t->tags()) {
		tags.push_back(tag.first);
		EXPECT_EQ(tag.second, variant(1));
	}
	EXPECT_EQ(tags, (std::vector<std::string>{"boss", "enemy", "flying"}));
	// The constants were in force while the handler compiled, and are gone
	// once the type is built.
	EXPECT_EQ(constant_of(handler(*t, "create")), variant(6));
	EXPECT_TRUE(game_logic::get_constant("K").is_null());
	EXPECT_TRUE(t->next_animation_formula());

	const custom_object_callable &def = t->callable_definition();
	const auto *vars = def.get_entry(def.get_slot("vars"))->type_definition;
	ASSERT_TRUE(vars);
	// The variables a and b take slots 0 and 1 of the nested definition.
	EXPECT_EQ(vars->get_slot("b"), 1);
	EXPECT_TRUE(def.get_entry(def.get_slot("tmp"))->type_definition);
	// Addresses are compared: the definition registered under this name is the type's own, not an
	// equal copy.
	EXPECT_EQ(game_logic::get_callable_definition("object_type"), &def);
}

TEST_F(CustomObjectTypeBindingsGl, PropertiesFollowTheBuiltInFields)
{
	// A string that folds to a constant (a) and a value that is no string (c) are stored as
	// constants without a getter. A string that reads a field (x) becomes a getter, and a map (b)
	// supplies getter and setter separately.
	const auto t = make_type("properties: {a: '5', b: {get: 'y', set: 'set(y, value)'}, c: [1, 2], x: 'y + 1'}");
	// The built-in fields occupy slots 0 to 136, so a new built-in field shifts this number and
	// the slots in the table below.
	EXPECT_EQ(t->slot_properties_base(), 137);
	const custom_object_callable &def = t->callable_definition();
	const struct {
		const char *name;
		int slot;
		bool getter, setter;
		const char *constant;
	} cases[] = {
	    {"a", 137, false, false, "5"},
	    {"b", 138, true, true, nullptr},
	    {"c", 139, false, false, "[1, 2]"},
	    {"x", 140, true, false, nullptr},
	};
	// This has to stop the test on failure, because the loop indexes the vector by slot - 137;
	// slot 139, for example, is entry 2.
	ASSERT_EQ(t->slot_properties().size(), 4u);
	for(const auto &c : cases) {
		EXPECT_EQ(def.get_slot(c.name), c.slot) << c.name;
		const custom_object_type::property_entry &p = t->slot_properties()[c.slot - 137];
		EXPECT_EQ(bool(p.getter), c.getter) << c.name;
		EXPECT_EQ(bool(p.setter), c.setter) << c.name;
		// Comparing JSON text, with "none" for a missing constant, lets one expectation cover both
		// kinds of property.
		EXPECT_EQ(p.const_value ? p.const_value->write_json() : "none",
		          c.constant ? json::parse(c.constant, json::JSON_PARSE_PLAIN).write_json() : "none")
		    << c.name;
	}
	// The property hides the built-in field; the built-in keeps its slot.
	EXPECT_EQ(def.get_entry(custom_object_callable::CUSTOM_OBJECT_X)->id, "x");
}

TEST_F(CustomObjectTypeBindingsGl, FunctionsAndHandlers)
{
	const auto t = make_type("functions: ['def triple(n) n * 3', 'def six() triple(2)'], on_create: 'six()', "
	                         "on_objfn_test_event: 'null', 'on_': 'not a handler', variations: {big: 'triple(1)'}");
	const game_logic::function_symbol_table *table = t->get_function_symbols();
	ASSERT_TRUE(table->get_function("triple"));
	// Names the type does not define itself are looked up in the shared object functions.
	EXPECT_EQ(table->backup(), object_function_symbols());
	boost::intrusive_ptr<game_logic::map_formula_callable> vars(new game_logic::map_formula_callable);
	// An empty callable is enough, since six() calls triple(2) and reads nothing from an object.
	EXPECT_EQ(handler(*t, "create")->execute(*vars), variant(6));
	// The vector reaches just past the highest event id that has a handler, and the bare 'on_' key
	// adds nothing to it.
	EXPECT_EQ(t->event_handlers().size(), static_cast<size_t>(object_event_id_from_name("objfn_test_event")) + 1);
	EXPECT_EQ(t->variations().count("big"), 1u);
	EXPECT_FALSE(t->node().is_null());
	// Without functions of its own the type compiles with the shared table.
	EXPECT_EQ(make_type("")->get_function_symbols(), object_function_symbols());
}

TEST_F(CustomObjectTypeBindingsGl, AVariationWithItsBaseConstantsReusesCompiledFormulas)
{
	// A compiled formula depends on its text and on the constants folded into it. The first case
	// changes only the text of on_die, so that handler alone is new. The second changes only K,
	// and everything is compiled again although every formula's text is the same.
	const std::string base_keys = "consts: {K: 1}, functions: 'def f() 1', on_create: 'K', on_die: 'K + 1'";
	const auto base = make_type(base_keys);
	const struct {
		const char *keys;
		bool same_create, same_die, same_functions;
	} cases[] = {
	    {"consts: {K: 1}, functions: 'def f() 1', on_create: 'K', on_die: 'K + 2'", true, false, true},
	    {"consts: {K: 2}, functions: 'def f() 1', on_create: 'K', on_die: 'K + 1'", false, false, false},
	};
	for(const auto &c : cases) {
		// The base's constants must be in force before the variation is built, so this scope is
		// declared first; it ends with each round of the loop.
		const game_logic::constants_scope outer(base->consts()->write());
		const auto derived = make_type(c.keys, base.get());
		EXPECT_EQ(handler(*derived, "create") == handler(*base, "create"), c.same_create) << c.keys;
		EXPECT_EQ(handler(*derived, "die") == handler(*base, "die"), c.same_die) << c.keys;
		EXPECT_EQ(derived->get_function_symbols() == base->get_function_symbols(), c.same_functions) << c.keys;
	}
}

TEST_F(CustomObjectTypeBindingsGl, BadKeys)
{
	// The last case fails while its handler compiles, when K is already in force, so the exception
	// has to unwind the constants as well.
	const struct {
		const char *keys, *message;
	} cases[] = {
	    {"tags: 5", "which is a int, must be a string"},
	    {"variations: 'v'", "which is a string, must be a map"},
	    {"consts: {K: 1}, on_create: '(1'", "UNMATCHED BRACKET"},
	};
	for(const auto &c : cases) {
		const std::string msg = failure_of([&] { make_type(c.keys); });
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.keys << ": " << msg;
	}
	// The failed construction took its constants with it.
	EXPECT_TRUE(game_logic::get_constant("K").is_null());
}
