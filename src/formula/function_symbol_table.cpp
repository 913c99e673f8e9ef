#include "formula/function_symbol_table.hpp"

#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/scope_expressions.hpp"

namespace game_logic
{
function_symbol_table::function_symbol_table() : backup_(nullptr) {}

function_symbol_table::~function_symbol_table() {}

void function_symbol_table::add_function(const std::string &name, const_formula_ptr formula,
                                         const_formula_ptr precondition, const std::vector<std::string> &args,
                                         const std::vector<variant> &default_args)
{
	functions_[name] = formula_function{name, formula, precondition, args, default_args};
}

expression_ptr function_symbol_table::create_function(const std::string &name, const args_list &args,
                                                      const formula_callable_definition *def) const
{
	const auto i = functions_.find(name);
	if(i != functions_.end()) {
		return generate_function_expression(i->second, args);
	}
	return backup_ ? backup_->create_function(name, args, def) : expression_ptr();
}

const formula_function *function_symbol_table::get_function(const std::string &name) const
{
	const auto i = functions_.find(name);
	return i == functions_.end() ? nullptr : &i->second;
}

std::vector<std::string> function_symbol_table::get_function_names() const
{
	std::vector<std::string> names;
	for(const auto &f : functions_) {
		names.push_back(f.first);
	}
	return names;
}

recursive_function_symbol_table::recursive_function_symbol_table(const std::string &name,
                                                                 const std::vector<std::string> &args,
                                                                 const std::vector<variant> &default_args,
                                                                 function_symbol_table *backup,
                                                                 const formula_callable_definition *closure_definition)
    : name_(name), stub_{name, nullptr, nullptr, args, default_args}, backup_table_(backup),
      closure_definition_(closure_definition)
{
}

recursive_function_symbol_table::~recursive_function_symbol_table() {}

expression_ptr recursive_function_symbol_table::create_function(const std::string &name, const args_list &args,
                                                                const formula_callable_definition *def) const
{
	if(name == name_) {
		expression_ptr e = generate_function_expression(stub_, args);
		boost::intrusive_ptr<formula_function_expression> call(static_cast<formula_function_expression *>(e.get()));
		if(closure_definition_) {
			call->set_base_slot(closure_definition_->num_slots());
		}
		expr_.push_back(call);
		return e;
	}
	return backup_table_ ? backup_table_->create_function(name, args, def) : expression_ptr();
}

void recursive_function_symbol_table::resolve_recursive_calls(const_formula_ptr f)
{
	for(const auto &call : expr_) {
		call->set_recursive_formula(f.get());
	}
}

expression_ptr generate_function_expression(const formula_function &fn, const args_list &args_input)
{
	args_list args = args_input;
	const int a = static_cast<int>(fn.args.size());
	const int d = static_cast<int>(fn.default_args.size());
	if(static_cast<int>(args.size()) + d >= a) {
		while(static_cast<int>(args.size()) < a) {
			const int index = static_cast<int>(args.size()) - (a - d);
			ASSERT_MSG(index >= 0 && index < d, "INVALID INDEX INTO DEFAULT ARGS: ", index, " / ", d);
			args.push_back(new variant_expression(fn.default_args[index]));
		}
	}
	return new formula_function_expression(fn.name, args, fn.formula, fn.precondition, fn.args);
}

namespace
{
// The innermost user-function call being executed (null outside every
// call), and whether a recursion is being unrolled. Both return to idle on
// every exit. Read on every call of a user function: plain statics, which
// need no initialisation check.
const formula_function_expression *innermost_user_call = nullptr;

bool &unrolling_recursion()
{
	static bool unrolling = false;
	return unrolling;
}

// Two and a half times the deepest recursion the formula benchmarks need.
// Argument callables kept for reuse per call node: one per level of a
// recursion as deep as this runs without allocating.
constexpr size_t MAX_SPARE_CALLABLES = 64;

constexpr size_t MAX_UNROLLED_LEVELS = 250000;

// The most arguments a call keeps in its native frame (see in_frame_).
constexpr size_t MAX_FRAME_ARGUMENTS = 4;

// The arguments a call keeps in its native frame: `made` of them, from the
// first, are values.
struct frame_arguments {
	frame_arguments() = default;
	frame_arguments(const frame_arguments &) = delete;
	frame_arguments &operator=(const frame_arguments &) = delete;
	~frame_arguments()
	{
		for(size_t i = 0; i != made; ++i) {
			data()[i].~variant();
		}
	}
	variant *data() { return reinterpret_cast<variant *>(storage); }

