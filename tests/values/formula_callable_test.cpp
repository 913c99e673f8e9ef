/*
 * Pins down what formula_callable does when a subclass overrides little: setters, slots,
 * comparison, commands, reference counts and formula creation. Small subclasses stand in for real
 * objects, mostly held by counted handles because variants made from them share ownership.
 */
#include <gtest/gtest.h>

#include "values/formula_callable.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

using namespace value_test;

namespace
{
// Overrides only the lookup by name, so setters and slots fall to the base class.
class reader : public game_logic::formula_callable
{
public:
	explicit reader(bool answers_self = false) : formula_callable(answers_self) {}
	variant get_value(const std::string &key) const override { return key == "x" ? variant(10) : variant(); }
};

// Notes each run and the object it ran on through pointers it does not own; both must outlive the
// command.
class counting_command : public game_logic::command_callable
{
public:
	explicit counting_command(int *runs, game_logic::formula_callable **target) : runs_(runs), target_(target) {}
	void execute(game_logic::formula_callable &target) const override
	{
		++*runs_;
		*target_ = &target;
	}

private:
	int *runs_;
	game_logic::formula_callable **target_;
};
} // namespace

TEST(FormulaCallable, DefaultSettersReportAndGoOn)
{
	const game_logic::formula_callable_ptr obj(new reader);
	testing::internal::CaptureStderr();
	obj->set_value("x", variant(1));
	obj->set_value_by_slot(3, variant(1));
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "ERROR: cannot set key 'x' on object\nERROR: cannot set slot '3' on object\n");
	// The refused write left the value as it was.
	EXPECT_EQ(obj->get_value("x"), variant(10));
}

TEST(FormulaCallable, NoSlots)
{
	const game_logic::formula_callable_ptr obj(new reader);
	EXPECT_EQ(failure_body(failure_of([&] { obj->get_value_by_slot(0); })),
	          "Could not get value by slot from formula callable 0\n");
}

TEST(FormulaCallable, IdentityOrder)
{
	const game_logic::formula_callable_ptr a(new reader), b(new reader);
	const variant va(a.get()), vb(b.get()), copy = va;
	EXPECT_EQ(va, copy);
	EXPECT_NE(va, vb);
	// Objects order by address, and the allocator may place a and b either way round, so the
	// expected order is worked out at run time.
	const variant &lower = a.get() < b.get() ? va : vb;
	const variant &higher = a.get() < b.get() ? vb : va;
	EXPECT_TRUE(lower < higher);
	EXPECT_FALSE(higher < lower);
	EXPECT_EQ(a->do_compare(b.get()), a.get() < b.get() ? -1 : 1);
	EXPECT_EQ(a->do_compare(a.get()), 0);
}

TEST(FormulaCallable, ExecuteCommand)
{
	const game_logic::formula_callable_ptr obj(new reader);
	int runs = 0;
	game_logic::formula_callable *target = nullptr;
	// Values that are not commands, null and ordinary callables included, are accepted and do
	// nothing.
	EXPECT_TRUE(obj->execute_command(variant()));
	EXPECT_TRUE(obj->execute_command(variant(3)));
	EXPECT_TRUE(obj->execute_command(variant(new reader)));
	EXPECT_EQ(runs, 0);
	// The temporary variant holds the only reference to the command, so the run count is kept
	// outside it.
	EXPECT_TRUE(obj->execute_command(variant(new counting_command(&runs, &target))));
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(target, obj.get());
	const game_logic::formula_callable_ptr cmd(new counting_command(&runs, &target));
	EXPECT_EQ(cmd->get_value("x"), variant());
	std::vector<game_logic::callable_input> inputs;
	cmd->get_inputs(&inputs);
	EXPECT_TRUE(inputs.empty());
}

TEST(FormulaCallable, CountsBelongToTheObject)
{
	reader source(true);
	for(int i = 0; i != 5; ++i) {
		source.add_ref();
	}
	// Copying takes the answers_self flag but not the count: the five references are to source,
	// and none of them is to the copy.
	reader copy(source);
	EXPECT_EQ(source.refcount(), 5);
	EXPECT_EQ(copy.refcount(), 0);
	EXPECT_TRUE(copy.answers_self());
	EXPECT_FALSE(reader().answers_self());
}

TEST(FormulaCallable, CreateFormulaGoesToTheFormulaLanguage)
{
	const game_logic::formula_callable_ptr obj(new reader);
	// With no runtime set, creating a formula must fail. The saved one goes back before the fake
	// language is set up.
	const game_logic::formula_runtime *saved = game_logic::set_formula_runtime(nullptr);
	EXPECT_NE(failure_of([&] { obj->create_formula(str("1+")); }), "");
	game_logic::set_formula_runtime(saved);
	value_test::fake_formula_language language;
	// A failure raised while compiling must reach the caller of create_formula with its text
	// intact.
	language.compile_fn = [](const variant &text) -> game_logic::formula_ptr {
		ASSERT_MSG(text.as_string() != "1+", "bad formula");
		return nullptr;
	};
	EXPECT_NE(failure_of([&] { obj->create_formula(str("1+")); }).find("bad formula"), std::string::npos);
}
