// Feeds arbitrary text to the formula parser and runs what compiles with no
// variables. Every input must end in a value or a formula error (an
// assertion inside the recovery scope, or a type error); anything else (a
// crash, a sanitizer report, an assertion outside the scope) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "values/type_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	assert_recover_scope recover;
	try {
		const game_logic::formula f{variant(text)};
		f.execute();
	} catch(const validation_failure_exception &) {
	} catch(const type_error &) {
	}
	return 0;
}
