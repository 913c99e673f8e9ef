// Built-in tests of the MD5 digest against the reference vectors, run by "--tests".

#include "core/md5.hpp"

#include <string>
#include <vector>

#include "core/test_registry.hpp"
namespace
{
// Turns each pair of hex digits into one raw byte, so "0cc1" gives two bytes. An odd last digit is
// ignored, and stoi throws if a pair does not start with a hex digit.
std::string from_hex(const char *hex)
{
	std::string bytes;
	for(const char *p = hex; p[0] && p[1]; p += 2) {
		bytes.push_back(char(std::stoi(std::string(p, 2), nullptr, 16)));
	}
	return bytes;
}

// Digest of a text through init, one update over a byte buffer, and final.
std::string digest_of_buffer(const std::string &text)
{
	// For an empty text data() may be null; update copies nothing when the length is 0.
	const std::vector<unsigned char> buffer(text.begin(), text.end());
	md5::context ctx;
	md5::init(ctx);
	md5::update(ctx, buffer.data(), buffer.size());
	unsigned char digest[16];
	md5::final(ctx, digest);
	return std::string(reinterpret_cast<const char *>(digest), 16);
}

// No message bytes: the only block hashed is 56 bytes of padding and the 8-byte length.
UNIT_TEST(md5_test1)
{
	CHECK_EQ(digest_of_buffer(""), from_hex("d41d8cd98f00b204e9800998ecf8427e"));
}

UNIT_TEST(md5_test2)
{
	CHECK_EQ(md5::calc("a"), from_hex("0cc175b9c0f1b6a831c399e269772661"));
}

UNIT_TEST(md5_test3)
{
	// An array without a terminating zero, so exactly three bytes are hashed.
	const unsigned char abc[3] = {'a', 'b', 'c'};
	md5::context ctx;
	md5::init(ctx);
	md5::update(ctx, abc, 3);
	unsigned char digest[16];
	md5::final(ctx, digest);
	CHECK_EQ(std::string(reinterpret_cast<const char *>(digest), 16), from_hex("900150983cd24fb0d6963f7d28e17f72"));
}

UNIT_TEST(md5_test4)
{
	CHECK_EQ(digest_of_buffer("message digest"), from_hex("f96b697d7cb7938d525a2f31aaf161d0"));
}

UNIT_TEST(md5_test5)
{
	CHECK_EQ(digest_of_buffer("abcdefghijklmnopqrstuvwxyz"), from_hex("c3fcd3d76192e4007dfb496cca67e13b"));
}

// 62 bytes leave no room for the length, so padding of 120 - 62 = 58 bytes spills into a second
// block.
UNIT_TEST(md5_test6)
{
	CHECK_EQ(digest_of_buffer("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
	         from_hex("d174ab98d277d9f5a5611c2c9f419d9f"));
}

// 80 bytes: the first 64 are hashed directly from the buffer and 16 wait in the context for final.
UNIT_TEST(md5_test7)
{
	CHECK_EQ(digest_of_buffer("1234567890123456789012345678901234567890123456789012345678901234567890123456789"
	                          "0"),
	         from_hex("57edf4a22be3c955ac49da2e2107b67a"));
}
} // namespace
