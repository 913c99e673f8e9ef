/*
 * Gives scripts access to data files, directory listings and modal dialogs. The document and
 * directory functions take a name from the script, refuse it with an assertion if
 * content_name_problem finds fault with it, and only then go to the module layer or the JSON
 * reader. Parsed documents stay in a process-wide cache that get_document alone uses. Dialogs are
 * built through the installed factory, and show_modal then runs one and reports how it ended.
 */
#include "functions/document_functions.hpp"

#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "functions/dialog_services.hpp"
#include "functions/string_functions.hpp"
#include "values/formula_callable.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace game_logic
{
// Returns an empty string for an accepted name, otherwise the text of the first test that fails.
// For "DOCUMENT NAME", "get_document" and an empty name it gives "DOCUMENT NAME GIVEN TO
// get_document() IS EMPTY". The empty test must come first, since the next one reads name[0].
std::string content_name_problem(const char *what, const char *function, const std::string &name)
{
	const std::string w(what);
	if(name.empty()) {
		return w + " GIVEN TO " + function + "() IS EMPTY";
	}
	if(name[0] == '/') {
		return w + " BEGINS WITH / " + name;
	}
	// Two periods are refused anywhere, not just as a path component: "a..b" fails as well as
	// "../a".
	if(name.find("..") != std::string::npos) {
		return w + " CONTAINS ADJACENT PERIODS " + name;
	}
	if(name.find('\\') != std::string::npos) {
		return w + " CONTAINS A BACKSLASH " + name;
	}
	if(!module::is_safe_module_path(name)) {
		return w + " IS NOT RELATIVE " + name;
	}
	return std::string();
}

namespace
{
// Documents by the name they were asked for, kept until the process ends.
std::map<std::string, variant> &document_cache()
{
	static std::map<std::string, variant> documents;
	return documents;
}

// The functions that take one name of a data file or directory: what they
// give depends on the files, so it is never folded at parse time.
std::string content_name(const function_expression &f, const formula_callable &variables)
{
	fail_if_static_context();
	const variant name = f.args()[0]->evaluate(variables);
	return name.as_string();
}

// `what` says what the name must name, in the refusal.
void check_name(const function_expression &f, const char *what, const std::string &name)
{
	const std::string problem = content_name_problem(what, f.function_name().c_str(), name);
	ASSERT_MSG(problem.empty(), problem, "\n", f.debug_location());
}

variant get_document_function(const function_expression &f, const formula_callable &variables)
{
	const std::string name = content_name(f, variables);
	std::map<std::string, variant> &cache = document_cache();
	const auto found = cache.find(name);
	// The lookup can precede the name check because a name enters the cache only after passing it.
	// A document that parsed to null counts as absent and is read again on each call.
	if(found != cache.end() && !found->second.is_null()) {
		return found->second;
	}
	check_name(f, "DOCUMENT NAME", name);
	try {
		const variant document = json::parse_from_file(name);
		cache[name] = document;
		return document;
	} catch(const json::parse_error &) {
		// The reader has reported it; a later call tries again.
		return variant();
	}
}

variant get_files_in_dir_function(const function_expression &f, const formula_callable &variables)
{
	const std::string name = content_name(f, variables);
	check_name(f, "DIRECTORY NAME", name);
	std::vector<std::string> files;
	// Calling back() relies on check_name having refused the empty name. The slash is added only
	// when missing, so "data" and "data/" list the same directory.
	module::get_files_in_dir(name.back() == '/' ? name : name + "/", &files, nullptr, 1);
	return string_list(files);
}

variant get_all_files_under_dir_function(const function_expression &f, const formula_callable &variables)
{
	const std::string name = content_name(f, variables);
	check_name(f, "DIRECTORY NAME", name);
	std::map<std::string, std::string> paths;
	module::get_unique_filenames_under_dir(name, paths);
	std::vector<std::string> files;
	// The list follows the order of the map's keys, while the values, the paths, are what the
	// script receives.
	for(const auto &entry : paths) {
		files.push_back(entry.second);
	}
	return string_list(files);
}

bool ends_with_cfg(const std::string &name)
{
	// The name must be longer than the extension: "intro.cfg" passes, but ".cfg" alone does not
	// and would become ".cfg.cfg" in dialog_function.
	return name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0;
}

// Looked up at each use and not at registration, since the factory may be installed after this
// table is registered.
const dialog_services::dialog_factory &dialogs()
{
	const dialog_services::dialog_factory *factory = dialog_services::factory();
	ASSERT_MSG(factory != nullptr, "dialog: no dialogs are built in");
	return *factory;
}

variant dialog_function(const function_expression &f, const formula_callable &variables)
{
	// Every evaluation builds a dialog of its own.
	fail_if_static_context();
	const variant object = f.args()[0]->evaluate(variables);
	variant document = f.args()[1]->evaluate(variables);
	// A string names a dialog file; any other value is taken as the document itself. The file is
	// parsed on every call, without the cache of get_document.
	if(document.is_string()) {
		const std::string &name = document.as_string();
		const std::string path = dialogs().dialog_file(ends_with_cfg(name) ? name : name + ".cfg");
		try {
			document = json::parse_from_file(path);
		} catch(const json::parse_error &e) {
			// Unlike get_document, which gives null for a file that does not parse, a dialog
			// cannot go on without its document.
			ASSERT_MSG(false, "dialog: ", e.error_message(), "\n", f.debug_location());
		}
	}
	// A first argument that is not an object gives the dialog a null context.
	return variant(dialogs().create(document, object.is_callable() ? object.mutable_callable() : nullptr));
}

variant show_modal_function(const function_expression &f, const formula_callable &variables)
{
	fail_if_static_context();
	// The value keeps the dialog alive through its modal loop.
	const variant value = f.args()[0]->evaluate(variables);
	auto *d = value.is_callable() ? dynamic_cast<dialog_services::modal_dialog *>(value.mutable_callable()) : nullptr;
	ASSERT_MSG(d != nullptr, "Dialog given is not of the correct type.");
	d->show_modal();
	// Read after the modal loop has ended: true means the dialog was closed without being
	// cancelled.
	return variant(!d->cancelled());
}
} // namespace

const function_table_entry document_table[] = {
    {"get_all_files_under_dir", 1, 1, plain_function<get_all_files_under_dir_function>,
     "get_all_files_under_dir(path): Returns a list of all the files in and under the given directory"},
    {"get_files_in_dir", 1, 1, plain_function<get_files_in_dir_function>,
     "get_files_in_dir(path): Returns a list of the files in the given directory"},
    {"dialog", 2, 2, plain_function<dialog_function>,
     "dialog(obj, template): Creates a dialog given an object to operate on and a template for the dialog."},
    {"show_modal", 1, 1, plain_function<show_modal_function>,
     "show_modal(dialog): Displays a modal dialog on the screen."},
    {"get_document", 1, 1, plain_function<get_document_function>,
     "get_document(string filename): return reference to the given JSON document"},
};
const int document_registered = register_function_table("core", document_table);
} // namespace game_logic
