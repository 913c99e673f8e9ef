/*
 * Gives formulas their text built-ins, value-kind tests and a few low-level helpers. Each built-in
 * evaluates its arguments against the caller's variables and wraps the result in a variant; the
 * table near the end ties it to a script name and an argument count, and a static initializer
 * registers that table. The regular-expression built-ins go through two exported functions, which
 * share one locked cache of compiled patterns and turn the library's exceptions into formula
 * errors.
 */
#include "functions/string_functions.hpp"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <utility>

#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "values/formula_fwd.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"

namespace game_logic
{
variant string_list(const std::vector<std::string> &texts)
{
	std::vector<variant> list;
	list.reserve(texts.size());
	for(const std::string &text : texts) {
		list.emplace_back(text);
	}
	return variant(&list);
}

namespace
{
// Scripts can build patterns at run time, so the cache needs a bound. With 256 patterns held,
// storing one more empties the map first and leaves just the new one.
const size_t MAX_CACHED_PATTERNS = 256;

// Being noreturn lets callers end a catch block here without a return value. A bad pattern "("
// given to regex_match reads: regex_match: regular expression '(' is not valid: followed by the
// library's own text.
[[noreturn]] void raise_regex_error(const char *function, const std::string &pattern, const char *problem,
                                    const std::exception &e)
{
	raise_variant_error(std::string(function) + ": regular expression '" + pattern + "' " + problem + ": " + e.what());
}

// The compiled pattern, from the cache when it was compiled before.
// Formulas run on loading threads too, so the cache is locked; compiling
// happens outside the lock, and a compiled pattern is never changed, so
// sharing one between threads is safe.
std::shared_ptr<const boost::regex> compile(const char *function, const std::string &pattern)
{
	static std::mutex cache_mutex;
	static std::map<std::string, std::shared_ptr<const boost::regex>> cache;
	{
		// The inner block ends this lock before compiling starts, so a slow pattern does not hold
		// up other threads' lookups.
		const std::lock_guard<std::mutex> lock(cache_mutex);
		const auto found = cache.find(pattern);
		if(found != cache.end()) {
			return found->second;
		}
	}
	std::shared_ptr<const boost::regex> re;
	try {
		// The constructor throws on a malformed pattern. Nothing is stored in that case, so the
		// same bad pattern is compiled, and reported, again on its next use.
		re = std::make_shared<const boost::regex>(pattern);
	} catch(const std::exception &e) {
		raise_regex_error(function, pattern, "is not valid", e);
	}
	const std::lock_guard<std::mutex> lock(cache_mutex);
	if(cache.size() >= MAX_CACHED_PATTERNS) {
		// Drops only the cache's shares: a thread still matching with one of these patterns holds
		// its own shared_ptr.
		cache.clear();
	}
	// Another thread may have stored the same pattern since the lookup; emplace then keeps that
	// entry, and this caller goes on with its own equal copy.
	cache.emplace(pattern, re);
	return re;
}
} // namespace

// The match is anchored at both ends: pattern "b" does not match "abc", while ".*b.*" does. On a
// failed match `groups` keeps whatever it held before.
bool regex_full_match(const char *function, const std::string &pattern, const std::string &text,
                      std::vector<std::string> *groups)
{
	const std::shared_ptr<const boost::regex> re = compile(function, pattern);
	boost::smatch match;
	bool matched = false;
	try {
		// Matching can throw as well as compiling, since Boost gives up on a pattern that
		// backtracks too much. `match` holds iterators into `text`, so the groups are copied out
		// as strings below.
		matched = boost::regex_match(text, match, *re);
	} catch(const std::exception &e) {
		raise_regex_error(function, pattern, "could not be matched", e);
	}
	if(matched && groups) {
		groups->clear();
		// Index 0 is the whole match, so groups start at 1. Each group gets an entry, which keeps
		// positions fixed: "(a)|(b)" on "b" gives an empty string, then "b".
		for(size_t i = 1; i <= re->mark_count(); ++i) {
			groups->push_back(match[i].matched ? match[i].str() : std::string());
		}
	}
	return matched;
}

namespace
{
// Appends characters to a string, failing once it would pass the value size
// limit: a pattern that matches at every position, replaced by a long text,
// multiplies the length of the text.
class bounded_appender
{
public:
	// std::iterator_traits needs these five names to accept the class as an output iterator.
	typedef std::output_iterator_tag iterator_category;
	typedef void value_type;
	typedef std::ptrdiff_t difference_type;
	typedef void pointer;
	typedef void reference;

