#pragma once
// The node kinds of a parsed formula (where clauses, comprehensions,
// lambdas and calls are in scope_expressions.hpp, string literals in
// string_expression.hpp). Private to the formula language: the parser
// builds them, optimize() swaps some for faster ones.
//
// Comparisons, "not", "in" and list "empty" give the ints 1 and 0; "and"
// and "or" give one of their operand values.

#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
class formula_callable_definition;

namespace nodes
{
typedef std::vector<expression_ptr> expression_list;

class null_expression : public formula_expression
{
public:
	null_expression() : formula_expression("_null") {}

private:
	variant execute(const formula_callable &) const override { return variant(); }
};

// Literals and named constants: a value fixed at parse time.
class constant_expression : public value_expression
{
public:
	constant_expression(const char *name, const variant &v) : value_expression(name, v) {}
};

inline expression_ptr integer_expression(int n)
{
	return new constant_expression("_int", variant(n));
}
inline expression_ptr decimal_expression(decimal d)
{
	return new constant_expression("_decimal", variant(d));
}
inline expression_ptr const_identifier_expression(const variant &v)
{
	return new constant_expression("_const_id", v);
}

class identifier_expression : public formula_expression
{
public:
	// `fallback` (may be null) answers when the name reads as null: the
	// function value of a user-defined function of the same name.
	identifier_expression(const std::string &id, const formula_callable_definition *def,
	                      const expression_ptr &fallback = expression_ptr());
	bool is_identifier(std::string *id) const override;
	expression_ptr optimize() const override;
	const formula_callable_definition *get_type_definition() const override;
	variant evaluate_with_member(const formula_callable &variables, std::string &id) const override;

private:
	variant execute(const formula_callable &variables) const override;
	std::string id_;
	bool is_self_;
	const formula_callable_definition *def_;
	expression_ptr fallback_;
};

class slot_identifier_expression : public formula_expression
{
public:
	slot_identifier_expression(int slot, const std::string &id, const formula_callable_definition *def);
	bool is_identifier(std::string *id) const override;
	const formula_callable_definition *get_type_definition() const override;
	variant evaluate_with_member(const formula_callable &variables, std::string &id) const override;
	int slot() const { return slot_; }
	// Whether the definition says reading the slot evaluates nothing and
	// cannot fail (formula_callable_definition::entry::plain_read).
	bool plain_read() const { return plain_read_; }

private:
	variant execute(const formula_callable &variables) const override { return read_slot(variables, slot_); }
	int slot_;
	bool plain_read_;
	std::string id_;
	const formula_callable_definition *def_;
};

class list_callable;

class dot_expression : public formula_expression
{
public:
	dot_expression(const expression_ptr &left, const expression_ptr &right);
	~dot_expression() override;
	const formula_callable_definition *get_type_definition() const override;
	variant evaluate_with_member(const formula_callable &variables, std::string &id) const override;
	const expression_ptr &left() const { return left_; }
	// The slot the member has in the left side's definition, or -1; `name`
	// receives the member's name.
	int member_slot(std::string &name) const;

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr left_, right_;
	// The key a map on the left is looked up with: the member as written.
	variant map_key_;
	// Reused while nobody else holds it, so that «list.size» allocates nothing.
	mutable boost::intrusive_ptr<list_callable> list_scope_;
};

// The callable to read the slot from, going on inline to the enclosing
// scope once: «m[value]» in a loop reads m from the scope around the loop's
// own.
inline const formula_callable &enclosing_slots(const formula_callable &variables, int slot)
{
	const formula_callable *lower = variables.lower_slots();
	return lower != nullptr && slot < variables.direct_base() ? *lower : variables;
}

class square_bracket_expression : public formula_expression
{
public:
	square_bracket_expression(const expression_ptr &left, const expression_ptr &key);
	variant evaluate_with_member(const formula_callable &variables, std::string &id) const override;

