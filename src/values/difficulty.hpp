#pragma once
// Difficulty is a plain int everywhere; content names the levels by words.
// The one table of the process maps names to values and back. It is filled
// at start-up from "data/difficulty.cfg" and only read afterwards.

#include <cstddef>
#include <map>
#include <string>

class variant;

class difficulty_levels
{
public:
	// A pair whose name or whose value is already there is dropped: the
	// first one wins in both directions.
	void insert(const std::string &name, int value);
	void clear();

	// Exact matches only; null when absent.
	const std::string *name_of(int value) const;
	const int *value_of(const std::string &name) const;
	std::size_t size() const { return by_name_.size(); }

private:
	std::map<std::string, int> by_name_;
	std::map<int, std::string> by_value_;
};

difficulty_levels &difficulty_table();

// Replaces the table by ("any", -1) and the entries of a document's
// "difficulties" list ("text" the name, "value" an int, bool or decimal,
// absent 0). An entry of the wrong kind raises the value's type error.
void load_difficulties(const variant &document);

// Fills the table from "data/difficulty.cfg" through the module stack; a
// missing or broken file raises json::parse_error.
class difficulty_manager
{
public:
	difficulty_manager();
};

// "" (with a message) for a value not in the table.
std::string difficulty_to_string(int value);
// Case-sensitive, names only; a name not in the table fails an assertion.
int difficulty_from_string(const std::string &name);
// Null -1, bool 0 or 1, int itself, decimal truncated toward zero, string
// by name; any other kind raises the type error for an expected int.
int difficulty_from_variant(const variant &v);
