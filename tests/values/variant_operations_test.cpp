/*
 * Pins down how variant values behave under operators, indexing, slicing, map edits and function
 * calls. The operator tests are tables of op_case rows, which check_cases runs through apply,
 * comparing either the failure text or both the kind and the value of the result. The addition
 * table is run a second time through +=, which must agree with + and spare other holders. The
 * remaining tests look at what tables cannot show, such as shared storage, element addresses and
 * the lookup context that all map lookups write to. Tests that build function values first install
 * fake_formula_language, because their formula pointers really point at fake_formula objects.
 */
#include <gtest/gtest.h>

#include <climits>

#include "values/formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/value_test_support.hpp"

using namespace value_test;

namespace
{
// Answers a key with the key's own text, but "self" with -1. The odd value shows who answered
// "self": -1 means this get_value was asked, while the object itself means the base class, told so
// by answers_self, stepped in first.
class reader : public game_logic::formula_callable
{
public:
	explicit reader(bool answers_self = false) : formula_callable(answers_self) {}
	variant get_value(const std::string &key) const override { return key == "self" ? variant(-1) : str(key.c_str()); }
};

// Two operators have no single character, so 'l' stands for <= and 'g' for >=. Comparison results
// are wrapped as bool variants so that they fit the same table as arithmetic ones.
variant apply(const variant &a, char op, const variant &b)
{
	switch(op) {
	case '+':
		return a + b;
	case '-':
		return a - b;
	case '*':
		return a * b;
	case '/':
		return a / b;
	case '%':
		return a % b;
	case '^':
		return a ^ b;
	case '=':
		return variant(a == b);
	case '<':
		return variant(a < b);
	case 'l':
		return variant(a <= b);
	case '>':
		return variant(a > b);
	case 'g':
		return variant(a >= b);
	}
	return variant();
}

// One table row: a op b must give expected, or fail with error. When error is set, expected is not
// looked at and the tables put null there.
struct op_case {
	variant a;
	char op;
	variant b;
	variant expected;
	// The value error's text when the operation must fail, else null.
	const char *error;
};

void check_cases(const std::vector<op_case> &cases)
{
	for(const op_case &c : cases) {
		const std::string what = c.a.to_debug_string() + " " + c.op + " " + c.b.to_debug_string();
		if(c.error != nullptr) {
			EXPECT_EQ(value_error([&] { apply(c.a, c.op, c.b); }), c.error) << what;
			continue;
		}
		const variant result = apply(c.a, c.op, c.b);
		// The kind is compared separately because equality crosses kinds: 1 equals 1.0 and null
		// equals 0.0, so a result of the wrong kind could pass the value check alone.
		EXPECT_EQ(result.type(), c.expected.type()) << what;
		EXPECT_EQ(result, c.expected) << what << " gave " << result.to_debug_string();
	}
}

const variant T(true), F(false), N;
const char *const DIV0 = "divide by zero error";

variant ints(std::vector<int> v)
{
	std::vector<variant> items(v.begin(), v.end());
	return variant(&items);
}
} // namespace

// A decimal compares by value with an int or null, and so does a decimal inside a map. Without a
// decimal, different kinds are unequal: null is not 0, and 0 is not false. A decimal against a
// string or bool is an error rather than false, whichever side it is on.
TEST(VariantOperations, Equality)
{
	check_cases({
	    {variant(1), '=', dec("1.0"), T, nullptr},
	    {N, '=', dec("0.0"), T, nullptr},
	    {N, '=', variant(0), F, nullptr},
	    {variant(0), '=', F, F, nullptr},
	    {N, '=', N, T, nullptr},
	    {ints({1, 2}), '=', ints({1, 2}), T, nullptr},
	    {ints({1, 2}), '=', ints({1}), F, nullptr},
	    {str("a"), '=', str("a"), T, nullptr},
	    {map_of({{str("a"), variant(1)}}), '=', map_of({{str("a"), dec("1.0")}}), T, nullptr},
	    {map_of({{str("a"), variant(1)}}), '=', map_of({{str("b"), variant(1)}}), F, nullptr},
	    {dec("1.5"), '=', str("x"), N, "type error:  expected decimal but found string \"x\""},
	    {T, '=', dec("1.0"), N, "type error:  expected decimal but found bool true"},
	});
	fake_formula_language language;
	const auto body = make_formula("x");
	// Both functions have the same body and parameters, yet only the copy equals f: function
	// values compare by identity, not by content.
	const variant f(body, {"x"}, nullptr, 0, {}), g(body, {"x"}, nullptr, 0, {});
	const variant f_copy = f;
	EXPECT_EQ(f, f_copy);
	EXPECT_NE(f, g);
}

