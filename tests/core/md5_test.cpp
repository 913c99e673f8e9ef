/*
 * Checks the MD5 code against published digests, against the system's md5sum and against itself
 * when the input arrives in pieces. The one-shot calls and the init, update, final sequence must
 * give the same 16 bytes. Random input comes from generators with fixed seeds, so a failure can be
 * repeated.
 */
#include <gtest/gtest.h>

#include "core/md5.hpp"
#include "support/system_tools.hpp"
#include "testing/unit_test.hpp"

namespace
{
TEST(Md5, RfcSuite)
{
	// The lengths matter as well as the text: 62 characters plus the padding byte and the 8-byte
	// length no longer fit one 64-byte block, and 80 characters fill a block and start another.
	const struct {
		const char *text;
		const char *digest;
	} cases[] = {
	    {"", "d41d8cd98f00b204e9800998ecf8427e"},
	    {"a", "0cc175b9c0f1b6a831c399e269772661"},
	    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
	    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
	    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
	    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
	    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
	     "57edf4a22be3c955ac49da2e2107b67a"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(md5_hex_digest(c.text), c.digest) << c.text;
	}
}

TEST(Md5, RawDigestMatchesHex)
{
	const std::string raw = md5::calc("abc");
	GTEST_ASSERT_EQ(raw.size(), 16u);
	// The cast to char keeps the comparison right where char is signed, since 0x90 would otherwise
	// be compared as 144 with a negative value.
	EXPECT_EQ(raw[0], char(0x90));
	EXPECT_EQ(raw[15], char(0x72));
}

// Feeding the bytes in pieces of any size gives the one-shot digest.
TEST(Md5, PiecewiseUpdatesAgree)
{
	std::mt19937 rng(7);
	const std::string data = test_support::random_bytes(rng, 1000);
	const std::string whole = md5::calc(data);
	// Sizes around the 64-byte block leave a partial block waiting between updates, and a piece of
	// 200 completes several blocks in one call.
	for(size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
		md5::context ctx;
		md5::init(ctx);
		for(size_t at = 0; at < data.size(); at += piece) {
			// The last piece is cut to what is left: in pieces of 65, fifteen cover 975 bytes and
			// the sixteenth has 25.
			const size_t n = std::min(piece, data.size() - at);
			md5::update(ctx, reinterpret_cast<const unsigned char *>(data.data() + at), n);
		}
		unsigned char digest[16];
		md5::final(ctx, digest);
		EXPECT_EQ(std::string(reinterpret_cast<char *>(digest), 16), whole) << "pieces of " << piece;
	}
}

// Random bytes (high bytes included) at every padding edge, against md5sum.
TEST(Md5, AgreesWithSystemMd5sum)
{
	std::mt19937 rng(4321);
	for(size_t n : test_support::interesting_sizes()) {
		const std::string data = test_support::random_bytes(rng, n);
		const test_support::temp_file file(data);
		// md5sum prints the file name after the digest, so only the 32 hex digits are kept.
		const std::string system = test_support::command_output("md5sum " + file.path()).substr(0, 32);
		EXPECT_EQ(md5_hex_digest(data), system) << n << " bytes";
	}
}

TEST(Md5, BuiltInTestsPass)
{
	std::vector<std::string> names;
	for(int i = 1; i <= 7; ++i) {
		names.push_back("md5_test" + std::to_string(i));
	}
	EXPECT_TRUE(test::run_tests(&names));
}
} // namespace