	// The value the node yields, for a loop evaluating it at every step
	// («map(list, m[value])») in its own code: where both operands are slots
	// shown directly and the map holds the key, the node's bookkeeping is
	// done here, as for a leaf (the lookup can neither fail nor run code),
	// and the entry's value is pointed at, valid until the loop runs code.
	// Null, with nothing done, where the loop must evaluate the node.
	__attribute__((always_inline)) const variant *find_here(const formula_callable &variables) const
	{
		const variant *found = find_shown(variables);
		return found != nullptr && enter_inline() ? found : nullptr;
	}
	// Where both operands are slots shown directly, the places find_here
	// reads the map and the key from: they hold whatever those slots hold
	// until the loop runs code, so a loop may look up *key in *map itself
	// (with enter_inline) while it runs none. False otherwise.
	bool shown_operands(const formula_callable &variables, const variant *&map, const variant *&key) const
	{
		if(left_slot_ < 0 || key_slot_ < 0) {
			return false;
		}
		map = direct_slot(enclosing_slots(variables, left_slot_), left_slot_);
		key = map != nullptr ? direct_slot(variables, key_slot_) : nullptr;
		return key != nullptr;
	}

private:
	// Both operands shown directly: the map is looked into where it stands,
	// without taking a share of it, and no code runs between the two reads
	// that could move either. The value of the key, or null.
	__attribute__((always_inline)) const variant *find_shown(const formula_callable &variables) const
	{
		if(left_slot_ < 0 || key_slot_ < 0) {
			return nullptr;
		}
		const variant *m = direct_slot(enclosing_slots(variables, left_slot_), left_slot_);
		const variant *k = m != nullptr ? direct_slot(variables, key_slot_) : nullptr;
		return k != nullptr ? m->get_attr_ptr(*k) : nullptr;
	}

	variant execute(const formula_callable &variables) const override;
	__attribute__((noinline)) variant execute_general(const formula_callable &variables) const;
	// Objects, lists and errors.
	variant index_other(const variant &left, const variant &key) const;
	expression_ptr left_, key_;
	// The slots when the operands are slot reads («m[value]» in a loop),
	// read here directly; -1 otherwise.
	int left_slot_, key_slot_;
};

class slice_square_bracket_expression : public formula_expression
{
public:
	// start and end may be null.
	slice_square_bracket_expression(const expression_ptr &left, const expression_ptr &start, const expression_ptr &end)
	    : formula_expression("_slice_sqbr"), left_(left), start_(start), end_(end)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr left_, start_, end_;
};

class unary_operator_expression : public formula_expression
{
public:
	enum { NOT = 0, NEGATE = 1 };
	unary_operator_expression(int op, const expression_ptr &operand)
	    : formula_expression("_unary"), op_(op), operand_(operand)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	int op_;
	expression_ptr operand_;
};

// Operator codes: the word and two-character operators are small numbers,
// every one-character operator its character code ("d" is 100).
enum operator_code {
	OP_IN = 0,
	OP_AND = 1,
	OP_OR = 2,
	OP_NEQ = 3,
	OP_LTE = 4,
	OP_GTE = 5,
	OP_MOD = '%',
	OP_MUL = '*',
	OP_ADD = '+',
	OP_SUB = '-',
	OP_DIV = '/',
	OP_LT = '<',
	OP_EQ = '=',
	OP_GT = '>',
	OP_POW = '^',
	OP_DICE = 'd',
};

// Both operands are always evaluated; optimize() turns "and" and "or" into
// short-circuit nodes and operators with an int constant into integer nodes.
class operator_expression : public formula_expression
{
public:
	operator_expression(int op, const expression_ptr &left, const expression_ptr &right)
	    : formula_expression("_op"), op_(op), left_(left), right_(right)
	{
		set_compound(compound_kind::binary_operator);
	}
	expression_ptr optimize() const override;
	bool adds_to(const std::string &name, int slot) const override;
	bool adds_under(const std::string &name, int slot) const override;
	int op() const { return op_; }
	const expression_ptr &left() const { return left_; }
	const expression_ptr &right() const { return right_; }
	// What execute does, for a parent that inlines it (evaluate_branch_in).
	template <typename Scope> variant compute_in(const Scope &scope) const;

private:
	variant execute(const formula_callable &variables) const override;
	// Only called where adds_to holds for the name acc is read by.
	void execute_into(const formula_callable &variables, variant &acc) const override;
	// Only called where adds_under holds for the name acc is read by.
	void execute_under(const formula_callable &variables, variant &acc) const override;
	int op_;
	expression_ptr left_, right_;
};

// The value of "op" applied to two values, as the operator node computes it;
// `where` (may be null) is the node whose location a failure names.
variant apply_operator(int op, const variant &left, const variant &right, const formula_expression *where = nullptr);

class and_operator_expression : public formula_expression
{
public:
	and_operator_expression(const expression_ptr &left, const expression_ptr &right)
	    : formula_expression("_and"), left_(left), right_(right)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr left_, right_;
};

class or_operator_expression : public formula_expression
{
public:
	or_operator_expression(const expression_ptr &left, const expression_ptr &right)
	    : formula_expression("_or"), left_(left), right_(right)
	{
	}

private:
	variant execute(const formula_callable &variables) const override;
	expression_ptr left_, right_;
};

// An operator with an int constant, computed in wrapping 32-bit arithmetic
// unless the operand is a decimal.
class integer_operator_expression : public formula_expression
{
public:
	integer_operator_expression(const char *name, int op, const expression_ptr &operand, int constant,
	                            bool operand_on_left = true);

