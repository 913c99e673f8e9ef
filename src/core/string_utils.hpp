#pragma once
// Byte-string helpers shared by the tokenizers, the document readers and the
// many places that cut comma-separated texts. Character classes follow the C
// locale: only ASCII bytes belong to any class, bytes 128 to 255 to none.

#include <string>
#include <vector>

bool c_isalnum(char c);
bool c_isalpha(char c);
bool c_isascii(char c);
bool c_isblank(char c);
bool c_iscntrl(char c);
bool c_isdigit(char c);
bool c_isgraph(char c);
bool c_islower(char c);
bool c_isprint(char c);
bool c_ispunct(char c);
bool c_isspace(char c);
bool c_isupper(char c);
bool c_isxdigit(char c);
bool c_isnewline(char c);
// The value of a hexadecimal digit (either case), or -1.
int hex_digit_value(char c);
bool is_whitespace(char c);

// Flags of split, as a bit set.
enum {
	REMOVE_EMPTY = 1, // drop pieces that are empty (after stripping)
	STRIP_SPACES = 2, // strip each piece; spaces after a delimiter are skipped
};

// Removes leading and trailing is_whitespace characters in place.
std::string &strip(std::string &s);

// Appends the pieces of `s` cut at `delim` to `res`.
void split(const std::string &s, std::vector<std::string> &res, char delim = ',',
           int flags = REMOVE_EMPTY | STRIP_SPACES);
std::vector<std::string> split(const std::string &s, char delim = ',', int flags = REMOVE_EMPTY | STRIP_SPACES);
// Cuts at every non-overlapping occurrence of `delim`, keeping empty pieces;
// an empty delimiter gives one piece per character.
std::vector<std::string> split(const std::string &s, const std::string &delim);

// Reads comma-separated integers from `s` into `output`, storing at most
// *output_size of them. Sets *output_size to the number found (which can
// exceed the capacity) and returns where reading stopped. Values beyond the
// int range saturate.
const char *split_into_ints(const char *s, int *output, int *output_size);
// The integers of a comma-separated text; a piece without digits reads as 0.
std::vector<int> split_into_int_vector(const std::string &s);

// The text in lines of at most `columns` characters, broken at spaces where
// it has them (a longer word is cut); its own line breaks are kept.
std::string wrap_at_spaces(const std::string &text, size_t columns);

std::string join(const std::vector<std::string> &v, char separator = ',');
std::string join_ints(const int *ints, int size);

bool string_starts_with(const std::string &target, const std::string &prefix);
// The text without its first prefix.size() characters (not compared).
std::string string_remove_prefix(const std::string &target, const std::string &prefix);

// The text as it may reach a terminal: control bytes, DEL and bytes that
// are no part of a well-formed UTF-8 sequence become \xHH. Tabs and line
// ends stay only when `keep_lines` is true; otherwise the result is one line.
std::string printable_text(const std::string &text, bool keep_lines = false);
