#include <string>
#include <vector>

#include "core/compress.hpp"
#include "function_test_support.hpp"
#include "functions/compressed_data.hpp"

namespace
{
using namespace function_test;

TEST(CompressedData, RoundTripsAndEncodings)
{
	expect_values({
	    {"decompress(compress('hello'))", "'hello'"},
	    {"compress('hello').decompress", "'hello'"},
	    {"decompress(compress('hello', 0))", "'hello'"},
	    {"decompress(compress('hello', 9))", "'hello'"},
	    {"decompress(compress('a\\nb', 1))", "'a\\nb'"},
	    {"compress('hello').anything", "null"},
	    // The empty string compresses to no data at all, and reads back at once.
	    {"compress('').encode", "''"},
	    {"decompress(compress(''))", "''"},
	    {"compress('').decompress", "''"},
	});
	// Level 0 stores the text: a zlib header, one stored block and the checksum.
	EXPECT_EQ(eval("compress('hello', 0).encode"), "'eAEBBQD6/2hlbGxvBiwCFQ=='");
	expect_errors({
	    {"compress('hello', 10)", "Compression level must be between -1(default) and 9."},
	    {"compress('hello', -2)", "Compression level must be between -1(default) and 9."},
	    {"compress('', 10)", "Compression level must be between -1(default) and 9."},
	    {"compress(5)", "expected string but found int"},
	    {"decompress('hello')", "decompress() requires compressed data, found 'hello'"},
	    {"decompress(mapping())", "decompress() requires compressed data"},
	    {"compress()", "incorrect number of arguments to function 'compress'"},
	});
}

TEST(CompressedData, EncodeBreaksLinesAfterSixtyFourCharacters)
{
	// Random-looking text barely compresses: well over 48 bytes of data.
	const variant encoded = eval_value("compress(sum(map(range(200), (value * 7919) % 997), '')).encode");
	const std::string &text = encoded.as_string();
	GTEST_ASSERT_GT(text.size(), 65u);
	EXPECT_EQ(text[64], '\n');
	EXPECT_EQ(text.find('\n'), 64u);
}

TEST(CompressedData, AnyBytesRoundTrip)
{
	std::string bytes;
	for(int i = 0; i != 4096; ++i) {
		bytes.push_back(char(i * 37 % 256));
	}
	const zip::compressed_data data(zlib_compress(std::vector<char>(bytes.begin(), bytes.end())));
	EXPECT_EQ(data.decompress(), bytes);
}

// Data from scripts and saves is not trusted: a small stream that unpacks to
// more than the cap is refused instead of filling memory.
TEST(CompressedData, DecompressionIsCapped)
{
	const size_t cap = zip::compressed_data::MAX_DECOMPRESSED_SIZE;
	const zip::compressed_data at_cap(zlib_compress(std::vector<char>(cap, 'x')));
	EXPECT_EQ(at_cap.decompress().size(), cap);

	const zip::compressed_data bomb(zlib_compress(std::vector<char>(cap + 1, 'x')));
	const std::string error = failure_body(test_support::failure_of([&] { bomb.decompress(); }));
	EXPECT_EQ(error, "COULD NOT DECOMPRESS " + std::to_string(bomb.data().size()) + " BYTE BUFFER: output over " +
	                     std::to_string(cap) + " bytes\n\n");

	const zip::compressed_data corrupt(std::vector<char>{'n', 'o', 't', ' ', 'z'});
	EXPECT_NE(failure_body(test_support::failure_of([&] { corrupt.decompress(); })).find("Compression data corrupt"),
	          std::string::npos);
}
} // namespace