	// The operand's slot when it is a slot read, else -1.
	int operand_slot() const { return operand_slot_; }
	// The value for an int operand.
	variant apply_to_int(int operand) const
	{
		switch(form_) {
		case int_form::linear:
			return variant(int(uint32_t(operand) * factor_ + addend_));
		case int_form::range:
			return variant(in_range(operand) ? 1 : 0);
		default:
			// The node exists only for a non-zero constant; INT_MIN / -1 wraps.
			return variant(wrap_int(int64_t(operand) / constant_));
		}
	}
	// apply_to_int(operand).as_bool(), without making the value.
	bool truth_for_int(int operand) const
	{
		switch(form_) {
		case int_form::linear:
			return uint32_t(operand) * factor_ + addend_ != 0;
		case int_form::range:
			return in_range(operand);
		default:
			return wrap_int(int64_t(operand) / constant_) != 0;
		}
	}

private:
	// 32-bit two's complement arithmetic without undefined overflow.
	static int wrap_int(int64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }
	// How apply_to_int computes the operator, worked out when the node is
	// made: + - * as operand * factor_ + addend_ in wrapping arithmetic; a
	// comparison as whether the operand lies in [low_, low_ + span_]
	// (compared as unsigned distances from low_), or outside it when
	// outside_; / as a division.
	enum class int_form : unsigned char { linear, range, quotient };
	bool in_range(int operand) const { return (uint32_t(operand) - low_ <= span_) != outside_; }
	variant execute(const formula_callable &variables) const override;
	int op_;
	expression_ptr operand_;
	int constant_;
	// The slot when the operand is a slot read («n - 1» in a function
	// body), read here directly; -1 otherwise.
	int operand_slot_;
	// «operand op constant», not «constant op operand».
	bool operand_on_left_;
	int_form form_;
	bool outside_;
	uint32_t factor_, addend_, low_, span_;
};

// Where a parent that computes nodes in its own native frame
// (evaluate_operand and the functions below) finds the slots they read, and
// whether that frame was measured against the stack floor already
// (frame_checked, see formula_expression::evaluate_in_frame); variables()
// is the callable a node evaluated the general way runs against.
//
// The caller's variables, read as read_slot reads them directly.
template <bool FrameChecked> struct callable_scope {
	static constexpr bool frame_checked = FrameChecked;
	const formula_callable &callable;
	__attribute__((always_inline)) const variant *find(int slot) const { return direct_slot(callable, slot); }
	const formula_callable &variables() const { return callable; }
};

// The callable through which the nodes of a plain call's body that are
// evaluated the general way read the call's arguments: the callable the
// call keeps its arguments in, or, for arguments kept in the call's native
// frame alone, one made when first needed that holds copies of them (names
// from `names`, slots from 0), and is let go when the call ends.
class call_arguments
{
public:
	explicit call_arguments(const formula_callable &frame) : callable_(&frame), names_(nullptr) {}
	explicit call_arguments(const std::vector<std::string> &names) : callable_(nullptr), names_(&names) {}
	call_arguments(const call_arguments &) = delete;
	call_arguments &operator=(const call_arguments &) = delete;

