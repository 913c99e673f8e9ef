/*
 * Two maps kept in step answer lookups in both directions, and one static table holds them for the
 * process. The manager's constructor parses the document and refills that table, so it has to run
 * before the conversions, which only read it. Unknown input is treated unevenly: a value gives a
 * message and an empty string, a name fails an assertion.
 */
#include "values/difficulty.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

void difficulty_levels::insert(const std::string &name, int value)
{
	// Testing both maps before touching either keeps them one-to-one: after ("any", -1), a pair
	// ("none", -1) is dropped whole, so "none" stays unknown too.
	if(by_name_.count(name) || by_value_.count(value)) {
		return;
	}
	by_name_.emplace(name, value);
	by_value_.emplace(value, name);
}

void difficulty_levels::clear()
{
	by_name_.clear();
	by_value_.clear();
}

const std::string *difficulty_levels::name_of(int value) const
{
	const auto it = by_value_.find(value);
	return it == by_value_.end() ? nullptr : &it->second;
}

const int *difficulty_levels::value_of(const std::string &name) const
{
	const auto it = by_name_.find(name);
	return it == by_name_.end() ? nullptr : &it->second;
}

difficulty_levels &difficulty_table()
{
	static difficulty_levels table;
	return table;
}

void load_difficulties(const variant &document)
{
	difficulty_levels &table = difficulty_table();
	table.clear();
	// Goes in first so that no document entry can claim this name or -1, the value a null variant
	// converts to.
	table.insert("any", -1);
	const variant list = document["difficulties"];
	for(const variant &entry : list.as_list()) {
		const int value = entry["value"].as_int();
		table.insert(entry["text"].as_string(), value);
	}
}

difficulty_manager::difficulty_manager()
{
	load_difficulties(json::parse_from_file(module::map_file("data/difficulty.cfg")));
}

std::string difficulty_to_string(int value)
{
	if(const std::string *name = difficulty_table().name_of(value)) {
		return *name;
	}
	std::cerr << "Unrecognised difficulty value: \"" << value
	          << "\", please see the file data/difficulty.cfg for a list\n";
	return "";
}

int difficulty_from_string(const std::string &name)
{
	const int *value = difficulty_table().value_of(name);
	ASSERT_MSG(value != nullptr, "Unrecognised difficulty value: \"", name,
	           "\", please see the file data/difficulty.cfg for a list");
	return *value;
}

int difficulty_from_variant(const variant &v)
{
	if(v.is_null()) {
		return -1;
	}
	if(v.is_string()) {
		return difficulty_from_string(v.as_string());
	}
	return v.as_int();
}
