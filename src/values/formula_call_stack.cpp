#include "values/formula_call_stack.hpp"

#include <algorithm>

#include "core/asserts.hpp"
#include "values/value_hooks.hpp"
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
	const auto &text_of = value_hooks::expression_formula_text();
	const auto &location_of = value_hooks::expression_location();
	if(!text_of) {
		return std::string();
	}
	formula_call_stack_frames frames = formula_call_stack();
	std::reverse(frames.begin(), frames.end());

	std::string result;
	variant last_text;
	for(const game_logic::formula_expression *frame : frames) {
		if(frame == nullptr) {
			continue;
		}
		const variant text = text_of(*frame);
		if(text != last_text) {
			last_text = text;
			if(text.get_debug_info() != nullptr && location_of) {
				result += location_of(*frame) + "\n";
			} else {
				result += "(UNKNOWN LOCATION)\n";
			}
		}
	}
	return result;
}

std::string get_call_stack_dump()
{
	const auto &source_of = value_hooks::expression_source_text();
	std::string result;
	const formula_call_stack_frames &frames = formula_call_stack();
	for(size_t i = 0; i != frames.size(); ++i) {
		if(frames[i] != nullptr) {
			result +=
			    "  FRAME " + std::to_string(i) + ": " + (source_of ? source_of(*frames[i]) : std::string()) + "\n";
		}
	}
	return result;
}