	__attribute__((always_inline)) const formula_callable &get(const variant *values, unsigned count) const
	{
		return callable_ != nullptr ? *callable_ : make(values, count);
	}

private:
	__attribute__((noinline)) const formula_callable &make(const variant *values, unsigned count) const;
	mutable const formula_callable *callable_;
	mutable slot_formula_callable_ptr made_;
	const std::vector<std::string> *names_;
};

// The arguments of a plain call of a user function, in the call's own
// native frame, measured when the call began: the `count` values at
// `values`, slots from 0, which do not move while the body runs, read here
// without a callable; `arguments` answers them as a callable.
struct argument_scope {
	static constexpr bool frame_checked = true;
	const variant *values;
	unsigned count;
	const call_arguments &arguments;
	__attribute__((always_inline)) const variant *find(int slot) const
	{
		return unsigned(slot) < count ? values + slot : nullptr;
	}
	const formula_callable &variables() const { return arguments.get(values, count); }
};

// node.evaluate(caller.variables()) for the call of a user-defined function
// (shape user_call): a direct call, which does evaluate's bookkeeping in the
// call's own native frame. From the body of a plain call, the arguments are
// read from the caller's frame as `caller` shows it.
variant evaluate_user_call(const formula_expression &node, const formula_callable &variables);
variant evaluate_user_call(const formula_expression &node, const argument_scope &caller);
template <bool FrameChecked>
__attribute__((always_inline)) inline variant evaluate_user_call(const formula_expression &node,
                                                                 const callable_scope<FrameChecked> &caller)
{
	return evaluate_user_call(node, caller.callable);
}

// The value of `node` as node->evaluate(scope.variables()) gives it, for a
// parent that evaluates its operands: a constant, a slot read shown
// directly and an integer operator over such a slot holding an int are
// computed here, without a call; any other node, or any other case, goes
// through evaluate. These kinds are leaves that cannot fail on those values.
// Counted as for formula_expression::evaluate_in_frame.
template <bool Counted = false, typename Scope>
__attribute__((always_inline)) inline variant evaluate_operand_in(const formula_expression &node, const Scope &scope)
{
	constexpr bool checked = Scope::frame_checked;
	switch(node.shape()) {
	case formula_expression::node_shape::slot_read: {
		const variant *value = scope.find(static_cast<const slot_identifier_expression &>(node).slot());
		if(value != nullptr && node.enter_inline<checked, Counted>()) {
			return *value;
		}
		break;
	}
	case formula_expression::node_shape::integer_operator: {
		const auto &op = static_cast<const integer_operator_expression &>(node);
		const variant *value = scope.find(op.operand_slot());
		if(value != nullptr && value->is_int() && node.enter_inline<checked, Counted>()) {
			return op.apply_to_int(value->int_payload());
		}
		break;
	}
	default:
		// Tested apart, after the shapes of arithmetic («fib(n - 1)»).
		if(node.shape() == formula_expression::node_shape::constant && node.enter_inline<checked, Counted>()) {
			return static_cast<const value_expression &>(node).value();
		}
		// A call takes its own step, so not when it was taken for it.
		if(!Counted && node.shape() == formula_expression::node_shape::user_call) {
			return evaluate_user_call(node, scope);
		}
		break;
	}
	return node.evaluate_in_frame<checked, Counted>(scope.variables());
}

__attribute__((always_inline)) inline variant evaluate_operand(const formula_expression &node,
                                                               const formula_callable &variables)
{
	return evaluate_operand_in(node, callable_scope<false>{variables});
}

// evaluate_operand_in(node, scope).as_bool(), for a condition: an integer
// operator over a slot holding an int («n < 2») answers without a value made.
template <bool Counted = false, typename Scope>
__attribute__((always_inline)) inline bool evaluate_condition_in(const formula_expression &node, const Scope &scope)
{
	if(node.shape() == formula_expression::node_shape::integer_operator) {
		const auto &op = static_cast<const integer_operator_expression &>(node);
		const variant *value = scope.find(op.operand_slot());
		if(value != nullptr && value->is_int() && node.enter_inline<Scope::frame_checked, Counted>()) {
			return op.truth_for_int(value->int_payload());
		}
	}
	return evaluate_operand_in<Counted>(node, scope).as_bool();
}

__attribute__((always_inline)) inline bool evaluate_condition(const formula_expression &node,
                                                              const formula_callable &variables)
{
	return evaluate_condition_in(node, callable_scope<false>{variables});
}

// The value of `node` as node->evaluate(scope.variables()) gives it, for a
// parent that chooses it as its value (a branch of an if): an operator is
// run here with evaluate's bookkeeping but without its call, so that a
// function body «if(n < 2, n, f(n - 1) + f(n - 2))» runs in one native
// frame per call; every other node goes to evaluate_operand_in.
template <typename Scope>
__attribute__((always_inline)) inline variant evaluate_branch_in(const formula_expression &node, const Scope &scope)
{
	if(node.compound() == formula_expression::compound_kind::binary_operator) {
		const auto &op = static_cast<const operator_expression &>(node);
		return node.evaluate_as<Scope::frame_checked>([&]() __attribute__((always_inline)) {
			return op.compute_in(scope);
		});
	}
	return evaluate_operand_in(node, scope);
}

// The commonest arithmetic, inline: «fib(n-1) + fib(n-2)».
template <typename Scope>
__attribute__((always_inline)) inline variant operator_expression::compute_in(const Scope &scope) const
{
	const variant left = evaluate_operand_in(*left_, scope);
	const variant right = evaluate_operand_in(*right_, scope);
	if(left.is_int() && right.is_int()) {
		const uint32_t a = uint32_t(left.int_payload()), b = uint32_t(right.int_payload());
		if(op_ == OP_ADD) {
			return variant(int(a + b));
		}
		if(op_ == OP_SUB) {
			return variant(int(a - b));
		}
		if(op_ == OP_MUL) {
			return variant(int(a * b));
		}
	}
	return apply_operator(op_, left, right, this);
}

// evaluate_operand for the operands of a handler's commands (the target
// and value of add and set, the condition of an if whose command is run):
// a slot read that the callable answers itself (an object's field: vars,
// is_standing) is also the node's own read, with evaluate's bookkeeping
// but without its virtual call. Kept apart from evaluate_operand, which
// arithmetic inlines everywhere.
__attribute__((always_inline)) inline variant evaluate_field_operand(const formula_expression &node,
                                                                     const formula_callable &variables)
{
	if(node.shape() == formula_expression::node_shape::slot_read) {
		const int slot = static_cast<const slot_identifier_expression &>(node).slot();
		const variant *value = direct_slot(variables, slot);
		if(value != nullptr && node.enter_inline()) {
			return *value;
		}
		return node.evaluate_as([&] { return read_slot(variables, slot); });
	}
	return evaluate_operand(node, variables);
}

// An assignment through holder.member (or holder[member]) whose holder is
// neither an object nor a map sets the member on the object the command
// runs against, as a null target does (scripts rely on it: the built-in
// shaders set "uniforms.u_color" on a program that answers null). While a
// scope of this kind lives such an assignment is refused instead: the query
// utility holds one, so that a key missing from a document never becomes a
// key of the document itself. Main thread only.
class null_holder_refusal_scope
{
public:
	null_holder_refusal_scope();
	~null_holder_refusal_scope();
	null_holder_refusal_scope(const null_holder_refusal_scope &) = delete;
	null_holder_refusal_scope &operator=(const null_holder_refusal_scope &) = delete;
	static bool active() { return depth_ > 0; }

private:
	static inline int depth_ = 0;
};

[[noreturn]] void refuse_assignment_target(const variant &target, const formula_expression &holder,
                                           const std::string &member);
// Inline for the handlers' hot add(vars.n, 1): one test of the kind.
__attribute__((always_inline)) inline void
check_assignment_target(const variant &target, const formula_expression &holder, const std::string &member)
{
	if(__builtin_expect(!target.is_callable() && !target.is_map(), 0) && null_holder_refusal_scope::active()) {
		refuse_assignment_target(target, holder, member);
	}
}

class list_expression : public formula_expression
{
public:
	explicit list_expression(const expression_list &items) : formula_expression("_list"), items_(items)
	{
		set_compound(compound_kind::list);
	}

