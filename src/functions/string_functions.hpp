#pragma once
// The text built-ins (str, strstr, split, regex_match, regex_replace), the
// kind tests (is_string ... is_callable), refcount and deserialize.
//
// Regular expressions come from scripts, so nothing about them may bring
// the program down: a pattern that does not compile, or one whose matching
// exceeds the regular-expression library's limits, is a formula error that
// names the function, the pattern and the problem. Compiled patterns are
// kept by their text (a small cache that empties itself when full), so a
// formula evaluated every frame compiles its pattern once.

#include <string>
#include <vector>

class variant;

namespace game_logic
{
// A list value of the texts, in order.
variant string_list(const std::vector<std::string> &texts);

// True when the whole text matches the pattern (Perl syntax). With `groups`
// given and a match found, it receives the text of every capturing group
// (empty for a group that took no part). `function` names the caller in
// errors.
bool regex_full_match(const char *function, const std::string &pattern, const std::string &text,
                      std::vector<std::string> *groups = nullptr);
// Every non-overlapping match replaced by the formatted replacement ($&,
// $1 ... $n, $`, $', $$).
std::string regex_replace_all(const char *function, const std::string &pattern, const std::string &text,
                              const std::string &replacement);
} // namespace game_logic
