// Built-in tests of base64 encoding and decoding, run by "--tests".

#include "core/base64.hpp"

#include <string>
#include <vector>

#include "core/test_registry.hpp"
namespace
{
UNIT_TEST(base64_encode)
{
	CHECK_EQ(encode_base64(std::string("a"), 64), std::string("YQ=="));
}

UNIT_TEST(base64_encode_bin)
{
	std::vector<char> bytes;
	for(int i = 0; i != 256; ++i) {
		bytes.push_back(char(i));
	}
	// 256 bytes make 86 groups, so 344 characters: five full lines of 64, each with its newline,
	// and 24 characters over.
	const std::vector<char> encoded = encode_base64(bytes, 64);
	const std::string text(encoded.begin(), encoded.end());
	CHECK_EQ(text.size(), size_t(344 + 5));
	CHECK_EQ(text.substr(0, 16), std::string("AAECAwQFBgcICQoL"));
	for(int line = 0; line != 5; ++line) {
		CHECK_EQ(text[65 * line + 64], '\n');
	}
	// The last group holds only byte 255, hence two fills; the short last line gets no newline.
	CHECK_EQ(text.substr(text.size() - 4), std::string("/w=="));
	CHECK_EQ(text.find('\n', 5 * 65), std::string::npos);
}

UNIT_TEST(base64_decode)
{
	// 43 bytes leave one over after 14 groups, so the round trip covers fill.
	const std::string text = "The quick brown fox jumps over the lazy dog";
	CHECK_EQ(decode_base64(encode_base64(text, 64)), text);
}
} // namespace