	// What execute_elements does, for a caller that knows the node is a
	// list and runs it with evaluate's bookkeeping itself (a handler's root).
	void add_elements(const formula_callable &variables, command_list &out) const
	{
		for(const expression_ptr &item : items_) {
			item->evaluate_item(variables, out);
		}
	}
	const expression_list &items() const { return items_; }

private:
	variant execute(const formula_callable &variables) const override;
	void execute_elements(const formula_callable &variables, command_list &out) const override;
	expression_list items_;
};

// Never folded: each evaluation makes a fresh map.
class map_expression : public formula_expression
{
public:
	explicit map_expression(const expression_list &items);

	// The node's part of «a + {(k): v}» for a loop that keeps its running
	// value in acc and adds the literal to it at every step
	// («fold(list, a + {(b): b * 2})»), computed in the loop's own code:
	// with a single entry whose key is a slot shown directly, the node's
	// bookkeeping and frame, the value evaluated, and the entry added to the
	// map acc alone holds in place (else as evaluate_added_to adds it).
	// False, with nothing done, where the loop must call evaluate_added_to.
	__attribute__((always_inline)) bool add_entry_here(const formula_callable &variables, variant &acc) const
	{
		const variant *key = key_slot_ >= 0 ? direct_slot(variables, key_slot_) : nullptr;
		if(key == nullptr || !enter_inline()) {
			return false;
		}
		call_stack_scope scope(this);
		fail_if_static_context();
		variant k = *key;
		variant value = evaluate_operand(*items_[1], variables);
		// Evaluated first: an entry that keeps a share of acc stops the edit.
		if(!acc.add_entry_in_place(k, value)) {
			add_made_entry(acc, std::move(k), std::move(value));
		}
		return true;
	}