// Lists compare element by element, so [1,3] is above [1,2,9], and a list that is a prefix of
// another is below it. Maps compare entry by entry with the key before the value: {a: 9} is below
// {b: 0}. Beside a decimal, null counts as zero, which puts it between -0.1 and 0.1.
TEST(VariantOperations, Order)
{
	check_cases({
	    {ints({1, 2}), '<', ints({1, 2, 0}), T, nullptr},
	    {ints({1, 3}), '>', ints({1, 2, 9}), T, nullptr},
	    {ints({1, 2}), 'l', ints({1, 2}), T, nullptr},
	    {str("ab"), '<', str("abc"), T, nullptr},
	    {str("abc"), '<', str("b"), T, nullptr},
	    {str("\xc3"), '>', str("a"), T, nullptr}, // bytes compare unsigned
	    {N, '<', F, T, nullptr},
	    {F, '<', variant(0), T, nullptr},
	    {F, '<', T, T, nullptr},
	    {variant(5), '<', list_of({}), T, nullptr},
	    {variant(2), '<', dec("2.5"), T, nullptr},
	    {dec("2.5"), '<', variant(3), T, nullptr},
	    {N, '<', dec("0.1"), T, nullptr},
	    {dec("-0.1"), '<', N, T, nullptr},
	    {variant(3), 'g', dec("3.0"), T, nullptr},
	    {map_of({{str("a"), variant(1)}}), '<', map_of({{str("a"), variant(2)}}), T, nullptr},
	    {map_of({{str("a"), variant(9)}}), '<', map_of({{str("b"), variant(0)}}), T, nullptr},
	    {map_of({{str("a"), variant(1)}}), '<', map_of({{str("a"), variant(1)}, {str("b"), N}}), T, nullptr},
	    {dec("1.0"), '<', T, N, "type error:  expected decimal but found bool true"},
	    {str("x"), 'l', dec("1.0"), N, "type error:  expected decimal but found string \"x\""},
	});
	// Different kinds order by kind number.
	fake_formula_language language;
	const variant obj(new reader);
	// Listed in the expected order of kinds. The contents must not matter: 7 is below an empty
	// list, which is below an empty string.
	const std::vector<variant> by_kind = {
	    N, F, variant(7), obj, list_of({}), str(""), map_of({}), variant(make_formula("x"), {}, nullptr, 0, {})};
	// Each pair is tested with < and with <= the other way round, so the two operators cannot
	// disagree.
	for(size_t i = 0; i != by_kind.size(); ++i) {
		for(size_t j = i + 1; j != by_kind.size(); ++j) {
			EXPECT_TRUE(by_kind[i] < by_kind[j]) << i << " < " << j;
			EXPECT_FALSE(by_kind[j] <= by_kind[i]) << j << " <= " << i;
		}
	}
}

// Shared by the tests of + and +=. Int sums wrap around, and bools count as 0 or 1. A string on
// either side joins the other's text, though a map is refused. Null leaves a number or list as it
// is, but becomes "null" in text. When maps are added, the right side wins for a key that both
// have.
std::vector<op_case> addition_cases()
{
	return {
	    {variant(INT_MAX), '+', variant(1), variant(INT_MIN), nullptr},
	    {T, '+', T, variant(2), nullptr},
	    {variant(1), '+', N, variant(1), nullptr},
	    {N, '+', N, N, nullptr},
	    {str("a"), '+', variant(1), str("a1"), nullptr},
	    {variant(1), '+', str("a"), str("1a"), nullptr},
	    {str("a"), '+', ints({1, 2}), str("a[1,2]"), nullptr},
	    {str("x"), '+', N, str("xnull"), nullptr},
	    {str("x"), '+', str("y"), str("xy"), nullptr},
	    {str("a"), '+', map_of({}), N, "type error:  expected string but found map {\n}"},
	    {dec("1.5"), '+', variant(1), dec("2.5"), nullptr},
	    {N, '+', dec("2.5"), dec("2.5"), nullptr},
	    {T, '+', dec("1.5"), N, "type error:  expected decimal but found bool true"},
	    {variant(1), '+', ints({1}), N, "type error:  expected int but found list [1]"},
	    {N, '+', ints({1}), ints({1}), nullptr},
	    {ints({1}), '+', N, ints({1}), nullptr},
	    {ints({1}), '+', variant(2), N, "type error:  expected int but found list [1]"},
	    {ints({1}), '+', ints({2, 3}), ints({1, 2, 3}), nullptr},
	    {map_of({{str("a"), variant(1)}, {str("b"), variant(2)}}), '+', map_of({{str("b"), variant(3)}}),
	     map_of({{str("a"), variant(1)}, {str("b"), variant(3)}}), nullptr},
	    {map_of({}), '+', ints({}), N, "type error:  expected int but found map {\n}"},
	};
}

