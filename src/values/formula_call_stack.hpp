#pragma once
// The formula call stack: the expression nodes being evaluated right now,
// outermost first. Every node evaluation pushes its node and pops it again,
// also when the evaluation throws (call_stack_scope does both). The stack
// owns nothing and has no depth limit of its own.
//
// It belongs to the thread that evaluates formulas; the sampling profiler
// reads it from a signal handler on that same thread.

#include <string>
#include <vector>

namespace game_logic
{
class formula_expression;
}

typedef std::vector<const game_logic::formula_expression *> formula_call_stack_frames;

// The stack itself. Never destroyed, so that errors raised while the process
// exits can still read it.
inline formula_call_stack_frames &formula_call_stack()
{
	static auto *frames = new formula_call_stack_frames;
	return *frames;
}

inline void push_call_stack(const game_logic::formula_expression *expression)
{
	formula_call_stack().push_back(expression);
}

inline void pop_call_stack()
{
	formula_call_stack().pop_back();
}

// Pushes on construction and pops on destruction.
class call_stack_scope
{
public:
	explicit call_stack_scope(const game_logic::formula_expression *expression) { push_call_stack(expression); }
	~call_stack_scope() { pop_call_stack(); }
	call_stack_scope(const call_stack_scope &) = delete;
	call_stack_scope &operator=(const call_stack_scope &) = delete;
};

// The stack, read-only, for the profiler.
const formula_call_stack_frames &get_call_stack_frames();
// One line per running formula, innermost first.
std::string get_call_stack();
// "  FRAME <index>: <node source text>" per non-null entry, outermost first.
std::string get_call_stack_dump();
