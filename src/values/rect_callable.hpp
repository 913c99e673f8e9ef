#pragma once
// A rectangle shown to formulas: "x", "y", "x2", "y2" (the exclusive
// corners), "w" and "h". It holds its own copy of the corners, so later
// changes of the rect it was made from do not reach it. Nothing is settable.

#include "core/geometry.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

class rect_callable : public game_logic::formula_callable
{
public:
	explicit rect_callable(const rect &r) : r_(r) {}
	~rect_callable() override;

	variant get_value(const std::string &key) const override;

private:
	rect r_;
};

typedef boost::intrusive_ptr<rect_callable> rect_callable_ptr;
