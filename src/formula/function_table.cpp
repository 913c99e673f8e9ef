/*
 * Turns rows of a function table into call nodes, either directly by name or through creators
 * handed to the module and built-in registries.
 */
#include "formula/function_table.hpp"

#include "core/asserts.hpp"
#include "formula/function_registry.hpp"

namespace game_logic
{
expression_ptr create_table_function(const function_table_entry *entries, size_t count, const std::string &name,
                                     const args_list &args)
{
	for(size_t i = 0; i != count; ++i) {
		// The first match wins, so a later entry of the same name is not reached here.
		if(name == entries[i].name) {
			return expression_ptr(entries[i].make(entries[i].name, args, entries[i].min_args, entries[i].max_args));
		}
	}
	return expression_ptr();
}

int register_function_table(const char *module, const function_table_entry *entries, size_t count)
{
	for(size_t i = 0; i != count; ++i) {
		const function_table_entry &entry = entries[i];
		// The reach values are bits: 3 passes both tests and gets two separate creators, each
		// holding its own copy of the entry.
		if(entry.reach & IN_MODULE) {
			ASSERT_MSG(entry.help != nullptr, "function '", entry.name, "' of module ", module, " has no help text");
			register_function_helpstring(module, entry.help);
			register_function_creator(module, entry.name, new table_function_creator(entry));
		}
		if(entry.reach & IN_BUILTIN_MAP) {
			register_builtin_function(entry.name, new table_function_creator(entry));
		}
	}
	return static_cast<int>(count);
}
} // namespace game_logic
