// Test-only command: reads a document file and prints it back as JSON, or
// prints its parse error (or the error of a formula in it) and exits with
// status 1.
//   json_check [--plain] FILE

#include <iostream>
#include <new>
#include <string>

#include "app/service_wiring.hpp"
#include "core/asserts.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

int main(int argc, char **argv)
{
	wire_services();
	json::JSON_PARSE_OPTIONS options = json::JSON_PARSE_PREPROCESS;
	int arg = 1;
	if(arg < argc && std::string(argv[arg]) == "--plain") {
		options = json::JSON_PARSE_PLAIN;
		++arg;
	}
	if(arg + 1 != argc) {
		std::cerr << "usage: json_check [--plain] FILE\n";
		return 2;
	}
	// A failing "@eval" formula is an error of the document, not a crash.
	const assert_recover_scope recover;
	try {
		std::cout << json::parse_from_file(argv[arg], options).write_json(true) << "\n";
	} catch(const json::parse_error &e) {
		std::cout << e.error_message() << "\n";
		return 1;
	} catch(const validation_failure_exception &e) {
		std::cout << "ERROR: " << e.msg;
		return 1;
	} catch(const type_error &e) {
		std::cout << "ERROR: " << e.message << "\n";
		return 1;
	} catch(const std::bad_alloc &) {
		std::cout << "ERROR: out of memory\n";
		return 1;
	}
	return 0;
}
