/*
 * Checks the short and float arrays of the formula language, first through formula text and then
 * on the C++ objects behind it. The formula tests cover conversion, failures and shuffling; the
 * direct ones cover writes by name. Since these arrays can be written to, one test also makes sure
 * that a formula builds a new one on each run.
 */
#include "../functions/function_test_support.hpp"
#include "formula/array_callable.hpp"

namespace
{
using namespace function_test;
using game_logic::float_array_callable;
using game_logic::short_array_callable;

TEST(ArrayCallable, ConversionsAndNames)
{
	// Shorts drop the fraction and keep the low 16 bits, so 40000 reads back as 40000 - 65536 =
	// -25536. The float nearest 0.7 lies just below it and is cut, not rounded, to six decimals:
	// 0.699999. The size counts single values, so six values with a second argument of 3 still
	// give 6.
	expect_values({
	    {"short_array([1, 2.7, -3, true, null]).shorts", "[1, 2, -3, 1, 0]"},
	    {"short_array([40000]).shorts", "[40000 - 65536]"},
	    {"short_array([1,2,3]).size", "3"},
	    {"short_array([1,2,3]).value", "[1, 2, 3]"},
	    {"short_array([1]).floats", "null"},
	    {"short_array([]).size", "0"},
	    {"float_array([0.5, 2]).floats", "[0.5, 2.0]"},
	    {"float_array([0.7]).floats", "[0.699999]"},
	    {"float_array([1,2,3,4,5,6], 3).size", "6"},
	    {"float_array([1]).value", "[1.0]"},
	    {"float_array([1]).shorts", "null"},
	});
	// The two kinds differ on bools: true is refused here by float_array, while short_array above
	// reads it as 1.
	expect_errors({
	    {"float_array([true])", "expected decimal but found bool"},
	    {"float_array(['a'])", "expected decimal but found string"},
	    {"short_array(['a'])", "expected int but found string"},
	    {"short_array([[1]])", "expected int but found list"},
	    {"short_array([1], 'x')", "expected int but found string"},
	    {"float_array('abc')", "expected a list or a map but found string"},
	    {"float_array()", "incorrect number of arguments to function 'float_array'"},
	});
}

TEST(ArrayCallable, ArraysAreFreshObjectsEveryTime)
{
	variant constant;
	// A folded constant would hand the same writable array to every run.
	EXPECT_FALSE(game_logic::formula(variant("short_array([1, 2])")).evaluates_to_constant(constant));
	EXPECT_FALSE(game_logic::formula(variant("float_array([1, 2], 2)")).evaluates_to_constant(constant));
	const game_logic::formula f{variant("float_array([1, 2], 2)")};
	// Both results are held at once, so the second array cannot reuse the first one's address and
	// spoil the comparison.
	const variant a = f.execute();
	const variant b = f.execute();
	EXPECT_NE(a.as_callable(), b.as_callable());
	const auto *floats = dynamic_cast<const float_array_callable *>(a.as_callable());
	ASSERT_NE(floats, nullptr);
	EXPECT_EQ(floats->num_elements(), 2);
	EXPECT_EQ(floats->values(), (std::vector<float>{1.0f, 2.0f}));
}

TEST(ArrayCallable, WritesReplaceEveryValue)
{
	boost::intrusive_ptr<short_array_callable> shorts(new short_array_callable(eval_value("[1, 2, 3, 4, 5]"), 2));
	shorts->set_value("value", eval_value("[9, 8]"));
	EXPECT_EQ(shorts->values(), (std::vector<int16_t>{9, 8}));
	// 70000 wraps to 4464 and 2.5 is cut to 2.
	shorts->set_value("shorts", eval_value("[70000, -1, 2.5]"));
	EXPECT_EQ(shorts->values(), (std::vector<int16_t>{70000 - 65536, -1, 2}));
	// Writes to the size or to the other kind's name change nothing: the three values and the
	// element setting of 2 stay.
	shorts->set_value("size", variant(10));
	shorts->set_value("floats", eval_value("[1]"));
	EXPECT_EQ(shorts->values().size(), 3u);
	EXPECT_EQ(shorts->num_elements(), 2);
	EXPECT_EQ(failure_body(test_support::failure_of([&] { shorts->set_value("value", variant(5)); })),
	          "Must be a list type\n");

	boost::intrusive_ptr<float_array_callable> floats(new float_array_callable(eval_value("[1]"), 1));
	floats->set_value("floats", eval_value("[0.25, 3]"));
	EXPECT_EQ(floats->values(), (std::vector<float>{0.25f, 3.0f}));
	EXPECT_EQ(failure_body(test_support::failure_of([&] { floats->set_value("floats", variant("x")); })),
	          "Must be a list type\n");
}

TEST(ArrayCallable, ShuffleKeepsTheKindOfArray)
{
	const variant shuffled = eval_value("shuffle(float_array([1, 2, 3, 4], 2))");
	const auto *floats = dynamic_cast<const float_array_callable *>(shuffled.as_callable());
	ASSERT_NE(floats, nullptr);
	// The shuffled array does not take over the second argument: 2 went in, 1 comes out.
	EXPECT_EQ(floats->num_elements(), 1);
	std::vector<float> values = floats->values();
	// The order is random, so only the sorted values can be compared.
	std::sort(values.begin(), values.end());
	EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4}));

	const variant shorts = eval_value("shuffle(short_array([5, 6, 7], 3))");
	const auto *s = dynamic_cast<const short_array_callable *>(shorts.as_callable());
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->num_elements(), 1);
	EXPECT_EQ(s->values().size(), 3u);
	EXPECT_EQ(eval("sort(shuffle(short_array([5, 6, 7])).shorts)"), "[5,6,7]");
}
} // namespace
