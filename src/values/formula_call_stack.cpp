#include "values/formula_call_stack.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "values/variant.hpp"

namespace
{
// The fatal road of every failed assertion prints the formula call stack.
const bool hook_installed = (
    assert_hooks::call_stack_text() = [] { return get_call_stack(); }, true);
} // namespace

const formula_call_stack_frames &get_call_stack_frames()
{
	return formula_call_stack();
}

std::string get_call_stack()
{
	formula_call_stack_frames frames = formula_call_stack();
	std::reverse(frames.begin(), frames.end());

	std::string result;
	variant last_text;
	for(const call_stack_frame *frame : frames) {
		if(frame == nullptr) {
			continue;
		}
		const variant &text = frame->frame_formula_text();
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
