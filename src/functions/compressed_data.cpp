/*
 * Turns a string into an object holding its zlib stream, and that object back into the string. The
 * script function decompress() and the member "decompress" share one method, so the size cap and
 * the empty case hold for both. The member "encode" gives the stream itself as Base64 text and
 * does not decompress it.
 */
#include "functions/compressed_data.hpp"

#include "core/asserts.hpp"
#include "core/base64.hpp"
#include "core/compress.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "values/variant.hpp"

namespace zip
{
std::string compressed_data::decompress() const
{
	// compress('') holds no stream at all.
	if(data_.empty()) {
		return std::string();
	}
	const std::vector<char> text = zlib_decompress(data_, MAX_DECOMPRESSED_SIZE);
	// Built from the whole range rather than from a C string, so zero bytes in the text survive.
	return std::string(text.begin(), text.end());
}

variant compressed_data::get_value(const std::string &key) const
{
	if(key == "encode") {
		const std::vector<char> text = encode_base64(data_, 64);
		return variant(std::string(text.begin(), text.end()));
	}
	if(key == "decompress") {
		return variant(decompress());
	}
	return variant();
}
} // namespace zip

namespace game_logic
{
namespace
{
// Without a second argument the level passed on is -1.
variant compress_function(const function_expression &f, const formula_callable &variables)
{
	// The level is read before the text, and checked even for an empty text.
	const int level = f.args().size() > 1 ? f.args()[1]->evaluate(variables).as_int() : -1;
	const variant text = f.args()[0]->evaluate(variables);
	const std::string &s = text.as_string();
	return variant(new zip::compressed_data(zlib_compress(std::vector<char>(s.begin(), s.end()), level)));
}

variant decompress_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	// A value that is no object and an object of another class both end as null here, so one
	// assertion covers them.
	const auto *data = value.is_callable() ? dynamic_cast<const zip::compressed_data *>(value.as_callable()) : nullptr;
	ASSERT_MSG(data, "decompress() requires compressed data, found ", value.to_debug_string());
	return variant(data->decompress());
}

const function_table_entry compressed_data_table[] = {
    {"compress", 1, 2, plain_function<compress_function>,
     "compress(string, (optional) compression_level): Compress the given string object"},
    {"decompress", 1, 1, plain_function<decompress_function>,
     "decompress(expr): Tries to decompress the given object, returns the data if successful."},
};
const int compressed_data_registered = register_function_table("core", compressed_data_table);
} // namespace
} // namespace game_logic