	// Whether add_elements_here can take the steps of «a + {(b): v}» with b
	// read from `element_slot`: the key is b, the value b, an integer
	// operator over b or a constant.
	bool adds_elements_from(int element_slot) const;
	// The steps «a + {(b): v}» (adds_elements_from(element_slot) holds, and
	// `step` is the sum) for the elements [first, last) taken as b in turn,
	// in the loop's own code: every step counts the evaluations of the sum,
	// the literal and the value, as one taken by add_entry_here does, and
	// adds its entry to the map acc alone holds; the frames of the sum and
	// the literal stay pushed while the steps run. Stops before the clock
	// check falls due, and before an element whose step must be taken in
	// full (an operator over a value that is not an int, or an entry that
	// cannot go in place). Answers how many steps were taken, 0 if none.
	size_t add_elements_here(const formula_expression &step, const variant *first, const variant *last,
	                         variant &acc) const;

private:
	variant execute(const formula_callable &variables) const override;
	// One entry goes into acc's record directly when acc may change in place.
	void execute_added_to(const formula_callable &variables, variant &acc) const override;
	// acc + {key: value} where acc cannot change in place; out of line.
	__attribute__((noinline)) static void add_made_entry(variant &acc, variant &&key, variant &&value);
	expression_list items_;
	// The slot when the map has one entry whose key is a slot read
	// («{(b): ...}» in a fold), read here directly; -1 otherwise.
	int key_slot_;
};

// The names of the core built-ins and of the symbol table's functions. The
// names are taken when the node is made: symbol tables may be gone by the
// time the formula runs.
class function_list_expression : public formula_expression
{
public:
	explicit function_list_expression(const std::vector<std::string> &user_names);

private:
	variant execute(const formula_callable &variables) const override;
	std::vector<std::string> user_names_;
};
} // namespace nodes
} // namespace game_logic
