#pragma once
// The statistics server's model: each module's table definitions and the
// play statistics aggregated by them.
//
// A module defines, per record type, tables; for every incoming record of
// that type (a sample) a table's key formula picks the row and its value
// formula computes the row's new value (a table without one counts). The
// rows are kept per (engine version, module, module version) key, with a
// second key whose engine version is empty gathering all versions; within a
// key per level and, for tables with "global_scope", over all levels.
//
// Module formulas are the module's code running on the server: every
// sample is evaluated whole or not at all. A sample whose formula fails
// changes nothing, is reported in its module's status and the rest of the
// upload goes on; the module keeps its definitions. A definitions list
// that does not read leaves the module's definitions as they were. The
// formulas of one sample share one processor time budget.
//
// Everything runs on the server's one thread; nothing is locked.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formula/formula.hpp"
#include "values/variant.hpp"

struct table_definition {
	std::string name;
	bool global_scope = false;
	// Null: every sample goes to the null row.
	game_logic::const_formula_ptr key;
	// Null: the row counts its samples.
	game_logic::const_formula_ptr value;
	// Read and kept; new rows start as null.
	variant init_value;
};

struct type_definition {
	std::string name;
	std::vector<table_definition> tables;
};

// One record type in one scope.
struct type_stats {
	// Samples seen; 64 bits, so that a busy server does not wrap it.
	int64_t total = 0;
	// table name -> row key -> row value.
	std::map<std::string, std::map<variant, variant>> tables;
};

typedef std::map<std::string, type_stats> type_stats_map;

// The aggregate of one key.
struct stats_record {
	type_stats_map global;
	std::map<std::string, type_stats_map> levels;
};

// (engine version, module id, module version).
typedef std::vector<std::string> stats_key;

class stats_tables
{
public:
	// How much processor time the formulas of one sample may take.
	static constexpr int64_t SAMPLE_TIME_LIMIT_MS = 100;
	// How much one definitions list may take to read (its formulas' constant
	// parts are worked out then).
	static constexpr int64_t DEFINITIONS_TIME_LIMIT_MS = 1000;

	// Replaces the module's definitions with those of the list and keeps
	// the list as the module's document. A list that does not read (a
	// missing name, a formula that does not parse) fails an assertion and
	// changes nothing.
	void read_table_definitions(const std::string &module, const variant &definitions);
	// Fails as read_table_definitions would, changing nothing.
	static void check_table_definitions(const variant &definitions);
	// Each key of the map is a module id, its value that module's list;
	// all of them read, or none.
	void read_all_table_definitions(const variant &document);
	// Module id -> definitions list, as last read.
	variant get_table_definitions() const;

	// Aggregates one upload document. A document without string "version",
	// "module" and "module_version" or without a "levels" list, or whose
	// "user_id" is not a number, fails an assertion before anything
	// changes. Level elements and samples of the wrong form are skipped.
	void process_stats_upload(const variant &document);

	// The types list of the level (empty: over all levels) of the key; an
	// empty list for a key or level without data, which is not created.
	variant query_stats(const std::string &version, const std::string &module, const std::string &module_version,
	                    const std::string &level) const;

	// The data document of everything aggregated; read_stats replaces
	// everything with the content of one. A document of the wrong form fails
	// an assertion and changes nothing.
	variant write_stats() const;
	void read_stats(const variant &document);

	// Module id -> the message of its last failure, "" for each other
	// module that has definitions.
	std::map<std::string, std::string> get_module_status() const;

	static variant write_type_stats(const type_stats_map &types);
	static type_stats_map read_type_stats(const variant &types);

private:
	typedef std::map<std::string, type_definition> module_definitions;

	static module_definitions parse_definitions(const variant &definitions);
	// The type's aggregate in the record's scope (no level: over all
	// levels); null when there is none.
	const type_stats *find_scope(const stats_key &key, const std::string *level, const std::string &type) const;

	std::map<std::string, module_definitions> table_definitions_;
	std::map<variant, variant> definition_documents_;
	std::map<std::string, std::string> module_errors_;
	std::map<stats_key, stats_record> stats_data_;
};