TEST(VariantOperations, Addition)
{
	check_cases(addition_cases());
}

// a += b gives a + b whether or not a's record has another holder, and a
// holder other than a never sees a change; a failure leaves a as it was.
TEST(VariantOperations, AddingInPlaceGivesTheSumAndSparesOtherHolders)
{
	for(const op_case &c : addition_cases()) {
		for(bool shared : {false, true}) {
			const std::string what =
			    c.a.to_debug_string() + " += " + c.b.to_debug_string() + (shared ? " (shared)" : "");
			const variant original = c.a;
			variant acc = c.a;
			if(!shared) {
				// acc was copied from the table row, which still holds the same value. Only after
				// make_unique does the addition run on a record with no other holder.
				acc.make_unique();
			}
			const variant other_holder = shared ? c.a : variant();
			if(c.error != nullptr) {
				// The operands must be checked before anything is written, since acc is compared
				// with its old value after the failure.
				EXPECT_EQ(value_error([&] { acc += c.b; }), c.error) << what;
				EXPECT_EQ(acc, original) << what;
				continue;
			}
			acc += c.b;
			EXPECT_EQ(acc.type(), c.expected.type()) << what;
			EXPECT_EQ(acc, c.expected) << what << " gave " << acc.to_debug_string();
			// The row and original are holders too, so a write through a shared record would show
			// up here.
			EXPECT_EQ(c.a, original) << what;
			if(shared) {
				EXPECT_EQ(other_holder, original) << what;
			}
		}
	}
}

TEST(VariantOperations, AddingInPlaceReusesOnlyAnUnsharedRecord)
{
	const auto key = [](int i) { return variant(i); };
	// Alone: the record stays, and the operand's holders keep their value.
	variant m = map_of({{key(1), variant(10)}});
	// The checks on the record's address need m to be its only holder; a shared one would have to
	// be copied by the first addition.
	m.make_unique();
	const variant_map_type *record = &m.as_map();
	// Key 1 is in both maps, so its value goes from 10 to 11 in place while key 2 is new. As right
	// is used again, its entries have to be copied and not moved out.
	const variant right = map_of({{key(1), variant(11)}, {key(2), variant(20)}});
	m += right;
	EXPECT_EQ(&m.as_map(), record);
	EXPECT_EQ(m, map_of({{key(1), variant(11)}, {key(2), variant(20)}}));
	EXPECT_EQ(right, map_of({{key(1), variant(11)}, {key(2), variant(20)}}));
	// A temporary operand gives its entries up; the result is the same.
	m += map_of({{key(0), variant(0)}, {key(3), variant(30)}});
	EXPECT_EQ(&m.as_map(), record);
	EXPECT_EQ(m.num_elements(), 4);
	EXPECT_EQ(m[key(0)], variant(0));

	// Shared: a copy is made and the other holder is untouched.
	const variant before = m;
	// before keeps the old record alive, so the copy cannot land at the same address and the
	// inequality below means what it says.
	m += map_of({{key(9), variant(90)}});
	EXPECT_NE(&m.as_map(), record);
	EXPECT_EQ(before.num_elements(), 4);
	EXPECT_EQ(m.num_elements(), 5);

	// Adding a value to itself, or a value that holds it.
	variant self = str("ab");
	self.make_unique();
	// Source and destination are the same text here, so an append that read its operand after
	// starting to grow it could go wrong.
	self += self;
	EXPECT_EQ(self, str("abab"));
	variant inner = map_of({{str("x"), variant(1)}});
	inner.make_unique();
	const variant outer = map_of({{str("y"), inner}});
	// outer contains inner's value. Editing that record in place would put the map inside itself,
	// so it must count as shared even though it was made unique before.
	inner += outer;
	EXPECT_EQ(inner, map_of({{str("x"), variant(1)}, {str("y"), map_of({{str("x"), variant(1)}})}}));
	EXPECT_EQ(outer, map_of({{str("y"), map_of({{str("x"), variant(1)}})}}));

	// Strings: the text grows in place, and key order follows the new text.
	variant s = str("ab");
	s.make_unique();
	// The text starts with two bytes, so the first pieces still change the leading bytes that
	// ordering looks at. A prefix left at "ab" would misplace the result.
	for(const char *piece : {"c", "de", "f"}) {
		s += str(piece);
	}
	s += variant(7);
	EXPECT_EQ(s, str("abcdef7"));
	// Neither side being less means that the ordering treats the grown string and a freshly made
	// one as the same key, which equality alone would not show.
	EXPECT_FALSE(std::less<variant>()(s, str("abcdef7")) || std::less<variant>()(str("abcdef7"), s));
	EXPECT_TRUE(std::less<variant>()(str("abcd"), s));
	// From four bytes on, the ordering prefix stays as it was.
	variant t = str("abcd");
	t.make_unique();
	t += str("z");
	// "abcda" shares its first four bytes with "abcdz", so the fifth byte must decide. "abce"
	// already differs in the fourth.
	EXPECT_TRUE(std::less<variant>()(str("abcda"), t));
	EXPECT_TRUE(std::less<variant>()(t, str("abce")));
	EXPECT_FALSE(std::less<variant>()(t, str("abcdz")) || std::less<variant>()(str("abcdz"), t));
}

