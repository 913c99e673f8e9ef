#pragma once
// The nodes that bind names or make functions at run time: where clauses
// (values computed on first read, cached per evaluation), list
// comprehensions, lambdas (function values that keep the callable they were
// made in as their closure) and calls of function values.
//
// Each keeps the scope object it makes between evaluations and reuses it
// when nothing else holds it, so that evaluating them in a loop allocates
// only the values they produce.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable_definition;

// One where clause: names ascending, their expressions, and the slot of the
// first name (the slot count of the definition in force where it stands).
class where_variables_info : public reference_counted_object
{
public:
	explicit where_variables_info(int base_slot) : base_slot(base_slot) {}
	std::vector<std::string> names;
	std::vector<expression_ptr> entries;
	int base_slot;
};

// The callable a where body runs against.
class where_variables : public formula_callable
{
public:
	where_variables(const formula_callable &enclosing, const boost::intrusive_ptr<const where_variables_info> &info);
	// Points the scope at another evaluation, with an empty cache.
	void reset(const formula_callable *enclosing);

	// The enclosing callable first: a name it answers hides the where name.
	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;

	const formula_callable *enclosing() const { return enclosing_.get(); }

private:
	callable_ref enclosing_;
	boost::intrusive_ptr<const where_variables_info> info_;
	// Null where a name is not computed yet (or computed as null: it is
	// computed again). Once none is null, slot reads see it directly.
	mutable slot_values cache_;
	mutable size_t computed_ = 0;
};

typedef std::map<std::string, expression_ptr> where_clause_table;

// The names of a clause table (ascending) numbered after the definition's
// slots. An empty table fails with "EMPTY WHERE CLAUSE".
std::shared_ptr<formula_callable_definition> build_where_definition(const where_clause_table &table,
                                                                    const formula_callable_definition *def);

namespace nodes
{
class where_expression : public formula_expression
{
public:
	// `def` is the definition the body was parsed against; kept alive for
	// the slot nodes that point into it.
	where_expression(const expression_ptr &body, const boost::intrusive_ptr<where_variables_info> &info,
	                 const std::shared_ptr<const formula_callable_definition> &def = nullptr)
	    : formula_expression("_where"), body_(body), info_(info), def_(def)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr body_;
	boost::intrusive_ptr<where_variables_info> info_;
	std::shared_ptr<const formula_callable_definition> def_;
	mutable boost::intrusive_ptr<where_variables> scope_;
};

class list_comprehension_expression : public formula_expression
{
public:
	list_comprehension_expression(const expression_ptr &result, const std::map<std::string, expression_ptr> &generators,
	                              const std::vector<expression_ptr> &filters, int base_slot,
	                              const std::shared_ptr<const formula_callable_definition> &def);

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr result_;
	std::vector<std::string> names_;
	std::vector<expression_ptr> generators_;
	std::vector<expression_ptr> filters_;
	int base_slot_;
	std::shared_ptr<const formula_callable_definition> def_;
	mutable slot_formula_callable_ptr scope_;
};

class lambda_function_expression : public formula_expression
{
public:
	lambda_function_expression(const std::vector<std::string> &args, const const_formula_ptr &body, int base_slot,
	                           const std::vector<variant> &default_args);

private:
	variant execute(const formula_callable &variables) const override;
	std::vector<std::string> args_;
	const_formula_ptr body_;
	int base_slot_;
	std::vector<variant> default_args_;
};

class function_call_expression : public formula_expression
{
public:
	function_call_expression(const expression_ptr &callee, const std::vector<expression_ptr> &args)
	    : formula_expression("_fn"), callee_(callee), args_(args)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr callee_;
	std::vector<expression_ptr> args_;
};
} // namespace nodes

// Runs a function value's body against its arguments (already completed
// with defaults) over the closure.
variant call_function_value(const formula &body, const formula_callable *closure, int base_slot,
                            const std::vector<variant> &args);
} // namespace game_logic
