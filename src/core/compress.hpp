#pragma once
// zlib streams (RFC 1950) of whole byte buffers.
//
// Every failure is an assertion: inside an assert_recover_scope the caller
// gets validation_failure_exception and no partial result. Corrupt or
// truncated streams fail as soon as zlib says so, and output buffers grow
// only as far as real output needs, so a stream that lies about its size
// costs neither a huge allocation nor repeated attempts.

#include <cstddef>
#include <memory>
#include <vector>

// Deflate cannot expand one input byte to more than this many bytes: a
// stream claimed to hold more than this times its length is a lie.
const size_t ZLIB_MAX_EXPANSION = 1032;

// Level -1 (zlib's default) to 9. An empty buffer compresses to an empty
// buffer, which is not a zlib stream.
std::vector<char> zlib_compress(const std::vector<char> &data, int compression_level = -1);

// The stream must decompress to exactly `size` bytes.
std::vector<char> zlib_decompress_known_size(const std::vector<char> &data, size_t size);

// Output of up to 256 MiB.
std::vector<char> zlib_decompress(const std::vector<char> &data);
// Output of up to `limit` bytes: untrusted data (script values) gets a
// smaller cap than the engine's own files.
std::vector<char> zlib_decompress(const std::vector<char> &data, size_t limit);

// A zlib stream inflated a piece at a time, for output too large to hold
// whole. An empty buffer is the empty stream, as zlib_compress makes it.
class zlib_inflater
{
public:
	// The stream in data[0, size), which must outlive the inflater.
	zlib_inflater(const char *data, size_t size);
	~zlib_inflater();
	zlib_inflater(const zlib_inflater &) = delete;
	zlib_inflater &operator=(const zlib_inflater &) = delete;

	// Up to `size` more bytes of output; fewer only where the stream ends
	// (then 0 from there on). Corrupt or truncated data fails an assertion.
	size_t read(char *out, size_t size);
	bool at_end() const { return ended_; }

private:
	struct state;
	std::unique_ptr<state> state_;
	bool ended_;
};
