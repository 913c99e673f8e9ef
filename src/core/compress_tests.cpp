// Built-in test of zlib compression and decompression, run by "--tests".

#include "core/compress.hpp"

#include <cstdlib>
#include <vector>

#include "core/test_registry.hpp"
namespace
{
UNIT_TEST(compression_test)
{
	std::vector<char> data(100000);
	for(char &c : data) {
		c = char('A' + std::rand() % 26);
	}
	const std::vector<char> restored = zlib_decompress(zlib_compress(data));
	CHECK_EQ(restored.size(), data.size());
	for(size_t i = 0; i != data.size(); ++i) {
		CHECK_EQ(restored[i], data[i]);
	}
}
} // namespace