TEST(VariantOperations, AddingInPlaceDropsPositionAndTranslation)
{
	variant positioned = str("ab");
	positioned.make_unique();
	// debug_info holds only a pointer to the file name, so the string has to outlive the values
	// that carry it.
	static const std::string file = "a.cfg";
	variant::debug_info info;
	info.filename = &file;
	info.line = 3;
	positioned.set_debug_info(info);
	positioned += str("c");
	EXPECT_EQ(positioned.get_debug_info(), nullptr);
	EXPECT_EQ(positioned, str("abc"));

	variant translated = variant::create_translated_string("Hello", "Bonjour");
	translated += str("!");
	EXPECT_EQ(translated, str("Bonjour!"));
	EXPECT_EQ(translated.as_string(), "Bonjour!");
	// Equality looks at the text, so the debug strings are compared as well, to show that += and +
	// leave the same translation state behind.
	const variant sum = variant::create_translated_string("Hello", "Bonjour") + str("!");
	EXPECT_EQ(translated.to_debug_string(), sum.to_debug_string());
}

// Int results wrap: 65536 * 65536 is 2^32, which gives 0. A list is repeated by the size of the
// factor without its sign, so -2 repeats twice, and 0, null and false give an empty list. The list
// must be on the left. INT_MIN asks for 2147483648 copies, which is refused.
TEST(VariantOperations, SubtractionAndMultiplication)
{
	check_cases({
	    {variant(5), '-', variant(7), variant(-2), nullptr},
	    {variant(INT_MIN), '-', variant(1), variant(INT_MAX), nullptr},
	    {dec("1.5"), '-', variant(1), dec("0.5"), nullptr},
	    {str("a"), '-', variant(1), N, "type error:  expected int but found string \"a\""},
	    {variant(1), '-', str("a"), N, "type error:  expected int but found string \"a\""},
	    {ints({1, 2}), '*', variant(-2), ints({1, 2, 1, 2}), nullptr},
	    {ints({1, 2}), '*', variant(0), ints({}), nullptr},
	    {ints({1}), '*', N, ints({}), nullptr},
	    {ints({1}), '*', F, ints({}), nullptr},
	    {variant(3), '*', ints({1}), N, "type error:  expected int but found list [1]"},
	    {variant(65536), '*', variant(65536), variant(0), nullptr},
	    {variant(INT_MIN), '*', variant(-1), variant(INT_MIN), nullptr},
	    {dec("2.5"), '*', variant(2), dec("5.0"), nullptr},
	    {ints({1}), '*', dec("1.5"), N, "type error:  expected decimal but found list [1]"},
	    {ints({1}), '*', variant(INT_MIN), N, "list repeated 2147483648 times is too long"},
	});
}

