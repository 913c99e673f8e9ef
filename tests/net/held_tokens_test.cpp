#include "net/held_tokens.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/filesystem.hpp"
#include "core/secrets.hpp"
#include "support/module_dir.hpp"

namespace
{
using HeldTokens = test_support::module_dir;

// Each token is found only under the kind of server, the server and the
// name it was kept for; the file is the user's alone.
TEST_F(HeldTokens, KeptApartByKindServerAndName)
{
	const std::string a = "0123456789abcdef0123456789abcdef";
	const std::string b = "fedcba9876543210fedcba9876543210";
	EXPECT_EQ(held_tokens::find(held_tokens::MODULE_SERVER, "h", "1", "m"), "");
	ASSERT_TRUE(held_tokens::keep(held_tokens::MODULE_SERVER, "h", "1", "m", a));
	ASSERT_TRUE(held_tokens::keep(held_tokens::STATS_SERVER, "h", "2", "m", b));

	struct lookup {
		const char *kind, *host, *port, *name;
		std::string token;
	};
	const lookup cases[] = {
	    {held_tokens::MODULE_SERVER, "h", "1", "m", a},  {held_tokens::STATS_SERVER, "h", "2", "m", b},
	    {held_tokens::STATS_SERVER, "h", "1", "m", ""},  {held_tokens::MODULE_SERVER, "h", "2", "m", ""},
	    {held_tokens::MODULE_SERVER, "g", "1", "m", ""}, {held_tokens::MODULE_SERVER, "h", "1", "n", ""},
	};
	for(const lookup &c : cases) {
		EXPECT_EQ(held_tokens::find(c.kind, c.host, c.port, c.name), c.token)
		    << c.kind << " " << c.host << ":" << c.port << " " << c.name;
	}

	// A newer token replaces the old one; the others stay.
	ASSERT_TRUE(held_tokens::keep(held_tokens::MODULE_SERVER, "h", "1", "m", b));
	EXPECT_EQ(held_tokens::find(held_tokens::MODULE_SERVER, "h", "1", "m"), b);
	EXPECT_EQ(held_tokens::find(held_tokens::STATS_SERVER, "h", "2", "m"), b);

	struct stat st {
	};
	GTEST_ASSERT_EQ(::stat(held_tokens::path().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	// Never in a log.
	EXPECT_EQ(redact_secrets("token " + b).find(b), std::string::npos);
}

// A file that is no such document holds no tokens, and the next kept token
// makes it one again.
TEST_F(HeldTokens, DamagedFileHoldsNone)
{
	file(held_tokens::path(), "{not json");
	EXPECT_EQ(held_tokens::find(held_tokens::MODULE_SERVER, "h", "1", "m"), "");
	ASSERT_TRUE(held_tokens::keep(held_tokens::MODULE_SERVER, "h", "1", "m", "00112233445566778899aabbccddeeff"));
	EXPECT_EQ(held_tokens::find(held_tokens::MODULE_SERVER, "h", "1", "m"), "00112233445566778899aabbccddeeff");
}
} // namespace
