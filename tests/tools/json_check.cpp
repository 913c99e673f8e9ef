// Test-only command: reads a document file and prints it back as JSON, or
// prints its parse error and exits with status 1.
//   json_check [--plain] FILE

#include <iostream>
#include <string>

#include "values/json_parser.hpp"

int main(int argc, char **argv)
{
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
	try {
		std::cout << json::parse_from_file(argv[arg], options).write_json(true) << "\n";
	} catch(const json::parse_error &e) {
		std::cout << e.error_message() << "\n";
		return 1;
	}
	return 0;
}
