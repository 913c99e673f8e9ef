#pragma once
// The one process-wide callable holding persistent script variables: scripts
// write any name into it and read it back, and its contents are saved with
// the player's preferences under "registry" and restored from there at
// start-up. Main thread only.

#include <string>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class game_registry : public game_logic::formula_callable
{
public:
	// Created empty on first use; lives until the program exits.
	static game_registry &instance();

	// The contents as a map value. Later writes do not change a value
	// returned earlier: the registry copies its map before changing a shared
	// one.
	variant write_contents() const;
	// Replaces the contents; null empties the registry. A value that is not
	// a map is reported and leaves the registry empty, so that later writes
	// are kept rather than lost.
	void set_contents(const variant &node);

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

private:
	game_registry();
	variant values_;
};
