/*
 * Checks zlib compression and decompression, both when the caller knows the unpacked size and when
 * it must be found out. Most tests pack the same generated text, then damage the stream or
 * misstate its size and compare the exact assertion text that results. Timing limits catch
 * implementations that answer bad input by allocating or retrying with huge buffers. Streams made
 * directly with zlib's compress2 show that the wrappers read plain zlib data.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <functional>
#include <random>

#include "core/compress.hpp"
#include "testing/unit_test.hpp"
#include "values/value_test_support.hpp"

namespace
{
// The assertion text after its location and form, or "(no failure)".
std::string failure(const std::function<void()> &fn)
{
	// The fallback has to come through failure_body unchanged, because the flipped-byte check
	// compares against it to learn that something failed.
	return value_test::failure_body(test_support::failure_of(fn, "(no failure)"));
}

// The terminating zero is not copied, so "not a zlib stream" is the 17 bytes named in the expected
// message.
std::vector<char> bytes(const std::string &s)
{
	return std::vector<char>(s.begin(), s.end());
}

// Six letters in random order pack well but still leave a stream long enough to cut in half. The
// fixed seed gives the same 5000 bytes on each call.
std::vector<char> sample()
{
	std::mt19937 rng(99);
	std::string text;
	for(int i = 0; i != 5000; ++i) {
		text += char('a' + rng() % 6);
	}
	return bytes(text);
}

TEST(Compression, RoundTripsAtEveryLevel)
{
	const std::vector<char> data = sample();
	// Level -1 asks zlib for its default, and 0 stores the data without compressing it.
	for(int level = -1; level <= 9; ++level) {
		const std::vector<char> packed = zlib_compress(data, level);
		EXPECT_EQ(zlib_decompress(packed), data) << "level " << level;
		EXPECT_EQ(zlib_decompress_known_size(packed, data.size()), data) << "level " << level;
	}
}

TEST(Compression, LevelOutOfRange)
{
	for(int level : {-2, 10}) {
		EXPECT_EQ(failure([&] { zlib_compress(sample(), level); }),
		          "Compression level must be between -1(default) and 9.\n");
	}
}

TEST(Compression, EmptyBuffers)
{
	// Empty input packs to an empty buffer, not to a zlib stream. Such a buffer is therefore
	// accepted back just by the known-size form with size 0.
	EXPECT_TRUE(zlib_compress({}).empty());
	EXPECT_EQ(failure([] { zlib_decompress({}); }), "COULD NOT DECOMPRESS 0 BYTE BUFFER\n\n");
	EXPECT_TRUE(zlib_decompress_known_size({}, 0).empty());
	EXPECT_EQ(failure([] { zlib_decompress_known_size({}, 10); }), "Compression data corrupt\n");
	// A stream of nothing is a real stream, and decompresses to nothing.
	uLongf length = compressBound(0);
	std::vector<char> stream(length);
	compress2(reinterpret_cast<Bytef *>(stream.data()), &length, reinterpret_cast<const Bytef *>(""), 0, -1);
	// compress2 takes the capacity in length and replaces it with the number of bytes written, so
	// the unused tail must be cut off.
	stream.resize(length);
	EXPECT_TRUE(zlib_decompress(stream).empty());
	EXPECT_TRUE(zlib_decompress_known_size(stream, 0).empty());
}

TEST(Compression, KnownSizeErrors)
{
	const std::vector<char> data = sample();
	const std::vector<char> packed = zlib_compress(data);
	const std::string n = std::to_string(packed.size());
	const std::string m = std::to_string(data.size() + 1);
	// The stream itself ends properly after 5000 bytes, hence result 0. The failure comes from
	// comparing that with the 5001 claimed.
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(packed, data.size() + 1); }),
	          "FAILED TO DECOMPRESS " + n + " BYTES OF DATA TO EXPECTED " + m +
	              " BYTES:  result = 0 (Z_OK = 0) OUTPUT " + std::to_string(data.size()) + "\n");
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(packed, data.size() - 1); }),
	          "Insufficient space in output buffer\n");
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(packed, 0); }), "Insufficient space in output buffer\n");
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(bytes("not a zlib stream"), 100); }),
	          "Compression data corrupt\n");
	// With enough output space, a stream that stops early must be told apart from a buffer that is
	// too small.
	const std::vector<char> truncated(packed.begin(), packed.begin() + packed.size() / 2);
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(truncated, data.size()); }), "Compression data corrupt\n");
	std::vector<char> flipped = packed;
	flipped[flipped.size() / 2] ^= 0x55;
	// Which message appears depends on where the damage is noticed, so the test asks just for some
	// failure.
	EXPECT_NE(failure([&] { zlib_decompress_known_size(flipped, data.size()); }), "(no failure)");
}

// A claimed size far beyond what the data can hold must not be allocated,
// whatever the data: it fails quickly with a clear message.
TEST(Compression, HugeClaimedSizeIsNotAllocated)
{
	const std::vector<char> packed = zlib_compress(sample());
	const auto start = std::chrono::steady_clock::now();
	// The shift is done in size_t because 1 << 50 would overflow an int. The claim is about 10^15
	// bytes for 5000 real ones.
	const std::string msg = failure([&] { zlib_decompress_known_size(packed, size_t(1) << 50); });
	// rfind with position 0 tests whether the message starts with this text.
	EXPECT_EQ(msg.rfind("FAILED TO DECOMPRESS ", 0), 0u) << msg;
	EXPECT_EQ(failure([&] { zlib_decompress_known_size(bytes("xx"), size_t(1) << 50); }), "Compression data corrupt\n");
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Compression, UnknownSizeErrors)
{
	const std::vector<char> packed = zlib_compress(sample());
	const auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(failure([] { zlib_decompress(bytes("not a zlib stream")); }),
	          "COULD NOT DECOMPRESS 17 BYTE BUFFER: Compression data corrupt\n\n");
	// Five bytes take away the four-byte checksum at the end of a zlib stream and one byte of the
	// packed data before it.
	const std::vector<char> truncated(packed.begin(), packed.end() - 5);
	EXPECT_EQ(failure([&] { zlib_decompress(truncated); }), "COULD NOT DECOMPRESS " + std::to_string(truncated.size()) +
	                                                            " BYTE BUFFER: Compression data corrupt\n\n");
	// Corrupt data fails at once, without trying ever larger buffers.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(Compression, UnknownSizeGrowsPastTenfold)
{
	const std::vector<char> data(100000, 'q');
	const std::vector<char> packed = zlib_compress(data);
	// Checks the premise: a buffer of ten times the packed size has to be too small for this data.
	GTEST_ASSERT_LT(packed.size() * 10, data.size());
	EXPECT_EQ(zlib_decompress(packed), data);
}

TEST(Compression, OutputBeyondTheLimitFails)
{
	// One byte more than 2^28, or 268435457 zeros. They pack into a small stream, so the output
	// size is what makes it fail.
	const std::vector<char> data((size_t(1) << 28) + 1, 0);
	const std::vector<char> packed = zlib_compress(data, 1);
	EXPECT_EQ(failure([&] { zlib_decompress(packed); }),
	          "COULD NOT DECOMPRESS " + std::to_string(packed.size()) + " BYTE BUFFER\n\n");
}

TEST(Compression, ReadsStreamsOfOtherWriters)
{
	// A stream made by zlib's own one-shot call, at the best level.
	const std::vector<char> data = sample();
	uLongf length = compressBound(uLong(data.size()));
	std::vector<char> stream(length);
	compress2(reinterpret_cast<Bytef *>(stream.data()), &length, reinterpret_cast<const Bytef *>(data.data()),
	          uLong(data.size()), 9);
	stream.resize(length);
	EXPECT_EQ(zlib_decompress(stream), data);
}

TEST(Compression, BuiltInTestPasses)
{
	const std::vector<std::string> names = {"compression_test"};
	EXPECT_TRUE(test::run_tests(&names));
}
} // namespace
