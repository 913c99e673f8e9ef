#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "values/json_repeated_texts.hpp"
#include "values/record_position.hpp"
#include "values/variant_records.hpp"

namespace
{
std::uint32_t document_name()
{
	static const std::string name = "repeated_texts_test.cfg";
	record_positions::register_name(&name);
	return record_positions::name_number(&name);
}

// Texts that agree in their length and their first and last eight bytes
// and differ only between, texts that are each other's beginnings, and
// short ones, each read three times running and once more at the end.
// A record shown must be of the text read; a text read again is shared.
TEST(JsonRepeatedTexts, ReadingsShowOnlyRecordsOfTheirOwnText)
{
	std::vector<std::string> texts;
	for(std::size_t n = 0; n <= 40; ++n) {
		std::string text;
		for(std::size_t i = 0; i != n; ++i) {
			text += static_cast<char>('a' + (i * 7 + n) % 26);
		}
		texts.push_back(text);
		if(n > 16) {
			for(std::size_t middle : {std::size_t(8), n / 2, n - 9}) {
				std::string other = text;
				other[middle] = '#';
				texts.push_back(other);
			}
		}
		if(n > 0) {
			texts.push_back(text.substr(0, n - 1) + "!");
		}
	}
	// The document: every text once, the last ones at its very end.
	std::string doc;
	std::vector<std::size_t> offsets;
	for(const std::string &text : texts) {
		offsets.push_back(doc.size());
		doc += text;
	}
	for(const char *tail : {"ab", "abcdefg"}) {
		texts.push_back(tail);
		offsets.push_back(doc.size());
		doc += tail;
	}
	const char *end = doc.data() + doc.size();

	json::repeated_texts table(document_name(), 1 << 20);
	std::vector<variant> shown;
	// Each reading a line below the last.
	std::int32_t line = 0;
	const auto read = [&](std::size_t k) -> const variant_keyed_string * {
		const char *first = doc.data() + offsets[k];
		std::uint32_t reading = 0;
		variant_keyed_string *owner = table.find(first, first + texts[k].size(), end, ++line, 1, false, &reading);
		if(owner != nullptr) {
			EXPECT_EQ(owner->str, texts[k]);
			EXPECT_NE(reading, 0u);
			shown.push_back(variant_access::adopt_reading(owner, reading));
		}
		return owner;
	};
	for(std::size_t k = 0; k != texts.size(); ++k) {
		read(k);
		const variant_keyed_string *second = read(k);
		EXPECT_NE(second, nullptr) << "'" << texts[k] << "'";
		EXPECT_EQ(read(k), second) << "'" << texts[k] << "'";
		// Too far below its record's base: the text takes a new record.
		line += 5000;
		const variant_keyed_string *far = read(k);
		EXPECT_NE(far, nullptr);
		EXPECT_NE(far, second);
		EXPECT_EQ(read(k), far);
	}
	for(std::size_t k = 0; k != texts.size(); ++k) {
		read(k);
	}
}
} // namespace
