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

class variant;

// A running expression node as the stack describes it. The formula
// language's expression nodes implement it; the stack never owns a frame.
class call_stack_frame
{
public:
	// The whole formula text the node belongs to (a string value, positioned
	// when it was read from a document).
	virtual const variant &frame_formula_text() const = 0;
	// "At FILE LINE:\n<line>\n<caret>\n", or "Unknown Location (<text>)\n".
	virtual std::string frame_location() const = 0;
	// The node's own source characters.
	virtual const std::string &frame_source() const = 0;
	// How often the node has been evaluated.
	virtual int frame_evaluation_count() const = 0;

protected:
	~call_stack_frame() = default;
};

typedef std::vector<const call_stack_frame *> formula_call_stack_frames;

// The stack itself. Never destroyed, so that errors raised while the process
// exits can still read it.
inline formula_call_stack_frames &formula_call_stack()
{
	static auto *frames = new formula_call_stack_frames;
	return *frames;
}

inline void push_call_stack(const call_stack_frame *expression)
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
	explicit call_stack_scope(const call_stack_frame *expression) { push_call_stack(expression); }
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
