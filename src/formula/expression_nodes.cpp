/*
 * Evaluates the nodes of a parsed formula and, where a cheaper node can do the same work, offers
 * it through optimize(). A parent evaluates its operands against a callable that supplies the
 * variables; a dot or bracket node then picks a member out of what its left side yields.
 * Assignments take a second path, evaluate_with_member, which stops one step short of the value
 * and hands back the holder and the member's name. Operators meet in apply_operator, while ints,
 * slot reads and sums onto a running value have shortcuts that must give the same results as the
 * general path. Several nodes note their operands' slots when they are constructed, so operands
 * have to be in their final form before the parent is built.
 */
#include "formula/expression_nodes.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/random.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "values/formula_call_stack.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
namespace nodes
{
// Setting callable_ makes get() return this same object from then on, so the arguments are copied
// once per call however many nodes need them. The copies let a node keep the callable after the
// native frame holding the originals has gone.
const formula_callable &call_arguments::make(const variant *values, unsigned count) const
{
	made_ = new slot_formula_callable;
	made_->set_names(names_);
	made_->values().assign(values, values + count);
	callable_ = made_.get();
	return *made_;
}

namespace
{
variant int_value(bool b)
{
	return variant(b ? 1 : 0);
}

// 32-bit two's complement arithmetic without undefined overflow.
int wrap(int64_t v)
{
	// Going through uint32_t keeps the low 32 bits: 2147483648 becomes -2147483648.
	return static_cast<int>(static_cast<uint32_t>(v));
}
} // namespace

identifier_expression::identifier_expression(const std::string &id, const formula_callable_definition *def,
                                             const expression_ptr &fallback)
    : formula_expression("_id"), id_(id), is_self_(id == "self"), def_(def), fallback_(fallback)
{
}

bool identifier_expression::is_identifier(std::string *id) const
{
	if(id) {
		*id = id_;
	}
	return true;
}

// A null result means there is no replacement and this node stays. That is the case without a
// definition, or when the definition has no slot for the name, so the name is then looked up by
// string at each evaluation.
expression_ptr identifier_expression::optimize() const
{
	if(def_ == nullptr) {
		return expression_ptr();
	}
	const int slot = def_->get_slot(id_);
	if(slot == -1) {
		return expression_ptr();
	}
	ASSERT_MSG(def_->get_entry(slot) != nullptr, "COULD NOT FIND DEFINITION IN SLOT CALLABLE: ", id_);
	return new slot_identifier_expression(slot, id_, def_);
}

const formula_callable_definition *identifier_expression::get_type_definition() const
{
	if(def_ == nullptr) {
		return nullptr;
	}
	const formula_callable_definition::entry *e = def_->get_entry(def_->get_slot(id_));
	return e ? e->type_definition : nullptr;
}

namespace
{
// A callable that answers self is wrapped directly; for others "self" is an ordinary name that the
// lookup has to resolve.
variant self_of(const formula_callable &variables)
{
	return variables.answers_self() ? variant(&variables) : variables.get_value("self");
}
} // namespace

// A bare name used as a target belongs to the current object: for x the result is self, and id
// receives "x".
variant identifier_expression::evaluate_with_member(const formula_callable &variables, std::string &id) const
{
	id = id_;
	return self_of(variables);
}

variant identifier_expression::execute(const formula_callable &variables) const
{
	if(is_self_ && variables.answers_self()) {
		return variant(&variables);
	}
	variant result = variables.get_value(id_);
	// Only null brings in the fallback. A variable holding 0 or an empty list still hides the
	// function of the same name.
	if(result.is_null() && fallback_) {
		return fallback_->evaluate(variables);
	}
	return result;
}

slot_identifier_expression::slot_identifier_expression(int slot, const std::string &id,
                                                       const formula_callable_definition *def)
    : formula_expression("_id"), slot_(slot), plain_read_(false), id_(id), def_(def)
{
	// The shape lets evaluate_operand_in recognise the node and static_cast it without a virtual
	// call, so it must be set on this class only.
	set_shape(node_shape::slot_read);
	const formula_callable_definition::entry *e = def_ ? def_->get_entry(slot_) : nullptr;
	// The entry has to carry the same name as well as the slot; otherwise its plain_read promise
	// would be about a different member.
	plain_read_ = e != nullptr && e->plain_read && e->id == id_;
}

bool slot_identifier_expression::is_identifier(std::string *id) const
{
	if(id) {
		*id = id_;
	}
	return true;
}

const formula_callable_definition *slot_identifier_expression::get_type_definition() const
{
	const formula_callable_definition::entry *e = def_->get_entry(slot_);
	return e ? e->type_definition : nullptr;
}

variant slot_identifier_expression::evaluate_with_member(const formula_callable &variables, std::string &id) const
{
	id = id_;
	return self_of(variables);
}

// The members a list answers to the right of a dot.
class list_callable : public formula_callable
{
public:
	void set_list(const variant &list) { list_ = list; }

