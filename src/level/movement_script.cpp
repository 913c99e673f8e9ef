/*
 * Reads movement scripts from their nodes, writes them back and runs them. Reading compiles each
 * modification into a target formula and a map of handlers, and sets the script's unrelated keys
 * aside for writing. Beginning a script evaluates the targets and installs the handlers through a
 * running instance, whose destruction restores what was there before.
 */
#include "level/movement_script.hpp"

#include "formula/formula.hpp"
#include "formula/function_symbol_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/entity.hpp"
#include "objects/object_events.hpp"
#include "values/formula_callable.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_utils.hpp"

#include <utility>

namespace
{
variant formula_text(const game_logic::const_formula_ptr &f)
{
	return f ? f->str_var() : variant(std::string());
}
} // namespace

// Runs when the last shared pointer to the instance goes. Each entry holds its object by
// entity_ptr, so the object still exists here even if the level has dropped it.
active_movement_script::~active_movement_script()
{
	for(const entry &e : entries_) {
		for(const auto &handler : e.previous) {
			e.object->set_event_handler(object_event_id_from_name(handler.first), handler.second);
		}
	}
}

void active_movement_script::modify(const entity_ptr &e, const handler_map &handlers)
{
	entry record;
	record.object = e;
	for(const auto &handler : handlers) {
		const int id = object_event_id_from_name(handler.first);
		// Must be read before the next line replaces it, or the replacement itself would be
		// remembered.
		record.previous[handler.first] = e->get_event_handler(id);
		e->set_event_handler(id, handler.second);
	}
	entries_.push_back(std::move(record));
}

movement_script::movement_script(const variant &node) : id_(node["id"].as_string())
{
	game_logic::function_symbol_table *symbols = get_custom_object_functions_symbol_table();
	for(const variant &m : variant_as_node_list(node["modification"])) {
		modification mod;
		mod.target = game_logic::make_optional_formula(m["target"], symbols);
		for(const auto &item : m.as_map()) {
			const std::string key = item.first.as_string();
			// "on_land" is stored as "land"; a bare "on_" is skipped because it would leave an
			// empty event name.
			if(key.size() <= 3 || key.compare(0, 3, "on_") != 0) {
				continue;
			}
			mod.handlers[key.substr(3)] = game_logic::make_optional_formula(item.second, symbols);
		}
		modifications_.push_back(std::move(mod));
	}
	if(node.is_map()) {
		for(const auto &item : node.as_map()) {
			// These two are left out because write produces them from their own fields.
			if(item.first != variant("id") && item.first != variant("modification")) {
				other_keys_[item.first] = item.second;
			}
		}
	}
}

variant movement_script::write() const
{
	variant_map_builder res;
	for(const auto &item : other_keys_) {
		res.set(item.first.as_string(), item.second);
	}
	res.add("id", variant(id_));
	for(const modification &m : modifications_) {
		variant_map_builder node;
		node.set("target", formula_text(m.target));
		for(const auto &handler : m.handlers) {
			node.set("on_" + handler.first, formula_text(handler.second));
		}
		// Uses add, not set, because the key repeats once per modification.
		res.add("modification", node.build());
	}
	return res.build();
}

active_movement_script_ptr movement_script::begin_execution(const game_logic::formula_callable &context) const
{
	active_movement_script_ptr result(new active_movement_script);
	for(const modification &m : modifications_) {
		// A modification without a target chooses no objects.
		if(!m.target) {
			continue;
		}
		const variant targets = m.target->execute(context);
		if(targets.is_null()) {
			continue;
		}
		for(const variant &t : targets.as_list()) {
			if(!t.is_callable()) {
				continue;
			}
			// The formula yields const callables, but installing handlers changes the object.
			// Callables that are not entities give null and are skipped.
			entity *e = dynamic_cast<entity *>(const_cast<game_logic::formula_callable *>(t.as_callable()));
			if(e) {
				result->modify(entity_ptr(e), m.handlers);
			}
		}
	}
	// The caller must hold on to this, since releasing it undoes the script at once.
	return result;
}
