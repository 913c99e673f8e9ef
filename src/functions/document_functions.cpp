#include "functions/document_functions.hpp"

#include <map>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "formula/formula_function.hpp"
#include "functions/dialog_services.hpp"
#include "functions/string_functions.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace game_logic
{
std::string content_name_problem(const char *what, const char *function, const std::string &name)
{
	const std::string w(what);
	if(name.empty()) {
		return w + " GIVEN TO " + function + "() IS EMPTY";
	}
	if(name[0] == '/') {
		return w + " BEGINS WITH / " + name;
	}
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

// The base of the functions that take one name of a data file or directory:
// what they give depends on the files, so it is never folded at parse time.
class content_function : public function_expression
{
public:
	content_function(const char *name, const char *what, const args_list &args)
	    : function_expression(name, args, 1, 1), what_(what)
	{
	}

protected:
	void check_name(const std::string &name) const
	{
		const std::string problem = content_name_problem(what_, function_name().c_str(), name);
		ASSERT_MSG(problem.empty(), problem, "\n", debug_location());
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		fail_if_static_context();
		const variant name = args()[0]->evaluate(variables);
		return of_name(name.as_string());
	}
	virtual variant of_name(const std::string &name) const = 0;

	const char *what_;
};

class get_document_function : public content_function
{
public:
	explicit get_document_function(const args_list &args) : content_function("get_document", "DOCUMENT NAME", args) {}

private:
	variant of_name(const std::string &name) const override
	{
		std::map<std::string, variant> &cache = document_cache();
		const auto found = cache.find(name);
		if(found != cache.end() && !found->second.is_null()) {
			return found->second;
		}
		check_name(name);
		try {
			const variant document = json::parse_from_file(name);
			cache[name] = document;
			return document;
		} catch(const json::parse_error &) {
			// The reader has reported it; a later call tries again.
			return variant();
		}
	}
};

class get_files_in_dir_function : public content_function
{
public:
	explicit get_files_in_dir_function(const args_list &args)
	    : content_function("get_files_in_dir", "DIRECTORY NAME", args)
	{
	}

private:
	variant of_name(const std::string &name) const override
	{
		check_name(name);
		std::vector<std::string> files;
		module::get_files_in_dir(name.back() == '/' ? name : name + "/", &files, nullptr, 1);
		return string_list(files);
	}
};

class get_all_files_under_dir_function : public content_function
{
public:
	explicit get_all_files_under_dir_function(const args_list &args)
	    : content_function("get_all_files_under_dir", "DIRECTORY NAME", args)
	{
	}

private:
	variant of_name(const std::string &name) const override
	{
		check_name(name);
		std::map<std::string, std::string> paths;
		module::get_unique_filenames_under_dir(name, paths);
		std::vector<std::string> files;
		for(const auto &entry : paths) {
			files.push_back(entry.second);
		}
		return string_list(files);
	}
};

bool ends_with_cfg(const std::string &name)
{
	return name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0;
}

const dialog_services::dialog_factory &dialogs()
{
	const dialog_services::dialog_factory *factory = dialog_services::factory();
	ASSERT_MSG(factory != nullptr, "dialog: no dialogs are built in");
	return *factory;
}

class dialog_function : public function_expression
{
public:
	explicit dialog_function(const args_list &args) : function_expression("dialog", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		// Every evaluation builds a dialog of its own.
		fail_if_static_context();
		const variant object = args()[0]->evaluate(variables);
		variant document = args()[1]->evaluate(variables);
		if(document.is_string()) {
			const std::string &name = document.as_string();
			const std::string path = dialogs().dialog_file(ends_with_cfg(name) ? name : name + ".cfg");
			try {
				document = json::parse_from_file(path);
			} catch(const json::parse_error &e) {
				ASSERT_MSG(false, "dialog: ", e.error_message(), "\n", debug_location());
			}
		}
		return variant(dialogs().create(document, object.is_callable() ? object.mutable_callable() : nullptr));
	}
};

class show_modal_function : public function_expression
{
public:
	explicit show_modal_function(const args_list &args) : function_expression("show_modal", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		fail_if_static_context();
		// The value keeps the dialog alive through its modal loop.
		const variant value = args()[0]->evaluate(variables);
		auto *d =
		    value.is_callable() ? dynamic_cast<dialog_services::modal_dialog *>(value.mutable_callable()) : nullptr;
		ASSERT_MSG(d != nullptr, "Dialog given is not of the correct type.");
		d->show_modal();
		return variant(!d->cancelled());
	}
};
} // namespace

FUNCTION_REGISTRATION(
    "core", get_all_files_under_dir,
    "get_all_files_under_dir(path): Returns a list of all the files in and under the given directory");
FUNCTION_REGISTRATION("core", get_files_in_dir,
                      "get_files_in_dir(path): Returns a list of the files in the given directory");
FUNCTION_REGISTRATION("core", dialog,
                      "dialog(obj, template): Creates a dialog given an object to operate on and a template for the "
                      "dialog.");
FUNCTION_REGISTRATION("core", show_modal, "show_modal(dialog): Displays a modal dialog on the screen.");
FUNCTION_REGISTRATION("core", get_document,
                      "get_document(string filename): return reference to the given JSON document");
} // namespace game_logic
