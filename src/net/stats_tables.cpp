/*
 * Gathers uploaded play samples into tables of rows, kept per engine version, module and module
 * version, and within each of those once over all levels and once per level. A module's
 * definitions supply the formulas that work out a row's key and next value, so they have to be
 * read before the uploads they are meant for; without them a sample only raises totals. Each
 * sample is first evaluated against the stored rows without touching them, and stored only if no
 * formula failed. The gathered data and the definitions can each be written out as one document
 * and read back.
 */
#include "net/stats_tables.hpp"

#include <climits>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "formula/formula_expression.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// write_stats puts the scope over all levels under this key, beside the level ids, and read_stats
// tells the two apart by this name alone.
const char *const GLOBAL_SCOPE_NAME = "_GLOBAL_";
// How the document writer writes a key that is not a string.
const std::string EVAL_PREFIX = "@eval ";

variant total_value(int64_t total)
{
	// An int variant ends at INT_MAX, so 2147483647 is written as an int and 2147483648 as a
	// decimal, whose raw value is the total times DECIMAL_PRECISION. read_total accepts both
	// forms.
	if(total <= INT_MAX) {
		return variant(int(total));
	}
	return variant(decimal::from_raw_value(total * decimal::DECIMAL_PRECISION));
}

int64_t read_total(const variant &v)
{
	if(v.is_decimal()) {
		return v.as_decimal().as_int();
	}
	return v.as_int();
}

// A counter's next value: ints count up (and stop at the largest), null
// starts at 1, anything else stays.
variant counted(const variant &row)
{
	if(row.is_null()) {
		return variant(1);
	}
	if(row.is_int()) {
		return variant(row.as_int() == INT_MAX ? INT_MAX : row.as_int() + 1);
	}
	return row;
}

// A key of the data document: the JSON text of the list of its three
// strings, read without running anything. The document writer's own form
// of a list key ("@eval [...]", formula text) is read too when it is plain
// data; it is not written, since formula text cannot hold every string
// exactly.
variant written_key(const stats_key &key)
{
	std::vector<variant> list;
	for(const std::string &part : key) {
		list.emplace_back(part);
	}
	return variant(variant(&list).write_json(false));
}

// Reverses written_key. The texts ["1.0","m","2"] and @eval ["1.0","m","2"] give the same key,
// since the prefix is cut off before parsing; a key that is not a string is taken as the list
// itself.
stats_key read_key(const variant &key)
{
	variant list = key;
	if(key.is_string()) {
		std::string text = key.as_string();
		if(text.compare(0, EVAL_PREFIX.size(), EVAL_PREFIX) == 0) {
			text.erase(0, EVAL_PREFIX.size());
		}
		try {
			list = json::parse(text, json::JSON_PARSE_PLAIN);
		} catch(const json::parse_error &e) {
			// Reports a parse error as a failed assertion that names the offending key, like the
			// other faults of a data document.
			ASSERT_MSG(false, "STATS KEY ", key.write_json_for_message(), " DOES NOT READ: ", e.error_message());
		}
	}
	ASSERT_MSG(list.is_list() && list.num_elements() == 3, "STATS KEY ", key.write_json_for_message(),
	           " IS NOT A LIST OF THREE STRINGS");
	return list.as_list_string();
}

// Cuts newlines and spaces off the end only; line breaks inside the message stay in the module's
// status.
std::string failure_text(std::string text)
{
	while(!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
		text.pop_back();
	}
	return text;
}

// A row value computed for a sample and not yet stored.
struct pending_row {
	// Index into the `found` list given to evaluate_sample; process_stats_upload builds its
	// `places` and `scopes` in the same order, so one index fits all three.
	size_t scope;
	// Points at the name inside the type definition, so the definitions must not change until the
	// row is stored.
	const std::string *table;
	variant key;
	variant value;
};

// One scope of a sample: the record's key, and whether it is the scope over
// all levels or the sample's level.
struct scope_place {
	// Points into the `keys` list of process_stats_upload, which is complete before the first
	// place is made; growing it later could leave this dangling.
	const stats_key *key;
	bool global;
};