	alignas(variant) unsigned char storage[MAX_FRAME_ARGUMENTS * sizeof(variant)];
	size_t made = 0;
};

// Makes a call the innermost one for its lifetime, then restores the caller.
class user_call_scope
{
public:
	explicit user_call_scope(const formula_function_expression *e) : caller_(innermost_user_call)
	{
		innermost_user_call = e;
	}
	~user_call_scope() { innermost_user_call = caller_; }
	user_call_scope(const user_call_scope &) = delete;
	user_call_scope &operator=(const user_call_scope &) = delete;

private:
	const formula_function_expression *caller_;
};

struct unrolling_scope {
	unrolling_scope() { unrolling_recursion() = true; }
	~unrolling_scope() { unrolling_recursion() = false; }
};

std::vector<std::string> without_star(std::vector<std::string> names, int &star)
{
	star = -1;
	for(size_t i = 0; i != names.size(); ++i) {
		if(!names[i].empty() && names[i].back() == '*') {
			names[i].pop_back();
			star = static_cast<int>(i);
			break;
		}
	}
	return names;
}
} // namespace

formula_function_expression::formula_function_expression(const std::string &name, const args_list &args,
                                                         const_formula_ptr formula, const_formula_ptr precondition,
                                                         const std::vector<std::string> &arg_names)
    : function_expression(name, args, static_cast<int>(arg_names.size()), static_cast<int>(arg_names.size())),
      formula_(formula), body_(formula.get()), precondition_(precondition),
      arg_names_(without_star(arg_names, star_arg_)), fed_for_(nullptr), base_slot_(0),
      plain_signature_(precondition == nullptr && star_arg_ < 0), plain_(false), in_frame_(false), counted_steps_(0),
      plain_depth_(0)
{
	set_shape(node_shape::user_call);
	set_recursive_formula(body_);
}

namespace
{
// Whether nodes::evaluate_operand_in computes `node` itself (when its value
// allows), and it evaluates no other node either way.
bool is_leaf(const formula_expression &node)
{
	switch(node.shape()) {
	case formula_expression::node_shape::slot_read:
	case formula_expression::node_shape::constant:
		return true;
	case formula_expression::node_shape::integer_operator:
		return static_cast<const nodes::integer_operator_expression &>(node).operand_slot() >= 0;
	default:
		return false;
	}
}

// Whether `node`, evaluated as an operand (nodes::evaluate_operand_in),
// reads its slots only through the scope: a leaf, or a call with such
// arguments (the callee's body runs against its own arguments).
bool read_in_frame(const formula_expression &node)
{
	if(node.shape() != formula_expression::node_shape::user_call) {
		return is_leaf(node);
	}
	for(const expression_ptr &arg : static_cast<const function_expression &>(node).args()) {
		if(!read_in_frame(*arg)) {
			return false;
		}
	}
	return true;
}

// The same for the branch of an if (nodes::evaluate_branch_in).
bool branch_read_in_frame(const formula_expression &node)
{
	if(node.compound() == formula_expression::compound_kind::binary_operator) {
		const auto &op = static_cast<const nodes::operator_expression &>(node);
		return read_in_frame(*op.left()) && read_in_frame(*op.right());
	}
	return read_in_frame(node);
}

// The same for a body's main expression (evaluate_root_in): an if whose
// condition and branches are so.
bool body_read_in_frame(const formula_expression &root)
{
	if(root.compound() != formula_expression::compound_kind::conditional) {
		return false;
	}
	const args_list &args = static_cast<const conditional_expression &>(root).args();
	for(size_t i = 0; i != args.size(); ++i) {
		if(!(i == 0 ? read_in_frame(*args[i]) : branch_read_in_frame(*args[i]))) {
			return false;
		}
	}
	return true;
}
} // namespace

void formula_function_expression::set_recursive_formula(const formula *f)
{
	body_ = f;
	plain_ = plain_signature_ && body_ != nullptr && body_->base_cases().empty();
	in_frame_ = false;
	counted_steps_ = 0;
	if(!plain_ || !body_->expr()) {
		return;
	}
	const formula_expression &root = *body_->expr();
	in_frame_ = args().size() <= MAX_FRAME_ARGUMENTS && body_read_in_frame(root);
	for(const expression_ptr &arg : args()) {
		if(!is_leaf(*arg)) {
			return;
		}
	}
	int steps = 2 + static_cast<int>(args().size());
	if(root.compound() == formula_expression::compound_kind::conditional) {
		if(!is_leaf(*static_cast<const conditional_expression &>(root).args()[0])) {
			return;
		}
		++steps;
	}
	counted_steps_ = steps;
}

void formula_function_expression::set_base_slot(int base)
{
	base_slot_ = base;
	plain_signature_ = plain_signature_ && base == 0;
	set_recursive_formula(body_);
}

formula_function_expression::~formula_function_expression() {}

slot_formula_callable_ptr formula_function_expression::calculate_args_callable(const formula_callable &variables) const
{
	slot_formula_callable_ptr callable;
	if(!spare_callables_.empty() && spare_callables_.back()->refcount() == 1) {
		callable.swap(spare_callables_.back());
		spare_callables_.pop_back();
	} else {
		callable = new slot_formula_callable;
		callable->reserve(arg_names_.size());
	}
	callable->set_base_slot(base_slot_);
	callable->set_names(&arg_names_);
	// The body of an anonymous function reads its closure's names by the
	// slots below its own: they are answered through the caller, which runs
	// inside that closure.
	if(base_slot_ > 0) {
		callable->set_fallback(&variables);
	}
	for(size_t i = 0; i != arg_names_.size(); ++i) {
		callable->values().push_back(nodes::evaluate_operand(*args()[i], variables));
		if(static_cast<int>(i) == star_arg_) {
			const variant &obj = callable->values().back();
			if(!obj.is_callable()) {
				obj.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
			}
			callable->set_fallback(obj.as_callable());
		}
	}
	return callable;
}

void formula_function_expression::report_failed_precondition(const formula_callable &variables) const
{
	std::cerr << "FAILED function precondition (" << precondition_->str() << ") for function '" << body_->str()
	          << "' with arguments: ";
	for(size_t i = 0; i != arg_names_.size(); ++i) {
		std::cerr << "  arg " << (i + 1) << ": " << args()[i]->evaluate(variables).to_debug_string();
	}
	std::cerr << "\n";
}

template <bool FrameChecked, bool Counted, typename Caller>
__attribute__((always_inline)) inline variant formula_function_expression::run(const Caller &caller) const
{
	const bool room =
	    FrameChecked || reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) >= formula_detail::stack_floor;
	const args_list &arguments = args();
	const size_t count = arguments.size();
	// A call whose body reads its arguments only in its own code (see
	// in_frame_): they are made in this native frame, measured once, for
	// every node computed in it below, at any depth.
	if(__builtin_expect(in_frame_ && room, 1)) {
		const nodes::call_arguments callable(arg_names_);
		if(count == 1) {
			// The commonest count, as a plain local.
			const variant value(nodes::evaluate_operand_in<Counted>(*arguments[0], caller));
			const user_call_scope scope(this);
			return body_->execute_body_in<Counted>(nodes::argument_scope{&value, 1, callable});
		}
		frame_arguments values;
		for(size_t i = 0; i != count; ++i) {
			new(values.data() + i) variant(nodes::evaluate_operand_in<Counted>(*arguments[i], caller));
			++values.made;
		}
		const user_call_scope scope(this);
		return body_->execute_body_in<Counted>(nodes::argument_scope{values.data(), unsigned(count), callable});
	}
	return run_in_kept_frame<Counted>(caller, room);
}

