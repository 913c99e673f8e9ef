/*
 * Compresses and inflates zlib data held in memory. Both whole-buffer decompressors run
 * inflate_limited, which reports a status instead of asserting, so zlib's stream is released
 * before the caller turns a bad status into its own assertion message. The inflater class instead
 * keeps its stream between reads and asserts directly. Its destructor must match its constructor:
 * zlib is started and ended only for input that is not empty.
 */
#include "core/compress.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/asserts.hpp"

namespace
{
const size_t DECOMPRESSION_LIMIT = size_t(1) << 28;
// A claimed size beyond what deflate can expand to is never allocated up
// front.
const size_t MAX_EXPANSION = ZLIB_MAX_EXPANSION;

enum class inflate_status { complete, corrupt, truncated, out_of_memory, over_limit };

struct inflate_result {
	inflate_status status;
	size_t produced;
};

// zlib counts buffer space in uInt, which may be narrower than size_t; larger buffers are handed
// over in several passes.
uInt chunk(size_t n)
{
	return uInt(std::min<size_t>(n, std::numeric_limits<uInt>::max()));
}

// Inflates `data` into `out`, which starts at `first_size` bytes and doubles
// as needed up to `limit`. Output past the limit is not kept; over_limit
// then says there was more.
inflate_result inflate_limited(const std::vector<char> &data, std::vector<char> &out, size_t first_size, size_t limit)
{
	z_stream stream{};
	if(inflateInit(&stream) != Z_OK) {
		return {inflate_status::out_of_memory, 0};
	}
	out.assign(std::min(first_size, limit), 0);
	unsigned char spare;
	inflate_status status = inflate_status::complete;
	for(;;) {
		if(stream.avail_in == 0) {
			// Everything handed over so far has been read, so total_in is the offset of the next
			// piece.
			const size_t consumed = size_t(stream.total_in);
			stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
			stream.avail_in = chunk(data.size() - consumed);
		}
		const size_t produced = size_t(stream.total_out);
		if(produced == out.size() && out.size() < limit) {
			// Growth may move the buffer, so next_out is worked out afresh on every pass. The
			// floor of 256 lets an empty buffer start growing.
			out.resize(std::min(limit, std::max<size_t>(2 * out.size(), 256)), 0);
		}
		// A buffer full at the limit inflates into one spare byte, to tell a
		// stream that ends exactly there from one that goes on.
		const bool full = produced == out.size();
		stream.next_out = full ? &spare : reinterpret_cast<Bytef *>(out.data() + produced);
		stream.avail_out = full ? 1 : chunk(out.size() - produced);
		const int code = inflate(&stream, Z_NO_FLUSH);
		// Tested before the end of the stream: a stream whose last byte landed in `spare` is still
		// one byte too long.
		if(full && size_t(stream.total_out) > produced) {
			status = inflate_status::over_limit;
			break;
		}
		if(code == Z_STREAM_END) {
			break;
		}
		if(code == Z_MEM_ERROR) {
			status = inflate_status::out_of_memory;
			break;
		}
		// Z_BUF_ERROR with room to write means every byte was read without
		// reaching the end of the stream.
		if(code == Z_BUF_ERROR && size_t(stream.total_in) == data.size()) {
			status = inflate_status::truncated;
			break;
		}
		// Z_BUF_ERROR with input left goes round for the next piece. Z_NEED_DICT counts as
		// corrupt, as no dictionary is supplied.
		if(code != Z_OK && code != Z_BUF_ERROR) {
			status = inflate_status::corrupt;
			break;
		}
	}
	// total_out includes the spare byte, which is not in `out`: with a limit of 100 it may read
	// 101.
	const size_t produced = std::min(size_t(stream.total_out), out.size());
	inflateEnd(&stream);
	return {status, produced};
}

} // namespace

std::vector<char> zlib_compress(const std::vector<char> &data, int compression_level)
{
	ASSERT_MSG(compression_level >= -1 && compression_level <= 9,
	           "Compression level must be between -1(default) and 9.");
	if(data.empty()) {
		return {};
	}
	// compressBound gives the worst case, so the output fits; compress2 then replaces `length`
	// with the real size.
	uLongf length = compressBound(uLong(data.size()));
	std::vector<char> out(length, 0);
	const int result = compress2(reinterpret_cast<Bytef *>(out.data()), &length,
	                             reinterpret_cast<const Bytef *>(data.data()), uLong(data.size()), compression_level);
	ASSERT_EQ(result, Z_OK);
	out.resize(length);
	return out;
}

