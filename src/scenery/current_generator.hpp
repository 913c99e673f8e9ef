#pragma once
// current_generator: a source of water current carried by a game object.
//
// Whenever the level works out the current acting on an object, every other
// active object that carries a generator is asked to change that object's
// velocity. A generator has no state of its own that changes: one generator
// may be carried by several objects and held by script values, and lives as
// long as any of them holds it. Scripts see no fields on it.

#include <boost/intrusive_ptr.hpp>

#include <string>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class current_generator;
typedef boost::intrusive_ptr<current_generator> current_generator_ptr;

class current_generator : public game_logic::formula_callable
{
public:
	~current_generator() override;

	// Null for every key.
	variant get_value(const std::string &key) const override;

	// Adjusts the target's velocity (in the units of an object's velocity)
	// for a generator centred on level pixel (x, y) acting on a target whose
	// centre is (target_x, target_y).
	virtual void generate(int x, int y, int target_x, int target_y, int target_mass, int *velocity_x,
	                      int *velocity_y) const = 0;
};