TEST(VariantOperations, DivisionAndRemainder)
{
	check_cases({
	    {variant(7), '/', variant(2), variant(3), nullptr},
	    {variant(-7), '/', variant(2), variant(-3), nullptr},
	    {variant(7), '/', dec("2.0"), dec("3.5"), nullptr},
	    {N, '/', dec("2.0"), dec("0.0"), nullptr},
	    {N, '/', variant(2), variant(0), nullptr},
	    {variant(7), '/', variant(0), N, DIV0},
	    {variant(7), '/', dec("0.0"), N, DIV0},
	    {dec("7.0"), '/', N, N, DIV0},
	    {dec("7.0"), '/', variant(0), N, DIV0},
	    {str("a"), '/', dec("0.0"), N, DIV0}, // the zero divisor is checked first
	    {variant(1), '/', T, variant(1), nullptr},
	    {variant(1), '/', F, N, DIV0},
	    {variant(INT_MIN), '/', variant(-1), variant(INT_MIN), nullptr},
	    {str("a"), '/', variant(1), N, "type error:  expected int but found string \"a\""},
	    {variant(1), '/', str("a"), N, "type error:  expected int but found string \"a\""},
	    {dec("1.5"), '/', str("a"), N, "type error:  expected decimal but found string \"a\""},
	    {str("a"), '/', dec("1.5"), N, "type error:  expected decimal but found string \"a\""},
	    {variant(7), '%', variant(-2), variant(1), nullptr},
	    {variant(-7), '%', variant(2), variant(-1), nullptr},
	    {dec("7.9"), '%', dec("2.5"), variant(1), nullptr},
	    {dec("7.9"), '%', variant(2), variant(1), nullptr},
	    {variant(7), '%', dec("0.5"), N, DIV0},
	    {variant(INT_MIN), '%', variant(-1), variant(0), nullptr},
	    {variant(5), '%', T, variant(0), nullptr},
	    {variant(5), '%', F, N, DIV0},
	    {variant(5), '%', N, N, DIV0},
	    {variant(5), '%', variant(0), N, DIV0},
	    {N, '%', variant(3), variant(0), nullptr},
	    {str("a"), '%', variant(2), N, "type error:  expected int but found string \"a\""},
	    {variant(5), '%', str("a"), N, "type error:  expected int but found string \"a\""},
	});
}

// Two ints give an int, so 2 ^ -1, which is 0.5, becomes 0. Unlike the other int operators, which
// wrap, power clamps: 2 ^ 31 stops at INT_MAX, and so does the infinite 0 ^ -1. Decimals are cut
// and not rounded at the sixth place, as 1.41421356 gives 1.414213.
TEST(VariantOperations, PowerAndNegation)
{
	check_cases({
	    {variant(2), '^', dec("0.5"), dec("1.414213"), nullptr},
	    {variant(2), '^', variant(3), variant(8), nullptr},
	    {dec("2.0"), '^', variant(3), dec("8.0"), nullptr},
	    {variant(2), '^', variant(-1), variant(0), nullptr},
	    {variant(2), '^', variant(10), variant(1024), nullptr},
	    {T, '^', variant(5), variant(1), nullptr},
	    // Results beyond the int range stop at its ends.
	    {variant(2), '^', variant(31), variant(INT_MAX), nullptr},
	    {variant(-2), '^', variant(33), variant(INT_MIN), nullptr},
	    {variant(0), '^', variant(-1), variant(INT_MAX), nullptr},
	    {dec("-1.0"), '^', dec("0.5"), dec("0.0"), nullptr}, // not a number
	    {str("a"), '^', variant(2), N, "type error:  expected int but found string \"a\""},
	    {variant(2), '^', str("a"), N, "type error:  expected int but found string \"a\""},
	    {dec("2.0"), '^', T, N, "type error:  expected decimal but found bool true"},
	});
	EXPECT_EQ(-T, variant(-1));
	EXPECT_EQ(-F, variant(0));
	// Negating null must give an int and not null again, hence the check on the kind.
	EXPECT_EQ((-N).type(), variant::VARIANT_TYPE_INT);
	EXPECT_EQ(-variant(INT_MIN), variant(INT_MIN));
	EXPECT_EQ(-dec("1.5"), dec("-1.5"));
	EXPECT_EQ(value_error([] { -str("a"); }), "type error:  expected int but found string \"a\"");
}

