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
#include <utility>
#include <vector>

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
		// Reading the slot only copies out what the callable holds, or works
		// it out without evaluating anything, and cannot fail: a handler's
		// plain commands may read it without the node's frame (see
		// flat_commands.hpp). Set by the definition's owner.
		bool plain_read = false;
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

namespace game_logic
{
// The scope a built-in evaluates one of its arguments in, once per element
// (fold's "a" and "b", map's "value"): its names get the slots after the
// base's, so that the argument reads them by slot. The innermost element
// scope's names win over those of the element scopes around it, but a name
// that the base knows otherwise keeps the base's slot: an argument of an
// enclosing function named "a" is what fold's step reads as "a". The base
// (which may be null) is not owned.
//
// A call nested in that argument may evaluate its own arguments in a scope
// of its own that answers the same names (find's "value" inside map's).
// Such arguments are parsed against hiding(def): the slots of `def`, except
// that no name resolves to a slot of this scope or of the element scopes
// around it: those names are looked up by name, and reach the innermost
// scope that answers them.
class element_scope_definition : public formula_callable_definition
{
public:
	element_scope_definition(const std::vector<std::string> &names, const formula_callable_definition *base,
	                         const element_scope_definition *outer);
	~element_scope_definition() override;

	int get_slot(const std::string &key) const override;
	entry *get_entry(int slot) override;
	const entry *get_entry(int slot) const override;
	int num_slots() const override;

	// The first of this scope's own slots.
	int base_slots() const { return base_slots_; }
	// Owned by this definition; made once per `def`.
	const formula_callable_definition *hiding(const formula_callable_definition *def) const;

private:
	class hiding_definition;
	const formula_callable_definition *base_;
	int base_slots_;
	std::vector<entry> entries_;
	// The slot ranges [first, second) of this scope and of those around it.
	std::vector<std::pair<int, int>> hidden_;
	mutable std::vector<std::unique_ptr<hiding_definition>> hiding_;
};
} // namespace game_logic
