// Test-only command: evaluates the formula text given as its argument with
// no variables and prints the value as formula text; on a bad formula it
// prints the error and exits with 1.
//
//   formula_eval '[x*10+y | x <- [1,2], y <- [3,4]]'

#include <iostream>
#include <string>

#include "app/service_wiring.hpp"
#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

int main(int argc, char **argv)
{
	wire_services();
	if(argc != 2) {
		std::cerr << "usage: formula_eval FORMULA\n";
		return 2;
	}
	// The text gets a position so that errors show the line with a caret.
	static const std::string source = "<command line>";
	variant text{std::string(argv[1])};
	variant::debug_info position;
	position.filename = &source;
	position.line = 1;
	position.column = 1;
	text.set_debug_info(position);

	// Failures describe themselves on standard error when they are raised.
	const assert_recover_scope recover;
	try {
		const game_logic::formula f{text};
		std::string out;
		f.execute().serialize_to_string(out);
		std::cout << out << "\n";
		return 0;
	} catch(const validation_failure_exception &) {
	} catch(const type_error &) {
	}
	return 1;
}
