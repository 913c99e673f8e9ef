/*
 * Checks how a function name in a formula finds its implementation, how arguments are counted and
 * evaluated, and what the function registries hold and document. Three small built-ins and a
 * symbol table that offers them serve as fixtures, and eval_with runs a text against a table and
 * turns a failure into a string. Symbol tables belong to one test and collect the functions its
 * formulas define. The registries are shared by the whole process, so entries added there are
 * taken out again by the test that made them.
 */
#include <gtest/gtest.h>

#include "../formula/formula_test_support.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_registry.hpp"
#include "formula/function_symbol_table.hpp"

namespace
{
using namespace formula_test;
using namespace game_logic;

// A built-in that evaluates only the arguments it needs: the first one
// picks which of the others is the result.
class pick_function : public function_expression
{
public:
	explicit pick_function(const args_list &args) : function_expression("pick", args, 2, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const int which = args()[0]->evaluate(variables).as_int();
		// Argument 0 is the selector, so choice 0 is args()[1]. The argument that is not chosen is
		// never evaluated.
		return args()[1 + which]->evaluate(variables);
	}
};

class count_function : public function_expression
{
public:
	// The limits -1 and -1 mean that any number of arguments is accepted.
	explicit count_function(const args_list &args) : function_expression("count", args, -1, -1) {}

private:
	// Only the number of arguments is used; none of them is evaluated.
	variant execute(const formula_callable &) const override { return variant(static_cast<int>(args().size())); }
};

// A built-in that must not be computed at parse time.
class now_function : public function_expression
{
public:
	explicit now_function(const args_list &args) : function_expression("now", args, 0, 0) {}
	static int calls;

private:
	variant execute(const formula_callable &) const override
	{
		// This must come before the counter: an attempt to compute the call at parse time ends
		// here and leaves calls unchanged.
		fail_if_static_context();
		return variant(++calls);
	}
};
int now_function::calls = 0;

// A subsystem's table: its own functions first, then the user's.
class test_symbol_table : public function_symbol_table
{
public:
	expression_ptr create_function(const std::string &name, const args_list &args,
	                               const formula_callable_definition *def) const override
	{
		if(name == "pick") {
			return new pick_function(args);
		}
		if(name == "count") {
			return new count_function(args);
		}
		if(name == "now") {
			return new now_function(args);
		}
		// Names not handled above go to the base class, which knows the functions defined in
		// formulas.
		return function_symbol_table::create_function(name, args, def);
	}
};

std::string eval_with(function_symbol_table &symbols, const std::string &text)
{
	std::string out;
	const std::string failure = failure_of([&] {
		// The formula is built inside the guarded function, so parse errors are reported in the
		// same way as errors while running.
		formula f{source(text), &symbols};
		f.execute().serialize_to_string(out);
	});
	return failure.empty() ? out : "FAILED: " + failure_body(failure);
}

TEST(FormulaFunction, CallsThroughASymbolTable)
{
	test_symbol_table symbols;
	// The selector 1 picks args()[2], which is 7. The division by zero in the other argument does
	// no harm because it is not evaluated.
	EXPECT_EQ(eval_with(symbols, "pick(1, missing % 0, 7)"), "7");
	EXPECT_EQ(eval_with(symbols, "count()"), "0");
	EXPECT_EQ(eval_with(symbols, "count(1, 2, 3)"), "3");
	EXPECT_EQ(eval_with(symbols, "pick(0, 5) + 1"), "6");
	EXPECT_EQ(eval_with(symbols, "pick(1, 2, 3, 4)"),
	          "FAILED: ERROR: incorrect number of arguments to function 'pick': expected between 2 and 3, found 4\n"
	          "At data/test.cfg 1:\npick(1, 2, 3, 4)\n^\n\n\n");
	// Only the start of the message is compared. The caret is at column 4, where the call begins,
	// not at the start of the formula.
	EXPECT_EQ(eval_with(symbols, "1 + pick(1)")
	              .rfind("FAILED: ERROR: incorrect number of arguments to function 'pick': expected between 2 and 3, "
	                     "found 1\nAt data/test.cfg 1:\n1 + pick(1)\n    ^\n",
	                     0),
	          0u);
	// The call node is known by its name.
	formula f{variant("pick(0, 1)"), &symbols};
	// The root node's name is _var, not the pick that the function passes to its base class.
	EXPECT_STREQ(f.expr()->name(), "_var");
}

TEST(FormulaFunction, NonStaticBuiltInsAreNotFolded)
{
	test_symbol_table symbols;
	// The counter is static and so outlives a single test; the checks below need it to start from
	// 0.
	now_function::calls = 0;
	formula f{variant("now() + 1"), &symbols};
	EXPECT_EQ(now_function::calls, 0);
	EXPECT_EQ(f.execute(), variant(2));
	// The results 2 and 3 show that now runs on each execution; a folded call would give the same
	// value twice.
	EXPECT_EQ(f.execute(), variant(3));
	// A constant argument inside is still folded on its own.
	formula g{variant("count(1 + 2, now())"), &symbols};
	EXPECT_EQ(g.execute(), variant(2));
}

// Takes a test's creator out of a registry again.
void unregister(std::map<std::string, function_creator *> &registry, const std::string &name)
{
	// The name must be present, since the result of find is used unchecked. The map holds plain
	// pointers, so erasing the entry alone would not free the creator.
	const auto i = registry.find(name);
	delete i->second;
	registry.erase(i);
}

TEST(FormulaFunction, LookupOrder)
{
	// An unknown name gives a null result here, not an error.
	EXPECT_FALSE(create_function("no_such_function", {}, nullptr, nullptr));
	// An unknown name called is the call of the value of that name.
	auto vars = variables({});
	EXPECT_EQ(eval("null()"), "null");
	EXPECT_EQ(eval("f(2) where f = def(x) x + 1"), "3");

	register_builtin_function("test_builtin_count", new specific_function_creator<count_function>());
	EXPECT_EQ(eval("test_builtin_count(1, 2)"), "2");
	const std::vector<std::string> names = builtin_function_names();
	EXPECT_NE(std::find(names.begin(), names.end(), "test_builtin_count"), names.end());
	EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

	// Module "core" comes before the built-in map; a user function before both.
	const int before = static_cast<int>(get_function_creators("core").size());
	// Registering returns the number of functions the module now has, hence one more than before.
	EXPECT_EQ(register_function_creator("core", "test_builtin_count", new specific_function_creator<pick_function>()),
	          before + 1);
	EXPECT_EQ(eval("test_builtin_count(1, 2, 3)"), "3");
	function_symbol_table symbols;
	// The user's function multiplies, giving 40; the built-in of the same name would count one
	// argument and give 1.
	EXPECT_EQ(eval_with(symbols, "def test_builtin_count(a) a * 10; test_builtin_count(4)"), "40");
	// The same name sits in two separate registries, and both would otherwise keep it for later
	// tests.
	unregister(get_function_creators("core"), "test_builtin_count");
	unregister(builtin_function_map(), "test_builtin_count");
}

TEST(FormulaFunction, FunctionsKeywordListsBuiltInsAndUserFunctions)
{
	register_builtin_function("test_listed", new specific_function_creator<count_function>());
	function_symbol_table symbols;
	const std::string listed = eval_with(symbols, "def b(x) x; def a(x) x; functions");
	// The result is already held as a string, so the creator can go before the checks, and a
	// failing check can't leave it behind.
	unregister(builtin_function_map(), "test_listed");
	EXPECT_NE(listed.find("'test_listed'"), std::string::npos) << listed;
	// The last nine characters hold the user functions. They come after the built-ins and in
	// sorted order, though b was defined before a.
	EXPECT_EQ(listed.substr(listed.size() - 9), ",'a','b']") << listed;
	// A named definition alone gives the same list.
	EXPECT_EQ(eval_with(symbols, "def f(x) x * 2").find("'f'") != std::string::npos, true);
}

TEST(FunctionRegistry, ModulesAndDocumentation)
{
	EXPECT_EQ(register_function_helpstring("test_doc", "zeta(x) -> int: the last"), 1);
	EXPECT_EQ(register_function_helpstring("test_doc", "a_star(x)"), 2);
	EXPECT_EQ(register_function_helpstring("test_doc", "abs(x): "), 3);
	// The return value is the number of help strings in the module. A repeated string is stored
	// again, so the count goes from 3 to 4.
	EXPECT_EQ(register_function_helpstring("test_doc", "abs(x): "), 4);
	EXPECT_TRUE(get_function_creators("test_never_registered").empty());
	EXPECT_TRUE(get_function_helpstrings("test_never_registered").empty());
	// Asking for an unknown module creates an empty entry for it, which the documentation below
	// leaves out.
	EXPECT_EQ(function_creators_by_module().count("test_never_registered"), 1u);

	const std::string doc = document_functions();
	// Strings come out sorted, not in the order of registration. One with a colon is split there,
	// with the signature in braces and the description after it; one without a colon, like
	// a_star(x), is printed plain.
	const std::string expected = "-- MODULE: test_doc --\n"
	                             "  * a_star(x)\n"
	                             "  * {{{ abs(x) }}}: \n"
	                             "  * {{{ abs(x) }}}: \n"
	                             "  * {{{ zeta(x) -> int }}}: the last\n\n";
	EXPECT_NE(doc.find(expected), std::string::npos) << doc;
	EXPECT_EQ(doc.find("test_never_registered"), std::string::npos);
	function_helpstrings_by_module().erase("test_doc");
}
} // namespace
