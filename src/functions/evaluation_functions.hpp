#pragma once
// The built-ins that evaluate text as a formula (eval), read a field by a
// computed name (query), give a function value another closure
// (bind_closure), postpone a formula until loading ends
// (delay_until_end_of_loading), print debugging output (debug, debug_fn),
// time an expression (benchmark), and null.
//
// eval parses content text: scripts and documents shipped with the game and
// its modules. Nothing read from the network or from a save file is handed
// to it. A text that does not parse, or fails with a type error, gives null
// after "ERROR IN EVAL" on standard error; it never ends the program.

#include <string>

#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_expression;

// The result of debug(...): shows its text on the debug console and on
// standard error ("CONSOLE: <text>") each time it is executed.
class debug_command : public command_callable
{
public:
	explicit debug_command(const std::string &text) : text_(text) {}
	// The target is not used.
	void execute(formula_callable &target) const override;
	const std::string &text() const { return text_; }

private:
	std::string text_;
};

// Shows a message as debug(...) does; a command is executed at once against
// an empty callable instead; a list, element by element.
void debug_output(const variant &message);

// Evaluates the expression n times against the variables, dropping the
// results: the body that benchmark(...) times.
void benchmark_loop(const formula_expression &expression, const formula_callable &variables, int n);
} // namespace game_logic
