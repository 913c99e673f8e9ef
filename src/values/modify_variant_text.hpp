#pragma once
// Rewrites the text of a document so that it holds a new value, touching
// only the spans of the values that changed: comments, blank lines, layout,
// key order and quoting everywhere else stay byte for byte.
//
// The keys of `before` must carry the positions the document reader
// recorded for them (variant::debug_info), so `before` is the value read
// from `contents` (or from the document `contents` was cut out of) and not
// a copy built in code. Every value written anew comes from
// variant::write_json_pretty.
//
// Failures are assertions: a key without a recorded position ("NO DEBUG
// INFO"), a position the text does not reach ("COULD NOT FIND LOCATION FOR
// ..."), text that ends inside a value ("UNEXPECTED END"), a key added that
// is not a string, or keys added to text that is not a map.

#include <string>

class variant;

// `contents` is exactly the text of `before`, beginning at its first
// character; `line` and `col` are that character's position in the
// document, counted as the document reader counts them (lines from 1,
// columns from 1 on the first line and from 0 after each newline), so a
// whole document is passed with 1, 1. `indent` is the indentation of the
// line on which `contents` begins; entries inside it go one tab deeper.
std::string modify_variant_text(const std::string &contents, const variant &before, const variant &after, int line,
                                int col, const std::string &indent);
