#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formula/expression_nodes.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_variable_storage.hpp"
#include "function_test_support.hpp"
#include "functions/assignment_functions.hpp"

namespace
{
using namespace function_test;
using game_logic::formula;
using game_logic::formula_callable;

// An object whose fields are also slots (in the order of `names`), and that
// logs how each write arrived.
class recording_object : public formula_callable
{
public:
	explicit recording_object(std::vector<std::string> names = {}) : names_(std::move(names)) {}

	variant get_value(const std::string &key) const override
	{
		const auto i = values.find(key);
		return i == values.end() ? variant() : i->second;
	}
	variant get_value_by_slot(int slot) const override { return get_value(names_.at(slot)); }
	void set_value(const std::string &key, const variant &value) override
	{
		writes.push_back("name " + key);
		values[key] = value;
	}
	void set_value_by_slot(int slot, const variant &value) override
	{
		writes.push_back("slot " + std::to_string(slot));
		values[names_.at(slot)] = value;
	}

	std::map<std::string, variant> values;
	mutable std::vector<std::string> writes;

private:
	std::vector<std::string> names_;
};

struct AssignmentFunctions : ::testing::Test {
	AssignmentFunctions() : ob(new recording_object(names)), other(new recording_object)
	{
		definition = game_logic::create_callable_definition(names.data(), names.data() + names.size());
		ob->values["x"] = variant(3);
		ob->values["s"] = variant("ab");
		ob->values["obj"] = variant(other.get());
		ob->values["m"] = eval_value("{'a': 1}");
	}

	// Runs the formula against ob, then executes its result against ob.
	variant run(const std::string &text, bool with_definition = true)
	{
		const formula f(variant(text), nullptr, with_definition ? definition.get() : nullptr);
		const variant result = f.execute(*ob);
		ob->execute_command(result);
		return result;
	}

