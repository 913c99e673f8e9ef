#include "servers/stats_tables.hpp"

#include <algorithm>
#include <climits>
#include <ctime>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <tuple>
#include <utility>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "servers/stats_data_reader.hpp"
#include "servers/stats_snapshot.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace
{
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

std::string failure_text(std::string text)
{
	while(!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
		text.pop_back();
	}
	return text;
}

// The values `v` holds as MAX_ROW_VALUES counts them, counting stopped once
// past `budget`; -1 when it is no plain data (an object or a function,
// which the data document cannot hold as data).
int count_values(const variant &v, int budget)
{
	if(v.is_null() || v.is_bool() || v.is_int() || v.is_decimal()) {
		return 1;
	}
	if(v.is_string()) {
		return std::max<int>(1, static_cast<int>((v.as_string().size() + 15) / 16));
	}
	int n = 1;
	const auto add = [&](const variant &part) {
		const int c = count_values(part, budget - n);
		if(c < 0) {
			return false;
		}
		n += c;
		return true;
	};
	if(v.is_list()) {
		for(const variant *e = v.element_range().first; e != v.element_range().second && n <= budget; ++e) {
			if(!add(*e)) {
				return -1;
			}
		}
		return n;
	}
	if(v.is_map()) {
		for(const auto &entry : v.as_map()) {
			if(n > budget) {
				break;
			}
			if(!add(entry.first) || !add(entry.second)) {
				return -1;
			}
		}
		return n;
	}
	return -1;
}

// What a key formula sees: the sample's fields, then the upload's
// "user_id", and "x" and "y", which the engine leaves out of a record where
// the level has no player. Any other name is an error: a formula reading
// it would get null for every sample.
class key_scope : public game_logic::formula_callable
{
public:
	key_scope(const variant &sample, const variant &user_id) : sample_(sample), user_id_(user_id) {}
	variant get_value(const std::string &key) const override
	{
		const variant *field = sample_.get_attr_ptr(variant(key));
		if(field && !field->is_null()) {
			return *field;
		}
		if(key == "user_id") {
			return user_id_;
		}
		if(field || key == "x" || key == "y") {
			return variant();
		}
		throw validation_failure_exception("reads \"" + key + "\", which the sample does not have (a key formula " +
		                                   "sees the sample's fields and \"user_id\")");
	}

private:
	variant sample_, user_id_;
};

// What a value formula sees: "value" (the row's current value, null for a
// new row) and "sample"; nothing else.
class value_scope : public game_logic::formula_callable
{
public:
	value_scope(const variant &value, const variant &sample) : value_(value), sample_(sample) {}
	variant get_value(const std::string &key) const override
	{
		if(key == "value") {
			return value_;
		}
		if(key == "sample") {
			return sample_;
		}
		throw validation_failure_exception("reads \"" + key + "\" (a value formula sees only \"value\" and " +
		                                   "\"sample\")");
	}

private:
	variant value_, sample_;
};

// Runs one formula of a table; a failure names the table, which formula
// and its text.
variant run_formula(const table_definition &table, const char *which, const game_logic::formula &f,
                    const game_logic::formula_callable &scope)
{
	std::string message;
	try {
		return f.execute(scope);
	} catch(const validation_failure_exception &e) {
		message = failure_text(e.msg);
	} catch(const type_error &e) {
		message = failure_text(e.message);
	}
	throw validation_failure_exception("TABLE " + table.name + ": " + which + " FORMULA " + f.str() + " " + message);
}

// A row value computed for a sample and not yet stored.
struct pending_row {
	size_t scope;
	const std::string *table;
	variant key;
	variant value;
};

// One scope of a sample: the index of the record's key, and whether it is
// the scope over all levels or the sample's level.
struct scope_place {
	size_t key;
	bool global;
};

// The rows one sample gives in its open scopes (global scopes first, then
// the level's), computed against the rows as `current` gives them. Changes
// nothing; fails as the module's formulas fail, or when a row would hold
// too much.
template <typename Current>
std::vector<pending_row> evaluate_sample(const type_definition &type, const variant &sample, const variant &user_id,
                                         const std::vector<bool> &open, const Current &current)
{
	const boost::intrusive_ptr<key_scope> keys(new key_scope(sample, user_id));

	std::vector<pending_row> pending;
	// A row as this sample has left it so far.
	const auto now = [&](size_t scope, const std::string &table, const variant &key) {
		for(auto it = pending.rbegin(); it != pending.rend(); ++it) {
			if(it->scope == scope && *it->table == table && it->key == key) {
				return it->value;
			}
		}
		return current(scope, table, key);
	};

	const size_t first_level_scope = open.size() / 2;
	for(const table_definition &table : type.tables) {
		const variant key = table.key ? run_formula(table, "KEY", *table.key, *keys) : variant();
		const int key_values = count_values(key, stats_tables::MAX_ROW_VALUES);
		for(size_t scope = table.global_scope ? 0 : first_level_scope; scope < open.size(); ++scope) {
			if(!open[scope]) {
				continue;
			}
			const variant row = now(scope, table.name, key);
			variant value;
			if(table.value) {
				const boost::intrusive_ptr<value_scope> args(new value_scope(row, sample));
				value = run_formula(table, "VALUE", *table.value, *args);
			} else {
				value = counted(row);
			}
			const int value_values = key_values < 0 ? -1 : count_values(value, stats_tables::MAX_ROW_VALUES);
			if(key_values < 0 || value_values < 0) {
				throw validation_failure_exception("TABLE " + table.name + ": A ROW HOLDS AN OBJECT OR A FUNCTION, " +
				                                   "WHICH ARE NO DATA: " + key.write_json_for_message());
			}
			if(key_values + value_values > stats_tables::MAX_ROW_VALUES) {
				throw validation_failure_exception("TABLE " + table.name + ": A ROW HOLDS MORE THAN " +
				                                   std::to_string(stats_tables::MAX_ROW_VALUES) + " VALUES: KEY " +
				                                   key.write_json_for_message());
			}
			pending.push_back(pending_row{scope, &table.name, key, value});
		}
	}
	return pending;
}

// The row of a scope as the data holds it, or null.
const variant *held_row(const type_stats *stats, const std::string &table, const variant &key)
{
	if(!stats) {
		return nullptr;
	}
	const auto t = stats->tables.find(table);
	if(t == stats->tables.end()) {
		return nullptr;
	}
	const auto row = t->second.find(key);
	return row == t->second.end() ? nullptr : &row->second.value;
}

// The time now, as UTC in ISO 8601.
std::string utc_now()
{
	const std::time_t now = std::time(nullptr);
	std::tm parts;
	gmtime_r(&now, &parts);
	char text[32];
	std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
	return text;
}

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

const char *const stats_tables::GLOBAL_SCOPE_NAME = "_GLOBAL_";

variant stats_tables::total_value(int64_t total)
{
	if(total <= INT_MAX) {
		return variant(int(total));
	}
	return variant(decimal::from_raw_value(total * decimal::DECIMAL_PRECISION));
}

void stats_tables::set_limits(const limits &l)
{
	ASSERT_MSG(l.max_versions > 0 && l.max_levels > 0 && l.max_rows > 0 && l.max_upload_rows > 0,
	           "STATS LIMITS MUST BE POSITIVE");
	limits_ = l;
}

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
	module_definitions parsed = parse_definitions(definitions);
	table_definitions_[module].swap(parsed);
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

type_stats_map &stats_tables::writable(scope_ptr &scope)
{
	if(!scope) {
		scope = std::make_shared<type_stats_map>();
	} else if(scope.use_count() > 1) {
		scope = std::make_shared<type_stats_map>(*scope);
	}
	return *scope;
}

// What an upload changes, worked out before anything is stored.
struct stats_tables::upload_plan {
	// One scope of one record type: (key index, over all levels, level id
	// ("" over all levels), type).
	typedef std::tuple<size_t, bool, std::string, std::string> scope_id;
	struct scope_change {
		int64_t samples = 0;
		// (table, row key) -> the row's new value.
		std::map<std::pair<std::string, variant>, variant> rows;
	};
	std::map<scope_id, scope_change> scopes;
	// (key index, level id) -> whether the upload may write the level's
	// entry (held or new).
	std::map<std::pair<size_t, std::string>, bool> levels;
	size_t new_levels = 0, new_rows = 0;
	std::set<std::string> other_types;
	upload_outcome outcome;
};

stats_tables::upload_outcome stats_tables::process_stats_upload(const variant &document)
{
	ASSERT_MSG(document.is_map(), "UPLOAD IS NOT A MAP");
	const variant version = document["version"], module = document["module"],
	              module_version = document["module_version"];
	ASSERT_MSG(version.is_string() && module.is_string() && module_version.is_string(),
	           "UPLOAD NEEDS STRINGS \"version\", \"module\" AND \"module_version\"");
	ASSERT_MSG(version.as_string().size() <= MAX_VERSION_BYTES &&
	               module_version.as_string().size() <= MAX_VERSION_BYTES,
	           "UPLOAD \"version\" AND \"module_version\" MAY HOLD AT MOST ", MAX_VERSION_BYTES, " BYTES");
	const variant user = document["user_id"];
	ASSERT_MSG(user.is_null() || user.is_bool() || user.is_numeric(), "UPLOAD \"user_id\" ",
	           user.write_json_for_message(), " IS NOT A NUMBER");
	const variant levels = document["levels"];
	ASSERT_MSG(levels.is_list(), "UPLOAD \"levels\" IS NOT A LIST");
	const variant user_id(user.as_int());

	const std::string &module_id = module.as_string();
	const auto defs = table_definitions_.find(module_id);
	ASSERT_MSG(defs != table_definitions_.end(), "NO STATISTICS TABLES ARE DEFINED FOR MODULE ", module_id,
	           ": ITS UPLOADS ARE NOT KEPT");
	// All engine versions gather under the empty one; an upload of the
	// empty version feeds that record once.
	std::vector<stats_key> keys{{version.as_string(), module_id, module_version.as_string()}};
	if(!version.as_string().empty()) {
		keys.push_back({"", module_id, module_version.as_string()});
	}
	const module_usage &usage = usage_[module_id];
	const size_t new_versions = size_t(
	    std::count_if(keys.begin(), keys.end(), [this](const stats_key &key) { return !stats_data_.count(key); }));
	ASSERT_MSG(usage.versions + new_versions <= limits_.max_versions, "MODULE ", module_id, " HOLDS ", usage.versions,
	           " VERSION RECORDS, THE MOST IT MAY: AN UPLOAD OF ANOTHER ENGINE OR MODULE VERSION (",
	           version.write_json_for_message(), ", ", module_version.write_json_for_message(),
	           ") IS REFUSED; THE DATA HELD STAYS");

	const type_definition no_tables;
	upload_plan plan;
	// The global scopes first, then the level's, as the tables visit them.
	std::vector<scope_place> places;
	for(bool global : {true, false}) {
		for(size_t k = 0; k != keys.size(); ++k) {
			places.push_back(scope_place{k, global});
		}
	}
	const auto level_open = [&](size_t k, const std::string &level_id) {
		const auto known = plan.levels.find({k, level_id});
		if(known != plan.levels.end()) {
			return known->second;
		}
		const auto record = stats_data_.find(keys[k]);
		bool open = record != stats_data_.end() && record->second.levels.count(level_id);
		if(!open && usage.levels + plan.new_levels < limits_.max_levels) {
			open = true;
			++plan.new_levels;
		} else if(!open) {
			++plan.outcome.refused_levels;
		}
		plan.levels[{k, level_id}] = open;
		return open;
	};

	for(const variant &level : levels.as_list()) {
		if(!level.is_map() || !level["level"].is_string() || level["level"].as_string().size() > MAX_NAME_BYTES) {
			continue;
		}
		const std::string level_id = level["level"].as_string();
		const variant stats = level["stats"];
		if(!stats.is_list()) {
			// No samples is no fault; samples that cannot be walked as a
			// list are.
			if(!stats.is_null() && !(stats.is_map() && stats.num_elements() == 0)) {
				fail_upload(module_id, "level " + level_id, "THE \"stats\" OF LEVEL " + level_id + " ARE NOT A LIST");
			}
			continue;
		}
		int sample_number = 0;
		for(const variant &sample : stats.as_list()) {
			++sample_number;
			if(!sample.is_map() || !sample["type"].is_string()) {
				continue;
			}
			const std::string &type = sample["type"].as_string();
			const auto found_def = defs->second.find(type);
			const type_definition *def = found_def == defs->second.end() ? nullptr : &found_def->second;
			if(!def) {
				// Counted, within bounds: the names come from the players.
				if(type.size() > MAX_NAME_BYTES ||
				   (!usage.other_types.count(type) && !plan.other_types.count(type) &&
				    usage.other_types.size() + plan.other_types.size() >= MAX_OTHER_TYPES)) {
					continue;
				}
				if(!usage.other_types.count(type)) {
					plan.other_types.insert(type);
				}
				def = &no_tables;
			}
			std::vector<upload_plan::scope_id> ids;
			std::vector<bool> open;
			std::vector<const type_stats *> held;
			for(const scope_place &place : places) {
				ids.emplace_back(place.key, place.global, place.global ? std::string() : level_id, type);
				open.push_back(place.global || level_open(place.key, level_id));
				held.push_back(find_scope(keys[place.key], place.global ? nullptr : &level_id, type));
			}
			// A row as the upload has left it so far.
			const auto current = [&](size_t scope, const std::string &table, const variant &key) {
				const auto change = plan.scopes.find(ids[scope]);
				if(change != plan.scopes.end()) {
					const auto row = change->second.rows.find({table, key});
					if(row != change->second.rows.end()) {
						return row->second;
					}
				}
				const variant *row = held_row(held[scope], table, key);
				return row ? *row : variant();
			};
			std::vector<pending_row> rows;
			try {
				const assert_recover_scope recover;
				const game_logic::formula_detail::evaluation_budget_scope budget;
				const game_logic::evaluation_limit_scope limit(SAMPLE_TIME_LIMIT_MS);
				rows = evaluate_sample(*def, sample, user_id, open, current);
			} catch(const validation_failure_exception &e) {
				fail_upload(module_id, "level " + level_id + ", sample " + std::to_string(sample_number),
				            failure_text(e.msg));
			} catch(const type_error &e) {
				fail_upload(module_id, "level " + level_id + ", sample " + std::to_string(sample_number),
				            failure_text(e.message));
			}
			for(size_t i = 0; i != ids.size(); ++i) {
				if(open[i]) {
					++plan.scopes[ids[i]].samples;
				}
			}
			for(pending_row &row : rows) {
				auto &changed = plan.scopes[ids[row.scope]].rows;
				auto key = std::make_pair(*row.table, std::move(row.key));
				const auto planned = changed.find(key);
				if(planned != changed.end()) {
					planned->second = std::move(row.value);
				} else if(held_row(held[row.scope], key.first, key.second)) {
					changed.emplace(std::move(key), std::move(row.value));
				} else if(usage.rows + plan.new_rows < limits_.max_rows && plan.new_rows < limits_.max_upload_rows) {
					++plan.new_rows;
					changed.emplace(std::move(key), std::move(row.value));
				} else {
					++plan.outcome.refused_rows;
				}
			}
		}
	}
	apply(plan, keys, module_id);
	return plan.outcome;
}

void stats_tables::apply(const upload_plan &plan, const std::vector<stats_key> &keys, const std::string &module)
{
	module_usage &usage = usage_[module];
	for(const auto &entry : plan.scopes) {
		const auto &[k, global, level_id, type] = entry.first;
		auto record = stats_data_.find(keys[k]);
		if(record == stats_data_.end()) {
			record = stats_data_.emplace(keys[k], stats_record()).first;
			++usage.versions;
		}
		type_stats_map *types = nullptr;
		if(global) {
			types = &writable(record->second.global);
		} else {
			auto level = record->second.levels.find(level_id);
			if(level == record->second.levels.end()) {
				level = record->second.levels.emplace(level_id, level_scope()).first;
				++usage.levels;
			}
			types = &writable(level->second.types);
		}
		type_stats &stats = (*types)[type];
		stats.total += entry.second.samples;
		for(const auto &row : entry.second.rows) {
			auto &table = stats.tables[row.first.first];
			auto slot = table.find(row.first.second);
			if(slot == table.end()) {
				slot = table.emplace(row.first.second, table_row()).first;
				++usage.rows;
			}
			slot->second.value = row.second;
		}
	}
	usage.other_types.insert(plan.other_types.begin(), plan.other_types.end());
}

void stats_tables::fail_upload(const std::string &module, const std::string &where, const std::string &message)
{
	std::cerr << "ERROR IN MODULE PROCESSING FOR " << module << "\n";
	module_errors_[module] = readable_failure(message) + " (" + where + ", at " + utc_now() + ")";
	throw validation_failure_exception("THE UPLOAD IS REFUSED, NOTHING OF IT KEPT: " + where + ": " + message);
}

const type_stats *stats_tables::find_scope(const stats_key &key, const std::string *level,
                                           const std::string &type) const
{
	const auto record = stats_data_.find(key);
	if(record == stats_data_.end()) {
		return nullptr;
	}
	const type_stats_map *types = record->second.global.get();
	if(level) {
		const auto found = record->second.levels.find(*level);
		if(found == record->second.levels.end()) {
			return nullptr;
		}
		types = found->second.types.get();
	}
	if(!types) {
		return nullptr;
	}
	const auto stats = types->find(type);
	return stats == types->end() ? nullptr : &stats->second;
}

variant stats_tables::query_stats(const std::string &version, const std::string &module,
                                  const std::string &module_version, const std::string &level) const
{
	static const type_stats_map none;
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
		module_usage &usage = usage_[record.first[1]];
		++usage.versions;
		usage.levels += record.second.levels.size();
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
	std::map<std::string, std::string> status = module_errors_;
	for(const auto &entry : definition_documents_) {
		status.emplace(entry.first.as_string(), std::string());
	}
	return status;
}
