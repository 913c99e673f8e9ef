// Built-in test of reading integers from text, run by "--tests".

#include "core/string_utils.hpp"

#include "core/test_registry.hpp"

#include <memory>
UNIT_TEST(test_split_into_ints)
{
	const char *text = "4,18,7,245";
	int values[6];
	int count = 6;
	const char *stop = split_into_ints(text, values, &count);
	CHECK_EQ(count, 4);
	CHECK_EQ(values[0], 4);
	CHECK_EQ(values[1], 18);
	CHECK_EQ(values[2], 7);
	CHECK_EQ(values[3], 245);
	// The text has 10 characters, so text + 10 is its terminating null.
	CHECK(stop == text + 10, "reading should stop at the end of the text");

	// Cleared so that the second call, with room for one value, can be seen to leave it alone
	// while count still reports all four.
	values[1] = 0;
	count = 1;
	stop = split_into_ints(text, values, &count);
	CHECK_EQ(count, 4);
	CHECK_EQ(values[0], 4);
	CHECK_EQ(values[1], 0);
	CHECK(stop == text + 10, "reading should stop at the end of the text");
}
