// The statistics tables' uploads: each sample evaluated by its module's
// formulas, the whole upload planned against the bounds, then stored.

#include "servers/stats_tables.hpp"

#include <algorithm>
#include <climits>
#include <ctime>
#include <initializer_list>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"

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

// The fields of an upload document, checked.
struct upload_header {
	variant version, module, module_version, user_id, levels;
};

upload_header read_upload_header(const variant &document)
{
	ASSERT_MSG(document.is_map(), "UPLOAD IS NOT A MAP");
	upload_header header;
	header.version = document["version"];
	header.module = document["module"];
	header.module_version = document["module_version"];
	const variant &version = header.version, &module = header.module, &module_version = header.module_version;
	ASSERT_MSG(version.is_string() && module.is_string() && module_version.is_string(),
	           "UPLOAD NEEDS STRINGS \"version\", \"module\" AND \"module_version\"");
	ASSERT_MSG(version.as_string().size() <= stats_tables::MAX_VERSION_BYTES &&
	               module_version.as_string().size() <= stats_tables::MAX_VERSION_BYTES,
	           "UPLOAD \"version\" AND \"module_version\" MAY HOLD AT MOST ", stats_tables::MAX_VERSION_BYTES,
	           " BYTES");
	const variant user = document["user_id"];
	ASSERT_MSG(user.is_null() || user.is_bool() || user.is_numeric(), "UPLOAD \"user_id\" ",
	           user.write_json_for_message(), " IS NOT A NUMBER");
	header.levels = document["levels"];
	ASSERT_MSG(header.levels.is_list(), "UPLOAD \"levels\" IS NOT A LIST");
	header.user_id = variant(user.as_int());
	return header;
}

// Where in the upload a sample is, for its failure.
std::string sample_place(const std::string &level_id, int sample_number)
{
	return "level " + level_id + ", sample " + std::to_string(sample_number);
}
} // namespace

type_stats_map &stats_tables::writable(scope_ptr &scope)
{
	if(!scope) {
		scope = std::make_shared<type_stats_map>();
	} else if(scope.use_count() > 1) {
		scope = std::make_shared<type_stats_map>(*scope);
	}
	return *scope;
}

// What an upload changes, worked out before anything is stored, level by
// level and sample by sample.
struct stats_tables::upload_plan {
	// Checks that the module keeps uploads and has room for their version
	// records; the plan then changes nothing yet.
	upload_plan(stats_tables &tables, const upload_header &header);
	// The samples of one element of "levels".
	void add_level(const variant &level);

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

	const std::string module_id;
	// The records the upload feeds: its own, then the one over all engine
	// versions.
	std::vector<stats_key> keys;

private:
	// The scopes of one sample, in the order of `places`: their ids, whether
	// the sample may write each, and what the data holds of each.
	struct sample_scopes {
		std::vector<scope_id> ids;
		std::vector<bool> open;
		std::vector<const type_stats *> held;
	};

	void check_room_for_versions(const upload_header &header) const;
	bool level_open(size_t k, const std::string &level_id);
	void add_sample(const std::string &level_id, int sample_number, const variant &sample);
	const type_definition *definition_of(const std::string &type);
	sample_scopes scopes_of(const std::string &level_id, const std::string &type);
	std::vector<pending_row> evaluate(const type_definition &def, const variant &sample, const sample_scopes &visited,
	                                  const std::string &level_id, int sample_number);
	void count_sample(const sample_scopes &visited);
	void add_rows(const sample_scopes &visited, std::vector<pending_row> &rows);

	stats_tables &tables_;
	const module_definitions *definitions_ = nullptr;
	const module_usage *usage_ = nullptr;
	const variant user_id_;
	// The global scopes first, then the level's, as the tables visit them.
	std::vector<scope_place> places_;
	const type_definition no_tables_;
};

stats_tables::upload_outcome stats_tables::process_stats_upload(const variant &document)
{
	const upload_header header = read_upload_header(document);
	upload_plan plan(*this, header);
	for(const variant &level : header.levels.as_list()) {
		plan.add_level(level);
	}
	apply(plan);
	return plan.outcome;
}

