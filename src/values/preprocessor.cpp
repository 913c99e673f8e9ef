/*
 * Turns document strings that begin with "@" into values, and separately expands include
 * directives in raw text. The value route splits a string into a word and an argument, then runs a
 * formula or parses the named files, whose own strings can come back through the same route. The
 * text route copies characters and splices in file text without parsing it. Both look names up
 * through the module stack and refuse a file that is still being included, but the value route
 * keeps its list per thread and the text route per call. On refusal the value route throws, while
 * the text route reports the fault and keeps the directive.
 */
#include "values/preprocessor.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/string_utils.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_runtime.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
// Documents being included on this thread, outermost first: an include of
// one of them again would never end.
std::vector<std::string> &include_stack()
{
	// One stack per thread, so a document being read on one thread does not look like a cycle to
	// another.
	thread_local std::vector<std::string> stack;
	return stack;
}

// Keeps a path on this thread's stack for one scope. The destructor also runs when parsing throws,
// so a failed include does not leave its path behind to be mistaken for a cycle later.
struct include_guard {
	explicit include_guard(const std::string &path) { include_stack().push_back(path); }
	~include_guard() { include_stack().pop_back(); }
	include_guard(const include_guard &) = delete;
	include_guard &operator=(const include_guard &) = delete;
};

// Included documents come from the module stack only: why `name` may not be
// included, or "" when it may.
std::string include_refusal(const std::string &name)
{
	if(name.empty()) {
		return "no file name";
	}
	if(sys::is_path_absolute(name)) {
		return "an included file is named relative to the modules, not by an absolute path";
	}
	if(!module::is_safe_module_path(name)) {
		return "an included file may not name a parent directory (\"..\")";
	}
	return "";
}

// The path through the module stack of a name that may be included, or the
// reason it may not.
bool include_path(const std::string &name, std::string *path, std::string *refusal)
{
	*refusal = include_refusal(name);
	if(!refusal->empty()) {
		return false;
	}
	*path = module::map_file(name);
	const auto &stack = include_stack();
	// The mapped path is compared, not the name as written, so two spellings that map to the same
	// path count as the same document.
	if(std::find(stack.begin(), stack.end(), *path) != stack.end()) {
		*refusal = "include cycle: " + join(stack, ' ') + " " + *path;
		return false;
	}
	return true;
}

variant include_document(const std::string &name)
{
	std::string path, refusal;
	if(!include_path(name, &path, &refusal)) {
		throw preprocessor_error(refusal);
	}
	// Pushed only after the cycle check, which would otherwise find the path itself, and held
	// until the parse returns, so that nested includes see it.
	const include_guard guard(path);
	return json::parse_from_file(path, json::JSON_PARSE_PREPROCESS);
}

// `position` (may be null) places the formula's errors in the document.
variant run_formula(const std::string &text, const game_logic::formula_callable *callable,
                    const variant::debug_info *position)
{
	const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime();
	ASSERT_MSG(runtime, "document formula with no formula language to run it: ", text);
	// The position is attached before compiling, because the compiler receives only this value and
	// takes the place for its errors from it.
	variant source(text);
	if(position) {
		source.set_debug_info(*position);
	}
	const game_logic::formula_ptr f = runtime->compile(source);
	return runtime->execute(*f, callable);
}

// "NAME:EXPR": the formula runs with the members of NAME's document as its
// variables.
variant include_expression(const std::string &name, const std::string &expression, const variant::debug_info *position)
{
	const variant doc = include_document(name);
	if(!doc.is_map()) {
		throw preprocessor_error(name + " is not a map, so no formula can read its members");
	}
	// The pointer holds the callable for the whole run; run_formula gets only a bare pointer. By
	// now the document has left the include stack, which covers its parsing alone.
	const game_logic::formula_callable_ptr members = callable_from_map(doc);
	return run_formula(expression, members.get(), position);
}

variant include_directive(const std::string &argument, const variant::debug_info *position)
{
	// The argument still starts with the space that followed the directive word. It has to go
	// first, or the test for whitespace before the colon would reject every "NAME:EXPR".
	size_t start = 0;
	while(start < argument.size() && c_isspace(argument[start])) {
		++start;
	}
	const std::string rest = argument.substr(start);
	const size_t colon = rest.find(':');
	// A colon counts only when no whitespace precedes it. "a.cfg:x + 1" gives the name "a.cfg" and
	// the formula "x + 1", while "a.cfg b:c" is read as two names.
	if(colon != std::string::npos &&
	   std::none_of(rest.begin(), rest.begin() + long(colon), [](char c) { return c_isspace(c); })) {
		return include_expression(rest.substr(0, colon), rest.substr(colon + 1), position);
	}
	const std::vector<std::string> names = split(rest, ' ', REMOVE_EMPTY | STRIP_SPACES);
	// A single document is returned as it is, whatever its kind. With several, lists are spliced
	// one level deep and other values appended: [1, 2] and 3 give [1, 2, 3]. No names at all give
	// an empty list.
	if(names.size() == 1) {
		return include_document(names.front());
	}
	std::vector<variant> items;
	for(const std::string &name : names) {
		const variant doc = include_document(name);
		if(doc.is_list()) {
			for(auto range = doc.element_range(); range.first != range.second; ++range.first) {
				items.push_back(*range.first);
			}
		} else {
			items.push_back(doc);
		}
	}
	return variant(&items);
}

