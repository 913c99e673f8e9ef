#pragma once
// Turn-based game types: the rules of a kind of game, written entirely in
// the formula language. One document per type, "data/tbs/<name>.cfg" in any
// module, holds the type's own functions ("functions", formula text of
// "def"s) and its event handlers ("handlers", event name to formula text).
//
// The registry reads every type file on first use and is replaced as a whole
// by reload_game_types. Types never change once built and are shared: a game
// holds its type for its whole life, so a reload never frees a type that a
// running game still uses; the reloaded type serves the games created after
// it. Asking for a name that no file defines adds an empty type under that
// name, which stays until the next reload.
//
// Used only on the thread that runs the turn-based games; no locks.

#include <map>
#include <memory>
#include <string>

#include "formula/function_symbol_table.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace tbs
{
struct game_type {
	// No functions, no handlers: its games run no script at all.
	game_type();
	// A formula that does not parse fails as the formula language fails (an
	// assertion naming the formula's place in the document).
	explicit game_type(const variant &doc);

	// The handler of that event; null when the type has none (or an empty one).
	const game_logic::formula *handler(const std::string &event) const;

	// Declared before the handlers, which were parsed against it and so must
	// go first. Null when the document has no "functions" text.
	std::shared_ptr<game_logic::function_symbol_table> functions;
	// An entry may hold no formula (a null or empty handler text).
	std::map<std::string, game_logic::const_formula_ptr> handlers;
};

typedef std::shared_ptr<const game_type> const_game_type_ptr;

// The registry by type name, read from the game type files the first time
// it is asked for. A file that fails to load leaves it unread, so the next
// use tries again; the failure comes out as json::parse_error (a document
// that does not parse) or validation_failure_exception (anything else),
// each naming the file and the place in it, and never ends the process.
const std::map<std::string, const_game_type_ptr> &game_types();

// The type that name's file defines; for a name without a file, an empty
// type, added to the registry under that name.
const_game_type_ptr get_game_type(const std::string &name);

// Reads every game type file again into a new registry that replaces the
// old one only once it is complete: a file that fails to load leaves the
// registry as it was, and its failure comes out as game_types' does. Games
// keep the types they were created with.
void reload_game_types();
} // namespace tbs