	explicit bounded_appender(std::string &out) : out_(&out), limit_(preferences::max_value_size()) {}
	bounded_appender &operator=(char c)
	{
		// Tested before the character is added, so a string of exactly limit_ characters is
		// allowed. With a limit of 10, the eleventh character raises the error and reports a size
		// of 11.
		if(out_->size() >= limit_) {
			raise_value_size_error(uint64_t(out_->size()) + 1, "a string");
		}
		out_->push_back(c);
		return *this;
	}
	// The algorithm writes through the usual *out++ = c. Dereferencing and stepping do nothing,
	// and the assignment does the appending.
	bounded_appender &operator*() { return *this; }
	bounded_appender &operator++() { return *this; }
	bounded_appender &operator++(int) { return *this; }

private:
	// A pointer, not a reference, so that the iterator stays assignable; its copies, which the
	// library makes freely, all append to the same string.
	std::string *out_;
	size_t limit_;
};
} // namespace

std::string regex_replace_all(const char *function, const std::string &pattern, const std::string &text,
                              const std::string &replacement)
{
	const std::shared_ptr<const boost::regex> re = compile(function, pattern);
	try {
		std::string out;
		// Text between matches is copied through unchanged: pattern "a" with replacement "[$&]"
		// turns "banana" into "b[a]n[a]n[a]".
		boost::regex_replace(bounded_appender(out), text.begin(), text.end(), *re, replacement);
		return out;
	} catch(const std::exception &e) {
		raise_regex_error(function, pattern, "could not be matched", e);
	}
}

namespace
{
// Both texts end at their first zero byte, as the script's C strings did.
std::string up_to_zero(const std::string &s)
{
	return std::string(s.c_str());
}

// str(v): a string as it is, anything else serialized.
variant text_of(const variant &v)
{
	if(v.is_string()) {
		return v;
	}
	std::string text;
	v.serialize_to_string(text);
	return variant(text);
}

variant str_function(const function_expression &f, const formula_callable &variables)
{
	return text_of(f.args()[0]->evaluate(variables));
}

// str(x) gives acc += str(x) without making the string: for a string acc
// and any x but a map, whose text str(x) is, that is acc += x (a map
// added to a string is a type error, so str(map) takes its own path).
class str_node final : public function_expression
{
public:
	str_node(const char *name, const args_list &args, int min_args, int max_args)
	    : function_expression(name, args, min_args, max_args)
	{
	}

private:
	variant execute(const formula_callable &variables) const override { return str_function(*this, variables); }
	// Does the work of `acc += str(x)` in one step, evaluating the argument once on either path.
	// When acc is not a string the text is still made, so the addition sees the same operand as
	// with a plain str().
	void execute_added_to(const formula_callable &variables, variant &acc) const override
	{
		variant v = args()[0]->evaluate(variables);
		if(acc.is_string() && !v.is_map()) {
			acc += std::move(v);
		} else {
			acc += text_of(v);
		}
	}
};

// Has the signature the table expects of a factory, so that str gets its own node type where the
// other entries use plain_function.
function_expression *make_str_node(const char *name, const args_list &args, int min_args, int max_args)
{
	return new str_node(name, args, min_args, max_args);
}

// Answers 1 or 0, not a position. The search works on C strings, so both texts count only up to
// their first zero byte, and an empty pattern is found in any text.
variant strstr_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	const variant pattern = f.args()[1]->evaluate(variables);
	const std::string &p = pattern.as_string();
	const std::string &t = text.as_string();
	return variant(std::strstr(t.c_str(), p.c_str()) != nullptr ? 1 : 0);
}

variant split_function(const function_expression &f, const formula_callable &variables)
{
	// Only the form with a delimiter cuts its texts at a zero byte; the one-argument form passes
	// the text on whole.
	const variant text = f.args()[0]->evaluate(variables);
	if(f.args().size() == 1) {
		return string_list(split(text.as_string()));
	}
	const variant delimiter = f.args()[1]->evaluate(variables);
	const std::string t = up_to_zero(text.as_string());
	const std::string d = up_to_zero(delimiter.as_string());
	return string_list(split(t, d));
}

// No match gives null, a match without groups gives the text itself, and one with groups gives
// their list: "(\d+)-(\d+)" on "3-14" gives "3" and "14" as strings.
variant regex_match_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	const std::string &t = text.as_string();
	const variant pattern = f.args()[1]->evaluate(variables);
	std::vector<std::string> groups;
	if(!regex_full_match("regex_match", pattern.as_string(), t, &groups)) {
		return variant();
	}
	return groups.empty() ? variant(t) : string_list(groups);
}

