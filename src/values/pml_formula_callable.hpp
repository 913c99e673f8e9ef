#pragma once
// The callables that can write themselves into a saved document (game
// objects). Value writers refer to them by address ("deserialize('%p')") and
// the read scope of a saved document maps the address back to the object.

#include "formula/formula_callable.hpp"

class variant;

namespace game_logic
{
class pml_serializable_formula_callable : public formula_callable
{
public:
	explicit pml_serializable_formula_callable(bool answers_self = false) : formula_callable(answers_self) {}

	// The object's own document: a map.
	virtual variant serialize_to_pml() const = 0;
};

typedef boost::intrusive_ptr<pml_serializable_formula_callable> pml_serializable_formula_callable_ptr;
typedef boost::intrusive_ptr<const pml_serializable_formula_callable> const_pml_serializable_formula_callable_ptr;
} // namespace game_logic
