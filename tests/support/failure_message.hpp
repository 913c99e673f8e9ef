#pragma once
// The message a call fails with, for tests of data errors: the assertion's
// text, or a type error's.

#include <functional>
#include <string>

#include "core/asserts.hpp"
#include "values/type_error.hpp"

namespace test_support
{
// The message of the assertion or type error that f fails with; `passed`
// when f returns normally.
inline std::string failure_of(const std::function<void()> &f, const std::string &passed = "")
{
	assert_recover_scope recover;
	try {
		f();
	} catch(const validation_failure_exception &e) {
		return e.msg;
	} catch(const type_error &e) {
		return e.message;
	}
	return passed;
}

// An assertion's message without what comes up to its "FAILED: " (the
// place and the kind of assertion); any other text as it is.
inline std::string assertion_text(const std::string &message)
{
	const size_t at = message.find("FAILED: ");
	return at == std::string::npos ? message : message.substr(at + 8);
}
} // namespace test_support
