#include "values/record_position.hpp"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/thread.hpp"

namespace record_positions
{
namespace
{
// Numbers fit position_word's name; 0 means none.
constexpr std::uint32_t MAX_NAME_NUMBER = position_word::MAX_NAME;

struct name_registry {
	threading::mutex mutex;
	std::unordered_map<const std::string *, std::uint32_t> numbers;
	// By number; [0] is unused.
	std::vector<const std::string *> names{nullptr};
};

name_registry &registry()
{
	static name_registry *r = new name_registry;
	return *r;
}

// Entries stay where they are while others come and go, so a pointer to one
// is good until its record takes it away.
struct position_table {
	threading::mutex mutex;
	std::unordered_map<const void *, variant::debug_info> entries;
};

position_table &table()
{
	static position_table *t = new position_table;
	return *t;
}

// Ordered by record, so that a record's readings are taken away together.
struct reading_table {
	threading::mutex mutex;
	std::map<std::pair<const void *, std::uint32_t>, variant::debug_info> entries;
};

reading_table &readings()
{
	static reading_table *t = new reading_table;
	return *t;
}

// The last name numbered on this thread: a document's positions all name
// the same one.
thread_local const std::string *last_name = nullptr;
thread_local std::uint32_t last_number = 0;
} // namespace

void register_name(const std::string *name)
{
	name_registry &r = registry();
	threading::lock lock(r.mutex);
	if(r.numbers.count(name) != 0 || r.names.size() > MAX_NAME_NUMBER) {
		return;
	}
	r.numbers.emplace(name, std::uint32_t(r.names.size()));
	r.names.push_back(name);
}

std::uint32_t name_number(const std::string *name)
{
	if(name == last_name) {
		return last_number;
	}
	name_registry &r = registry();
	std::uint32_t number = 0;
	{
		threading::lock lock(r.mutex);
		const auto found = r.numbers.find(name);
		if(found == r.numbers.end()) {
			return 0;
		}
		number = found->second;
	}
	last_name = name;
	last_number = number;
	return number;
}

const std::string *name_of(std::uint32_t number)
{
	name_registry &r = registry();
	threading::lock lock(r.mutex);
	return r.names[number];
}

variant::debug_info &table_entry(const void *record)
{
	position_table &t = table();
	threading::lock lock(t.mutex);
	return t.entries[record];
}

void forget(const void *record)
{
	position_table &t = table();
	threading::lock lock(t.mutex);
	t.entries.erase(record);
}

variant::debug_info &reading_entry(const void *record, std::uint32_t reading)
{
	reading_table &t = readings();
	threading::lock lock(t.mutex);
	return t.entries[std::make_pair(record, reading)];
}

const variant::debug_info *find_reading_entry(const void *record, std::uint32_t reading)
{
	reading_table &t = readings();
	threading::lock lock(t.mutex);
	const auto found = t.entries.find(std::make_pair(record, reading));
	return found != t.entries.end() ? &found->second : nullptr;
}

void forget_readings(const void *record)
{
	reading_table &t = readings();
	threading::lock lock(t.mutex);
	t.entries.erase(t.entries.lower_bound(std::make_pair(record, std::uint32_t(0))),
	                t.entries.upper_bound(std::make_pair(record, ~std::uint32_t(0))));
}
} // namespace record_positions
