#pragma once
// Movement scripts: named sets of handler replacements that a level document
// defines under "script". Beginning one evaluates each modification's target
// formula and gives the chosen objects the replacement handlers; the running
// instance remembers what it replaced and puts it back when it is released,
// so nested scripts unwind in the order they end.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable;
}

class active_movement_script
{
public:
	typedef std::map<std::string, game_logic::const_formula_ptr> handler_map;

	active_movement_script() = default;
	active_movement_script(const active_movement_script &) = delete;
	active_movement_script &operator=(const active_movement_script &) = delete;
	// Puts back every replaced handler, entry by entry.
	~active_movement_script();

	// Installs the handlers (event names without "on_") on e and remembers
	// the ones they replace, null included.
	void modify(const entity_ptr &e, const handler_map &handlers);

private:
	struct entry {
		entity_ptr object;
		handler_map previous;
	};
	std::vector<entry> entries_;
};

typedef std::shared_ptr<active_movement_script> active_movement_script_ptr;

class movement_script
{
public:
	movement_script() = default;
	explicit movement_script(const variant &node);

	const std::string &id() const { return id_; }
	variant write() const;

	// The running instance over the objects the targets choose, evaluated
	// with the beginning object as context.
	active_movement_script_ptr begin_execution(const game_logic::formula_callable &context) const;

private:
	struct modification {
		game_logic::const_formula_ptr target;
		active_movement_script::handler_map handlers;
	};
	std::string id_;
	std::vector<modification> modifications_;
	// The node's other keys, written back as they were read.
	std::map<variant, variant> other_keys_;
};