TEST(VariantOperations, Indexing)
{
	const variant list = ints({10, 20});
	// An index is turned into an int first: 1.9 and true both mean 1, and null means 0.
	EXPECT_EQ(list[1], variant(20));
	EXPECT_EQ(list[dec("1.9")], variant(20));
	EXPECT_EQ(list[T], variant(20));
	EXPECT_EQ(list[N], variant(10));
	const variant obj(new reader);
	// Indexing an object with zero gives back the very same variant, so addresses are compared and
	// not values.
	EXPECT_EQ(&obj[0], &obj);
	EXPECT_EQ(&obj[dec("0.5")], &obj);
	EXPECT_EQ(&obj[F], &obj);

	// Indexes are reported as unsigned, which is why -1 shows up as 4294967295. The wording also
	// depends on the form used: a variant index asks for a list or a map, a plain int index for a
	// list. A position, where the value has one, is added at the end.
	const struct {
		std::function<void()> fn;
		const char *error;
	} errors[] = {
	    {[&] { list[2]; }, "invalid index of 2 into [10,20]"},
	    {[&] { list[variant(-1)]; }, "invalid index of 4294967295 into [10,20]"},
	    {[&] { list[str("a")]; }, "type error:  expected int but found string \"a\""},
	    {[&] { obj[str("a")]; }, "type error:  expected int but found string \"a\""},
	    {[] { str("abc")[variant(0)]; }, "type error:  expected a list or a map but found string (\"abc\") "},
	    {[] { positioned(str("abc"), 2, 3)[variant(0)]; },
	     "type error:  expected a list or a map but found string (\"abc\")  at data/test.cfg 2 (column 3)\n"},
	    {[] { variant(5)[0]; }, "type error:  expected list but found int 5"},
	};
	for(const auto &e : errors) {
		EXPECT_EQ(value_error(e.fn), e.error);
	}
}

TEST(VariantOperations, MapLookupsNameDocumentAttributes)
{
	// One context serves all lookups: it remembers the last key found or missed, and a failed
	// conversion uses it to name the attribute.
	variant_lookup_state &context = variant_lookup_context();
	// The map and its key "a" have different positions, so the messages tell them apart: a missing
	// attribute is reported at the map's 1 (0), a wrong kind at the key's 3 (2).
	const variant doc = positioned(map_of({{positioned(str("a"), 3, 2), str("fast")}, {str("n"), variant(4)}}), 1, 0);
	EXPECT_EQ(doc["n"], variant(4));
	EXPECT_EQ(context.found_key_map.refcount(), doc.refcount());
	// A missed lookup returns a reference to the context's own placeholder, not to anything in
	// doc. Another miss gives the same address, so such a reference should not be kept.
	EXPECT_EQ(&doc["zzz"], &context.missing_key_value);
	EXPECT_EQ(context.missing_key, str("zzz"));
	EXPECT_EQ(doc["zzz"].as_int(7), 7);
	EXPECT_EQ(value_error([&] { doc["speed"].as_string(); }),
	          "In object at data/test.cfg 1 (column 0) did not find attribute \"speed\" which was expected to be a "
	          "string");
	EXPECT_EQ(value_error([&] { doc["a"].as_int(); }),
	          "In object at data/test.cfg 3 (column 2) attribute for \"a\" was \"fast\", which is a string, must be a "
	          "int");

	// Edits may move entries: an earlier lookup's value is then reported
	// in the general form.
	const variant &a = doc["a"];
	variant other = map_of({});
	// The edit is made to an unrelated map, so a still refers to a live entry of doc; what is lost
	// is only the context's memory of the lookup.
	other.add_attr(str("x"), variant(1));
	EXPECT_EQ(value_error([&] { a.as_int(); }), "type error:  expected int but found string \"fast\"");
	// Drops what the shared context still holds from the missed lookups, so that it does not
	// outlive this test.
	context.missing_key_map = context.missing_key = variant();
}