// The rows one sample gives, computed against the rows as they are (`found`:
// the sample's type in each scope, null where it has no data yet, global
// scopes first). Changes nothing; fails as the module's formulas fail.
std::vector<pending_row> evaluate_sample(const type_definition &type, const variant &sample, const variant &user_id,
                                         const std::vector<const type_stats *> &found)
{
	// Key formulas get the sample together with "user_id"; value formulas below get only "value"
	// and "sample".
	game_logic::map_formula_callable_ptr backup(new game_logic::map_formula_callable);
	backup->add("user_id", user_id);
	const boost::intrusive_ptr<game_logic::formula_variant_callable_with_backup> key_callable(
	    new game_logic::formula_variant_callable_with_backup(sample, *backup));

	std::vector<pending_row> pending;
	// A row as this sample has left it so far.
	const auto current = [&](size_t scope, const std::string &table, const variant &key) {
		// Newest first: when a type lists the same table twice, the second must see what the first
		// just computed, not the stored row. Two counting tables of one name thus take a missing
		// row to 1 and then to 2.
		for(auto it = pending.rbegin(); it != pending.rend(); ++it) {
			if(it->scope == scope && *it->table == table && it->key == key) {
				return it->value;
			}
		}
		if(!found[scope]) {
			return variant();
		}
		const auto t = found[scope]->tables.find(table);
		if(t == found[scope]->tables.end()) {
			return variant();
		}
		const auto row = t->second.find(key);
		return row == t->second.end() ? variant() : row->second;
	};

	// `found` holds as many global scopes as level scopes. With two record keys it has four
	// entries and the level half starts at 2: a table with global_scope visits 0 to 3, another
	// only 2 and 3.
	const size_t first_level_scope = found.size() / 2;
	for(const table_definition &table : type.tables) {
		// The key depends only on the sample, so it is worked out once per table, while the value
		// is worked out per scope because the old row differs there. Without a key formula the
		// table has a single row, under null.
		const variant key = table.key ? table.key->execute(*key_callable) : variant();
		for(size_t scope = table.global_scope ? 0 : first_level_scope; scope < found.size(); ++scope) {
			const variant row = current(scope, table.name, key);
			variant value;
			if(table.value) {
				game_logic::map_formula_callable_ptr args(new game_logic::map_formula_callable);
				// Null on the first sample for this key, so a value formula must cope with a
				// missing row.
				args->add("value", row);
				args->add("sample", sample);
				value = table.value->execute(*args);
			} else {
				value = counted(row);
			}
			pending.push_back(pending_row{scope, &table.name, key, value});
		}
	}
	return pending;
}
} // namespace