variant regex_replace_function(const function_expression &f, const formula_callable &variables)
{
	const variant text = f.args()[0]->evaluate(variables);
	const std::string &t = text.as_string();
	const variant pattern = f.args()[1]->evaluate(variables);
	const std::string &p = pattern.as_string();
	const variant replacement = f.args()[2]->evaluate(variables);
	// Scripts pass text, then pattern, but regex_replace_all takes pattern, then text. Both are
	// strings, so the compiler would not notice a swap.
	return variant(regex_replace_all("regex_replace", p, t, replacement.as_string()));
}

// The kind tests, one instance per kind.
template <variant::TYPE Kind> variant kind_test(const function_expression &f, const formula_callable &variables)
{
	// Compares for the exact kind, so a decimal is not an int here even when its value is whole.
	// Kind is a template parameter because plain_function needs a distinct function for each table
	// entry.
	return variant(f.args()[0]->evaluate(variables).type() == Kind ? 1 : 0);
}

variant refcount_function(const function_expression &f, const formula_callable &variables)
{
	return variant(f.args()[0]->evaluate(variables).refcount());
}

// Hexadecimal digits after an optional "0x", up to the first other
// character; no digits read as 0. Addresses are pointer-wide, as written.
variant::serialized_address read_address(const std::string &text)
{
	// The prefix is skipped only at the very start, and neither blanks nor signs are: " 1F" stops
	// at once and reads as 0.
	size_t pos = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
	variant::serialized_address address = 0;
	for(; pos < text.size() && c_isxdigit(text[pos]); ++pos) {
		const int digit = hex_digit_value(text[pos]);
		// Each digit moves the earlier ones up four bits: "0x1F" goes from 0 to 1 to 31.
		address = (address << 4) | variant::serialized_address(digit);
	}
	return address;
}

variant deserialize_function(const function_expression &f, const formula_callable &variables)
{
	// Comes before the argument is evaluated, so a failure here leaves the argument's formula
	// unrun.
	fail_if_static_context();
	const variant text = f.args()[0]->evaluate(variables);
	return variant::from_serialized_address(read_address(text.as_string()));
}
} // namespace

// The two numbers are the fewest and most arguments accepted. The functions above index args() on
// the strength of them, and only split, with its optional second argument, looks at the count.
const function_table_entry string_table[] = {
    {"regex_replace", 3, 3, plain_function<regex_replace_function>,
     "regex_replace(string, string, string) -> string: Unknown."},
    {"regex_match", 2, 2, plain_function<regex_match_function>,
     "regex_match(string, re_string) -> string: returns null if not found, else returns the whole "
     "string or a list of sub-strings depending on whether blocks were demarcated."},
    {"split", 1, 2, plain_function<split_function>, nullptr, IN_BUILTIN_MAP},
    {"str", 1, 1, make_str_node, nullptr, IN_BUILTIN_MAP},
    {"strstr", 2, 2, plain_function<strstr_function>, nullptr, IN_BUILTIN_MAP},
    {"refcount", 1, 1, plain_function<refcount_function>, nullptr, IN_BUILTIN_MAP},
    {"deserialize", 1, 1, plain_function<deserialize_function>, nullptr, IN_BUILTIN_MAP},
    {"is_string", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_STRING>>, nullptr, IN_BUILTIN_MAP},
    {"is_null", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_NULL>>, nullptr, IN_BUILTIN_MAP},
    {"is_int", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_INT>>, nullptr, IN_BUILTIN_MAP},
    {"is_decimal", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_DECIMAL>>, nullptr, IN_BUILTIN_MAP},
    {"is_map", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_MAP>>, nullptr, IN_BUILTIN_MAP},
    {"is_function", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_FUNCTION>>, nullptr, IN_BUILTIN_MAP},
    {"is_list", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_LIST>>, nullptr, IN_BUILTIN_MAP},
    {"is_callable", 1, 1, plain_function<kind_test<variant::VARIANT_TYPE_CALLABLE>>, nullptr, IN_BUILTIN_MAP},
};
// The initializer exists for its call, which registers the table during static initialization; the
// int merely gives that call a place to run.
const int string_registered = register_function_table("core", string_table);
} // namespace game_logic
