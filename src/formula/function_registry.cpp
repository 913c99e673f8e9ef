/*
 * Keeps two tables keyed by module name, one of function creators and one of help texts, and
 * prints the help texts as a document. Registration and lookup both go through the two accessors,
 * whose tables are built on first use, so registering during static initialisation works whatever
 * order the files are initialised in. The document is made from the help table alone, so a creator
 * without a help text does not appear in it.
 */
#include "formula/function_registry.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "core/test_registry.hpp"

namespace game_logic
{
// Never destroyed: the creators it holds are never freed and must stay
// reachable until the process ends.
std::map<std::string, function_creator_map> &function_creators_by_module()
{
	static auto *creators = new std::map<std::string, function_creator_map>;
	return *creators;
}

std::map<std::string, std::vector<std::string>> &function_helpstrings_by_module()
{
	static std::map<std::string, std::vector<std::string>> helpstrings;
	return helpstrings;
}

int register_function_creator(const std::string &module, const std::string &id, function_creator *creator)
{
	function_creator_map &m = function_creators_by_module()[module];
	m[id] = creator;
	return static_cast<int>(m.size());
}

int register_function_helpstring(const std::string &module, const std::string &help)
{
	std::vector<std::string> &texts = function_helpstrings_by_module()[module];
	texts.push_back(help);
	return static_cast<int>(texts.size());
}

function_creator_map &get_function_creators(const std::string &module)
{
	return function_creators_by_module()[module];
}

const std::vector<std::string> &get_function_helpstrings(const std::string &module)
{
	return function_helpstrings_by_module()[module];
}

std::string document_functions()
{
	std::string out;
	for(const auto &module : function_helpstrings_by_module()) {
		// Looking up an unknown module's help texts leaves an empty list behind, which gets no
		// heading.
		if(module.second.empty()) {
			continue;
		}
		out += "-- MODULE: " + module.first + " --\n";
		// Sorting a copy keeps the registered list in its own order.
		std::vector<std::string> texts = module.second;
		std::sort(texts.begin(), texts.end());
		for(const std::string &text : texts) {
			const size_t colon = text.find(':');
			out += "  * ";
			// «abs(value) -> value: ...» becomes «{{{ abs(value) -> value }}}: ...»; the colon
			// stays, after the braces. A text without one is printed unchanged.
			out += colon == std::string::npos ? text : "{{{ " + text.substr(0, colon) + " }}}" + text.substr(colon);
			out += "\n";
		}
		out += "\n";
	}
	return out;
}
} // namespace game_logic

UTILITY(document_ksl_functions)
{
	(void)args; // takes no arguments of its own
	std::cout << game_logic::document_functions();
}
