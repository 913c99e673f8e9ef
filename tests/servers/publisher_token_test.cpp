/*
 * Checks the making, hashing and comparing of publisher tokens, and the store that ties a module
 * id to its owner's token. The store test saves, then opens the same file with a second store and
 * checks the token there, so what passes has come from the disk.
 */
#include "servers/publisher_token.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/filesystem.hpp"
#include "support/system_tools.hpp"
#include "values/value_test_support.hpp"

namespace
{
TEST(PublisherToken, TokensAreFreshHexAndHashedWithSha256)
{
	// A repeat would collapse in the set, so 100 entries prove 100 different tokens.
	std::set<std::string> seen;
	for(int i = 0; i < 100; ++i) {
		const std::string token = publisher_token::make();
		GTEST_ASSERT_EQ(token.size(), 32u);
		EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
		seen.insert(token);
	}
	EXPECT_EQ(seen.size(), 100u);
	EXPECT_EQ(publisher_token::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_TRUE(publisher_token::equal("same", "same"));
	EXPECT_FALSE(publisher_token::equal("same", "samf"));
	EXPECT_FALSE(publisher_token::equal("same", "sam"));
	EXPECT_FALSE(publisher_token::equal("", "x"));
}

TEST(PublisherToken, StoreKeepsOnlyDigestsAcrossReloads)
{
	test_support::temp_dir dir;
	const std::string path = dir.path() + "/owners.json";
	std::string token;
	{
		publisher_token::store owners(path);
		EXPECT_FALSE(owners.has_owner("m"));
		// A module without an owner is not open to an empty token.
		EXPECT_FALSE(owners.check("m", ""));
		token = owners.issue("m");
		ASSERT_TRUE(owners.save());
	}
	const std::string file = test_support::file_contents(path);
	EXPECT_EQ(file.find(token), std::string::npos) << "the token itself is on disk";
	EXPECT_NE(file.find(publisher_token::hash(token)), std::string::npos) << file;

	publisher_token::store owners(path);
	EXPECT_TRUE(owners.has_owner("m"));
	EXPECT_TRUE(owners.check("m", token));
	EXPECT_FALSE(owners.check("m", publisher_token::make()));
	// The digest read from the file does not pass for the token it was made from.
	EXPECT_FALSE(owners.check("m", publisher_token::hash(token)));
	EXPECT_FALSE(owners.check("other", token));
	owners.forget("m");
	EXPECT_FALSE(owners.has_owner("m"));

	// A number as a module's entry makes the constructor fail, with a message that names the file.
	ASSERT_TRUE(sys::write_file(path, "{m: 3}"));
	EXPECT_NE(test_support::failure_of([&] {
		          publisher_token::store broken(path);
	          }).find("BROKEN PUBLISHER TOKEN FILE " + path),
	          std::string::npos);
}
} // namespace
