#pragma once
// The MD5 message digest of RFC 1321. Used to fingerprint data files and
// packages, never for security.
//
// The running state is a context: init, any number of updates, final. After
// final the context must be initialised again before it is reused.

#include <cstddef>
#include <cstdint>
#include <string>

namespace md5
{
struct context {
	uint32_t state[4];
	// Message length in bits, modulo 2^64: low word, then high word.
	uint32_t count[2];
	unsigned char block[64];
};

void init(context &ctx);
void update(context &ctx, const unsigned char *bytes, size_t length);
void final(context &ctx, unsigned char digest[16]);
// final, as 32 lowercase hexadecimal digits.
std::string final_hex(context &ctx);

// The 16 raw digest bytes of the text's bytes.
std::string calc(const std::string &text);
} // namespace md5

// The digest as 32 lowercase hexadecimal digits.
std::string md5_hex_digest(const std::string &text);
