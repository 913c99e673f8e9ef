// The "query" utility: runs one formula over every document below a
// directory (or over one document), prints what it reports and rewrites the
// documents its commands change, keeping the rest of their text.
//
//   tarnwick --utility=query DIR_OR_FILE.cfg FORMULA
//
// The formula sees the document's keys as names, "doc" (the document as a
// map) and "filename". Values it returns are printed as JSON on standard
// output; commands it returns (set, add) change the document.
//
// Nothing is written unless every document was read and processed without
// error: a document that does not parse stops the writes as a failing
// formula does. The new texts are prepared first and kept in memory; only
// then is each file written, through sys::write_file (a temporary file
// renamed over the target), and only when its text on disk is still the one
// the query read. Every failure (usage, a formula that does not compile, a
// failing document, a file that could not be written) ends the run with
// exit status 1.

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/test_registry.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/json_parser.hpp"
#include "values/modify_variant_text.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_callable.hpp"

namespace
{
// A document whose new text is ready to be written.
struct prepared_file {
	std::string original_text;
	std::string new_text;
};

struct query_run {
	game_logic::formula_ptr query_formula;
	// By path, so files are written in path order.
	std::map<std::string, prepared_file> modified_files;
	std::vector<std::string> error_files;
};

bool is_document_path(const std::string &path)
{
	return path.size() > 4 && path.compare(path.size() - 4, 4, ".cfg") == 0;
}

void execute_query_result(const variant &result, game_logic::formula_callable &context)
{
	if(result.is_callable()) {
		if(const auto *wrapped = dynamic_cast<const variant_callable *>(result.as_callable())) {
			execute_query_result(wrapped->get_variant(), context);
			return;
		}
		if(const auto *command = dynamic_cast<const game_logic::command_callable *>(result.as_callable())) {
			command->execute(context);
			return;
		}
	}
	if(result.is_list()) {
		const std::vector<variant> elements = result.as_list();
		for(const variant &element : elements) {
			execute_query_result(element, context);
		}
		return;
	}
	if(result.as_bool()) {
		std::cout << result.write_json(true) << "\n";
	}
}

void query_file(query_run &run, const std::string &path)
{
	if(!is_document_path(path)) {
		return;
	}
	std::string text;
	if(!sys::read_file(path, text)) {
		ASSERT_MSG(false, "COULD NOT READ ", path);
	}
	const variant before = json::parse_internal(text, path, json::JSON_PARSE_PLAIN, nullptr, nullptr);

	// The working copy owns every record it holds, so nothing the formula
	// writes reaches `before`.
	variant working = before;
	const variant doc_callable = variant_callable::create(&working);
	game_logic::formula_callable *context = doc_callable.mutable_callable();
	const game_logic::map_formula_callable_ptr names(new game_logic::map_formula_callable(context));
	names->add("doc", working).add("filename", variant(path));

	execute_query_result(run.query_formula->execute(*names), *context);
	const variant &after = static_cast<const variant_callable *>(context)->get_variant();
	if(after == before) {
		return;
	}

	std::string new_text = modify_variant_text(text, before, after, 1, 1, "");
	variant reread;
	try {
		reread = json::parse_internal(new_text, path, json::JSON_PARSE_PLAIN, nullptr, nullptr);
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "ERROR: MODIFIED DOCUMENT ", path, " COULD NOT BE PARSED. FILE NOT WRITTEN: ", e.message,
		           "\n", new_text);
	}
	// A text that reads back as something else would corrupt the document.
	ASSERT_MSG(reread == after, "ERROR: MODIFIED DOCUMENT ", path,
	           " DOES NOT READ BACK AS THE CHANGED DOCUMENT. FILE NOT WRITTEN:\n", new_text);
	run.modified_files[path] = prepared_file{std::move(text), std::move(new_text)};
	std::cerr << "file " << path << " has changes\n";
}

// One document; a failure is reported and counted, and the run goes on.
void query_counted(query_run &run, const std::string &path)
{
	try {
		query_file(run, path);
	} catch(const json::parse_error &e) {
		std::cerr << "FAILED TO PARSE " << path << "\n" << e.error_message() << "\n";
		run.error_files.push_back(path);
	} catch(const type_error &) {
		std::cerr << "TYPE ERROR PARSING " << path << "\n";
		run.error_files.push_back(path);
	} catch(const validation_failure_exception &e) {
		std::cerr << "ERROR PARSING " << path << ": " << e.msg;
		run.error_files.push_back(path);
	}
}

// Every document below the directory, subdirectories first, each level in
// name order. The path is taken as given, not looked up in the modules.
void query_directory(query_run &run, const std::string &dir)
{
	if(!sys::is_directory(dir)) {
		std::cerr << "NO DIRECTORY " << dir << "\n";
		run.error_files.push_back(dir);
		return;
	}
	std::vector<std::string> files;
	module::get_files_recursive(dir, files);
	for(const std::string &path : files) {
		if(is_document_path(path)) {
			query_counted(run, path);
		}
	}
}

// The files whose text changed on disk since the query read them.
std::vector<std::string> files_changed_meanwhile(const query_run &run)
{
	std::vector<std::string> changed;
	for(const auto &entry : run.modified_files) {
		std::string now;
		if(!sys::read_file(entry.first, now) || now != entry.second.original_text) {
			std::cerr << "FILE " << entry.first << " CHANGED WHILE THE QUERY RAN\n";
			changed.push_back(entry.first);
		}
	}
	return changed;
}

// False when a file could not be written.
bool write_modified_files(const query_run &run)
{
	std::cerr << "ALL FILES PROCESSED OKAY. APPLYING MODIFICATIONS TO " << run.modified_files.size() << " FILES\n";
	bool written = true;
	for(const auto &entry : run.modified_files) {
		if(sys::write_file(entry.first, entry.second.new_text)) {
			std::cerr << "WROTE " << entry.first << "\n";
		} else {
			std::cerr << "FAILED TO WRITE " << entry.first << "\n";
			written = false;
		}
	}
	return written;
}
} // namespace

UTILITY(query)
{
	if(args.size() != 2) {
		std::cerr << "USAGE: <dir> <formula>\n";
		throw test::utility_failure{1};
	}
	const assert_recover_scope recover;
	// set(colour.g, 0) on a document without "colour" is an error, not a
	// new top-level "g".
	const game_logic::nodes::null_holder_refusal_scope strict_targets;
	query_run run;
	try {
		run.query_formula.reset(new game_logic::formula(variant(args[1])));
	} catch(const validation_failure_exception &) {
		// The failure wrote its message when it was made.
		std::cerr << "FORMULA DOES NOT COMPILE. NO CHANGES MADE\n";
		throw test::utility_failure{1};
	}

	const std::string &target = args[0];
	if(is_document_path(target)) {
		query_counted(run, target);
	} else {
		query_directory(run, target);
	}
	if(run.error_files.empty()) {
		run.error_files = files_changed_meanwhile(run);
	}
	if(!run.error_files.empty()) {
		std::cerr << "ERRORS IN " << run.error_files.size() << " FILES. NO CHANGES MADE\n";
		throw test::utility_failure{1};
	}
	if(!write_modified_files(run)) {
		throw test::utility_failure{1};
	}
}