TEST(VariantOperations, Members)
{
	const variant m = map_of({{str("a"), variant(1)}});
	EXPECT_EQ(m.get_member("a"), variant(1));
	EXPECT_TRUE(m.get_member("b").is_null());
	// The two objects differ only in the flag, so p gives the -1 from get_value for "self" while s
	// gives itself.
	auto *plain = new reader, *self_aware = new reader(true);
	const variant p(plain), s(self_aware);
	EXPECT_EQ(p.get_member("self"), variant(-1));
	EXPECT_EQ(s.get_member("self"), s);
	EXPECT_EQ(p.get_member("hp"), str("hp"));
	EXPECT_EQ(variant(3).get_member("self"), variant(3));
	EXPECT_TRUE(variant(3).get_member("x").is_null());
}

TEST(VariantOperations, Slicing)
{
	const variant list = ints({1, 2, 3});
	// The end is exclusive: 1 to 3 takes the elements at 1 and 2.
	EXPECT_EQ(list.get_list_slice(1, 3), ints({2, 3}));
	EXPECT_EQ(list.get_list_slice(2, 2), ints({}));
	// A start at or past the end gives an empty list before the kind is looked at, so even the int
	// 7 passes. With a proper range, 7 is refused.
	EXPECT_EQ(variant(7).get_list_slice(5, 1), ints({}));
	EXPECT_EQ(value_error([&] { list.get_list_slice(-1, 2); }), "ILLEGAL INDEX INTO LIST WHEN SLICING: -1, 2 / 3");
	EXPECT_EQ(value_error([&] { list.get_list_slice(0, 4); }), "ILLEGAL INDEX INTO LIST WHEN SLICING: 0, 4 / 3");
	EXPECT_EQ(value_error([] { variant(7).get_list_slice(1, 2); }), "type error:  expected list but found int 7");

	variant slice;
	{
		const variant owner = ints({1, 2, 3, 4});
		// The second slice counts from the first: 1 to 4 gives [2,3,4], then 1 to 3 gives [3,4],
		// which begins two elements into owner. owner is gone after this block, so the slice
		// itself must keep the storage alive.
		slice = owner.get_list_slice(1, 4).get_list_slice(1, 3);
		// Nothing is copied: the slice views the owner's storage.
		EXPECT_EQ(slice.element_range().first, owner.element_range().first + 2);
	}
	EXPECT_EQ(slice, ints({3, 4}));
	variant copy = slice;
	// make_unique ends the sharing by moving copy to storage of its own; slice goes on viewing the
	// old one.
	copy.make_unique();
	EXPECT_NE(copy.element_range().first, slice.element_range().first);
}

TEST(VariantOperations, ConcatenationSharesStorageButNeverChangesOperands)
{
	for(bool spare_room : {false, true}) {
		SCOPED_TRACE(spare_room);
		// A list that came from + may have room left behind its last element, and one built
		// directly serves as the contrast.
		const variant x = spare_room ? ints({1, 2}) + ints({3}) : ints({1, 2, 3});
		const variant y = x + ints({4});
		// x is extended a second time. If y already took the room after x's end, writing 5 there
		// would turn y's 4 into 5, so this sum needs other storage.
		const variant z = x + ints({5});
		EXPECT_EQ(x, ints({1, 2, 3}));
		EXPECT_EQ(y, ints({1, 2, 3, 4}));
		EXPECT_EQ(z, ints({1, 2, 3, 5}));
		EXPECT_EQ(x + x, ints({1, 2, 3, 1, 2, 3}));
		if(spare_room) {
			// y took x's storage over; x still shows its own three elements.
			EXPECT_EQ(y.element_range().first, x.element_range().first);
		}
	}
	variant grown = ints({});
	// Builds the list one element at a time through many regrowths; the checks below look for
	// elements lost or misplaced on the way.
	for(int i = 0; i != 1000; ++i) {
		grown = grown + ints({i});
	}
	EXPECT_EQ(grown.num_elements(), 1000);
	EXPECT_EQ(grown[999], variant(999));
	EXPECT_EQ(grown[500], variant(500));
}

