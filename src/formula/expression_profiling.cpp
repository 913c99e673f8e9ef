// The profiler's report gives, per expression, how often the expression was
// evaluated; the count lives in the expression itself.
#include "core/profiler.hpp"
#include "formula/formula_expression.hpp"

namespace
{
const bool evaluation_count_installed = [] {
	profiler_hooks::expression_evaluation_count() = [](const game_logic::formula_expression &e) {
		return e.evaluation_count();
	};
	return true;
}();
} // namespace