stats_tables::module_definitions stats_tables::parse_definitions(const variant &definitions)
{
	// Reading a formula works out its constant parts: that is module code
	// running too.
	const game_logic::formula_detail::evaluation_budget_scope budget;
	const game_logic::evaluation_limit_scope limit(DEFINITIONS_TIME_LIMIT_MS);
	ASSERT_MSG(definitions.is_list() || definitions.is_null(), "TABLE DEFINITIONS ARE NOT A LIST");
	module_definitions result;
	for(const variant &type : definitions.as_list()) {
		ASSERT_MSG(type.is_map(), "A TYPE DEFINITION IS NOT A MAP");
		const std::string &name = type["name"].as_string();
		// A type named twice in the list gets one definition, with the tables of both in the order
		// listed.
		type_definition &def = result[name];
		def.name = name;
		const variant tables = type["tables"];
		ASSERT_MSG(tables.is_list() || tables.is_null(), "THE TABLES OF TYPE ", name, " ARE NOT A LIST");
		for(const variant &table : tables.as_list()) {
			ASSERT_MSG(table.is_map(), "A TABLE OF TYPE ", name, " IS NOT A MAP");
			table_definition t;
			t.name = table["name"].as_string();
			t.global_scope = table["global_scope"].as_bool();
			// Both formulas may be left out: evaluate_sample then uses the null key, or counts
			// samples in place of computing a value.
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
	// Parsed aside first, so definitions that fail leave the module's earlier ones in force. The
	// source document is kept as well, because get_table_definitions hands that back and not the
	// parsed formulas.
	module_definitions parsed = parse_definitions(definitions);
	table_definitions_[module].swap(parsed);
	definition_documents_[variant(module)] = definitions;
}

void stats_tables::check_table_definitions(const variant &definitions)
{
	// Run only for its failures; the parsed result is dropped and no module's definitions change.
	parse_definitions(definitions);
}

void stats_tables::read_all_table_definitions(const variant &document)
{
	ASSERT_MSG(document.is_map(), "TABLE DEFINITIONS ARE NOT A MAP OF MODULES");
	// All modules are parsed before the first is replaced, so a fault in the last one leaves the
	// others as they were too. Modules the document does not name keep their definitions.
	std::map<std::string, module_definitions> parsed;
	for(const auto &entry : document.as_map()) {
		parsed[entry.first.as_string()] = parse_definitions(entry.second);
	}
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

// Faults in the upload's own fields fail here, before any data changes. Past these checks a fault
// costs only the level or sample it is in, and the samples stored before it stay.
void stats_tables::process_stats_upload(const variant &document)
{
	ASSERT_MSG(document.is_map(), "UPLOAD IS NOT A MAP");
	const variant version = document["version"], module = document["module"],
	              module_version = document["module_version"];
	ASSERT_MSG(version.is_string() && module.is_string() && module_version.is_string(),
	           "UPLOAD NEEDS STRINGS \"version\", \"module\" AND \"module_version\"");
	const variant user = document["user_id"];
	ASSERT_MSG(user.is_null() || user.is_bool() || user.is_numeric(), "UPLOAD \"user_id\" ",
	           user.write_json_for_message(), " IS NOT A NUMBER");
	const variant levels = document["levels"];
	ASSERT_MSG(levels.is_list(), "UPLOAD \"levels\" IS NOT A LIST");
	const variant user_id(user.as_int());

	const std::string &module_id = module.as_string();
	// All engine versions gather under the empty one; an upload of the
	// empty version feeds that record once.
	std::vector<stats_key> keys{{version.as_string(), module_id, module_version.as_string()}};
	if(!version.as_string().empty()) {
		keys.push_back({"", module_id, module_version.as_string()});
	}
	const auto defs = table_definitions_.find(module_id);
	// Stands in when the module or the sample's type has no definition: no rows are computed, but
	// the sample still counts in the totals.
	const type_definition no_tables;

	for(const variant &level : levels.as_list()) {
		if(!level.is_map() || !level["level"].is_string()) {
			continue;
		}
		const std::string level_id = level["level"].as_string();
		const variant stats = level["stats"];
		if(!stats.is_list()) {
			// No samples is no fault; samples that cannot be walked as a
			// list are the module's failure, shown in its status.
			if(!stats.is_null() && !(stats.is_map() && stats.num_elements() == 0)) {
				std::cerr << "ERROR IN MODULE PROCESSING FOR " << module_id << "\n";
				module_errors_[module_id] = "THE \"stats\" OF LEVEL " + level_id + " ARE NOT A LIST";
			}
			continue;
		}
		for(const variant &sample : stats.as_list()) {
			if(!sample.is_map() || !sample["type"].is_string()) {
				continue;
			}
			const std::string type = sample["type"].as_string();
			const type_definition *def = &no_tables;
			if(defs != table_definitions_.end()) {
				const auto found = defs->second.find(type);
				if(found != defs->second.end()) {
					def = &found->second;
				}
			}
			// The global scopes first, then the level's, as the tables
			// visit them; looked up without being made, so that a sample
			// that fails leaves no trace.
			std::vector<scope_place> places;
			// evaluate_sample splits this list in the middle, so the global places must fill
			// exactly the first half.
			for(bool global : {true, false}) {
				for(const stats_key &key : keys) {
					places.push_back(scope_place{&key, global});
				}
			}
			std::vector<const type_stats *> found(places.size(), nullptr);
			for(size_t i = 0; i != places.size(); ++i) {
				found[i] = find_scope(*places[i].key, places[i].global ? nullptr : &level_id, type);
			}
			std::vector<pending_row> rows;
			try {
				// These guards last for one sample only: each starts with a fresh budget and time
				// limit, and a failing formula ends in the handlers below, costing that sample
				// alone.
				const assert_recover_scope recover;
				const game_logic::formula_detail::evaluation_budget_scope budget;
				const game_logic::evaluation_limit_scope limit(SAMPLE_TIME_LIMIT_MS);
				rows = evaluate_sample(*def, sample, user_id, found);
			} catch(const validation_failure_exception &e) {
				std::cerr << "ERROR IN MODULE PROCESSING FOR " << module_id << "\n";
				// Replaces the module's earlier message, so get_module_status shows the latest
				// failure. The sample is then left out altogether, its total included.
				module_errors_[module_id] = failure_text(e.msg);
				continue;
			} catch(const type_error &e) {
				std::cerr << "ERROR IN MODULE PROCESSING FOR " << module_id << "\n";
				module_errors_[module_id] = failure_text(e.message);
				continue;
			}
			// Nothing was created up to here; now the records, levels and types that are missing
			// get made. Pushing in the order of `places` keeps each row's scope index valid.
			std::vector<type_stats *> scopes;
			for(const scope_place &place : places) {
				stats_record &record = stats_data_[*place.key];
				type_stats &stats = place.global ? record.global[type] : record.levels[level_id][type];
				++stats.total;
				scopes.push_back(&stats);
			}
			// Stored in the order computed, so where one sample gave the same row twice, the later
			// value, which was built on the earlier, is the one that stays.
			for(pending_row &row : rows) {
				scopes[row.scope]->tables[*row.table][row.key] = std::move(row.value);
			}
		}
	}
}

// A null level asks for the scope over all levels. Answers null when the record, the level or the
// type has no data, and creates none of them, which operator[] would do.
const type_stats *stats_tables::find_scope(const stats_key &key, const std::string *level,
                                           const std::string &type) const
{
	const auto record = stats_data_.find(key);
	if(record == stats_data_.end()) {
		return nullptr;
	}
	const type_stats_map *types = &record->second.global;
	if(level) {
		const auto found = record->second.levels.find(*level);
		if(found == record->second.levels.end()) {
			return nullptr;
		}
		types = &found->second;
	}
	const auto stats = types->find(type);
	return stats == types->end() ? nullptr : &stats->second;
}

// An empty level asks for the scope over all levels, and an empty version for the record gathered
// over all engine versions. Where there is no data the answer is an empty list, not a failure.
variant stats_tables::query_stats(const std::string &version, const std::string &module,
                                  const std::string &module_version, const std::string &level) const
{
	static const type_stats_map none;
	const type_stats_map *types = &none;
	const auto record = stats_data_.find(stats_key{version, module, module_version});
	if(record != stats_data_.end()) {
		if(level.empty()) {
			types = &record->second.global;
		} else {
			const auto found = record->second.levels.find(level);
			if(found != record->second.levels.end()) {
				types = &found->second;
			}
		}
	}
	return write_type_stats(*types);
}

// Gives a list of {"type", "total", "tables"}, each table being {"name", "entries"} and each entry
// {"key", "value"}; read_type_stats reads the same layout. Rows are pairs in a list because a row
// key can be any variant, null included.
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
				entry[variant("value")] = row.second;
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

type_stats_map stats_tables::read_type_stats(const variant &types)
{
	ASSERT_MSG(types.is_list(), "STATS TYPES ARE NOT A LIST");
	type_stats_map result;
	for(const variant &type : types.as_list()) {
		ASSERT_MSG(type.is_map(), "A STATS TYPE IS NOT A MAP");
		type_stats stats;
		stats.total = read_total(type["total"]);
		const variant tables = type["tables"];
		ASSERT_MSG(tables.is_list() || tables.is_null(), "STATS TABLES ARE NOT A LIST");
		for(const variant &table : tables.as_list()) {
			auto &rows = stats.tables[table["name"].as_string()];
			const variant entries = table["entries"];
			ASSERT_MSG(entries.is_list() || entries.is_null(), "STATS ENTRIES ARE NOT A LIST");
			for(const variant &entry : entries.as_list()) {
				// emplace keeps the first of two entries with the same key, and a table named
				// twice gathers the rows of both. A type listed twice is different: the later one
				// replaces the earlier whole.
				rows.emplace(entry["key"], entry["value"]);
			}
		}
		result[type["type"].as_string()] = std::move(stats);
	}
	return result;
}

variant stats_tables::write_stats() const
{
	variant_map_type doc;
	for(const auto &entry : stats_data_) {
		variant_map_type record;
		record[variant(GLOBAL_SCOPE_NAME)] = write_type_stats(entry.second.global);
		for(const auto &level : entry.second.levels) {
			record[variant(level.first)] = write_type_stats(level.second);
		}
		doc[written_key(entry.first)] = variant(std::move(record));
	}
	return variant(std::move(doc));
}

void stats_tables::read_stats(const variant &document)
{
	ASSERT_MSG(document.is_map(), "STATS DATA IS NOT A MAP");
	// Built aside and swapped in at the end, so a document that fails midway leaves the present
	// data untouched. One that reads replaces all of it; nothing is merged.
	std::map<stats_key, stats_record> data;
	for(const auto &entry : document.as_map()) {
		ASSERT_MSG(entry.second.is_map(), "STATS RECORD ", entry.first.write_json_for_message(), " IS NOT A MAP");
		stats_record record;
		for(const auto &scope : entry.second.as_map()) {
			const std::string &name = scope.first.as_string();
			if(name == GLOBAL_SCOPE_NAME) {
				record.global = read_type_stats(scope.second);
			} else {
				record.levels[name] = read_type_stats(scope.second);
			}
		}
		// Two document keys that read to the same three strings, say one in each written form, end
		// as one record, the later replacing the earlier.
		data[read_key(entry.first)] = std::move(record);
	}
	stats_data_.swap(data);
}

std::map<std::string, std::string> stats_tables::get_module_status() const
{
	std::map<std::string, std::string> status = module_errors_;
	for(const auto &entry : definition_documents_) {
		// emplace leaves a recorded error in place, so an empty text means the module has
		// definitions and no error noted. A module that failed without having definitions is
		// listed too.
		status.emplace(entry.first.as_string(), std::string());
	}
	return status;
}