bool is_directive_word(const std::string &text)
{
	return text == "@base" || text == "@derive" || text == "@call" || text == "@flatten";
}

// The text-level expander's work on one document, `stack` holding the files
// being expanded.
std::string expand_includes(const std::string &text, std::vector<std::string> &stack);

// The expansion of the "@include" directive at `at`, with `*resume` set to
// the position after it; false (after the fault is written) when the
// directive is faulty and is to be kept as written.
bool expand_one_include(const std::string &text, size_t at, std::vector<std::string> &stack, std::string *out,
                        size_t *resume)
{
	static const std::string DIRECTIVE = "@include";
	const size_t open = text.find('"', at + DIRECTIVE.size());
	if(open == std::string::npos) {
		std::cerr << "We didn't find a opening quote. Syntax error.\n";
		return false;
	}
	// Without this test the quote found could belong to later, unrelated text. No space at all is
	// accepted, since the range is then empty.
	if(!std::all_of(text.begin() + long(at + DIRECTIVE.size()), text.begin() + long(open), is_whitespace)) {
		std::cerr << "# of whitespaces != number of intervening chars.\n";
		return false;
	}
	const size_t close = text.find('"', open + 1);
	if(close == std::string::npos) {
		std::cerr << "We didn't find a closing quote. Syntax error.\n";
		return false;
	}
	// In "@include "a.cfg"" starting at 0, the quotes are at 9 and 15, so the name is the 5
	// characters from 10 and copying resumes at 16.
	const std::string name = text.substr(open + 1, close - open - 1);
	std::string refusal = include_refusal(name);
	const std::string path = refusal.empty() ? module::map_file(name) : std::string();
	if(refusal.empty() && std::find(stack.begin(), stack.end(), path) != stack.end()) {
		refusal = "include cycle: " + join(stack, ' ') + " " + path;
	}
	if(!refusal.empty()) {
		std::cerr << "@include \"" << name << "\": " << refusal << "\n";
		return false;
	}
	// On the stack only while its own text is expanded: a nested include of it is a cycle, but a
	// second include after it is not.
	stack.push_back(path);
	*out += expand_includes(sys::read_file(path), stack);
	stack.pop_back();
	*resume = close + 1;
	return true;
}

std::string expand_includes(const std::string &text, std::vector<std::string> &stack)
{
	static const std::string DIRECTIVE = "@include";
	std::string out;
	out.reserve(text.size());
	bool in_comment = false;
	for(size_t pos = 0; pos < text.size();) {
		const char c = text[pos];
		if(c == '#') {
			in_comment = true;
		} else if(c == '\n') {
			in_comment = false;
		}
		// Comments are copied without expansion. When the directive is faulty, only the "@" is
		// copied below and the scan moves on by one character, so the rest is kept as written and
		// later directives are still found. On success pos already stands after the closing quote.
		if(!in_comment && c == '@' && text.compare(pos, DIRECTIVE.size(), DIRECTIVE) == 0 &&
		   pos + DIRECTIVE.size() < text.size() && expand_one_include(text, pos, stack, &out, &pos)) {
			continue;
		}
		out += c;
		++pos;
	}
	return out;
}
} // namespace

preprocessor_error::preprocessor_error(const std::string &why) : reason(why) {}

variant preprocess_document_string(const std::string &text, const game_logic::formula_callable *callable,
                                   const variant::debug_info *position)
{
	if(text.empty() || text[0] != '@') {
		return variant(text);
	}
	// One "@" is dropped and nothing is run: "@@eval 1" becomes the string "@eval 1".
	if(text.size() >= 2 && text[1] == '@') {
		return variant(text.substr(1));
	}
	// These words pass through as plain strings, but only when they are the whole text. "@base x"
	// goes on to the split and is refused as an unknown word.
	if(is_directive_word(text)) {
		return variant(text);
	}
	// With no whitespace the word is the whole text and the argument is empty.
	const size_t space = std::find_if(text.begin(), text.end(), c_isspace) - text.begin();
	const std::string word = text.substr(0, space);
	const std::string argument = text.substr(space);
	if(word == "@eval") {
		return run_formula(argument, callable, position);
	}
	if(word == "@include") {
		return include_directive(argument, position);
	}
	throw preprocessor_error();
}

std::string expand_include_directives(const std::string &text)
{
	std::vector<std::string> stack;
	return expand_includes(text, stack);
}
