/*
 * Runs formula texts through the built-ins that evaluate, query, bind, delay, debug and time other
 * expressions, and checks the value, the text on standard error and whether a call is folded while
 * parsing. Most tests build a variables object, hand it to run with a text, and compare the
 * variant that comes back. Formulas that must fail go through error_of and are matched by a part
 * of the message. The debug preference is shared state, so tests that depend on it hold a
 * debug_setting, which has to be in place before parsing because a constant debug call is settled
 * then.
 */
#include "functions/evaluation_functions.hpp"

#include <gtest/gtest.h>

#include "core/preferences.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_test_support.hpp"

using formula_test::error_of;
using formula_test::eval;

namespace
{
// An object with one field that answers "self" with itself.
class self_object : public game_logic::formula_callable
{
public:
	// get_value below knows only "hp", so the answer to "self" has to come from the base class,
	// which is built with true for it.
	self_object() : formula_callable(true) {}
	// Unknown keys give null rather than an error, which query(o, 'mp') relies on.
	variant get_value(const std::string &key) const override { return key == "hp" ? variant(7) : variant(); }
};

// A command that counts its runs.
class counting_command : public game_logic::command_callable
{
public:
	void execute(game_logic::formula_callable &) const override { ++runs; }
	// Mutable because execute is const, yet has to record the run.
	mutable int runs = 0;
};

// Sets the debug preference for one test.
class debug_setting
{
public:
	// old_ is initialised before the body runs, so it holds the setting from before the change.
	// Nested instances are destroyed in reverse order and so unwind correctly.
	explicit debug_setting(bool on) : old_(preferences::debug()) { preferences::set_debug(on); }
	~debug_setting() { preferences::set_debug(old_); }

private:
	bool old_;
};

// Strings keep their quotes in this form, so '12' and 12 compare as different texts and a wrong
// kind shows up.
std::string text_of(const variant &v)
{
	std::string out;
	v.serialize_to_string(out);
	return out;
}

// The value of a formula against variables, and what it wrote on standard error.
std::pair<variant, std::string> run(const std::string &text, const game_logic::formula_callable &variables)
{
	game_logic::formula f{variant(text)};
	// Capturing starts after the formula is parsed, so only output of the evaluation is returned.
	// Google Test allows one capture of standard error at a time, so each must be ended before the
	// next begins.
	testing::internal::CaptureStderr();
	const variant v = f.execute(variables);
	return {v, testing::internal::GetCapturedStderr()};
}

// Null both for a value that is no object and for an object of another class, so a test can check
// the kind and get the command in one step.
const game_logic::debug_command *as_debug_command(const variant &v)
{
	return v.is_callable() ? dynamic_cast<const game_logic::debug_command *>(v.as_callable()) : nullptr;
}
} // namespace

TEST(evaluation_functions, eval)
{
	// t holds formula text, not a number: eval(t) evaluates "x * 10" against the caller's
	// variables, and x = 4 gives 40.
	const auto vars = formula_test::variables({{"x", variant(4)}, {"t", variant("x * 10")}});
	const struct {
		const char *formula;
		const char *value;
		bool reports_error;
	} cases[] = {
	    {"eval('2 * 3')", "6", false},
	    {"eval(t)", "40", false},
	    {"eval('')", "null", false},
	    {"eval(null)", "null", false},
	    {"eval('x +')", "null", true},
	    {"eval('(1')", "null", true},
	    {"eval('1 + [1]')", "null", true},
	    // eval sees core functions but no function of the calling formula.
	    {"eval('str(12)')", "'12'", false},
	    {"eval('query_cache(create_cache(), 1, x)')", "4", false},
	    {"def f(a) a + 1; eval('f(1)')", "null", true},
	};
	for(const auto &c : cases) {
		const auto result = run(c.formula, *vars);
		EXPECT_EQ(text_of(result.first), c.value) << c.formula;
		// Checked in both directions: a broken text must give null and report the error, while an
		// empty or null text must give null silently.
		EXPECT_EQ(result.second.find("ERROR IN EVAL\n") != std::string::npos, c.reports_error)
		    << c.formula << ": " << result.second;
	}
}

TEST(evaluation_functions, eval_is_not_folded)
{
	variant v;
	// A literal text is still not evaluated at parse time, although 2 * 3 is constant. Only the
	// empty text, which has nothing to evaluate, folds, and it folds to null.
	EXPECT_FALSE(game_logic::formula(variant("eval('2 * 3')")).evaluates_to_constant(v));
	EXPECT_TRUE(game_logic::formula(variant("eval('')")).evaluates_to_constant(v));
	EXPECT_TRUE(v.is_null());
}

