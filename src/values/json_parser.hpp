#pragma once
// The reader of the engine's extended-JSON documents: comments, three quote
// characters, unquoted words, trailing commas, "~translatable~" strings, an
// error for repeated keys, and a document position on every string, list
// and map it builds (variant::debug_info) for later error texts.
//
// Documents of the common kind are read by a recursive descent
// (json_descent_reader.hpp); every other one, and every error, by a
// non-recursive parser over an explicit stack of open containers
// (json_general_reader.hpp). The nesting depth is limited so that no
// document can exhaust the stack of the code that later walks or frees the
// value. Every error throws parse_error with the document name, line and
// column; no partial value is returned.
//
// Plain parses may run on any thread: the shared state (interned document
// names, in-memory overrides of files) is guarded. Preprocessed parses run formulas
// and belong to the main thread.

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

struct json_macro;
// Macros defined by a document, by name.
typedef std::map<std::string, std::shared_ptr<json_macro>> macro_table;

namespace json
{
// Bit 0: preprocessing ("@" strings and directives) on.
enum JSON_PARSE_OPTIONS { JSON_PARSE_PLAIN = 0, JSON_PARSE_PREPROCESS = 1 };

// Containers may nest this deep; deeper documents are refused.
const int MAX_NESTING_DEPTH = 1000;

class parse_error : public std::exception
{
public:
	explicit parse_error(const std::string &msg);
	parse_error(const std::string &msg, const std::string &file_name, int line, int column);

	// "PARSE ERROR: FILE: line L col C: MESSAGE" (no position: "PARSE ERROR: FILE: MESSAGE").
	std::string error_message() const;
	// The error_message() text, as it reads now (the fields may be relabelled
	// after construction); the plain message when that text cannot be made.
	const char *what() const noexcept override
	{
		try {
			what_ = error_message();
			return what_.c_str();
		} catch(...) {
			return message.c_str();
		}
	}

	std::string message;
	std::string file_name;
	int line_number;
	int column_number;

private:
	mutable std::string what_;
};

variant parse(const std::string &doc, JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS);
// The worker of parse and parse_from_file; `macros` and `callable` may be null.
variant parse_internal(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                       const game_logic::formula_callable *callable);

// The two readers behind parse_internal on their own, for comparing them.
namespace readers
{
// The reader of documents without directives (json_descent_reader.hpp):
// false, leaving *out, for a document it leaves to the general reader.
bool read_common(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, variant *out);
// The general reader, which reads every document.
variant read_general(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                     const game_logic::formula_callable *callable);
} // namespace readers

// The positions error texts use: 1 + the newlines before the offset, and
// the offset + 1 - the offset of the last line break at or before it.
int line_of_offset(const std::string &doc, std::size_t offset);
int column_of_offset(const std::string &doc, std::size_t offset);
} // namespace json