template <bool Counted, typename Caller>
variant formula_function_expression::run_in_kept_frame(const Caller &caller, bool room) const
{
	const args_list &arguments = args();
	const size_t count = arguments.size();
	// Any other plain call (see plain_), not too deep for a frame of its
	// own, with room on the native stack: the arguments are made in the
	// frame's places, which hold nothing that needs releasing between calls
	// (see plain_call_scope).
	const size_t depth = plain_depth_;
	if(__builtin_expect(plain_ && depth < MAX_SPARE_CALLABLES && room, 1)) {
		slot_formula_callable &frame = plain_frame(depth);
		const plain_call_scope call(*this, frame);
		variant *const values = frame.values().data();
		for(size_t i = 0; i != count; ++i) {
			new(values + i) variant(nodes::evaluate_operand_in<Counted>(*arguments[i], caller));
		}
		const nodes::call_arguments callable(frame);
		const user_call_scope scope(this);
		return body_->execute_body_in<Counted>(nodes::argument_scope{values, unsigned(count), callable});
	}
	if(Counted) {
		// The general path takes the steps of the arguments and the body
		// itself; the call's own step stays taken.
		formula_detail::steps_until_clock_check += counted_steps_ - 1;
	}
	return execute_general(caller.variables());
}

variant formula_function_expression::execute(const formula_callable &variables) const
{
	return run<false, false>(nodes::callable_scope<true>{variables});
}

