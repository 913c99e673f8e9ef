#include "values/preprocessor.hpp"

#include "values/variant.hpp"

// Directives are not served yet: every string stands for itself.
variant preprocess_document_string(const std::string& text, const game_logic::formula_callable*)
{
	return variant(text);
}
