/*
 * Turns a call's name and arguments into a node by asking several sources in a fixed order, and
 * holds the name tables that most of those lookups read. The registration macros fill tables from
 * static initialisers, whose order across translation units is not fixed, so each table here is
 * created on first use inside a function. A new function node has not had its argument count
 * checked; that happens when set_debug_info gives it a source range.
 */
#include "formula/formula_function.hpp"

#include <map>
#include <utility>

#include "core/asserts.hpp"
#include "formula/function_registry.hpp"
#include "formula/function_symbol_table.hpp"

namespace game_logic
{
function_expression::function_expression(const std::string &name, const args_list &args, int min_args, int max_args)
    : formula_expression(nullptr), name_(name), args_(args), min_args_(min_args), max_args_(max_args)
{
	// The base is constructed before name_ exists, so the name is set here. It points into this
	// node's own string, which must therefore stay unchanged.
	set_name(name_.c_str());
}

function_expression::~function_expression() {}

void function_expression::set_debug_info(const variant &formula_text, int begin, int end)
{
	// The range is stored first because the failure message below reads it through debug_location.
	formula_expression::set_debug_info(formula_text, begin, end);
	const int n = static_cast<int>(args_.size());
	if((min_args_ >= 0 && n < min_args_) || (max_args_ >= 0 && n > max_args_)) {
		ASSERT_MSG(false, "ERROR: incorrect number of arguments to function '", name_, "': expected between ",
		           min_args_, " and ", max_args_, ", found ", n, "\n", debug_location(), "\n");
	}
}

bool function_expression::adopt_element_scope(const std::shared_ptr<const element_scope_definition> &)
{
	return false;
}

namespace
{
std::multimap<std::string, element_scope_form> &element_scopes()
{
	static auto *forms = new std::multimap<std::string, element_scope_form>;
	return *forms;
}
} // namespace

int register_element_scope(const std::string &function, const element_scope_form &form)
{
	element_scopes().emplace(function, form);
	return static_cast<int>(element_scopes().size());
}

const element_scope_form *find_element_scope(const std::string &function, int num_args)
{
	const auto range = element_scopes().equal_range(function);
	// A function may have several forms, told apart by argument count. Forms are tried in
	// registration order and the first that fits wins: with forms for 2 and for 3 arguments, a
	// call with 3 skips the first.
	for(auto i = range.first; i != range.second; ++i) {
		if(num_args >= i->second.min_args && num_args <= i->second.max_args) {
			return &i->second;
		}
	}
	return nullptr;
}

// Never destroyed, like the registry by module: creators live until the end.
std::map<std::string, function_creator *> &builtin_function_map()
{
	static auto *functions = new std::map<std::string, function_creator *>;
	return *functions;
}

std::vector<std::string> builtin_function_names()
{
	std::vector<std::string> names;
	for(const auto &f : builtin_function_map()) {
		names.push_back(f.first);
	}
	return names;
}

int register_builtin_function(const std::string &name, function_creator *creator)
{
	// Registering a name again replaces its creator, and the returned size then does not grow.
	builtin_function_map()[name] = creator;
	return static_cast<int>(builtin_function_map().size());
}

namespace
{
std::map<std::string, assignment_function_creator *> &assignment_functions()
{
	static auto *functions = new std::map<std::string, assignment_function_creator *>;
	return *functions;
}

const std::string CORE_MODULE = "core";
} // namespace

int register_assignment_function(const std::string &name, assignment_function_creator *creator)
{
	assignment_functions()[name] = creator;
	return static_cast<int>(assignment_functions().size());
}

expression_ptr create_function(const std::string &name, const args_list &args, const function_symbol_table *symbols,
                               const formula_callable_definition *def)
{
	// These two names cannot be redefined by a symbol table once their creators are registered;
	// without a creator they go through the ordinary lookup.
	if(name == "set" || name == "add") {
		const auto i = assignment_functions().find(name);
		if(i != assignment_functions().end()) {
			return i->second->create(args, def);
		}
	}
	// Asked before the built-ins, so a symbol table's function hides a built-in of the same name.
	if(symbols) {
		if(expression_ptr result = symbols->create_function(name, args, def)) {
			return result;
		}
	}
	const function_creator_map &core = get_function_creators(CORE_MODULE);
	const auto i = core.find(name);
	if(i != core.end()) {
		return i->second->create(args);
	}
	const auto j = builtin_function_map().find(name);
	if(j != builtin_function_map().end()) {
		return j->second->create(args);
	}
	return expression_ptr();
}
} // namespace game_logic
