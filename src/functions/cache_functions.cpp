#include "functions/cache_functions.hpp"

#include "core/asserts.hpp"
#include "formula/formula_function.hpp"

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
	if(static_cast<int>(entries_.size()) == max_entries_) {
		entries_.clear();
	}
	entries_[key] = value;
}

namespace
{
const int DEFAULT_MAX_ENTRIES = 4096;

class create_cache_function : public function_expression
{
public:
	explicit create_cache_function(const args_list &args) : function_expression("create_cache", args, 0, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		// Every evaluation makes a cache of its own.
		fail_if_static_context();
		const int max_entries = args().empty() ? DEFAULT_MAX_ENTRIES : args()[0]->evaluate(variables).as_int();
		return variant(new ksl_cache(max_entries));
	}
};

class query_cache_function : public function_expression
{
public:
	explicit query_cache_function(const args_list &args) : function_expression("query_cache", args, 3, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const variant key = args()[1]->evaluate(variables);
		const variant cache_value = args()[0]->evaluate(variables);
		ksl_cache *cache =
		    cache_value.is_callable() ? dynamic_cast<ksl_cache *>(cache_value.mutable_callable()) : nullptr;
		ASSERT_MSG(cache != nullptr, "ILLEGAL CACHE ARGUMENT TO query_cache\n", debug_location());
		if(const variant *stored = cache->find(key)) {
			return *stored;
		}
		// Evaluated before anything changes, so a failure leaves the cache
		// as it was; an inner query_cache on the same cache finishes first.
		const variant value = args()[2]->evaluate(variables);
		cache->store(key, value);
		return value;
	}
};
} // namespace

FUNCTION_REGISTRATION("core", create_cache, "create_cache(max_entries=4096): makes an KSL cache object");
FUNCTION_REGISTRATION("core", query_cache, "query_cache(ksl_cache, key, expr): ");
} // namespace game_logic