TEST(VariantOperations, MapEdits)
{
	const variant m = map_of({{str("a"), N}, {str("b"), variant(2)}});
	// An entry whose value is null counts as absent for has_key, but get_attr_ptr, get_keys and
	// get_values still see it.
	EXPECT_FALSE(m.has_key(str("a")));
	EXPECT_TRUE(m.has_key("b"));
	EXPECT_FALSE(variant(3).has_key("b"));
	EXPECT_NE(m.get_attr_ptr(str("a")), nullptr);
	EXPECT_EQ(m.get_attr_ptr(str("c")), nullptr);
	EXPECT_EQ(variant(3).get_attr_ptr(str("a")), nullptr);
	EXPECT_EQ(m.get_keys(), list_of({str("a"), str("b")}));
	EXPECT_EQ(m.get_values(), list_of({N, variant(2)}));
	EXPECT_EQ(value_error([] { ints({}).get_keys(); }), "type error:  expected map but found list []");
	EXPECT_EQ(value_error([] { N.get_values(); }), "type error:  expected map but found null null");

	variant a = m, b = m;
	// a and b start with the same value, so add_attr and remove_attr must give a its own map. The
	// result is the edited map, as the next check shows.
	const variant result = a.add_attr(str("c"), variant(3));
	EXPECT_EQ(result, a);
	EXPECT_EQ(a.num_elements(), 3);
	EXPECT_EQ(b.num_elements(), 2);
	a.remove_attr(str("a"));
	EXPECT_EQ(a.get_keys(), list_of({str("b"), str("c")}));
	EXPECT_EQ(b.num_elements(), 2);

	variant c = b;
	// The in-place forms skip that copy: an edit through c is seen by b, and the removal through b
	// is seen by c.
	c.add_attr_in_place(str("z"), variant(26));
	EXPECT_EQ(b["z"], variant(26));
	b.remove_attr_in_place(str("z"));
	EXPECT_FALSE(c.has_key("z"));

	variant not_map(5);
	// On a non-map, the edits do nothing and the first two return null instead of failing.
	EXPECT_TRUE(not_map.add_attr(str("a"), variant(1)).is_null());
	EXPECT_TRUE(not_map.remove_attr(str("a")).is_null());
	not_map.add_attr_in_place(str("a"), variant(1));
	EXPECT_EQ(not_map, variant(5));

	// An entry's own value may be the argument.
	variant self_ref = map_of({{str("a"), ints({1})}});
	// The argument refers to an entry of the map being edited. Adding b may move the entries, so
	// the value has to be secured before that happens.
	self_ref.add_attr(str("b"), self_ref["a"]);
	EXPECT_EQ(self_ref["b"], ints({1}));
}

TEST(VariantOperations, CallingFunctionValues)
{
	fake_formula_language language;
	const game_logic::formula_callable *seen_closure = nullptr;
	int seen_slot = -1;
	// The hook returns the arguments it was given plus the body's text, so the results below show
	// exactly how missing arguments were filled in.
	language.call = [&](const game_logic::formula &body, const game_logic::formula_callable *closure, int base_slot,
	                    const std::vector<variant> &args) {
		seen_closure = closure;
		seen_slot = base_slot;
		std::vector<variant> result = args;
		result.push_back(str(fake(body).text.c_str()));
		return variant(&result);
	};
	const variant closure(new reader);
	// There are two parameters and one default, which belongs to the last: f(1) runs with 1 and 2,
	// and f(1, 5) overrides the default. That leaves one required argument, hence "between 1 and
	// 2" in the errors.
	const variant f(make_formula("a + b"), {"a", "b"}, closure.as_callable(), 3, {variant(2)});
	EXPECT_EQ(f({variant(1)}), list_of({variant(1), variant(2), str("a + b")}));
	EXPECT_EQ(seen_closure, closure.as_callable());
	EXPECT_EQ(seen_slot, 3);
	EXPECT_EQ(f({variant(1), variant(5)}), list_of({variant(1), variant(5), str("a + b")}));
	EXPECT_EQ(value_error([&] {
		          f({variant(1), variant(2), variant(3)});
	          }),
	          "Function passed 3 arguments, between 1 and 2 expected");
	EXPECT_EQ(value_error([&] { f({}); }), "Function passed 0 arguments, between 1 and 2 expected");
	EXPECT_EQ(value_error([] { variant(1)({}); }), "type error:  expected function but found int 1");

	const variant other_closure(new reader);
	// Binding gives a separate function value with the new closure, and calling it must pass that
	// closure to the hook in place of the first one.
	const variant g = f.bind_closure(other_closure.as_callable());
	EXPECT_NE(g, f);
	g({variant(1)});
	EXPECT_EQ(seen_closure, other_closure.as_callable());
	EXPECT_TRUE(variant(1).bind_closure(nullptr).is_null());
}
