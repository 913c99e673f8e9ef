/*
 * Keeps the modules' table definitions and converts the aggregated statistics to and from
 * documents. Whatever replaces definitions or data is first built whole in a local and only then
 * swapped into the members, so an assertion failing halfway leaves the old state in force. usage_
 * holds per-module counts derived from stats_data_; uploads check the limits against them, so
 * count_usage must follow each replacement of the data. Queries and counts look things up without
 * creating entries.
 */
#include "servers/stats_tables.hpp"

#include <climits>
#include <sstream>
#include <utility>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "formula/formula.hpp"
#include "servers/stats_data_reader.hpp"
#include "servers/stats_snapshot.hpp"
#include "values/evaluation_budget.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// A row kept both over all levels and in a level is two rows here, one for each scope.
size_t rows_of(const type_stats_map &types)
{
	size_t n = 0;
	for(const auto &type : types) {
		for(const auto &table : type.second.tables) {
			n += table.second.size();
		}
	}
	return n;
}
} // namespace

// Part of the stored format: under another name, the global scopes of documents already written
// would be read as levels.
const char *const stats_tables::GLOBAL_SCOPE_NAME = "_GLOBAL_";

variant stats_tables::total_value(int64_t total)
{
	// With 32-bit ints, 2147483647 is still written as an int and 2147483648 becomes a decimal;
	// stats_data_reader::read_total takes both.
	if(total <= INT_MAX) {
		return variant(int(total));
	}
	// A raw decimal value counts in units of 1/DECIMAL_PRECISION, hence the scaling.
	return variant(decimal::from_raw_value(total * decimal::DECIMAL_PRECISION));
}

void stats_tables::set_limits(const limits &l)
{
	ASSERT_MSG(l.max_versions > 0 && l.max_levels > 0 && l.max_rows > 0 && l.max_upload_rows > 0,
	           "STATS LIMITS MUST BE POSITIVE");
	limits_ = l;
}

// Touches no member, so a failure at any entry leaves the callers' state alone; they store the
// result only once it is complete.
stats_tables::module_definitions stats_tables::parse_definitions(const variant &definitions)
{
	// Reading a formula works out its constant parts: that is module code
	// running too.
	const game_logic::formula_detail::evaluation_budget_scope budget;
	// Both scopes must outlive the loop below: the time limit covers the whole list, not each
	// formula.
	const game_logic::evaluation_limit_scope limit(DEFINITIONS_TIME_LIMIT_MS);
	ASSERT_MSG(definitions.is_list() || definitions.is_null(), "TABLE DEFINITIONS ARE NOT A LIST");
	module_definitions result;
	for(const variant &type : definitions.as_list()) {
		ASSERT_MSG(type.is_map(), "A TYPE DEFINITION IS NOT A MAP");
		const std::string &name = type["name"].as_string();
		// A type listed twice gets one definition holding the tables of both entries, in list
		// order.
		type_definition &def = result[name];
		def.name = name;
		const variant tables = type["tables"];
		ASSERT_MSG(tables.is_list() || tables.is_null(), "THE TABLES OF TYPE ", name, " ARE NOT A LIST");
		for(const variant &table : tables.as_list()) {
			ASSERT_MSG(table.is_map(), "A TABLE OF TYPE ", name, " IS NOT A MAP");
			table_definition t;
			t.name = table["name"].as_string();
			t.global_scope = table["global_scope"].as_bool();
			t.key = game_logic::make_optional_formula(table["key"]);
			t.value = game_logic::make_optional_formula(table["value"]);
			t.init_value = table["init_value"];
			def.tables.push_back(std::move(t));
		}
	}
	return result;
}

void stats_tables::read_table_definitions(const std::string &module, const variant &definitions)
{
	// Must come before either member changes, since it fails on a list that does not read.
	module_definitions parsed = parse_definitions(definitions);
	table_definitions_[module].swap(parsed);
	// The list itself is kept because get_table_definitions answers with it, not with the parsed
	// formulas.
	definition_documents_[variant(module)] = definitions;
}

void stats_tables::check_table_definitions(const variant &definitions)
{
	parse_definitions(definitions);
}

void stats_tables::read_all_table_definitions(const variant &document)
{
	ASSERT_MSG(document.is_map(), "TABLE DEFINITIONS ARE NOT A MAP OF MODULES");
	std::map<std::string, module_definitions> parsed;
	for(const auto &entry : document.as_map()) {
		parsed[entry.first.as_string()] = parse_definitions(entry.second);
	}
	// Reached only when every module's list has parsed. Modules the document does not name keep
	// their definitions.
	for(auto &entry : parsed) {
		table_definitions_[entry.first].swap(entry.second);
		definition_documents_[variant(entry.first)] = document[entry.first];
	}
}

variant stats_tables::get_table_definitions() const
{
	variant_map_type doc;
	for(const auto &entry : definition_documents_) {
		doc[entry.first] = entry.second;
	}
	return variant(std::move(doc));
}

variant stats_tables::query_stats(const std::string &version, const std::string &module,
                                  const std::string &module_version, const std::string &level) const
{
	static const type_stats_map none;
	// Stays null for an unknown key, an unknown level or a scope without types; all three give an
	// empty list. An empty `version` finds the record gathered over all engine versions.
	const type_stats_map *types = nullptr;
	const auto record = stats_data_.find(stats_key{version, module, module_version});
	if(record != stats_data_.end()) {
		if(level.empty()) {
			types = record->second.global.get();
		} else {
			const auto found = record->second.levels.find(level);
			if(found != record->second.levels.end()) {
				types = found->second.types.get();
			}
		}
	}
	return write_type_stats(types ? *types : none);
}