std::vector<char> zlib_decompress_known_size(const std::vector<char> &data, size_t size)
{
	if(data.empty() && size == 0) {
		// What zlib_compress makes of an empty buffer.
		return {};
	}
	std::vector<char> out;
	// The claimed size is also the limit, so one byte more is over_limit. Ten input bytes claiming
	// a million start with 10 * 1032 + 64 = 10384 bytes.
	const inflate_result r = inflate_limited(data, out, std::min(size, MAX_EXPANSION * data.size() + 64), size);
	ASSERT_MSG(r.status != inflate_status::out_of_memory, "Decompression out of memory");
	ASSERT_MSG(r.status != inflate_status::over_limit, "Insufficient space in output buffer");
	ASSERT_MSG(r.status != inflate_status::corrupt && r.status != inflate_status::truncated,
	           "Compression data corrupt");
	ASSERT_MSG(r.produced == size, "FAILED TO DECOMPRESS ", data.size(), " BYTES OF DATA TO EXPECTED ", size,
	           " BYTES: ", " result = ", Z_OK, " (Z_OK = ", Z_OK, ") OUTPUT ", r.produced);
	// No resize is needed: `out` cannot outgrow `size`, and `size` bytes were produced.
	return out;
}

std::vector<char> zlib_decompress(const std::vector<char> &data)
{
	return zlib_decompress(data, DECOMPRESSION_LIMIT);
}

std::vector<char> zlib_decompress(const std::vector<char> &data, size_t limit)
{
	// An empty buffer is refused here, though zlib_decompress_known_size takes it with size 0.
	ASSERT_MSG(!data.empty(), "COULD NOT DECOMPRESS ", data.size(), " BYTE BUFFER\n");
	std::vector<char> out;
	const inflate_result r = inflate_limited(data, out, std::min(10 * data.size(), limit), limit);
	ASSERT_MSG(r.status != inflate_status::out_of_memory, "COULD NOT DECOMPRESS ", data.size(),
	           " BYTE BUFFER: Decompression out of memory\n");
	ASSERT_MSG(r.status != inflate_status::corrupt && r.status != inflate_status::truncated, "COULD NOT DECOMPRESS ",
	           data.size(), " BYTE BUFFER: Compression data corrupt\n");
	if(r.status == inflate_status::over_limit) {
		// The engine's own cap keeps its established message.
		const std::string cap = limit == DECOMPRESSION_LIMIT ? "" : ": output over " + std::to_string(limit) + " bytes";
		ASSERT_MSG(false, "COULD NOT DECOMPRESS ", data.size(), " BYTE BUFFER", cap, "\n");
	}
	out.resize(r.produced);
	return out;
}

struct zlib_inflater::state {
	z_stream stream{};
	const char *data = nullptr;
	size_t size = 0;
	// Bytes handed to zlib, which may not have inflated them all yet.
	size_t consumed = 0;
};

zlib_inflater::zlib_inflater(const char *data, size_t size) : state_(new state), ended_(size == 0)
{
	state_->data = data;
	state_->size = size;
	if(!ended_) {
		ASSERT_MSG(inflateInit(&state_->stream) == Z_OK, "Decompression out of memory");
	}
}

// Defined here because unique_ptr needs the full `state` type to delete it.
zlib_inflater::~zlib_inflater()
{
	if(state_->size != 0) {
		inflateEnd(&state_->stream);
	}
}

size_t zlib_inflater::read(char *out, size_t size)
{
	z_stream &stream = state_->stream;
	size_t produced = 0;
	while(produced < size && !ended_) {
		if(stream.avail_in == 0) {
			stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(state_->data + state_->consumed));
			stream.avail_in = chunk(state_->size - state_->consumed);
			state_->consumed += stream.avail_in;
		}
		stream.next_out = reinterpret_cast<Bytef *>(out + produced);
		stream.avail_out = chunk(size - produced);
		const uInt room = stream.avail_out;
		const int code = inflate(&stream, Z_NO_FLUSH);
		produced += room - stream.avail_out;
		if(code == Z_STREAM_END) {
			ended_ = true;
			break;
		}
		ASSERT_MSG(code != Z_MEM_ERROR, "Decompression out of memory");
		// Z_BUF_ERROR with room to write: every byte was read and the
		// stream has not ended.
		ASSERT_MSG(code == Z_OK || (code == Z_BUF_ERROR && state_->consumed < state_->size),
		           "Compression data corrupt");
	}
	return produced;
}
