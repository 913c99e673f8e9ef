#pragma once
// The formula call stack: the expression nodes being evaluated right now,
// outermost first. Every node evaluation pushes its node and pops it again,
// also when the evaluation throws (call_stack_scope does both). The stack
// owns nothing and has no depth limit of its own.
//
// It belongs to the thread that evaluates formulas; the sampling profiler
// reads it from a signal handler on that same thread.

#include <cstddef>
#include <string>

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

// The frames, in one block that moves only when a push finds it full. Every
// node evaluation pushes and pops, so both are a compare and a store on a
// process-wide object that needs no initialisation guard; growing is out of
// line. Slots beyond the size keep what was last stored there (null until
// first used).
class formula_call_stack_frames
{
public:
	typedef const call_stack_frame *value_type;

	constexpr formula_call_stack_frames() = default;
	formula_call_stack_frames(const formula_call_stack_frames &) = delete;
	formula_call_stack_frames &operator=(const formula_call_stack_frames &) = delete;

	std::size_t size() const { return std::size_t(end_ - begin_); }
	bool empty() const { return end_ == begin_; }
	std::size_t capacity() const { return std::size_t(cap_ - begin_); }
	const value_type *data() const { return begin_; }
	const value_type *begin() const { return begin_; }
	const value_type *end() const { return end_; }
	value_type operator[](std::size_t i) const { return begin_[i]; }
	value_type back() const { return end_[-1]; }

	void push_back(value_type frame)
	{
		if(__builtin_expect(end_ == cap_, 0)) {
			grow(size() + 1);
		}
		*end_++ = frame;
	}
	void pop_back() { --end_; }
	void clear() { end_ = begin_; }
	void reserve(std::size_t n)
	{
		if(n > capacity()) {
			grow(n);
		}
	}
	// New slots hold `fill`.
	void resize(std::size_t n, value_type fill = nullptr);

private:
	void grow(std::size_t at_least);

	value_type *begin_ = nullptr;
	value_type *end_ = nullptr;
	value_type *cap_ = nullptr;
};

namespace formula_call_stack_detail
{
// Constant-initialised and never destroyed (its destructor is trivial), so
// that errors raised while the process exits can still read it.
inline formula_call_stack_frames frames;
} // namespace formula_call_stack_detail

// The stack itself.
inline formula_call_stack_frames &formula_call_stack()
{
	return formula_call_stack_detail::frames;
}

inline void push_call_stack(const call_stack_frame *expression)
{
	formula_call_stack_detail::frames.push_back(expression);
}

inline void pop_call_stack()
{
	formula_call_stack_detail::frames.pop_back();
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
