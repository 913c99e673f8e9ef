/*
 * Fixes the exact text of a variant in its written forms: formula text, compact and indented JSON,
 * the plain string cast and the debug string. Small wrappers name the forms, and tables pair a
 * value with its expected text. Small callable classes stand for objects that can be saved, cannot
 * be saved, or hold themselves. Size limits and the handling of unsavable objects are preferences
 * outside the tests, so the limit test puts back what it changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/preferences.hpp"
#include "support/failure_message.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/value_test_support.hpp"

using namespace value_test;

namespace
{
std::string formula_text(const variant &v)
{
	std::string out;
	v.serialize_to_string(out);
	return out;
}

std::string compact(const variant &v)
{
	return v.write_json(false);
}
std::string pretty(const variant &v)
{
	return v.write_json(true);
}

// Names two inputs, which the debug text lists, and has no saved form, so the formula writer
// cannot write it as a reference.
class plain_callable : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &key) const override { return key == "n" ? variant(4) : variant(); }
	void get_inputs(std::vector<game_logic::callable_input> *inputs) const override
	{
		inputs->push_back({"n"});
		inputs->push_back({"me"});
	}
	variant me;
};

// Returns the stored me, so an object placed in its own me forms a cycle that the test must undo.
class self_holding : public plain_callable
{
public:
	variant get_value(const std::string &key) const override { return key == "me" ? me : variant(4); }
};

// Deriving from the serializable base is what makes the writers emit a reference to the object
// instead of refusing it.
class saved_object : public game_logic::pml_serializable_formula_callable
{
public:
	variant get_value(const std::string &) const override { return variant(); }
	variant serialize_to_pml() const override { return variant(); }
};

// Pointer text differs between runs and platforms, so expected strings are put together from the
// live address.
std::string address(const void *p)
{
	std::ostringstream s;
	s << p;
	return s.str();
}
} // namespace

TEST(VariantWriters, Numbers)
{
	// These kinds read the same in the five forms. A whole decimal keeps its .0, which tells it
	// apart from an int. The smallest int is spelled as a subtraction because 2147483648 does not
	// fit an int before the minus applies.
	const struct {
		variant v;
		const char *text;
	} cases[] = {
	    {variant(-2147483647 - 1), "-2147483648"},
	    {dec("3"), "3.0"},
	    {dec("9.876"), "9.876"},
	    {dec("-0.5"), "-0.5"},
	    {dec("0.000001"), "0.000001"},
	    {variant(true), "true"},
	    {variant(), "null"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(formula_text(c.v), c.text);
		EXPECT_EQ(compact(c.v), c.text);
		EXPECT_EQ(pretty(c.v), c.text);
		EXPECT_EQ(c.v.string_cast(), c.text);
		EXPECT_EQ(c.v.to_debug_string(), c.text);
	}
}

TEST(VariantWriters, FormulaText)
{
	// The writer picks a delimiter the text does not use: single quote, tilde, double quote, then
	// the q forms. Brackets work as delimiters when they balance inside the text, so (ok) fits in
	// q(...) while )( moves on to braces. Text already wrapped in tildes is written as it stands.
	const struct {
		variant v;
		const char *text;
	} cases[] = {
	    // An empty string is written as '' so that it is not lost.
	    {list_of({str("a"), str("it's"), str("~hi~"), str("")}), "['a',~it's~,~hi~,'']"},
	    {map_of({{str("a"), variant(1)}, {variant(2), list_of({variant(), variant(true)})}}),
	     "{2: [null,true],'a': 1}"},
	    {str("~"), "~"},
	    // Texts holding both usual delimiters take the next literal form free.
	    {str("it's ~x~ now"), "\"it's ~x~ now\""},
	    {str("'~\""), "q#'~\"#"},
	    {str("'~\"#"), "q^'~\"#^"},
	    {str("'~\"#^ (ok)"), "q('~\"#^ (ok))"},
	    {str("'~\"#^ )("), "q{'~\"#^ )(}"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(formula_text(c.v), c.text);
	}
	// This text uses up the quotes, # and ^, and closes each kind of bracket before opening it. No
	// literal form is left, so the writer must raise an error.
	EXPECT_NE(value_error([] { formula_text(str("'~\"#^)(}{][")); }).find("cannot write this text"), std::string::npos);
	EXPECT_EQ(failure_body(failure_of([] { formula_text(variant::from_serialized_address(1)); })),
	          "TRIED TO SERIALIZE A VARIANT LOADING\n");
}

TEST(VariantWriters, CompactJson)
{
	// Tildes inside a translated text are escaped, as they delimit it. The int key 2 sorts before
	// the string key a. \x7f is written raw, while \x1f needs an escape.
	const struct {
		variant v;
		const char *json;
	} cases[] = {
	    {map_of({{str("a"), variant(1)}, {variant(2), str("x")}}), "{\"@eval 2\":\"x\",\"a\":1}"},
	    {variant::create_translated_string("Hello", "Bonjour"), "~Hello~"},
	    {variant::create_translated_string("a~b", "x"), "~a\\~b~"},
	    {str("a\\b"), "\"a\\\\b\""},
	    {str("say \"hi\""), "\"say \\\"hi\\\"\""},
	    // Control characters are JSON escapes; the reader decodes them.
	    {str("two\nlines\t'~"), "\"two\\nlines\\t'~\""},
	    {variant(std::string("\x01\r\b\f\x1f\x7f", 6)), "\"\\u0001\\r\\b\\f\\u001f\x7f\""},
	    {str(""), "\"\""},
	    {list_of({variant(1), list_of({})}), "[1,[]]"},
	    // Keys are escaped like strings, and other kinds of key are their
	    // formula text, which reads back as the same key.
	    {map_of({{str("q\"k\\"), variant(1)}}), "{\"q\\\"k\\\\\":1}"},
	    {map_of({{list_of({variant(1), str("it's")}), variant(1)}}), "{\"@eval [1,~it's~]\":1}"},
	    {map_of({{list_of({str("a\"b")}), variant(1)}}), "{\"@eval ['a\\\"b']\":1}"},
	    {map_of({{variant(), dec("1.5")}}), "{\"@eval null\":1.5}"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(compact(c.v), c.json);
	}
	// A placeholder is refused even when nested in a list, and its address appears in hexadecimal.
	EXPECT_EQ(value_error([] { compact(list_of({variant::from_serialized_address(0xab)})); }),
	          "illegal type to serialize to json: (loading ab)");
	std::ostringstream s;
	s << list_of({variant(1)});
	EXPECT_EQ(s.str(), "[1]");
}

TEST(VariantWriters, PrettyJson)
{
	// A list goes onto several lines when it contains another list; the inner [2] holds a plain
	// number and stays on one line.
	EXPECT_EQ(pretty(list_of({variant(1), list_of({variant(2)})})), "[\n\t1,\n\t[2]\n]");
	EXPECT_EQ(pretty(list_of({variant(1), variant(2)})), "[1,2]");
	// Even an empty map puts its closing brace on a new line, at the indent of the map.
	EXPECT_EQ(pretty(map_of({})), "{\n}");
	EXPECT_EQ(pretty(map_of({{str("a"), list_of({map_of({{variant(1), str("x")}})})}, {str("b"), map_of({})}})),
	          "{\n\t\"a\": [\n\t\t{\n\t\t\t\"@eval 1\": \"x\"\n\t\t}\n\t],\n\t\"b\": {\n\t}\n}");
}

TEST(VariantWriters, StringCast)
{
	// Nested lists are flattened into one run of items joined by a comma and a space.
	EXPECT_EQ(list_of({variant(1), str("a"), list_of({variant(2), variant(3)})}).string_cast(), "1, a, 2, 3");
	// An empty item brings no separator, so the result is not ", a".
	EXPECT_EQ(list_of({str(""), str("a")}).string_cast(), "a");
	EXPECT_EQ(map_of({{str("a"), variant(1)}, {str("b"), variant(2)}}).string_cast(), "a: 1,b: 2");
	EXPECT_EQ(variant(new plain_callable).string_cast(), "(object)");
}

// A list whose rows share one row is small, but its text is not: the text
// forms fail once they pass their limit, the formula and plain texts at the
// value size limit and documents at the larger of it and the file size
// limit, instead of writing out every copy.
TEST(VariantWriters, TextFormsStopAtTheirLimits)
{
	const size_t saved_value_size = preferences::max_value_size();
	const uint64_t saved_file_size = preferences::max_content_file_size();
	// The two limits differ so that the error shows which one stopped a form.
	preferences::set_max_value_size(1000);
	preferences::set_max_content_file_size(4000);
	const variant row = list_of(std::vector<variant>(100, variant(1)));
	// The hundred entries share one row record, so memory stays small while the text grows to
	// 20201 bytes, beyond both limits.
	const variant rows = list_of(std::vector<variant>(100, row));
	const variant keyed = map_of({{str("rows"), rows}});
	const struct {
		const char *form;
		std::function<void()> write;
		const char *error;
	} cases[] = {
	    {"formula text", [&] { formula_text(rows); }, "ERROR: a string of 1"},
	    {"formula text of a map", [&] { formula_text(keyed); }, "ERROR: a string of 1"},
	    {"plain text", [&] { rows.string_cast(); }, "ERROR: a string of 1"},
	    {"compact JSON", [&] { compact(keyed); }, "ERROR: a document of more than 4000 bytes"},
	    {"indented JSON", [&] { pretty(rows); }, "ERROR: a document of more than 4000 bytes"},
	};
	for(const auto &c : cases) {
		// The text (wrote) matches none of the expected prefixes, so a form that finishes would
		// show up as a failure here.
		const std::string message = test_support::assertion_text(test_support::failure_of(c.write, "(wrote)"));
		// Only the start is compared, because the size reported depends on where the writer stops.
		EXPECT_EQ(message.substr(0, std::string(c.error).size()), c.error) << c.form << ": " << message;
	}
	// Within the limits every form writes as before.
	preferences::set_max_value_size(1000000);
	// A row takes 100 digits, 99 commas and 2 brackets, 201 bytes. A hundred rows with 99 commas
	// and 2 brackets make 20100 + 101 = 20201. The document limit follows the larger preference,
	// so JSON fits as well.
	EXPECT_EQ(formula_text(rows).size(), 100u * 202 + 1);
	EXPECT_EQ(compact(rows), formula_text(rows));
	// The checks above use EXPECT, so a failed one does not skip this restore.
	preferences::set_max_value_size(saved_value_size);
	preferences::set_max_content_file_size(saved_file_size);
}

TEST(VariantWriters, DebugString)
{
	EXPECT_EQ(positioned(str("x"), 2, 7).to_debug_string(), "'x' (data/test.cfg 2 (column 7))");
	EXPECT_EQ(map_of({{str("k"), list_of({variant(1), str("v")})}}).to_debug_string(), "{'k': [1, 'v']}");

	auto *obj = new self_holding;
	const variant holder(obj);
	obj->me = holder;
	const std::string a = address(obj);
	// An object that is already being printed appears as its address and {...}; entering it again
	// would never end.
	EXPECT_EQ(holder.to_debug_string(), "(" + a + "){n: 4,\nme: (" + a + "){...}}");
	// The object holds a share in itself, so its count could not reach zero while me is set.
	obj->me = variant(); // break the cycle

	fake_formula_language language;
	const variant fn(make_formula("a + b"), {"a", "b"}, nullptr, 0, {variant(2)});
	// The debug text ends with the parameter names and leaves out the default value 2.
	EXPECT_NE(fn.to_debug_string().find(")(a, b)"), std::string::npos);
}

TEST(VariantWriters, Objects)
{
	auto *saved = new saved_object;
	const variant obj(saved);
	const std::string ref = "deserialize('" + address(saved) + "')";
	EXPECT_EQ(formula_text(obj), ref);
	// JSON has no literal for an object, so it carries the formula text behind @eval.
	EXPECT_EQ(compact(obj), "\"@eval " + ref + "\"");

	const variant plain(new plain_callable);
	// With the preference on, an unsavable object becomes a marker text; with it off, the same
	// write throws.
	preferences::set_serialize_bad_objects(true);
	EXPECT_EQ(formula_text(plain), "(UNSERIALIZABLE_OBJECT)");
	preferences::set_serialize_bad_objects(false);
	// Keeps what the failing write may print out of the test output; the captured text is dropped
	// at the end.
	testing::internal::CaptureStderr();
	try {
		formula_text(plain);
		ADD_FAILURE() << "no type_error";
	} catch(const type_error &e) {
		EXPECT_EQ(e.message, "Tried to serialize type which cannot be serialized");
	}
	testing::internal::GetCapturedStderr();
}

TEST(VariantWriters, Functions)
{
	fake_formula_language language;
	// Defaults belong to the last parameters, so the single value 2 goes to b and a stays
	// required.
	const variant fn(make_formula("a + b"), {"a", "b"}, nullptr, 0, {variant(2)});
	EXPECT_EQ(compact(fn), "\"@eval def(a,b=2) a + b\"");

	auto *closure = new saved_object;
	const variant bound(make_formula("a + \"q\""), {"a"}, closure, 0, {});
	// A function with a closure refers to a saved object by address, so its text is wrapped to be
	// evaluated once loading ends. The quotes inside the formula are escaped for the surrounding
	// JSON string.
	EXPECT_EQ(compact(bound), "\"@eval delay_until_end_of_loading(q(bind_closure(def(a) a + \\\"q\\\",deserialize('" +
	                              address(closure) + "'))))\"");

	testing::internal::CaptureStderr();
	// Formula text refuses the same function that JSON could write, and logs its source to stderr,
	// which is why the output is captured first.
	EXPECT_NE(value_error([&] { formula_text(fn); }).find("cannot write a function value"), std::string::npos);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("ATTEMPT TO SERIALIZE FUNCTION: a + b\n"), std::string::npos);
}
