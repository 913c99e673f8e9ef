/*
 * Turns a failed check into an exception or the end of the process. Inside a recovery scope
 * assert_fail throws; otherwise it writes the report and call stack, hands over a crash record and
 * aborts. Either way the message passes through redact_secrets before it is written or stored. The
 * call stack, level id and crash recorder are hooks in core_services, each passed over when unset.
 */
#include "core/asserts.hpp"

#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <vector>

#include "core/core_services.hpp"
#include "core/secrets.hpp"

std::string readable_failure(const std::string &msg)
{
	// "src/x/y.cpp:40 ASSERTION FAILED: " goes whole; the other forms keep
	// their text ("ASSERT EQ FAILED: a != b: 1 != 2").
	static const std::regex located("[^ \n]+\\.(cpp|hpp|h|inl):[0-9]+ (ASSERTION FAILED: (ERROR: )?)?");
	const std::string plain = std::regex_replace(msg, located, "");
	std::istringstream lines(plain);
	std::string line, text;
	while(std::getline(lines, line)) {
		// A script's failure goes on with where its formula was and the
		// formula call stack.
		if(line.compare(0, 9, "FORMULA: ") == 0 || line == "type error") {
			break;
		}
		if(line.compare(0, 7, "ERROR: ") == 0) {
			line.erase(0, 7);
		}
		if(!line.empty()) {
			// The newline goes only between kept lines, so "a\n\nb\n" becomes "a\nb".
			text += (text.empty() ? "" : "\n") + line;
		}
	}
	return text;
}

validation_failure_exception::validation_failure_exception(const std::string &m) : msg(redact_secrets(m))
{
	// The repeat test sees the redacted member, so an assert_repeat_scope needs a first line taken
	// from msg, not from the raw text.
	if(assert_detail::quiet_scope_depth() == 0 && !failure_held_back(msg)) {
		std::cerr << "ASSERT FAIL: " << msg << "\n";
	}
}

void print_formula_call_stack()
{
	const auto &hook = core_services::instance().call_stack_text;
	std::cerr << (hook ? redact_secrets(hook()) : std::string()) << "\n";
}

void send_crash_report(const std::string &msg)
{
	const auto &level_id = core_services::instance().current_level_id;
	const std::string id = level_id ? level_id() : std::string();
	if(id.empty()) {
		return;
	}
	std::cerr << "ATTEMPTING TO SEND CRASH REPORT...\n";
	if(const auto &record = core_services::instance().record_crash) {
		record(id, msg);
	}
}

void assert_fail(const std::string &msg)
{
	if(assert_recover_scope_active()) {
		throw validation_failure_exception(msg);
	}
	const std::string report = redact_secrets(msg);
	std::cerr << report;
	print_formula_call_stack();
	// abort runs no destructors or exit handlers, so the record must be handed over first.
	send_crash_report(report);
	std::abort();
}

namespace assert_detail
{
void fail_index(const char *location, const char *ti, long long index, const char *tv, std::size_t size)
{
	std::ostringstream s;
	s << location << " ASSERT INDEX INTO VECTOR FAILED: " << ti << " (" << index << " indexes " << tv << " (" << size
	  << ")\n";
	assert_fail(s.str());
}
} // namespace assert_detail
