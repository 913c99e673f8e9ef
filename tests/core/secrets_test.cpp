/*
 * Checks that the stored password is replaced by a fixed marker in plain text, failure messages,
 * type errors and standard error. The password is kept in the preferences, outside any one test,
 * so a test that sets one has to clear it again.
 */
#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/secrets.hpp"
#include "values/type_error.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

using test_support::failure_of;

namespace
{
// Sets the password for one test and clears it afterwards.
struct password_scope {
	explicit password_scope(const std::string &p) { preferences::set_password(p); }
	// Runs however the test is left, even by an exception, so the password does not reach later
	// tests.
	~password_scope() { preferences::set_password(""); }
};

TEST(Secrets, RedactedEverywhere)
{
	password_scope scope("hunter2");
	EXPECT_EQ(redact_secrets("a hunter2 b hunter2"), "a (password hidden) b (password hidden)");
	EXPECT_EQ(redact_secrets("nothing here"), "nothing here");

	// A failed check, a value of the wrong kind and a type error hide it.
	testing::internal::CaptureStderr();
	const std::string assertion = failure_of([] { ASSERT_MSG(false, "bad login: hunter2"); });
	const std::string kind = failure_of([] { variant(std::string("hunter2")).as_callable(); });
	const std::string typed = type_error("found hunter2").message;
	const std::string printed = testing::internal::GetCapturedStderr();
	for(const std::string &text : {assertion, kind, typed, printed}) {
		EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
	}
	// Finding no password would also be true of an empty message; this shows that the rest of the
	// text survives.
	EXPECT_NE(assertion.find("bad login: (password hidden)"), std::string::npos);
}

TEST(Secrets, ClearedPasswordIsNotASecret)
{
	preferences::set_password("");
	EXPECT_EQ(redact_secrets("plain text"), "plain text");
}
} // namespace
