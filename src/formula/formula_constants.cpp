/*
 * Resolves constants by name, trying the built-in ones first and then the innermost scope of
 * user-defined constants. Scopes live on one shared stack: constructing a constants_scope pushes a
 * map and destroying it pops the top, so scope objects must end in the reverse order of their
 * creation. On entry a scope also records whether its constants equal those of the scope around
 * it, using a comparison that tolerates mixed kinds. Values taken from the platform come from
 * replaceable services, with fallbacks when none is set.
 */
#include "formula/formula_constants.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "formula/formula_services.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
namespace
{
typedef std::map<std::string, variant> constants_map;

std::vector<constants_map> &constant_scopes()
{
	static std::vector<constants_map> stack;
	return stack;
}

// Looks for a to z only, so digits and underscores do not matter: "MAX_2" has no lower-case
// letter, "Max" has.
bool has_lower(const std::string &s)
{
	for(char c : s) {
		if(c >= 'a' && c <= 'z') {
			return true;
		}
	}
	return false;
}

variant key_constant(int control)
{
	const auto &key_name = formula_services::instance().control_key_name;
	return variant(key_name ? key_name(control) : std::string());
}

int screen_width_constant()
{
	const auto &width = formula_services::instance().screen_width;
	return width ? width() : preferences::virtual_screen_width();
}

int screen_height_constant()
{
	const auto &height = formula_services::instance().screen_height;
	return height ? height() : preferences::virtual_screen_height();
}

variant hex_directions()
{
	std::vector<variant> dirs;
	for(const char *d : {"n", "ne", "se", "s", "sw", "nw"}) {
		dirs.emplace_back(d);
	}
	return variant(&dirs);
}

bool is_number(const variant &v)
{
	return v.is_null() || v.is_int() || v.is_decimal();
}

// Value equality that never raises: a decimal compared with a value of
// another kind is simply different (the value operations would raise a type
// error, which must not stop an object type from loading).
bool same_value(const variant &a, const variant &b)
{
	// Differing kinds can match only when one side is a decimal and the other a number or null. An
	// int against null is different without being compared.
	if(a.type() != b.type()) {
		return is_number(a) && is_number(b) && (a.is_decimal() || b.is_decimal()) && a == b;
	}
	if(a.is_list()) {
		if(a.num_elements() != b.num_elements()) {
			return false;
		}
		// The sizes must have matched by now: this form of std::equal takes no end for the second
		// range and would run past a shorter one.
		const auto ra = a.element_range(), rb = b.element_range();
		return std::equal(ra.first, ra.second, rb.first, same_value);
	}
	if(a.is_map()) {
		const auto &ma = a.as_map(), &mb = b.as_map();
		return ma.size() == mb.size() && std::equal(ma.begin(), ma.end(), mb.begin(), [](const auto &x, const auto &y) {
			       return same_value(x.first, y.first) && same_value(x.second, y.second);
		       });
	}
	return a == b;
}

bool same_constants(const constants_map &a, const constants_map &b)
{
	// Both maps are sorted by key, so equal maps line up pair by pair.
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
		       return x.first == y.first && same_value(x.second, y.second);
	       });
}

variant flag(bool b)
{
	return variant(b ? 1 : 0);
}

// The built-in constants, compared in this order; the first match wins.
variant builtin_constant(const std::string &id, bool &found)
{
	// Tells an unknown id apart from a constant whose value is null; only falling through every
	// test resets it.
	found = true;
	if(id == "DOUBLE_SCALE")
		return flag(preferences::double_scale());
	if(id == "SCREEN_WIDTH")
		return variant(screen_width_constant());
	if(id == "SCREEN_HEIGHT")
		return variant(screen_height_constant());
	if(id == "LOW_END_SYSTEM")
		return flag(false);
	if(id == "IPHONE_SYSTEM")
		return flag(preferences::sim_iphone());
	// Always reaches the built-in LOW_END_SYSTEM, since built-ins are tried before any scope.
	if(id == "HIGH_END_SYSTEM")
		return flag(!get_constant("LOW_END_SYSTEM").as_bool());
	if(id == "TBS_SERVER_ADDRESS")
		return variant(preferences::server_url().host);
	if(id == "TBS_SERVER_PORT") {
		// strtol stops at the first character that is not a digit and gives 0 when there is no
		// number at all, so an empty port reads as 0.
		return variant(static_cast<int>(std::strtol(preferences::server_url().port.c_str(), nullptr, 10)));
	}
	if(id == "USERNAME")
		return variant(preferences::username());
	if(id == "PASSWORD")
		return variant(preferences::password());
	if(id == "UP_KEY")
		return key_constant(0);
	if(id == "DOWN_KEY")
		return key_constant(1);
	if(id == "LEFT_KEY")
		return key_constant(2);
	if(id == "RIGHT_KEY")
		return key_constant(3);
	if(id == "JUMP_KEY")
		return key_constant(5);
	if(id == "GRAB_KEY")
		return key_constant(6);
	// The control numbers do not follow the order of these tests: attack is 4, jump 5 and grab 6.
	if(id == "ATTACK_KEY")
		return key_constant(4);
	if(id == "LOCALE")
		return variant(get_locale());
	if(id == "EPSILON")
		return variant(decimal::from_raw_value(1));
	if(id == "HEX_DIRECTIONS")
		return hex_directions();
	found = false;
	return variant();
}
} // namespace

variant get_constant(const std::string &id)
{
	bool found = false;
	variant result = builtin_constant(id, found);
	// A scope cannot override a built-in name. With no scope open, an unknown id gives the null
	// variant.
	if(found || constant_scopes().empty()) {
		return result;
	}
	// Only the top scope is searched. If the outer scope defines A and the inner one only B, A is
	// null until the inner scope ends.
	const constants_map &scope = constant_scopes().back();
	const auto i = scope.find(id);
	return i == scope.end() ? variant() : i->second;
}

constants_scope::constants_scope(const variant &constants) : same_as_enclosing_(false)
{
	// Filled before the stack is touched: if reading the constants throws, nothing has been
	// pushed, which matters because the destructor does not run for a scope that failed to
	// construct.
	constants_map m;
	// Null constants still push an empty map, which hides the enclosing scope's constants.
	if(!constants.is_null()) {
		if(!constants.is_map()) {
			constants.throw_type_error(variant::VARIANT_TYPE_MAP);
		}
		for(const auto &entry : constants.as_map()) {
			const std::string &key = entry.first.as_string();
			// Keys with a lower-case letter are skipped silently rather than rejected.
			if(!has_lower(key)) {
				m[key] = entry.second;
			}
		}
	}
	std::vector<constants_map> &stack = constant_scopes();
	// Has to come before the push, which empties m and makes it the top. The outermost scope is
	// never marked the same, even when it is empty.
	same_as_enclosing_ = !stack.empty() && same_constants(stack.back(), m);
	stack.push_back(std::move(m));
}

constants_scope::~constants_scope()
{
	std::vector<constants_map> &constants_stack = constant_scopes();
	// Every completed constructor pushed exactly one map, so an empty stack here means the pairing
	// was broken.
	ASSERT_EQ(constants_stack.empty(), false);
	constants_stack.pop_back();
}

std::string printable_debug_string(const variant &v)
{
	const std::string &password = preferences::password();
	// Without the test for an empty password, every empty string would print as hidden when none
	// is set.
	if(v.is_string() && !password.empty() && v.as_string() == password) {
		return "(password hidden)";
	}
	return v.to_debug_string();
}
} // namespace game_logic
