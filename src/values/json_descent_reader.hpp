#pragma once
// The reader of documents of the common kind: a list or a map whose
// strings are plain (no directive where preprocessing is on), without a
// repeated key, an error or deep nesting. It reads by recursive descent,
// straight from the bytes, and makes exactly the value the general reader
// (json_general_reader.cpp) makes, out of the same pieces
// (json_read_values.hpp): the same types, key order, positions and shared
// texts.
//
// At the first thing it does not handle it gives up, and the general
// reader reads the document from its start: every error, with its text and
// position, and every directive are the general reader's.

#include <string>

#include "values/variant.hpp"

namespace json
{
// Reads `doc`, named by `name` (an interned document name, see
// record_positions), into `out`; returns false, leaving `out` as it was,
// when the document is not of the common kind. `preprocess`: strings that
// may be directives are not of it.
bool read_by_descent(const std::string &doc, const std::string *name, bool preprocess, variant &out);
} // namespace json
