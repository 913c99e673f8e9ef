#pragma once
// Built-in functions are offered in named modules: per module a map from
// function name to its creator, and a list of help texts (free text, one
// per function by convention). Components register from their static
// initialisation, help text first, then the creator:
//
//   namespace { const int abs_help = game_logic::register_function_helpstring(
//       "core", "abs(value) -> value: ...");
//   const int abs_creator = game_logic::register_function_creator(
//       "core", "abs", new game_logic::specific_function_creator<abs_function>()); }
//
// The FUNCTION_REGISTRATION macro of formula/formula_function.hpp does both.
// Creators are never freed. Both maps are ordered byte-wise.

#include <map>
#include <string>
#include <vector>

namespace game_logic
{
class function_creator;

typedef std::map<std::string, function_creator *> function_creator_map;

std::map<std::string, function_creator_map> &function_creators_by_module();
std::map<std::string, std::vector<std::string>> &function_helpstrings_by_module();

// Both return the module's count after the call. A creator registered again
// under the same name replaces the earlier one (which is not freed); a help
// text registered twice is kept twice.
int register_function_creator(const std::string &module, const std::string &id, function_creator *creator);
int register_function_helpstring(const std::string &module, const std::string &help);

// A module never registered gets an empty entry, which stays.
function_creator_map &get_function_creators(const std::string &module);
const std::vector<std::string> &get_function_helpstrings(const std::string &module);

// The text of the "document_ksl_functions" utility: every module with help
// texts, in module order, its texts sorted, the part before the first colon
// in braces.
std::string document_functions();
} // namespace game_logic
