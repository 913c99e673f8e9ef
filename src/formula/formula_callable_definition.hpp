#pragma once
// The compile-time schema of a callable: numbers the names a callable
// answers, so that the parser can turn a name into a slot and evaluation can
// read it with get_value_by_slot instead of a search by name. An entry may
// name the definition of the value held in its slot, so that a.b.c resolves
// slot by slot.
//
// Definitions are built during loading and never change afterwards (except
// for the entries' type definitions, which the parser fills in).

#include <memory>
#include <string>

namespace game_logic
{
class formula_callable_definition
{
public:
	struct entry {
		explicit entry(const std::string &id) : id(id), type_definition(nullptr) {}
		std::string id;
		// What is known of the value held in the slot; null when nothing.
		const formula_callable_definition *type_definition;
		// Keeps type_definition alive when the entry owns it.
		std::shared_ptr<const formula_callable_definition> owned_definition;
	};

	virtual ~formula_callable_definition() {}

	// The slot of a name, or -1.
	virtual int get_slot(const std::string &key) const = 0;
	// The entry of a slot, or null when the slot is out of range.
	virtual entry *get_entry(int slot) = 0;
	virtual const entry *get_entry(int slot) const = 0;
	virtual int num_slots() const = 0;
};

typedef std::shared_ptr<formula_callable_definition> formula_callable_definition_ptr;
typedef std::shared_ptr<const formula_callable_definition> const_formula_callable_definition_ptr;

// A definition of the names [begin, end), numbered after the base's slots.
// The base is not owned: its creator keeps it alive. Duplicates are kept.
formula_callable_definition_ptr create_callable_definition(const std::string *begin, const std::string *end,
                                                           const formula_callable_definition *base = nullptr);

// The process-wide registry of named definitions (not owned). A later
// registration under the same id replaces the earlier one.
void register_callable_definition(const std::string &id, const formula_callable_definition *def);
// Null when the id was never registered.
const formula_callable_definition *get_callable_definition(const std::string &id);
} // namespace game_logic
