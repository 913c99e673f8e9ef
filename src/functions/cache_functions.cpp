/*
 * Backs two script functions with one map from keys to values. query_cache looks its key up first
 * and evaluates its third argument only on a miss, then stores the result for the next call. The
 * cache object travels through scripts as an ordinary value, so its entries last as long as that
 * object does.
 */
#include "functions/cache_functions.hpp"

#include "core/asserts.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"

#include <type_traits>

namespace game_logic
{
variant ksl_cache::get_value(const std::string &) const
{
	return variant();
}

const variant *ksl_cache::find(const variant &key) const
{
	const auto i = entries_.find(key);
	return i == entries_.end() ? nullptr : &i->second;
}

void ksl_cache::store(const variant &key, const variant &value)
{
	// Tested before the insertion: with max_entries 2, a third new key finds size 2, drops both
	// entries and leaves one. With 0 the test can hold only while the map is empty.
	if(static_cast<int>(entries_.size()) == max_entries_) {
		entries_.clear();
	}
	entries_[key] = value;
}

namespace
{
const int DEFAULT_MAX_ENTRIES = 4096;

variant create_cache_function(const function_expression &f, const formula_callable &variables)
{
	// Every evaluation makes a cache of its own.
	fail_if_static_context();
	const int max_entries = f.args().empty() ? DEFAULT_MAX_ENTRIES : f.args()[0]->evaluate(variables).as_int();
	return variant(new ksl_cache(max_entries));
}

variant query_cache_function(const function_expression &f, const formula_callable &variables)
{
	const variant key = f.args()[1]->evaluate(variables);
	const variant cache_value = f.args()[0]->evaluate(variables);
	ksl_cache *cache = cache_value.is_callable() ? dynamic_cast<ksl_cache *>(cache_value.mutable_callable()) : nullptr;
	ASSERT_MSG(cache != nullptr, "ILLEGAL CACHE ARGUMENT TO query_cache\n", f.debug_location());
	// The value is copied out at once, because the pointer leads into the map and a later store
	// may empty it.
	if(const variant *stored = cache->find(key)) {
		return *stored;
	}
	// Evaluated before anything changes, so a failure leaves the cache
	// as it was; an inner query_cache on the same cache finishes first.
	const variant value = f.args()[2]->evaluate(variables);
	cache->store(key, value);
	return value;
}
} // namespace

const function_table_entry cache_table[] = {
    {"create_cache", 0, 1, plain_function<create_cache_function>,
     "create_cache(max_entries=4096): makes an KSL cache object"},
    {"query_cache", 3, 3, plain_function<query_cache_function>, "query_cache(ksl_cache, key, expr): "},
};
const int cache_registered = register_function_table("core", cache_table);
} // namespace game_logic