stats_tables::upload_plan::upload_plan(stats_tables &tables, const upload_header &header)
    : module_id(header.module.as_string()), tables_(tables), user_id_(header.user_id)
{
	const auto defs = tables_.table_definitions_.find(module_id);
	ASSERT_MSG(defs != tables_.table_definitions_.end(), "NO STATISTICS TABLES ARE DEFINED FOR MODULE ", module_id,
	           ": ITS UPLOADS ARE NOT KEPT");
	definitions_ = &defs->second;
	// All engine versions gather under the empty one; an upload of the
	// empty version feeds that record once.
	const std::string &version = header.version.as_string(), &module_version = header.module_version.as_string();
	keys.push_back(stats_key{version, module_id, module_version});
	if(!version.empty()) {
		keys.push_back(stats_key{"", module_id, module_version});
	}
	usage_ = &tables_.usage_[module_id];
	check_room_for_versions(header);
	for(bool global : {true, false}) {
		for(size_t k = 0; k != keys.size(); ++k) {
			places_.push_back(scope_place{k, global});
		}
	}
}

void stats_tables::upload_plan::check_room_for_versions(const upload_header &header) const
{
	const size_t new_versions = size_t(std::count_if(
	    keys.begin(), keys.end(), [this](const stats_key &key) { return !tables_.stats_data_.count(key); }));
	ASSERT_MSG(usage_->versions + new_versions <= tables_.limits_.max_versions, "MODULE ", module_id, " HOLDS ",
	           usage_->versions, " VERSION RECORDS, THE MOST IT MAY: AN UPLOAD OF ANOTHER ENGINE OR MODULE VERSION (",
	           header.version.write_json_for_message(), ", ", header.module_version.write_json_for_message(),
	           ") IS REFUSED; THE DATA HELD STAYS");
}

// Whether the upload may write the level's entry of key k: one the record
// holds, or a new one while the module has room (a refused one is counted
// once).
bool stats_tables::upload_plan::level_open(size_t k, const std::string &level_id)
{
	const auto known = levels.find({k, level_id});
	if(known != levels.end()) {
		return known->second;
	}
	const auto record = tables_.stats_data_.find(keys[k]);
	bool open = record != tables_.stats_data_.end() && record->second.levels.count(level_id);
	if(!open && usage_->levels + new_levels < tables_.limits_.max_levels) {
		open = true;
		++new_levels;
	} else if(!open) {
		++outcome.refused_levels;
	}
	levels[{k, level_id}] = open;
	return open;
}

void stats_tables::upload_plan::add_level(const variant &level)
{
	if(!level.is_map() || !level["level"].is_string() || level["level"].as_string().size() > MAX_NAME_BYTES) {
		return;
	}
	const std::string level_id = level["level"].as_string();
	const variant stats = level["stats"];
	if(!stats.is_list()) {
		// No samples is no fault; samples that cannot be walked as a
		// list are.
		if(!stats.is_null() && !(stats.is_map() && stats.num_elements() == 0)) {
			tables_.fail_upload(module_id, "level " + level_id,
			                    "THE \"stats\" OF LEVEL " + level_id + " ARE NOT A LIST");
		}
		return;
	}
	int sample_number = 0;
	for(const variant &sample : stats.as_list()) {
		++sample_number;
		add_sample(level_id, sample_number, sample);
	}
}

void stats_tables::upload_plan::add_sample(const std::string &level_id, int sample_number, const variant &sample)
{
	if(!sample.is_map() || !sample["type"].is_string()) {
		return;
	}
	const std::string &type = sample["type"].as_string();
	const type_definition *def = definition_of(type);
	if(!def) {
		return;
	}
	const sample_scopes scopes_of_sample = scopes_of(level_id, type);
	std::vector<pending_row> rows = evaluate(*def, sample, scopes_of_sample, level_id, sample_number);
	count_sample(scopes_of_sample);
	add_rows(scopes_of_sample, rows);
}

