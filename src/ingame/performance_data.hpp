#pragma once
// The figures of one frame that the play cycle measures: frame and cycle
// rates, the shares of the frame spent drawing, flipping, processing and
// idle (tenths of a percent), the level cycle and the event handlers run,
// and a free text. Scripts read the current one; each frame replaces it
// with a fresh copy, so a script holding one keeps what it got.

#include <string>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class performance_data : public game_logic::formula_callable
{
public:
	performance_data(int fps, int cycles_per_second, int delay, int draw, int process, int flip, int cycle, int nevents,
	                 const std::string &text);

	// Makes a heap copy of d the current figures, releasing the previous.
	static void set_current(const performance_data &d);
	// The current figures or null; no reference is taken.
	static performance_data *current();

	void get_inputs(std::vector<game_logic::callable_input> *inputs) const override;
	// The eight integer fields by name; any other name gives null.
	variant get_value(const std::string &key) const override;

	int fps, cycles_per_second, delay, draw, process, flip, cycle, nevents;
	std::string text;
};
