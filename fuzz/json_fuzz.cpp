// Feeds arbitrary bytes to the document reader. Every input must end in a
// value or a parse_error; anything else (a crash, a sanitizer report, an
// assertion outside the recovery scope) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/service_wiring.hpp"
#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "values/json_parser.hpp"

// The formulas of "@eval" values run with small limits, as in the formula
// target; a document the writer would make past them is refused, which is
// an answer, not a finding.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	wire_services();
	preferences::set_evaluation_time_limit_ms(2000);
	preferences::set_max_value_size(size_t(1) << 20);
	preferences::set_max_content_file_size(uint64_t(1) << 20);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string doc(reinterpret_cast<const char *>(data), size);
	for(json::JSON_PARSE_OPTIONS options : {json::JSON_PARSE_PLAIN, json::JSON_PARSE_PREPROCESS}) {
		assert_recover_scope recover;
		variant v;
		try {
			v = json::parse(doc, options);
		} catch(const json::parse_error &) {
			continue;
		} catch(const validation_failure_exception &) {
			continue;
		}
		std::string text;
		try {
			text = v.write_json(false);
		} catch(const validation_failure_exception &) {
			continue;
		}
		// What the writer makes of a value must read back; an error escaping
		// here ends the run as a finding.
		json::parse(text, json::JSON_PARSE_PLAIN);
	}
	return 0;
}