	// An unknown member reads as null instead of failing, and so do first and last of an empty
	// list, where indexing would have no element to reach.
	variant get_value(const std::string &key) const override
	{
		const int n = list_.num_elements();
		if(key_is(key, "size")) {
			return variant(n);
		}
		if(key_is(key, "empty")) {
			return int_value(n == 0);
		}
		if(key_is(key, "first")) {
			return n ? list_[size_t(0)] : variant();
		}
		if(key_is(key, "last")) {
			return n ? list_[size_t(n - 1)] : variant();
		}
		return variant();
	}

	void get_inputs(std::vector<callable_input> *inputs) const override
	{
		// These names must stay in step with the ones get_value answers.
		for(const char *name : {"size", "empty", "first", "last"}) {
			callable_input input;
			input.name = name;
			inputs->push_back(input);
		}
	}

private:
	variant list_;
};

// The key is the source text of the right side, made once here. For a map on the left, m.a looks
// up the string "a", and the right node is not evaluated.
dot_expression::dot_expression(const expression_ptr &left, const expression_ptr &right)
    : formula_expression("_dot"), left_(left), right_(right), map_key_(right->str())
{
}

dot_expression::~dot_expression() {}

const formula_callable_definition *dot_expression::get_type_definition() const
{
	return right_->get_type_definition();
}

variant dot_expression::execute(const formula_callable &variables) const
{
	const variant left = left_->evaluate(variables);
	switch(left.type()) {
	case variant::VARIANT_TYPE_CALLABLE:
		return right_->evaluate(*left.as_callable());
	case variant::VARIANT_TYPE_LIST: {
		boost::intrusive_ptr<list_callable> scope;
		// The cached scope is moved out of the node while the right side runs. If that evaluation
		// comes back to this same node, it finds list_scope_ empty and makes its own scope,
		// instead of replacing the list the outer evaluation is still reading.
		if(list_scope_ && list_scope_->refcount() == 1) {
			scope.swap(list_scope_);
		} else {
			scope = new list_callable;
		}
		scope->set_list(left);
		variant result = right_->evaluate(*scope);
		// A count of 1 means the right side kept no reference, so the scope can be reused. The
		// list is dropped first; otherwise the node would keep it alive, and shared, until the
		// next evaluation.
		if(scope->refcount() == 1) {
			scope->set_list(variant());
			list_scope_.swap(scope);
		}
		return result;
	}
	case variant::VARIANT_TYPE_MAP:
		return left[map_key_];
	// Null, numbers, strings and the other kinds pass through unchanged without the right side
	// being evaluated, so a chain of dots starting at null ends as null.
	default:
		return left;
	}
}

// Succeeds only when the right side is already a slot read; on -1 the name is left untouched.
int dot_expression::member_slot(std::string &name) const
{
	const auto *slot = dynamic_cast<const slot_identifier_expression *>(right_.get());
	if(slot == nullptr) {
		return -1;
	}
	slot->is_identifier(&name);
	return slot->slot();
}

null_holder_refusal_scope::null_holder_refusal_scope()
{
	// A count rather than a flag, so that when nested scopes end, refusal stays active until the
	// outermost one is gone.
	++depth_;
}

null_holder_refusal_scope::~null_holder_refusal_scope()
{
	--depth_;
}

void refuse_assignment_target(const variant &target, const formula_expression &holder, const std::string &member)
{
	raise_variant_error("Trying to set " + member + " on " + holder.str() + ", which is " +
	                    variant_type_to_string(target.type()) + ", not an object or a map");
}

variant dot_expression::evaluate_with_member(const formula_callable &variables, std::string &id) const
{
	const variant left = left_->evaluate(variables);
	// With a plain name on the right, the left value is itself the holder: for a.b.c grouped as
	// (a.b).c, the result is the value of a.b and id is "c". Otherwise the right side has to find
	// the holder within the left value, which must then be an object, since it serves as the
	// scope.
	if(right_->is_identifier(&id)) {
		check_assignment_target(left, *left_, id);
		return left;
	}
	if(!left.is_callable()) {
		left.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
	}
	// The right node is entered through evaluate_with_member here, so its frame is pushed by hand
	// for error reports to show it.
	call_stack_scope scope(right_.get());
	return right_->evaluate_with_member(*left.as_callable(), id);
}

namespace
{
// Looks at the node as it stands now. An identifier swapped for a slot read only after its parent
// was built would leave the parent on the slower path.
int slot_read_by(const expression_ptr &node)
{
	const auto *slot_read = dynamic_cast<const slot_identifier_expression *>(node.get());
	return slot_read ? slot_read->slot() : -1;
}

variant read_enclosing_slot(const formula_callable &variables, int slot)
{
	return read_slot(enclosing_slots(variables, slot), slot);
}
} // namespace

square_bracket_expression::square_bracket_expression(const expression_ptr &left, const expression_ptr &key)
    : formula_expression("_sqbr"), left_(left), key_(key), left_slot_(slot_read_by(left)), key_slot_(slot_read_by(key))
{
}

variant square_bracket_expression::execute(const formula_callable &variables) const
{
	// Every other case is out of line, so that this one, a map read in a
	// loop, stays small.
	if(const variant *found = find_shown(variables)) {
		return *found;
	}
	return execute_general(variables);
}

variant square_bracket_expression::execute_general(const formula_callable &variables) const
{
	// The left side may live one scope further out than the key, as m does in m[value] inside a
	// loop, hence the different slot reads.
	const variant left = left_slot_ >= 0 ? read_enclosing_slot(variables, left_slot_) : left_->evaluate(variables);
	const variant key = key_slot_ >= 0 ? read_slot(variables, key_slot_) : key_->evaluate(variables);
	if(left.is_map()) {
		// Copied out at once: the lookup need not keep the map alive for a
		// reference, as operator[] does. A missing key still goes through
		// operator[], which remembers it for the error naming it.
		if(const variant *found = left.get_attr_ptr(key)) {
			return *found;
		}
		return left[key];
	}
	return index_other(left, key);
}

variant square_bracket_expression::index_other(const variant &left, const variant &key) const
{
	if(left.is_callable()) {
		if(!key.is_string()) {
			key.throw_type_error(variant::VARIANT_TYPE_STRING);
		}
		const formula_callable *obj = left.as_callable();
		// Answered here, as the identifier node does, because such an object stands for self
		// without looking the name up.
		if(obj->answers_self() && key.as_string() == "self") {
			return left;
		}
		return obj->get_value(key.as_string());
	}
	if(left.is_list()) {
		return left[key];
	}
	std::cerr << "STACK TRACE FOR ERROR:\n" << get_call_stack() << "\n" << current_formula_message();
	ASSERT_MSG(false, "illegal usage of operator []: called on ", printable_debug_string(left),
	           " value: ", left_->str(), "'\n", debug_location(), "\n");
	return variant();
}

// The key's value becomes the member name: m["a"] yields m with id "a". The entry itself is not
// read, so it need not exist yet.
variant square_bracket_expression::evaluate_with_member(const formula_callable &variables, std::string &id) const
{
	const variant left = left_->evaluate(variables);
	const variant key = key_->evaluate(variables);
	id = key.as_string();
	check_assignment_target(left, *left_, id);
	return left;
}

variant slice_square_bracket_expression::execute(const formula_callable &variables) const
{
	const variant left = left_->evaluate(variables);
	// A missing start means 0 and a missing end means the length. With five elements, [1:-1] turns
	// the end into 5 and takes everything from index 1, while [-2:3] turns the start into 5, past
	// the end, and gives null.
	int start = start_ ? start_->evaluate(variables).as_int() : 0;
	int end = end_ ? end_->evaluate(variables).as_int() : left.num_elements();
	const int n = left.num_elements();
	// A negative bound, read as a huge unsigned number, becomes n.
	if(static_cast<unsigned>(start) > static_cast<unsigned>(n)) {
		start = n;
	}
	if(static_cast<unsigned>(end) > static_cast<unsigned>(n)) {
		end = n;
	}
	ASSERT_MSG(left.is_list(), "illegal usage of operator [:]'\n", debug_location(), "\n");
	// An empty list also slices to null, not to an empty list.
	if(n == 0 || start > end) {
		return variant();
	}
	return left.get_list_slice(start, end);
}

variant unary_operator_expression::execute(const formula_callable &variables) const
{
	const variant v = operand_->evaluate(variables);
	// Every code other than NOT negates.
	return op_ == NOT ? int_value(!v.as_bool()) : -v;
}

namespace
{
// Far more dice than any script rolls; a larger count is a mistake that
// would stall the game for seconds.
constexpr int MAX_DICE = 1000000;

variant roll_dice(const variant &left, const variant &right, const formula_expression *where)
{
	const int faces = right.as_int();
	const int count = left.as_int();
	// Tested before the count, so dice without faces give 0 however many are asked for. A negative
	// count passes the limit below and rolls nothing, which also gives 0.
	if(faces < 1) {
		return variant(0);
	}
	ASSERT_MSG(count <= MAX_DICE, "Too many dice rolled at once: ", count, " (at most ", MAX_DICE, ")\n",
	           where ? where->debug_location() : std::string());
	int sum = 0;
	for(int i = 0; i < count; ++i) {
		// Each die adds 1 to faces, so 3d6 lies between 3 and 18. The sum wraps on overflow, which
		// many dice with very large face counts can reach.
		sum = wrap(int64_t(sum) + rng_generate() % faces + 1);
	}
	return variant(sum);
}

variant membership(const variant &item, const variant &list)
{
	// A right side that is not a list gives null, which differs from the 0 of a list lacking the
	// item.
	if(!list.is_list()) {
		return variant();
	}
	const auto range = list.element_range();
	for(const variant *e = range.first; e != range.second; ++e) {
		if(*e == item) {
			return variant(1);
		}
	}
	return variant(0);
}
} // namespace

// Comparisons of two ints, the commonest operands of conditions and sort
// criteria, skip the general ordering of values.
variant apply_operator(int op, const variant &left, const variant &right, const formula_expression *where)
{
	const bool ints = left.is_int() && right.is_int();
	// The payloads are read before the kinds are known; a and b mean something only where ints is
	// true.
	const int a = left.int_payload(), b = right.int_payload();
	switch(op) {
	case OP_IN:
		return membership(left, right);
	// Both operands have been evaluated by now, so this only chooses one. The choice must match
	// the short-circuit nodes: 3 and 7 gives 7, 0 and 7 gives 0.
	case OP_AND:
		return left.as_bool() ? right : left;
	case OP_OR:
		return left.as_bool() ? left : right;
	case OP_NEQ:
		return int_value(ints ? a != b : left != right);
	case OP_LTE:
		return int_value(ints ? a <= b : left <= right);
	case OP_GTE:
		return int_value(ints ? a >= b : left >= right);
	case OP_MOD:
		return left % right;
	case OP_MUL:
		return left * right;
	case OP_ADD:
		return left + right;
	case OP_SUB:
		return left - right;
	case OP_DIV:
		// Dividing by zero divides by the smallest decimal instead.
		if(right == variant(0)) {
			return left / variant(decimal::from_raw_value(1));
		}
		return left / right;
	case OP_LT:
		return int_value(ints ? a < b : left < right);
	case OP_EQ:
		return int_value(ints ? a == b : left == right);
	case OP_GT:
		return int_value(ints ? a > b : left > right);
	case OP_POW:
		return left ^ right;
	default:
		// OP_DICE lands here, as would a code without a case above.
		return roll_dice(left, right, where);
	}
}

variant operator_expression::execute(const formula_callable &variables) const
{
	return compute_in(callable_scope<false>{variables});
}

namespace
{
// Whether the node reads NAME: from `slot` when that is not -1, else by name.
bool reads_name(const formula_expression &node, const std::string &name, int slot)
{
	// A slot read is matched by its number alone. The same name in another slot is a different
	// variable and must not be taken for the running value.
	if(const auto *by_slot = dynamic_cast<const slot_identifier_expression *>(&node)) {
		return slot != -1 && by_slot->slot() == slot;
	}
	const auto *identifier = dynamic_cast<const identifier_expression *>(&node);
	std::string id;
	return identifier && identifier->is_identifier(&id) && id == name;
}
} // namespace

// Recognises acc + x, the form in which execute_into may extend acc instead of building a new
// value.
bool operator_expression::adds_to(const std::string &name, int slot) const
{
	return op_ == OP_ADD && reads_name(*left_, name, slot);
}

// The mirrored form, x + acc, handled by execute_under. The two are kept apart because the order
// of the operands matters when maps are added.
bool operator_expression::adds_under(const std::string &name, int slot) const
{
	return op_ == OP_ADD && reads_name(*right_, name, slot);
}

void operator_expression::execute_into(const formula_callable &variables, variant &acc) const
{
	// The name reads as acc itself, except for null (which may fall back
	// to a function of the same name): only the counted kinds go in place.
	if(acc.type() < variant::VARIANT_TYPE_LIST) {
		acc = execute(variables);
		return;
	}
	// The operand still sees acc under its name, and any share it keeps
	// stops acc's record from being changed in place.
	right_->evaluate_added_to(variables, acc);
}

void operator_expression::execute_under(const formula_callable &variables, variant &acc) const
{
	// Only a map takes entries beneath its own; the other kinds add as
	// the operator does.
	if(!acc.is_map()) {
		acc = execute(variables);
		return;
	}
	// Evaluated first: an operand that keeps a share of acc stops the edit.
	acc.add_beneath(evaluate_operand(*left_, variables));
}

namespace
{
struct integer_form {
	int op;
	const char *name;
};

// The operators that have an integer node with the constant on the right.
const integer_form *right_constant_form(int op)
{
	static const integer_form forms[] = {
	    {OP_NEQ, "_ne"},  {OP_LTE, "_le"}, {OP_GTE, "_ge"}, {OP_ADD, "_add"}, {OP_SUB, "_sub"},
	    {OP_DIV, "_div"}, {OP_LT, "_lt"},  {OP_EQ, "_eq"},  {OP_GT, "_gt"},   {OP_MUL, "_mul"},
	};
	for(const integer_form &f : forms) {
		if(f.op == op) {
			return &f;
		}
	}
	// Operators such as %, ^, in and dice have no integer form and stay general nodes.
	return nullptr;
}
} // namespace

// A null result keeps the general node. The right side is tried first, so n - 1 becomes an integer
// node with constant 1, while 10 - n stays general because subtraction cannot swap its operands.
expression_ptr operator_expression::optimize() const
{
	if(op_ == OP_AND) {
		return new and_operator_expression(left_, right_);
	}
	if(op_ == OP_OR) {
		return new or_operator_expression(left_, right_);
	}
	variant c;
	if(right_->evaluates_to_constant(c) && c.is_int()) {
		const integer_form *form = right_constant_form(op_);
		// Division by a literal 0 must stay general: apply_operator gives it a special meaning,
		// whereas the integer node would divide by zero.
		if(form == nullptr || (op_ == OP_DIV && c.as_int() == 0)) {
			return expression_ptr();
		}
		return new integer_operator_expression(form->name, op_, left_, c.as_int());
	}
	if(left_->evaluates_to_constant(c) && c.is_int()) {
		// The operands swap places; both operations commute.
		if(op_ == OP_MUL) {
			// For 2 * n the operand is n and the constant 2. The false records that the constant
			// was written first, which execute consults for operands that are not ints.
			return new integer_operator_expression("_mul", op_, right_, c.as_int(), false);
		}
		if(op_ == OP_ADD) {
			return new integer_operator_expression("_add", op_, right_, c.as_int(), false);
		}
	}
	return expression_ptr();
}

variant and_operator_expression::execute(const formula_callable &variables) const
{
	variant left = left_->evaluate(variables);
	// The left value itself is the answer, not 0 or 1, and the right side is not run, so its side
	// effects and errors do not occur.
	if(!left.as_bool()) {
		return left;
	}
	return right_->evaluate(variables);
}

variant or_operator_expression::execute(const formula_callable &variables) const
{
	variant left = left_->evaluate(variables);
	// A true left value is returned as it is, leaving the right side unevaluated.
	if(left.as_bool()) {
		return left;
	}
	return right_->evaluate(variables);
}

integer_operator_expression::integer_operator_expression(const char *name, int op, const expression_ptr &operand,
                                                         int constant, bool operand_on_left)
    : formula_expression(name), op_(op), operand_(operand), constant_(constant), operand_slot_(-1),
      operand_on_left_(operand_on_left), form_(int_form::quotient), outside_(false), factor_(1), addend_(0), low_(0),
      span_(0)
{
	const uint32_t c = uint32_t(constant);
	// Kept in 64 bits so that a constant of INT_MIN minus 1, or INT_MAX plus 1, gives an empty
	// range to detect below instead of overflowing.
	int64_t low = INT_MIN, high = INT_MAX;
	switch(op) {
	case OP_ADD:
		form_ = int_form::linear;
		addend_ = c;
		break;
	case OP_SUB:
		form_ = int_form::linear;
		// Subtraction becomes adding the negated constant modulo 2^32. For n - 3 the addend is
		// 4294967293, and n = 10 gives 4294967303, which wraps to 7.
		addend_ = 0u - c;
		break;
	case OP_MUL:
		form_ = int_form::linear;
		factor_ = c;
		break;
	case OP_EQ:
	case OP_NEQ:
		low = high = constant;
		outside_ = op == OP_NEQ;
		break;
	case OP_LT:
		high = int64_t(constant) - 1;
		break;
	case OP_LTE:
		high = constant;
		break;
	case OP_GT:
		low = int64_t(constant) + 1;
		break;
	case OP_GTE:
		low = constant;
		break;
	default:
		break;
	}
	// Division keeps the initial quotient form and arithmetic is already linear, so what remains
	// is a comparison.
	if(op != OP_DIV && form_ != int_form::linear) {
		form_ = int_form::range;
		if(low > high) {
			// «x < INT_MIN» and «x > INT_MAX» hold for no int.
			low = INT_MIN;
			high = INT_MAX;
			outside_ = !outside_;
		}
		// For n < 2 the range is INT_MIN to 1, so low_ is 2147483648 and span_ 2147483649. An
		// operand of 1 lies at distance 2147483649 and passes; 2 lies at 2147483650 and does not.
		// One unsigned comparison thus tests both ends.
		low_ = uint32_t(low);
		span_ = uint32_t(high - low);
	}
	if(const auto *slot_read = dynamic_cast<const slot_identifier_expression *>(operand.get())) {
		operand_slot_ = slot_read->slot();
		// Set only for a slot operand, because parents seeing this shape pass operand_slot()
		// straight to a slot lookup.
		set_shape(node_shape::integer_operator);
	}
}

variant integer_operator_expression::execute(const formula_callable &variables) const
{
	const variant operand = operand_slot_ >= 0 ? read_slot(variables, operand_slot_) : operand_->evaluate(variables);
	// «list * constant» repeats the list, and the general operator decides
	// what other kinds make of it.
	if(operand.is_decimal() || (op_ == OP_MUL && operand_on_left_ && !operand.is_int())) {
		return apply_operator(op_, operand, variant(constant_));
	}
	return apply_to_int(operand.as_int());
}

variant list_expression::execute(const formula_callable &variables) const
{
	std::vector<variant> result;
	result.reserve(items_.size());
	for(const expression_ptr &item : items_) {
		result.push_back(item->evaluate(variables));
	}
	return variant(&result);
}

void list_expression::execute_elements(const formula_callable &variables, command_list &out) const
{
	// Items go straight into out one after another, so no list value is built for commands that
	// are about to be run.
	add_elements(variables, out);
}

variant map_expression::execute(const formula_callable &variables) const
{
	// During folding this throws, and fold_if_constant catches it and keeps the node; otherwise
	// all evaluations would share one map.
	fail_if_static_context();
	variant_map_type result;
	// Items alternate key and value; a last key without a value is ignored. With a repeated key
	// the later value replaces the earlier one.
	for(size_t i = 0; i + 1 < items_.size(); i += 2) {
		variant key = items_[i]->evaluate(variables);
		result[key] = items_[i + 1]->evaluate(variables);
	}
	return variant(std::move(result));
}

map_expression::map_expression(const expression_list &items)
    : formula_expression("_map"), items_(items), key_slot_(items.size() == 2 ? slot_read_by(items[0]) : -1)
{
}

void map_expression::execute_added_to(const formula_callable &variables, variant &acc) const
{
	// An empty literal or one with several entries is built whole and then added.
	if(items_.size() != 2) {
		acc += execute(variables);
		return;
	}
	fail_if_static_context();
	variant key = key_slot_ >= 0 ? read_slot(variables, key_slot_) : items_[0]->evaluate(variables);
	variant value = evaluate_operand(*items_[1], variables);
	// Evaluated first: an entry that keeps a share of acc stops the edit.
	if(!acc.add_entry_in_place(key, value)) {
		// Key and value are moved only after the in-place attempt has refused them, as both are
		// needed until then.
		add_made_entry(acc, std::move(key), std::move(value));
	}
}

bool map_expression::adds_elements_from(int element_slot) const
{
	// The sign test matters: -1 means no slot on both sides, and comparing alone would take two
	// unknown slots for the same one.
	if(element_slot < 0 || key_slot_ != element_slot) {
		return false;
	}
	const formula_expression &value = *items_[1];
	switch(value.shape()) {
	case node_shape::slot_read:
		return static_cast<const slot_identifier_expression &>(value).slot() == element_slot;
	case node_shape::integer_operator:
		return static_cast<const integer_operator_expression &>(value).operand_slot() == element_slot;
	case node_shape::constant:
		return true;
	default:
		return false;
	}
}

// The caller must have checked adds_elements_from, which vouches for the single entry and for the
// value's shape. It resumes at first plus the returned count, taking that element's step in full.
size_t map_expression::add_elements_here(const formula_expression &step, const variant *first, const variant *last,
                                         variant &acc) const
{
	// Three steps each (the sum, the literal, the value), all before the
	// clock is due: the one that reaches it is taken in full.
	const size_t room = size_t(std::max(formula_detail::steps_until_clock_check - 1, 0)) / 3;
	const size_t n = std::min(size_t(last - first), room);
	if(n == 0 || !acc.is_map() ||
	   reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < formula_detail::stack_floor) {
		return 0;
	}
	call_stack_scope sum_frame(&step);
	call_stack_scope literal_frame(this);
	fail_if_static_context();
	const formula_expression &value_node = *items_[1];
	// The results of enter_inline can be ignored, because room keeps the clock check away and the
	// stack was measured above.
	const auto count_step = [&] {
		step.enter_inline<true>();
		enter_inline<true>();
		value_node.enter_inline<true>();
	};
	const variant *element = first;
	const variant *const end = first + n;
	// The steps of the elements b that takes(b) accepts, each adding the
	// entry b: value_of(b); one it does not accept is taken in full.
	const auto add_each = [&](auto takes, auto value_of) __attribute__((always_inline))
	{
		for(; element != end && takes(*element); ++element) {
			variant value = value_of(*element);
			// A refused element is neither counted nor passed over, so its step is counted once,
			// when the caller takes it in full.
			if(!acc.add_entry_in_place(*element, value)) {
				break;
			}
			count_step();
		}
	};
	const auto any = [](const variant &) { return true; };
	switch(value_node.shape()) {
	case node_shape::integer_operator: {
		const auto &op = static_cast<const integer_operator_expression &>(value_node);
		add_each([](const variant &b) { return b.is_int(); },
		         [&](const variant &b) { return op.apply_to_int(b.int_payload()); });
		break;
	}
	case node_shape::constant: {
		const variant &constant = static_cast<const value_expression &>(value_node).value();
		add_each(any, [&](const variant &) { return constant; });
		break;
	}
	// The remaining shape is the slot read, where the value is the element itself, as in {(b): b}.
	default:
		add_each(any, [](const variant &b) { return b; });
		break;
	}
	return size_t(element - first);
}

void map_expression::add_made_entry(variant &acc, variant &&key, variant &&value)
{
	variant_map_type made;
	made.try_emplace(std::move(key), std::move(value));
	// The ordinary addition of maps, for when acc's record is shared or otherwise cannot be
	// edited.
	acc += variant(std::move(made));
}

function_list_expression::function_list_expression(const std::vector<std::string> &user_names)
    : formula_expression("_function_list"), user_names_(user_names)
{
}

variant function_list_expression::execute(const formula_callable &) const
{
	std::vector<variant> names;
	// Built-ins come first, then the user's names in their given order; a user function named like
	// a built-in appears twice.
	for(const std::string &name : builtin_function_names()) {
		names.emplace_back(name);
	}
	for(const std::string &name : user_names_) {
		names.emplace_back(name);
	}
	return variant(&names);
}
} // namespace nodes
} // namespace game_logic
