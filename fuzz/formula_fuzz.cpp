// Feeds arbitrary text to the formula parser and runs what compiles with no
// variables. Every input must end in a value or a formula error (an
// assertion inside the recovery scope, or a type error); anything else (a
// crash, a sanitizer report, an assertion outside the scope) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/service_wiring.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "values/type_error.hpp"

// A runaway formula must end in its formula error well within libFuzzer's
// time limit per unit (scripts/fuzz.sh), and its values must stay far below
// the memory limit, even under the sanitizers.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	wire_services();
	preferences::set_evaluation_time_limit_ms(2000);
	preferences::set_max_value_size(size_t(1) << 20);
	return 0;
}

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