	std::vector<std::string> names = {"x", "s", "obj", "m"};
	game_logic::formula_callable_definition_ptr definition;
	boost::intrusive_ptr<recording_object> ob, other;
};

template <typename T> bool holds(const variant &v)
{
	return v.is_callable() && dynamic_cast<const T *>(v.as_callable());
}

TEST_F(AssignmentFunctions, FieldsNamedInTheDefinitionAreSetBySlot)
{
	EXPECT_TRUE(holds<game_logic::set_by_slot_command>(run("set(x, 5)")));
	EXPECT_TRUE(holds<game_logic::set_by_slot_command>(run("set('s', 'q')")));
	EXPECT_TRUE(holds<game_logic::add_by_slot_command>(run("add(x, 2)")));
	EXPECT_EQ(ob->values["x"], variant(7));
	EXPECT_EQ(ob->values["s"], variant("q"));
	EXPECT_EQ(ob->writes, (std::vector<std::string>{"slot 0", "slot 1", "slot 0"}));
}

TEST_F(AssignmentFunctions, OtherFieldsAreSetByName)
{
	EXPECT_TRUE(holds<game_logic::set_command>(run("set(x, 5)", false)));
	EXPECT_TRUE(holds<game_logic::set_command>(run("set(y, 1)")));
	EXPECT_TRUE(holds<game_logic::add_command>(run("add('y', 2)")));
	EXPECT_TRUE(holds<game_logic::add_command>(run("add(s, 'c')", false)));
	EXPECT_EQ(ob->values["x"], variant(5));
	EXPECT_EQ(ob->values["y"], variant(3));
	EXPECT_EQ(ob->values["s"], variant("abc"));
	EXPECT_EQ(ob->writes, (std::vector<std::string>{"name x", "name y", "name y", "name s"}));
}

TEST_F(AssignmentFunctions, MembersOfOtherObjectsAndMaps)
{
	run("set(obj.hp, 10)");
	run("add(obj, 'hp', 5)");
	EXPECT_EQ(other->values["hp"], variant(15));
	EXPECT_EQ(ob->values.count("hp"), 0u);

	// Map edits land in the shared record: every holder of the map sees them.
	const variant holder = ob->values["m"];
	run("set(m['k'], 1)");
	run("add(m['n'], 1)");
	run("add(m, 'a', 10)");
	run("set(m, 'z', [1])");
	EXPECT_EQ(holder, eval_value("{'a': 11, 'k': 1, 'n': 1, 'z': [1]}"));
	EXPECT_EQ(ob->writes, std::vector<std::string>{});
}

TEST_F(AssignmentFunctions, OneSlotCommandIsReusedWhileNobodyElseHoldsIt)
{
	const formula f(variant("set(x, x + 1)"), nullptr, definition.get());
	const formula_callable *first = f.execute(*ob).as_callable();
	const formula_callable *second = f.execute(*ob).as_callable();
	EXPECT_EQ(first, second);

	// Commands still waiting in a list are different objects with their own values.
	const variant list = run("map([1, 2], set(x, value * 10))");
	GTEST_ASSERT_EQ(list.num_elements(), 2);
	EXPECT_NE(list[0].as_callable(), list[1].as_callable());
	EXPECT_EQ(ob->values["x"], variant(20));
	EXPECT_EQ(ob->writes, (std::vector<std::string>{"slot 0", "slot 0"}));

	const variant kept = f.execute(*ob);
	EXPECT_NE(f.execute(*ob).as_callable(), kept.as_callable());
}

// vars.n, with vars a variable storage described by a definition of its
// names: the write goes to the member's slot, the storage's other variables
// stay; a target that is no storage is written by name.
TEST_F(AssignmentFunctions, MembersOfDescribedVariablesAreWrittenBySlot)
{
	const std::vector<std::string> outer = {"vars"}, inner = {"a", "n"};
	const auto def = game_logic::create_callable_definition(outer.data(), outer.data() + outer.size());
	game_logic::formula_callable_definition::entry *entry = def->get_entry(0);
	entry->owned_definition = game_logic::create_callable_definition(inner.data(), inner.data() + inner.size());
	entry->type_definition = entry->owned_definition.get();

	const game_logic::formula_variable_storage_ptr vars(
	    new game_logic::formula_variable_storage({{"a", variant(1)}, {"n", variant(10)}}));
	const boost::intrusive_ptr<recording_object> self(new recording_object(outer));
	self->values["vars"] = variant(vars.get());
	const char *const texts[] = {"add(vars.n, 5)", "set(vars.a, vars.n * 2)", "add(vars.n, vars.a)"};
	for(const char *text : texts) {
		const formula f(variant(text), nullptr, def.get());
		const variant command = f.execute(*self);
		EXPECT_TRUE(holds<game_logic::named_assignment_command>(command)) << text;
		self->execute_command(command);
	}
	EXPECT_EQ(vars->get_value("a"), variant(30));
	EXPECT_EQ(vars->get_value("n"), variant(45));
	EXPECT_EQ(vars->keys(), inner);

	const boost::intrusive_ptr<recording_object> plain(new recording_object(inner));
	plain->values["n"] = variant(1);
	self->values["vars"] = variant(plain.get());
	const formula f(variant("add(vars.n, 5)"), nullptr, def.get());
	self->execute_command(f.execute(*self));
	EXPECT_EQ(plain->values["n"], variant(6));
	EXPECT_EQ(plain->writes, std::vector<std::string>{"name n"});
}

// A handler's list runs its member commands (vars.n), by-slot commands
// (log) and commands naming a field (z), also as the branch an if chose,
// without making them: each case
// runs the same as the list of commands execute makes, from the same start,
// with the variables a storage (by slot) and a plain object (by name), and
// no command of the list runs before all are evaluated.
TEST_F(AssignmentFunctions, HandlerListsRunMemberCommandsAsTheCommandsWould)
{
	const std::vector<std::string> outer = {"vars", "log", "k"}, inner = {"a", "n"};
	const auto def = game_logic::create_callable_definition(outer.data(), outer.data() + outer.size());
	game_logic::formula_callable_definition::entry *entry = def->get_entry(0);
	entry->owned_definition = game_logic::create_callable_definition(inner.data(), inner.data() + inner.size());
	entry->type_definition = entry->owned_definition.get();

	const struct {
		const char *text;
		size_t deferred;
	} cases[] = {
	    {"[add(vars.n, 5), set(vars.a, vars.n * 2), add(vars.n, vars.a)]", 3},
	    {"[set(vars.a, 7), [add(vars.n, vars.a)], add(vars.a, vars.a), set(log, log + [vars.a])]", 3},
	    {"add(vars.n, vars.n + vars.a)", 1},
	    // More commands than the list first has room for.
	    {"[add(vars.n, 1), add(k, 1), add(vars.a, 2), add(k, k), set(log, [k]), add(vars.n, k), add(vars.a, vars.n), "
	     "add(k, 1), add(log, [vars.n]), set(z, k), add(vars.n, 3)]",
	     11},
	    {"[set(log, [vars.n]), add(vars.n, 1), add(log, [vars.n]), set(vars.n, vars.n - 100), null]", 4},
	    {"[add(k, 2147483647), add(k, k), add(vars.n, 2147483647), if(k > 3, add(k, 1.5), set(k, 0)), "
	     "if(k < 3, set(log, [k])), if(k, [set(k, 1)]), if(vars.n, add(vars.n, k), add(vars.a, 1)), add(log, ['x'])]",
	     6},
	    {"if(k = 5, set(k, 'q'), 3)", 1},
	    {"[set(z, 4), add(z, 2), add('z', k), set(log, [z])]", 4},
	    {"[if(k = 4, set(k, 1)), if(k = 4, 0, add(k, 'q'))]", 1},
	};
	for(const auto &c : cases) {
		const formula f(variant(c.text), nullptr, def.get());
		std::vector<std::string> results[2];
		for(int deferred = 0; deferred != 2; ++deferred) {
			for(bool storage : {true, false}) {
				const boost::intrusive_ptr<recording_object> self(new recording_object(outer));
				const game_logic::formula_variable_storage_ptr vars(
				    new game_logic::formula_variable_storage({{"a", variant(1)}, {"n", variant(10)}}));
				const boost::intrusive_ptr<recording_object> plain(new recording_object(inner));
				plain->values["a"] = variant(1);
				plain->values["n"] = variant(10);
				self->values["vars"] = storage ? variant(vars.get()) : variant(plain.get());
				self->values["log"] = eval_value("[]");
				self->values["k"] = variant(5);
				if(deferred) {
					game_logic::command_list list;
					f.execute_elements(*self, list);
					EXPECT_EQ(
					    std::count_if(list.entries.begin(), list.entries.end(),
					                  [](const game_logic::command_list::entry &e) { return e.apply != nullptr; }),
					    static_cast<std::ptrdiff_t>(c.deferred))
					    << c.text;
					list.run(*self, [&](const variant &command) { return self->execute_command(command); });
				} else {
					self->execute_command(f.execute(*self));
				}
				std::string text;
				self->values["log"].serialize_to_string(text);
				const formula_callable &v = storage ? static_cast<const formula_callable &>(*vars) : *plain;
				text += " a " + v.get_value("a").to_debug_string() + " n " + v.get_value("n").to_debug_string() +
				        " k " + self->values["k"].to_debug_string() + " z " + self->values["z"].to_debug_string();
				for(const std::string &write : self->writes) {
					text += ", self " + write;
				}
				for(const std::string &write : plain->writes) {
					text += ", " + write;
				}
				results[deferred].push_back(text);
			}
		}
		EXPECT_EQ(results[1], results[0]) << c.text;
	}
}

// add's own sum of two ints against the operator's, at the wrapping edges,
// and the kinds it leaves to the operator.
TEST_F(AssignmentFunctions, AddGivesTheOperatorsSum)
{
	const std::pair<const char *, const char *> cases[] = {
	    {"3", "2147483647"}, {"(-2147483647 - 1)", "(-1)"}, {"-5", "2"}, {"3", "1.5"}, {"'a'", "1"}, {"[1]", "[2]"}};
	for(const auto &c : cases) {
		ob->values["x"] = eval_value(c.first);
		run(std::string("add(x, ") + c.second + ")");
		EXPECT_EQ(ob->values["x"], eval_value(std::string(c.first) + " + " + c.second)) << c.first << " + " << c.second;
	}
}

TEST_F(AssignmentFunctions, ConstantAssignmentsFoldIntoOneCommand)
{
	variant constant;
	EXPECT_TRUE(formula(variant("set('x', 5)")).evaluates_to_constant(constant));
	EXPECT_TRUE(holds<game_logic::set_command>(constant));
	EXPECT_FALSE(formula(variant("set(x, y)")).evaluates_to_constant(constant));
}

TEST_F(AssignmentFunctions, BadTargets)
{
	expect_errors(
	    {
	        {"set(1 + 2, 5)", "Trying to set illegal value: 1 + 2"},
	        {"set(f(x), 5)", "Trying to set illegal value: f(x)"},
	        {"set(obj, 5, 10)", "expected string but found int"},
	        {"set(m[1], 5)", "expected string but found int"},
	        {"set(x)", "incorrect number of arguments to function 'set': expected between 2 and 3, found 1"},
	        {"add(x, 1, 2, 3)", "incorrect number of arguments to function 'add': expected between 2 and 3, found 4"},
	    },
	    ob.get());
}

// A holder that is neither an object nor a map (a missing key reads as
// null) leaves the assignment to the object the command runs against; where
// that is refused (the query utility's documents), it is an error naming
// the holder.
TEST_F(AssignmentFunctions, HoldersThatAreNoObjectNorMap)
{
	run("[set(missing.g, 7), add(x.k, 2)]");
	EXPECT_EQ(ob->values["g"], variant(7));
	EXPECT_EQ(ob->values["k"], variant(2));

	const game_logic::nodes::null_holder_refusal_scope refusing;
	expect_errors(
	    {
	        {"set(missing.g, 0)", "Trying to set g on missing, which is null, not an object or a map"},
	        {"add(missing['g'], 1)", "Trying to set g on missing, which is null, not an object or a map"},
	        {"set(x.g, 0)", "Trying to set g on x, which is int, not an object or a map"},
	        {"set(obj.missing.g, 0)", "which is null, not an object or a map"},
	    },
	    ob.get());
	// Objects and maps still take the assignment.
	run("[set(obj.hp, 3), set(m.b, 2)]");
	EXPECT_EQ(other->values["hp"], variant(3));
	EXPECT_EQ(ob->values["m"], eval_value("{'a': 1, 'b': 2}"));
}

// A user-defined function named "set" never replaces the assignment.
TEST_F(AssignmentFunctions, SetCannotBeRedefined)
{
	EXPECT_TRUE(holds<game_logic::set_command>(run("def set(a, b) 7; set(y, 1)")));
	EXPECT_EQ(ob->values["y"], variant(1));
}
} // namespace