namespace nodes
{
// evaluate's bookkeeping measures this frame, which the call then runs in.
variant evaluate_user_call(const formula_expression &node, const formula_callable &variables)
{
	const auto &call = static_cast<const formula_function_expression &>(node);
	return node.evaluate_as([&]() __attribute__((always_inline)) {
		return call.run<true, false>(callable_scope<true>{variables});
	});
}

// The commonest call, made from a plain call's body («fib(n - 1)»), takes
// the steps of its start at once; when the clock check falls due among
// them, each node takes its own. Everything it runs that can be is inlined
// into it: the body of a call whose arguments stay in its native frame
// then runs in that one frame.
__attribute__((flatten)) variant evaluate_user_call(const formula_expression &node, const argument_scope &caller)
{
	const auto &call = static_cast<const formula_function_expression &>(node);
	if(__builtin_expect(call.counted_steps_ != 0 && formula_detail::take_steps(call.counted_steps_), 1)) {
		return node.evaluate_as<false, true>([&]() __attribute__((always_inline)) {
			return call.run<true, true>(caller);
		});
	}
	return call.evaluate_uncounted(caller);
}
} // namespace nodes

variant formula_function_expression::evaluate_uncounted(const nodes::argument_scope &caller) const
{
	return evaluate_as([&]() __attribute__((always_inline)) { return run<true, false>(caller); });
}

slot_formula_callable &formula_function_expression::plain_frame(size_t depth) const
{
	if(__builtin_expect(depth < plain_frames_.size(), 1)) {
		slot_formula_callable *frame = plain_frames_[depth].get();
		if(__builtin_expect(frame != nullptr && frame->refcount() == 1, 1)) {
			return *frame;
		}
	}
	return new_plain_frame(depth);
}

slot_formula_callable &formula_function_expression::new_plain_frame(size_t depth) const
{
	if(depth == plain_frames_.size()) {
		plain_frames_.emplace_back();
	}
	// Or replaces one that a finished call gave up to something it made.
	plain_frames_[depth] = new slot_formula_callable;
	plain_frames_[depth]->values().resize(args().size());
	plain_frames_[depth]->set_names(&arg_names_);
	return *plain_frames_[depth];
}

void formula_function_expression::drop_plain_frame(size_t depth) const
{
	plain_frames_[depth].reset();
}

