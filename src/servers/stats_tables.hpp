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
// docs/statistics.md describes the definitions and what each formula sees.
//
// Module formulas are the module's code running on the server: an upload
// is evaluated whole before any of it is stored, and stored whole or not at
// all. A sample whose formula fails, or reads a name that neither the
// sample nor its formula's scope defines, refuses the upload (the caller
// answers it), changes nothing, and is reported in its module's status
// with the table, the formula's text, the sample and the time; the module
// keeps its definitions. A definitions list that does not read leaves the
// module's definitions as they were. The formulas of one sample share one
// processor time budget.
//
// Memory is bounded, and no upload removes what others recorded: only
// modules with definitions are kept (uploads of others are refused); each
// module keeps at most `limits::max_versions` version records (an upload
// that would make one more is refused), `limits::max_levels` level entries
// and `limits::max_rows` table rows, and one upload adds at most
// `limits::max_upload_rows` rows. Past the level or row bounds the new
// entries and rows are refused while their samples are still counted in
// the totals, and the rows already held go on being updated. A row holds
// at most MAX_ROW_VALUES values of plain data, and a module's samples of
// types it does not define are counted under at most MAX_OTHER_TYPES type
// names. The cost of an upload grows with the upload, not with the data
// held.
//
// Everything runs on the server's one thread; nothing is locked. A snapshot
// (take_snapshot) may be written on another thread while this one goes on:
// it shares the scopes of the data, and a scope is copied before it changes
// while a snapshot holds it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "values/formula_fwd.hpp"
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

struct table_row {
	variant value;
};

// One record type in one scope.
struct type_stats {
	// Samples seen; 64 bits, so that a busy server does not wrap it.
	int64_t total = 0;
	// table name -> row key -> row.
	std::map<std::string, std::map<variant, table_row>> tables;
};

typedef std::map<std::string, type_stats> type_stats_map;
// A scope's types, shared with the snapshots that hold it.
typedef std::shared_ptr<type_stats_map> scope_ptr;

struct level_scope {
	scope_ptr types;
};

// The aggregate of one key.
struct stats_record {
	scope_ptr global;
	std::map<std::string, level_scope> levels;
};

// (engine version, module id, module version).
typedef std::vector<std::string> stats_key;

class stats_snapshot;

class stats_tables
{
public:
	// How much processor time the formulas of one sample may take.
	static constexpr int64_t SAMPLE_TIME_LIMIT_MS = 100;
	// How much one definitions list may take to read (its formulas' constant
	// parts are worked out then).
	static constexpr int64_t DEFINITIONS_TIME_LIMIT_MS = 1000;
	// The values a row's key and value may hold together: every null,
	// number, list and map counts one, a text one per 16 bytes begun.
	static constexpr int MAX_ROW_VALUES = 128;
	// Type names a module's samples may bring besides its defined types.
	static constexpr size_t MAX_OTHER_TYPES = 16;
	// Longer engine versions and module versions refuse the upload; longer
	// type names and level ids leave their samples out.
	static constexpr size_t MAX_VERSION_BYTES = 64;
	static constexpr size_t MAX_NAME_BYTES = 256;

	struct limits {
		// Per module, over all its keys: the keys themselves (each pair of
		// engine and module version an upload names, and the record over
		// all engine versions of each module version), their level entries
		// and their rows.
		size_t max_versions = 1000;
		size_t max_levels = 1000;
		size_t max_rows = 100000;
		// The rows one upload may add.
		size_t max_upload_rows = 1000;
	};
	void set_limits(const limits &l);
	const limits &get_limits() const { return limits_; }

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

	// What an accepted upload could not add: rows and level entries past
	// the bounds (its samples are counted all the same).
	struct upload_outcome {
		size_t refused_rows = 0;
		size_t refused_levels = 0;
	};
	// Aggregates one upload document, whole or not at all. A document
	// without string "version", "module" and "module_version" or without a
	// "levels" list, whose "user_id" is not a number, whose module has no
	// definitions or no room for another version, whose "stats" of a level
	// are no list, or one of whose samples fails its module's formulas,
	// fails an assertion and changes nothing (the last two are noted in the
	// module's status). Level elements and samples of the wrong form are
	// skipped.
	upload_outcome process_stats_upload(const variant &document);

	// The types list of the level (empty: over all levels) of the key; an
	// empty list for a key or level without data, which is not created.
	variant query_stats(const std::string &version, const std::string &module, const std::string &module_version,
	                    const std::string &level) const;

	// The data as it is now; cheap (no row is copied).
	stats_snapshot take_snapshot() const;
	// The data document of everything aggregated; read_stats replaces
	// everything with the content of one. A document of the wrong form fails
	// an assertion and changes nothing.
	variant write_stats() const;
	void read_stats(const variant &document);
	// The same from the text of a data document as the server writes it,
	// read a row at a time; false, changing nothing, for a text of another
	// form (which read_stats then reads).
	bool read_stats_text(const std::string &text);

	// Module id -> the message of its last failure with where and when it
	// happened (UTC), "" for each other module that has definitions.
	std::map<std::string, std::string> get_module_status() const;

	// The version records, level entries and rows a module holds now.
	size_t version_count(const std::string &module) const;
	size_t level_count(const std::string &module) const;
	size_t row_count(const std::string &module) const;

	// The data document's name of the scope over all levels.
	static const char *const GLOBAL_SCOPE_NAME;
	// A total as a value: an int, or past the ints a decimal.
	static variant total_value(int64_t total);
	static variant write_type_stats(const type_stats_map &types);
	static type_stats_map read_type_stats(const variant &types);

private:
	typedef std::map<std::string, type_definition> module_definitions;
	// What one module holds, for its limits.
	struct module_usage {
		size_t versions = 0, levels = 0, rows = 0;
		std::set<std::string> other_types;
	};
	struct upload_plan;

	static module_definitions parse_definitions(const variant &definitions);
	// The type's aggregate in the record's scope (no level: over all
	// levels); null when there is none.
	const type_stats *find_scope(const stats_key &key, const std::string *level, const std::string &type) const;
	// The scope's types, made its own first when a snapshot shares them.
	static type_stats_map &writable(scope_ptr &scope);
	// Stores what an upload's evaluation planned.
	void apply(const upload_plan &plan);
	// Notes a failure of the module's upload in its status (with where and
	// when) and fails the upload.
	[[noreturn]] void fail_upload(const std::string &module, const std::string &where, const std::string &message);
	void count_usage();

	limits limits_;
	std::map<std::string, module_definitions> table_definitions_;
	std::map<variant, variant> definition_documents_;
	std::map<std::string, std::string> module_errors_;
	std::map<stats_key, stats_record> stats_data_;
	std::map<std::string, module_usage> usage_;
};
