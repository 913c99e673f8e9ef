/*
 * Computes MD5 incrementally: input is gathered into 64-byte blocks, and each full block is mixed
 * into four state words. The context carries the state, the bit count and the unfinished block
 * between updates; how full that block is follows from the count alone. Finishing sends the
 * padding and length through the same update path, writes out the state and clears the context.
 * The one-call helpers run this sequence on a local context.
 */
#include "core/md5.hpp"

#include <cstring>

namespace
{
// n must be 1 to 31, since shifting a 32-bit value by 32 is undefined; the table below stays
// within 4 to 23.
uint32_t rotate_left(uint32_t x, int n)
{
	return (x << n) | (x >> (32 - n));
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
const uint32_t SINE[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
const int SHIFT[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Assembling from bytes gives the same result on any byte order and needs no alignment.
uint32_t read_le32(const unsigned char *p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void write_le32(uint32_t v, unsigned char *p)
{
	for(int i = 0; i != 4; ++i) {
		p[i] = (unsigned char)(v >> (8 * i));
	}
}

void transform(uint32_t state[4], const unsigned char block[64])
{
	uint32_t words[16];
	for(int i = 0; i != 16; ++i) {
		words[i] = read_le32(block + 4 * i);
	}
	uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
	for(int i = 0; i != 64; ++i) {
		const int round = i / 16;
		uint32_t f;
		int word;
		switch(round) {
		case 0:
			f = (b & c) | (~b & d);
			word = i;
			break;
		case 1:
			f = (d & b) | (~d & c);
			// Each round visits all 16 words in its own order: here i = 16, 17, 18 take words 1,
			// 6, 11.
			word = (5 * i + 1) % 16;
			break;
		case 2:
			f = b ^ c ^ d;
			word = (3 * i + 5) % 16;
			break;
		default:
			f = c ^ (b | ~d);
			word = (7 * i) % 16;
			break;
		}
		// Additions wrap modulo 2^32, as MD5 requires, so these must stay unsigned.
		const uint32_t next = b + rotate_left(a + f + SINE[i] + words[word], SHIFT[round][i % 4]);
		a = d;
		d = c;
		c = b;
		b = next;
	}
	// The block's result is added to the previous state, chaining each block to those before it.
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

const char HEX_DIGITS[] = "0123456789abcdef";
} // namespace

namespace md5
{
void init(context &ctx)
{
	ctx.state[0] = 0x67452301;
	ctx.state[1] = 0xefcdab89;
	ctx.state[2] = 0x98badcfe;
	ctx.state[3] = 0x10325476;
	ctx.count[0] = ctx.count[1] = 0;
}

void update(context &ctx, const unsigned char *bytes, size_t length)
{
	// Bytes waiting in the block, taken from the bit count before this call's length is added.
	size_t pending = (ctx.count[0] >> 3) & 63;
	const uint32_t low_bits = uint32_t(uint64_t(length) << 3);
	ctx.count[0] += low_bits;
	// The count is in bits, so the length's bits from 29 up belong in the high word. A low word
	// smaller than what was just added has wrapped and carries 1.
	ctx.count[1] += uint32_t(uint64_t(length) >> 29) + (ctx.count[0] < low_bits ? 1 : 0);

	size_t used = 0;
	if(pending != 0) {
		const size_t room = 64 - pending;
		if(length < room) {
			std::memcpy(ctx.block + pending, bytes, length);
			return;
		}
		std::memcpy(ctx.block + pending, bytes, room);
		transform(ctx.state, ctx.block);
		used = room;
	}
	// Whole blocks are hashed straight from the caller's memory; only the remainder is copied, to
	// the start of the now free block.
	for(; used + 64 <= length; used += 64) {
		transform(ctx.state, bytes + used);
	}
	if(used < length) {
		std::memcpy(ctx.block, bytes + used, length - used);
	}
}

void final(context &ctx, unsigned char digest[16])
{
	unsigned char length_bytes[8];
	// The length must be saved before padding, because update counts the padding too.
	write_le32(ctx.count[0], length_bytes);
	write_le32(ctx.count[1], length_bytes + 4);
	// 0x80, then zeros up to 56 bytes into a block, then the bit count.
	static const unsigned char PADDING[64] = {0x80};
	const size_t pending = (ctx.count[0] >> 3) & 63;
	// With 3 bytes pending 53 are added; with 60 pending the length no longer fits, so 60 more run
	// into a second block. The most is 64, at 56 pending, which is PADDING's size.
	update(ctx, PADDING, pending < 56 ? 56 - pending : 120 - pending);
	// These 8 bytes complete the block, so the last transform happens here and the state is ready
	// to write out.
	update(ctx, length_bytes, 8);
	for(int i = 0; i != 4; ++i) {
		write_le32(ctx.state[i], digest + 4 * i);
	}
	std::memset(&ctx, 0, sizeof(ctx));
}

std::string calc(const std::string &text)
{
	context ctx;
	init(ctx);
	if(!text.empty()) {
		update(ctx, reinterpret_cast<const unsigned char *>(text.data()), text.size());
	}
	unsigned char digest[16];
	final(ctx, digest);
	return std::string(reinterpret_cast<const char *>(digest), 16);
}

std::string final_hex(context &ctx)
{
	unsigned char digest[16];
	final(ctx, digest);
	std::string hex(32, '0');
	for(int i = 0; i != 16; ++i) {
		hex[2 * i] = HEX_DIGITS[digest[i] >> 4];
		hex[2 * i + 1] = HEX_DIGITS[digest[i] & 15];
	}
	return hex;
}
} // namespace md5

std::string md5_hex_digest(const std::string &text)
{
	md5::context ctx;
	md5::init(ctx);
	if(!text.empty()) {
		md5::update(ctx, reinterpret_cast<const unsigned char *>(text.data()), text.size());
	}
	return md5::final_hex(ctx);
}