// The module's definition of the type; for a type it does not define, no
// tables (the sample is only counted), or null when the sample is left out.
const type_definition *stats_tables::upload_plan::definition_of(const std::string &type)
{
	const auto found_def = definitions_->find(type);
	if(found_def != definitions_->end()) {
		return &found_def->second;
	}
	// Counted, within bounds: the names come from the players.
	if(type.size() > MAX_NAME_BYTES || (!usage_->other_types.count(type) && !other_types.count(type) &&
	                                    usage_->other_types.size() + other_types.size() >= MAX_OTHER_TYPES)) {
		return nullptr;
	}
	if(!usage_->other_types.count(type)) {
		other_types.insert(type);
	}
	return &no_tables_;
}

stats_tables::upload_plan::sample_scopes stats_tables::upload_plan::scopes_of(const std::string &level_id,
                                                                              const std::string &type)
{
	sample_scopes result;
	for(const scope_place &place : places_) {
		result.ids.emplace_back(place.key, place.global, place.global ? std::string() : level_id, type);
		result.open.push_back(place.global || level_open(place.key, level_id));
		result.held.push_back(tables_.find_scope(keys[place.key], place.global ? nullptr : &level_id, type));
	}
	return result;
}

// The rows the sample gives in its open scopes, its module's formulas run
// within the sample's limits; a failure refuses the upload.
std::vector<pending_row> stats_tables::upload_plan::evaluate(const type_definition &def, const variant &sample,
                                                             const sample_scopes &visited, const std::string &level_id,
                                                             int sample_number)
{
	// A row as the upload has left it so far.
	const auto current = [&](size_t scope, const std::string &table, const variant &key) {
		const auto change = scopes.find(visited.ids[scope]);
		if(change != scopes.end()) {
			const auto row = change->second.rows.find({table, key});
			if(row != change->second.rows.end()) {
				return row->second;
			}
		}
		const variant *row = held_row(visited.held[scope], table, key);
		return row ? *row : variant();
	};
	try {
		const assert_recover_scope recover;
		const game_logic::formula_detail::evaluation_budget_scope budget;
		const game_logic::evaluation_limit_scope limit(SAMPLE_TIME_LIMIT_MS);
		return evaluate_sample(def, sample, user_id_, visited.open, current);
	} catch(const validation_failure_exception &e) {
		tables_.fail_upload(module_id, sample_place(level_id, sample_number), failure_text(e.msg));
	} catch(const type_error &e) {
		tables_.fail_upload(module_id, sample_place(level_id, sample_number), failure_text(e.message));
	}
}

void stats_tables::upload_plan::count_sample(const sample_scopes &visited)
{
	for(size_t i = 0; i != visited.ids.size(); ++i) {
		if(visited.open[i]) {
			++scopes[visited.ids[i]].samples;
		}
	}
}

// The sample's rows into the plan: a row planned or held takes its new
// value; a new row only while the module and the upload have room for it.
void stats_tables::upload_plan::add_rows(const sample_scopes &visited, std::vector<pending_row> &rows)
{
	for(pending_row &row : rows) {
		auto &changed = scopes[visited.ids[row.scope]].rows;
		auto key = std::make_pair(*row.table, std::move(row.key));
		const auto planned = changed.find(key);
		if(planned != changed.end()) {
			planned->second = std::move(row.value);
		} else if(held_row(visited.held[row.scope], key.first, key.second)) {
			changed.emplace(std::move(key), std::move(row.value));
		} else if(usage_->rows + new_rows < tables_.limits_.max_rows && new_rows < tables_.limits_.max_upload_rows) {
			++new_rows;
			changed.emplace(std::move(key), std::move(row.value));
		} else {
			++outcome.refused_rows;
		}
	}
}

void stats_tables::apply(const upload_plan &plan)
{
	const std::vector<stats_key> &keys = plan.keys;
	const std::string &module = plan.module_id;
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
