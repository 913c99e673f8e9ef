#pragma once
// Documents read from files: through the module stack, or from an
// in-memory text that stands for a path, with the signature check of the
// data files on every read.

#include <string>

#include "values/json_parser.hpp"

namespace json
{
// Reads the file (through the module stack, or its in-memory override).
// An error is written to standard error and thrown with `path` as its file.
variant parse_from_file(const std::string &path, JSON_PARSE_OPTIONS options = JSON_PARSE_PREPROCESS);

// The override text for exactly this path, else the file's content; "" when
// there is neither.
std::string get_file_contents(const std::string &path);
// Makes every later read of exactly this path see `contents`.
void set_file_contents(const std::string &path, const std::string &contents);
} // namespace json
