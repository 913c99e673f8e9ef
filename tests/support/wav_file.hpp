#pragma once
// Writes short WAV files for tests that play sound on SDL's silent driver.

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support
{
// A 16-bit stereo 44.1 kHz WAV of a quiet square wave.
inline void write_wav(const std::string &path, int millis)
{
	const auto put = [](std::ofstream &out, uint32_t v, int bytes) {
		for(int i = 0; i != bytes; ++i) {
			out.put(static_cast<char>((v >> (8 * i)) & 0xff));
		}
	};
	const uint32_t frames = 44100u * millis / 1000u;
	const uint32_t data_bytes = frames * 4;
	std::ofstream out(path, std::ios::binary);
	out.write("RIFF", 4);
	put(out, 36 + data_bytes, 4);
	out.write("WAVEfmt ", 8);
	put(out, 16, 4);
	put(out, 1, 2);
	put(out, 2, 2);
	put(out, 44100, 4);
	put(out, 44100 * 4, 4);
	put(out, 4, 2);
	put(out, 16, 2);
	out.write("data", 4);
	put(out, data_bytes, 4);
	for(uint32_t i = 0; i != frames; ++i) {
		const uint32_t sample = (i / 50) % 2 ? 1000 : 0xffff - 999;
		put(out, sample, 2);
		put(out, sample, 2);
	}
}
} // namespace test_support