variant stats_tables::write_type_stats(const type_stats_map &types)
{
	std::vector<variant> result;
	for(const auto &type : types) {
		std::vector<variant> tables;
		for(const auto &table : type.second.tables) {
			std::vector<variant> entries;
			entries.reserve(table.second.size());
			for(const auto &row : table.second) {
				variant_map_type entry;
				entry[variant("key")] = row.first;
				entry[variant("value")] = row.second.value;
				entries.emplace_back(std::move(entry));
			}
			variant_map_type t;
			t[variant("name")] = variant(table.first);
			t[variant("entries")] = variant(&entries);
			tables.emplace_back(std::move(t));
		}
		variant_map_type entry;
		entry[variant("type")] = variant(type.first);
		entry[variant("total")] = total_value(type.second.total);
		entry[variant("tables")] = variant(&tables);
		result.emplace_back(std::move(entry));
	}
	return variant(&result);
}

// Inverse of write_type_stats. Duplicates are settled as in the text reader: tables of one name
// within a type are merged, the first row of a key wins (key 5 with value 1, then 5 with value 9,
// keeps 1), but a later type of the same name replaces the earlier one whole.
type_stats_map stats_tables::read_type_stats(const variant &types)
{
	ASSERT_MSG(types.is_list(), "STATS TYPES ARE NOT A LIST");
	type_stats_map result;
	for(const variant &type : types.as_list()) {
		ASSERT_MSG(type.is_map(), "A STATS TYPE IS NOT A MAP");
		type_stats stats;
		stats.total = stats_data_reader::read_total(type["total"]);
		const variant tables = type["tables"];
		ASSERT_MSG(tables.is_list() || tables.is_null(), "STATS TABLES ARE NOT A LIST");
		for(const variant &table : tables.as_list()) {
			auto &rows = stats.tables[table["name"].as_string()];
			const variant entries = table["entries"];
			ASSERT_MSG(entries.is_list() || entries.is_null(), "STATS ENTRIES ARE NOT A LIST");
			for(const variant &entry : entries.as_list()) {
				rows.emplace(entry["key"], table_row{entry["value"]});
			}
		}
		result[type["type"].as_string()] = std::move(stats);
	}
	return result;
}

variant stats_tables::write_stats() const
{
	std::ostringstream text;
	// The temporary snapshot ends with this statement, so it causes no copying of scopes in later
	// uploads.
	take_snapshot().write_text(text);
	return json::parse(text.str(), json::JSON_PARSE_PLAIN);
}

void stats_tables::read_stats(const variant &document)
{
	ASSERT_MSG(document.is_map(), "STATS DATA IS NOT A MAP");
	std::map<stats_key, stats_record> data;
	for(const auto &entry : document.as_map()) {
		ASSERT_MSG(entry.second.is_map(), "STATS RECORD ", entry.first.write_json_for_message(), " IS NOT A MAP");
		stats_record record;
		for(const auto &scope : entry.second.as_map()) {
			const std::string &name = scope.first.as_string();
			scope_ptr types = std::make_shared<type_stats_map>(read_type_stats(scope.second));
			if(name == GLOBAL_SCOPE_NAME) {
				record.global = std::move(types);
			} else {
				record.levels[name].types = std::move(types);
			}
		}
		// read_key accepts several written forms of a key; if two entries give the same three
		// strings, the later one replaces the earlier.
		data[stats_data_reader::read_key(entry.first)] = std::move(record);
	}
	stats_data_.swap(data);
	// Everything read is kept, also past lowered limits: the limits refuse
	// only what comes later.
	count_usage();
}

bool stats_tables::read_stats_text(const std::string &text)
{
	std::map<stats_key, stats_record> data;
	// On false neither the data nor the counts have changed, so the caller can go on to
	// read_stats.
	if(!stats_data_reader::read(text, data)) {
		return false;
	}
	stats_data_.swap(data);
	count_usage();
	return true;
}

void stats_tables::count_usage()
{
	usage_.clear();
	for(const auto &record : stats_data_) {
		// Element 1 of a key is the module id. A module "m" with the records ("1.2", "m", "3") and
		// ("", "m", "3"), each holding level "a", counts 2 versions and 2 levels, as each record
		// counts its own.
		module_usage &usage = usage_[record.first[1]];
		++usage.versions;
		usage.levels += record.second.levels.size();
		// Null when the document read had no global scope for this record.
		if(record.second.global) {
			usage.rows += rows_of(*record.second.global);
		}
		for(const auto &level : record.second.levels) {
			if(level.second.types) {
				usage.rows += rows_of(*level.second.types);
			}
		}
	}
}

size_t stats_tables::version_count(const std::string &module) const
{
	const auto found = usage_.find(module);
	return found == usage_.end() ? 0 : found->second.versions;
}

size_t stats_tables::level_count(const std::string &module) const
{
	const auto found = usage_.find(module);
	return found == usage_.end() ? 0 : found->second.levels;
}

size_t stats_tables::row_count(const std::string &module) const
{
	const auto found = usage_.find(module);
	return found == usage_.end() ? 0 : found->second.rows;
}

std::map<std::string, std::string> stats_tables::get_module_status() const
{
	// Starts from the failures, and emplace below does not overwrite: a module with definitions
	// and a noted failure keeps its message, and only the others get an empty text.
	std::map<std::string, std::string> status = module_errors_;
	for(const auto &entry : definition_documents_) {
		status.emplace(entry.first.as_string(), std::string());
	}
	return status;
}
