/*
 * Turns bytes into Base64 text and back. Each direction is written once as a template, and the
 * public overloads choose the container, with the string versions copying the finished bytes into
 * a string. The decoder looks bytes up in a table built on first use from the encoder's own
 * alphabet, so the two directions cannot drift apart.
 */
#include "core/base64.hpp"

#include <array>
#include <cstdint>

namespace
{
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char FILL = '=';
// Marks bytes outside the alphabet in the decoding table.
const int8_t SKIP = -1;

std::array<int8_t, 256> make_decoding_table()
{
	std::array<int8_t, 256> table;
	table.fill(SKIP);
	for(int i = 0; i != 64; ++i) {
		table[uint8_t(ALPHABET[i])] = int8_t(i);
	}
	// Fill reads as zero bits rather than SKIP, so it still counts towards a group of four.
	table[uint8_t(FILL)] = 0;
	return table;
}

const std::array<int8_t, 256> &decoding_table()
{
	static const std::array<int8_t, 256> table = make_decoding_table();
	return table;
}

template <typename Bytes> std::vector<char> encode(const Bytes &data, int line_length)
{
	const size_t n = data.size();
	const size_t characters = 4 * ((n + 2) / 3);
	// An upper bound: a line ends only after a whole group, so a length of 6 breaks after 8
	// characters and needs fewer newlines than reserved. The final resize drops the excess.
	const size_t newlines = line_length > 0 ? characters / size_t(line_length) : 0;
	std::vector<char> out(characters + newlines);
	char *p = out.data();
	int on_line = 0;
	for(size_t i = 0; i < n; i += 3) {
		const size_t real = n - i < 3 ? n - i : 3;
		// Without the unsigned cast a byte above 127 could turn negative and index outside the
		// alphabet.
		const uint32_t b0 = uint8_t(data[i]);
		const uint32_t b1 = real > 1 ? uint8_t(data[i + 1]) : 0;
		const uint32_t b2 = real > 2 ? uint8_t(data[i + 2]) : 0;
		*p++ = ALPHABET[b0 >> 2];
		*p++ = ALPHABET[((b0 & 3) << 4) | (b1 >> 4)];
		*p++ = real > 1 ? ALPHABET[((b1 & 15) << 2) | (b2 >> 6)] : FILL;
		*p++ = real > 2 ? ALPHABET[b2 & 63] : FILL;
		on_line += 4;
		if(line_length > 0 && on_line >= line_length) {
			*p++ = '\n';
			on_line = 0;
		}
	}
	out.resize(size_t(p - out.data()));
	return out;
}

template <typename Bytes> std::vector<char> decode(const Bytes &text)
{
	const std::array<int8_t, 256> &table = decoding_table();
	std::vector<char> out(3 * ((text.size() + 3) / 4));
	// `written` moves on by three a group, while `length` leaves out the fill: "YQ==" writes 61 00
	// 00 in hex with a fill of 2, so `length` is 1.
	size_t written = 0;
	size_t length = 0;
	uint32_t group = 0;
	int accepted = 0;
	int fill = 0;
	for(const char c : text) {
		const int8_t value = table[uint8_t(c)];
		if(value == SKIP) {
			continue;
		}
		fill += c == FILL ? 1 : 0;
		group = (group << 6) | uint32_t(value);
		if(++accepted == 4) {
			out[written++] = char(group >> 16);
			out[written++] = char(group >> 8);
			out[written++] = char(group);
			// A group with fill still takes its three places: "=" is only
			// meaningful in the last group.
			// A group of four "=" takes a byte back; never below none.
			length = length + 3 < size_t(fill) ? 0 : length + 3 - size_t(fill);
			group = 0;
			accepted = 0;
			fill = 0;
		}
	}
	// One to three characters left without a full group were never written, so "YQ" alone gives
	// nothing.
	out.resize(length);
	return out;
}
} // namespace

std::vector<char> encode_base64(const std::vector<char> &data, int line_length)
{
	return encode(data, line_length);
}

std::string encode_base64(const std::string &data, int line_length)
{
	const std::vector<char> out = encode(data, line_length);
	return std::string(out.begin(), out.end());
}

std::vector<char> decode_base64(const std::vector<char> &text)
{
	return decode(text);
}

std::string decode_base64(const std::string &text)
{
	const std::vector<char> out = decode(text);
	return std::string(out.begin(), out.end());
}