TEST(evaluation_functions, query)
{
	boost::intrusive_ptr<self_object> object(new self_object);
	const auto vars = formula_test::variables({{"o", variant(object.get())}, {"k", variant("hp")}});
	EXPECT_EQ(text_of(run("query(o, k)", *vars).first), "7");
	EXPECT_EQ(text_of(run("query(o, 'mp')", *vars).first), "null");
	// Compares addresses, so the answer must be the very same object and not an equal one.
	EXPECT_EQ(run("query(o, 'self')", *vars).first.as_callable(), object.get());
	EXPECT_NE(error_of("query(5, 'x')").find("expected object but found int"), std::string::npos);
	// The key is checked before the object.
	EXPECT_NE(error_of("query(5, 6)").find("expected string but found int"), std::string::npos);
	// The same wrong key with a valid object: the key's kind is checked whatever the object is.
	EXPECT_NE(error_of("query(o, 6)", vars.get()).find("expected string but found int"), std::string::npos);
}

TEST(evaluation_functions, bind_closure)
{
	const auto closure = formula_test::variables({{"n", variant(100)}});
	const auto vars = formula_test::variables({{"c", variant(closure.get())}, {"n", variant(1)}});
	// f reads n = 1 from the variables, so f(2) is 2 + 1 = 3. g is the same function with c as its
	// closure, where n = 100, so g(2) is 102. Binding leaves f itself unchanged.
	EXPECT_EQ(text_of(run("[f(2), g(2)] where g = bind_closure(f, c) where f = def(x) x + n", *vars).first), "[3,102]");
	// A first argument that is no function gives null, while a closure that is no object is an
	// error.
	EXPECT_EQ(text_of(run("bind_closure(5, c)", *vars).first), "null");
	EXPECT_NE(error_of("bind_closure(def(x) x, 5)").find("expected object but found int"), std::string::npos);
}

TEST(evaluation_functions, delay_until_end_of_loading)
{
	const auto vars = formula_test::variables({{"x", variant(4)}});
	// The result is a placeholder until resolve_delayed runs. Only then is x + 1 evaluated with x
	// = 4, so the text of delayed may be read as 5 only after that call.
	variant delayed = run("delay_until_end_of_loading('x + 1')", *vars).first;
	EXPECT_TRUE(delayed.is_delayed());
	EXPECT_TRUE(run("delay_until_end_of_loading('')", *vars).first.is_null());
	variant::resolve_delayed();
	EXPECT_EQ(text_of(delayed), "5");

	variant v;
	// Even the constant text '1' must not be folded, since the call has to wait for the end of
	// loading.
	EXPECT_FALSE(game_logic::formula(variant("delay_until_end_of_loading('1')")).evaluates_to_constant(v));
	// Variables that nobody shares cannot be kept until loading ends.
	game_logic::map_formula_callable on_stack;
	EXPECT_NE(error_of("delay_until_end_of_loading('1')", &on_stack).find("are not shared"), std::string::npos);
}

TEST(evaluation_functions, debug_makes_a_command)
{
	debug_setting on(true);
	const auto vars = formula_test::variables({{"x", variant(1)}});
	const variant command = run("debug('a', x, [2])", *vars).first;
	// A plain pointer into the object that command holds, so command must stay in scope while it
	// is used.
	const game_logic::debug_command *debug = as_debug_command(command);
	GTEST_ASSERT_NE(debug, nullptr);
	// The arguments are joined by single spaces in their serialized form, which is why 'a' keeps
	// its quotes.
	EXPECT_EQ(debug->text(), "'a' 1 [2]");

	// Nothing is printed until the command runs; each run prints again.
	testing::internal::CaptureStderr();
	vars->execute_command(command);
	vars->execute_command(command);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "CONSOLE: 'a' 1 [2]\nCONSOLE: 'a' 1 [2]\n");

	// At least one argument is required. The -1 in the message stands for no upper limit, as the
	// call with three arguments above shows.
	EXPECT_NE(error_of("debug()").find("'debug': expected between 1 and -1, found 0"), std::string::npos);
}

TEST(evaluation_functions, debug_with_the_setting_off)
{
	const auto vars = formula_test::variables({{"x", variant(1)}});
	// Must come before the calls to run, which both parse and execute, so that the setting is off
	// for both steps.
	debug_setting off(false);
	EXPECT_TRUE(run("debug(x)", *vars).first.is_null());
	// Arguments are not evaluated: this one would fail.
	EXPECT_TRUE(run("debug([1] + x)", *vars).first.is_null());
}

