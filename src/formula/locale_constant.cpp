// The formula constant LOCALE reports the locale chosen at start-up ("" until
// the translations are set up).
#include "core/i18n.hpp"
#include "formula/formula_constants.hpp"

namespace
{
const bool locale_constant_installed = [] {
	game_logic::constant_sources::locale() = [] { return get_locale(); };
	return true;
}();
} // namespace
