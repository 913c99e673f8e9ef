#pragma once
// The document preprocessor: the value that replaces a document string
// beginning with "@" ("@eval", "@include", "@@").

#include <string>

#include "formula/formula_fwd.hpp"

class variant;

// Refusal of a directive word; the reader reports "Preprocessor error: ".
class preprocessor_error
{
};

// `callable` (may be null) holds the variables "@eval" formulas see.
variant preprocess_document_string(const std::string& text, const game_logic::formula_callable* callable);