TEST(evaluation_functions, constant_debug_is_folded_by_the_setting_at_parse_time)
{
	// Declared outside the block so that the command can still be examined after the formula is
	// gone and the setting is restored.
	variant folded;
	{
		debug_setting on(true);
		game_logic::formula f{variant("debug('k')")};
		EXPECT_TRUE(f.evaluates_to_constant(folded));
		// Switching the setting off after parsing must change nothing: execute still returns the
		// command that was folded while it was on.
		debug_setting off(false);
		EXPECT_EQ(as_debug_command(f.execute()), as_debug_command(folded));
	}
	// The comparison above would also hold if both pointers were null, so this makes sure that a
	// command was really folded.
	EXPECT_NE(as_debug_command(folded), nullptr);
}

TEST(evaluation_functions, debug_fn)
{
	boost::intrusive_ptr<counting_command> command(new counting_command);
	const auto vars = formula_test::variables({{"cmd", variant(command.get())}, {"x", variant(3)}});
	{
		debug_setting on(true);
		// The first argument is printed and the second is the result: 'm' goes to standard error
		// and 3 * 2 = 6 comes back.
		auto result = run("debug_fn('m', x * 2)", *vars);
		EXPECT_EQ(text_of(result.first), "6");
		EXPECT_EQ(result.second, "CONSOLE: 'm'\n");
		// Lists are walked at any depth shown here: 'a' and the nested x are printed on lines of
		// their own, while cmd, being a command, is run instead of printed.
		result = run("debug_fn(['a', [x, cmd]], x)", *vars);
		EXPECT_EQ(result.second, "CONSOLE: 'a'\nCONSOLE: 3\n");
		EXPECT_EQ(command->runs, 1);
	}
	debug_setting off(false);
	// With the setting off the first argument is not evaluated, since [1] + x would fail, but the
	// second is still returned.
	const auto result = run("debug_fn([1] + x, x)", *vars);
	EXPECT_EQ(text_of(result.first), "3");
	EXPECT_EQ(result.second, "");
}

TEST(evaluation_functions, benchmark)
{
	game_logic::formula constant{variant("benchmark(1 + 1)")};
	variant v;
	// Timing takes a second or more: never while parsing.
	EXPECT_FALSE(constant.evaluates_to_constant(v));

	const auto vars = formula_test::variables({{"x", variant(1)}});
	const auto result = run("benchmark(x + 1)", *vars);
	GTEST_ASSERT_TRUE(result.first.is_string());
	// rfind from position 0 can match only at the very start, so this is a prefix test. The rest
	// of the text holds timings that differ from run to run.
	EXPECT_EQ(result.first.as_string().rfind("BENCH benchmark: ", 0), 0u) << result.first.as_string();
	EXPECT_NE(result.second.find("RUNNING BENCHMARK benchmark..."), std::string::npos);
	// Errors of the expression pass through.
	EXPECT_NE(error_of("benchmark(x + [1])", vars.get()).find("type error"), std::string::npos);
}

TEST(evaluation_functions, benchmark_loop_counts)
{
	const auto vars = formula_test::variables({{"x", variant(1)}});
	game_logic::formula f{variant("x + 1")};
	// Parsing may already have evaluated the expression, so the test compares the difference and
	// not the absolute count.
	const int before = f.expr()->evaluation_count();
	game_logic::benchmark_loop(*f.expr(), *vars, 25);
	EXPECT_EQ(f.expr()->evaluation_count() - before, 25);
}

TEST(evaluation_functions, null)
{
	// The formula language reads "null" as a keyword, so the built-in is
	// reached through the function lookup itself.
	const game_logic::expression_ptr node = game_logic::create_function("null", {}, nullptr, nullptr);
	GTEST_ASSERT_TRUE(node);
	game_logic::map_formula_callable_ptr vars(new game_logic::map_formula_callable);
	EXPECT_TRUE(node->evaluate(*vars).is_null());
	const game_logic::args_list one{new game_logic::variant_expression(variant(1))};
	// Creating the node with a surplus argument succeeds. The count is checked in set_debug_info,
	// which gets the source text and the range 0 to 7, the length of "null(1)", so the failure is
	// caught around that call.
	const game_logic::expression_ptr bad = game_logic::create_function("null", one, nullptr, nullptr);
	const std::string error =
	    formula_test::failure_body(test_support::failure_of([&] { bad->set_debug_info(variant("null(1)"), 0, 7); }));
	EXPECT_NE(error.find("'null': expected between 0 and 0, found 1"), std::string::npos) << error;
}
