#pragma once
// Compressed text as a script-visible object: the zlib stream of a string
// (empty for the empty string), read back as Base64 text ("encode") or as
// the original string ("decompress"). It never changes once made.
//
// Compressed data comes from scripts and saved games, so decompressing it is
// capped (MAX_DECOMPRESSED_SIZE): a small stream that claims gigabytes fails
// with an error instead of exhausting memory.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace zip
{
class compressed_data : public game_logic::formula_callable
{
public:
	static const size_t MAX_DECOMPRESSED_SIZE = size_t(16) << 20;

	explicit compressed_data(std::vector<char> data) : data_(std::move(data)) {}

	const std::vector<char> &data() const { return data_; }
	// The text that was compressed; fails past MAX_DECOMPRESSED_SIZE.
	std::string decompress() const;

	variant get_value(const std::string &key) const override;

private:
	std::vector<char> data_;
};
} // namespace zip
