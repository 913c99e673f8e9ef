#pragma once
// The document preprocessor: the value that replaces a document string
// beginning with "@".
//
//   "@@text"              the string "@text"
//   "@eval FORMULA"       the formula's result, with the callable's variables
//   "@include A B ..."    the documents (lists spliced when there are several)
//   "@include NAME:EXPR"  EXPR's result, with NAME's members as variables
//
// Included documents come from the module stack only: a relative name with
// no ".." component, looked up with module::map_file. Each is read as a
// separate preprocessed document; one that includes itself, directly or
// not, is refused.

#include <string>

#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

// Refusal of a directive; the reader reports "Preprocessor error: " and the
// text, then the reason when there is one.
class preprocessor_error
{
public:
	preprocessor_error() = default;
	explicit preprocessor_error(const std::string &why);
	// Empty for an unknown directive word.
	std::string reason;
};

// `callable` (may be null) holds the variables "@eval" formulas see, and
// `position` (may be null) the string's place in its document, which the
// formulas' errors name. Parse errors of included documents and formula
// errors pass unchanged.
variant preprocess_document_string(const std::string &text, const game_logic::formula_callable *callable,
                                   const variant::debug_info *position = nullptr);

// The text with each "@include \"NAME\"" outside a "#" comment replaced by
// the named file's text, expanded the same way. A faulty directive is
// reported on standard error and kept as written.
std::string expand_include_directives(const std::string &text);
