#pragma once
// Documents read from files: through the module stack, or from an
// in-memory text that stands for a path, with the signature check of the
// data files on every read.

#include <string>

#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace json
{
// Reads the file (through the module stack, or its in-memory override).
// An error is written to standard error and thrown with `path` as its file.
variant parse_from_file(const std::string &path, JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS);
// As parse_from_file for a path that already names one module's copy (a
// path of module::get_unique_filenames_under_dir): it is read as named and
// never looked up through the stack again, which could find another
// module's file of the same relative name.
variant parse_from_resolved_file(const std::string &path, JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS);

// The override text for exactly this path, else the file's content; "" when
// there is neither.
std::string get_file_contents(const std::string &path);
// Makes every later read of exactly this path see `contents`, until the file
// itself is written: from then on reads see the file again.
void set_file_contents(const std::string &path, const std::string &contents);
// Drops every override: later reads see the files again.
void clear_file_contents();
} // namespace json