variant formula_function_expression::execute_general(const formula_callable &variables) const
{
	if(fed_result_ && is_fed_evaluation(variables)) {
		variant result = std::move(*fed_result_);
		fed_result_.reset();
		return result;
	}
	ASSERT_MSG(body_, "recursive call of function '", function_name(), "' before its definition is complete");
	slot_formula_callable_ptr callable = calculate_args_callable(variables);
	if(precondition_ && !precondition_->execute(*callable).as_bool()) {
		report_failed_precondition(variables);
	}
	variant result;
	if(!body_->base_cases().empty() && !unrolling_recursion() && innermost_user_call == this &&
	   unroll_recursion(callable, result)) {
		return result;
	}
	{
		user_call_scope scope(this);
		result = body_->execute(*callable);
	}
	if(callable->refcount() == 1 && spare_callables_.size() < MAX_SPARE_CALLABLES) {
		callable->clear();
		spare_callables_.push_back(std::move(callable));
	}
	return result;
}

// Only the call that the main expression of the level makes itself takes the
// result of the level below: another call of this node nested in the same
// expression (a body with two self-calls) runs against other variables and
// computes its own value.
bool formula_function_expression::is_fed_evaluation(const formula_callable &variables) const
{
	if(&variables == fed_for_) {
		return true;
	}
	const auto *scope = dynamic_cast<const where_variables *>(&variables);
	return scope && scope->enclosing() == fed_for_;
}

bool formula_function_expression::unroll_recursion(const slot_formula_callable_ptr &first, variant &result) const
{
	unrolling_scope unrolling;
	std::vector<slot_formula_callable_ptr> invocations{first};
	while(body_->find_base_case(*invocations.back()) == -1) {
		// Without a stack to run out of, a recursion that never reaches its
		// base case would loop until memory runs out.
		ASSERT_MSG(invocations.size() < MAX_UNROLLED_LEVELS, "Formula recursion too deep: function '", function_name(),
		           "' did not reach a base case within ", MAX_UNROLLED_LEVELS, " levels\n", debug_location());
		const callable_ref wrapped = body_->wrap_callable_with_global_where(*invocations.back());
		invocations.push_back(calculate_args_callable(*wrapped));
	}
	invocations.pop_back();
	if(invocations.size() <= 2) {
		return false;
	}
	// From the deepest level up: each evaluation of the main expression
	// meets this node once, which hands it the result of the level below.
	for(; !invocations.empty(); invocations.pop_back()) {
		fed_for_ = invocations.back().get();
		fed_result_.reset(new variant(body_->expr()->evaluate(*invocations.back())));
	}
	fed_for_ = nullptr;
	result = std::move(*fed_result_);
	fed_result_.reset();
	return true;
}

variant formula_callable_with_backup::get_value(const std::string &key) const
{
	variant v = main_->answers_self() && key == "self" ? variant(main_) : main_->get_value(key);
	if(v.is_null()) {
		v = backup_->answers_self() && key == "self" ? variant(backup_) : backup_->get_value(key);
	}
	return v;
}

variant formula_callable_with_backup::get_value_by_slot(int slot) const
{
	return backup_->get_value_by_slot(slot);
}

void formula_callable_with_backup::get_inputs(std::vector<callable_input> *inputs) const
{
	main_->get_inputs(inputs);
	backup_->get_inputs(inputs);
}

variant formula_variant_callable_with_backup::get_value(const std::string &key) const
{
	variant v = var_.get_member(key);
	if(v.is_null()) {
		if(key == "self" && backup_->answers_self()) {
			return variant(backup_);
		}
		v = backup_->get_value(key);
	}
	return v;
}

variant formula_variant_callable_with_backup::get_value_by_slot(int slot) const
{
	return backup_->get_value_by_slot(slot);
}

void formula_variant_callable_with_backup::get_inputs(std::vector<callable_input> *inputs) const
{
	backup_->get_inputs(inputs);
}
} // namespace game_logic
