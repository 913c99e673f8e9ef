/*
 * Grows and resizes the block of running expression nodes and turns it into text. Pushes and
 * reserve reach grow only when the block is too small, while the text functions read the frames
 * without changing them: one merges neighbouring nodes of the same formula, the other lists them
 * singly.
 */
#include "values/formula_call_stack.hpp"

#include <algorithm>
#include <vector>

#include "values/variant.hpp"

void formula_call_stack_frames::grow(std::size_t at_least)
{
	const std::size_t n = size();
	// Doubling keeps repeated pushes cheap: the first block has 64 slots, the next 128. A larger
	// request wins, so reserve(300) on 64 slots gives 300.
	const std::size_t capacity = std::max<std::size_t>({at_least, 2 * this->capacity(), 64});
	value_type *storage = new value_type[capacity]();
	// Copies up to cap_, not end_, so slots above the size keep their old pointers too.
	std::copy(begin_, cap_, storage);
	delete[] begin_;
	begin_ = storage;
	end_ = storage + n;
	cap_ = storage + capacity;
}

void formula_call_stack_frames::resize(std::size_t n, value_type fill)
{
	reserve(n);
	while(size() < n) {
		*end_++ = fill;
	}
	// Matters when shrinking: the loop then does nothing and only the end moves back.
	end_ = begin_ + n;
}

const formula_call_stack_frames &get_call_stack_frames()
{
	return formula_call_stack();
}

std::string get_call_stack()
{
	const formula_call_stack_frames &stack = formula_call_stack();
	std::vector<const call_stack_frame *> frames(stack.begin(), stack.end());
	std::reverse(frames.begin(), frames.end());

	std::string result;
	variant last_text;
	for(const call_stack_frame *frame : frames) {
		if(frame == nullptr) {
			continue;
		}
		const variant &text = frame->frame_formula_text();
		// Only neighbours merge, so formula A calling B calling A gives three entries.
		if(text != last_text) {
			last_text = text;
			if(text.get_debug_info() != nullptr) {
				result += frame->frame_location() + "\n";
			} else {
				result += "(UNKNOWN LOCATION)\n";
			}
		}
	}
	return result;
}

std::string get_call_stack_dump()
{
	std::string result;
	const formula_call_stack_frames &frames = formula_call_stack();
	for(size_t i = 0; i != frames.size(); ++i) {
		if(frames[i] != nullptr) {
			result += "  FRAME " + std::to_string(i) + ": " + frames[i]->frame_source() + "\n";
		}
	}
	return result;
}
