/*
 * Checks base64 encoding and decoding against known pairs, exact newline positions, malformed text
 * and the system's base64 program. Table rows are fed through one loop per test. The string and
 * buffer forms are compared with each other, so the remaining tests can use whichever form is
 * handier. The last test runs three tests registered elsewhere under their names.
 */
#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "support/system_tools.hpp"
#include "testing/unit_test.hpp"

namespace
{
TEST(Base64, RfcVectors)
{
	const struct {
		const char *plain;
		const char *encoded;
	} cases[] = {
	    {"", ""},
	    {"f", "Zg=="},
	    {"fo", "Zm8="},
	    {"foo", "Zm9v"},
	    {"foob", "Zm9vYg=="},
	    {"fooba", "Zm9vYmE="},
	    {"foobar", "Zm9vYmFy"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(encode_base64(std::string(c.plain), 64), c.encoded);
		EXPECT_EQ(decode_base64(std::string(c.encoded)), c.plain);
	}
}

TEST(Base64, LineBreaks)
{
	const struct {
		size_t bytes;
		int line_length;
		std::string expected_shape; // 'c' for a character, 'n' for a newline
	} cases[] = {
	    {48, 64, std::string(64, 'c') + "n"},
	    {3, 64, "cccc"},
	    {6, 4, "ccccnccccn"},
	    {6, 6, "ccccccccn"},
	    {9, 0, std::string(12, 'c')},
	    {9, -3, std::string(12, 'c')},
	    {0, 64, ""},
	};
	// A break comes after a whole group of four: 6 bytes make 8 characters, so length 6 gives one
	// line of 8. A full last line ends with a newline, a shorter one does not, and a length of 0
	// or less means no breaks.
	for(const auto &c : cases) {
		const std::vector<char> out = encode_base64(std::vector<char>(c.bytes, 'x'), c.line_length);
		std::string shape;
		for(char ch : out) {
			shape += ch == '\n' ? 'n' : 'c';
		}
		EXPECT_EQ(shape, c.expected_shape) << c.bytes << " bytes, lines of " << c.line_length;
	}
}

TEST(Base64, DecodingSkipsAndPads)
{
	// Characters outside the alphabet are skipped, even inside the padding, but a group that stays
	// incomplete, such as "YQ=", yields no bytes.
	const struct {
		std::string text;
		std::string expected;
	} cases[] = {
	    {"YQ\n==", "a"}, {"Y Q\r\n=\t=", "a"}, {"YQ=", ""},      {"YQ==YQ==", std::string("a\0", 2)}, {"    ", ""},
	    {"!@#$%", ""},   {"====", ""},         {"YQ======", ""}, {"Zm9vYmFy\xff\x80", "foobar"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(decode_base64(c.text), c.expected) << c.text;
	}
}

TEST(Base64, BufferAndStringFormsAgree)
{
	const std::string text = "bytes \x01\xfe\x80 and more";
	const std::vector<char> encoded = encode_base64(std::vector<char>(text.begin(), text.end()), 8);
	EXPECT_EQ(std::string(encoded.begin(), encoded.end()), encode_base64(text, 8));
	const std::vector<char> decoded = decode_base64(encoded);
	EXPECT_EQ(std::string(decoded.begin(), decoded.end()), text);
}

// GNU base64 breaks lines the same way, except that it always ends with a
// newline.
TEST(Base64, AgreesWithSystemBase64)
{
	// The fixed seed makes a failing size repeat with the same bytes.
	std::mt19937 rng(12345);
	for(size_t n : test_support::interesting_sizes()) {
		const std::string data = test_support::random_bytes(rng, n);
		const test_support::temp_file file(data);
		std::string system = test_support::command_output("base64 -w 64 " + file.path());
		std::string ours = encode_base64(data, 64);
		// Empty output stays empty, as the system tool prints nothing for empty input.
		if(!ours.empty() && ours.back() != '\n') {
			ours += '\n';
		}
		EXPECT_EQ(ours, system) << n << " bytes";
		EXPECT_EQ(decode_base64(system), data) << n << " bytes";

		const test_support::temp_file encoded(encode_base64(data, 76));
		EXPECT_EQ(test_support::command_output("base64 -d " + encoded.path()), data) << n << " bytes";
	}
}

TEST(Base64, BuiltInTestsPass)
{
	const std::vector<std::string> names = {"base64_encode", "base64_encode_bin", "base64_decode"};
	EXPECT_TRUE(test::run_tests(&names));
}
} // namespace
