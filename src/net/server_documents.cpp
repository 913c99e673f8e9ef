/*
 * Builds the status replies a server sends and reads stored documents from disk. Error text passes
 * through client_text, so an assertion's message can be handed over as caught.
 */
#include "net/server_documents.hpp"

#include <algorithm>
#include <utility>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace server_documents
{
variant ok_reply()
{
	variant_map_type reply;
	reply[variant("status")] = variant("ok");
	return variant(std::move(reply));
}

variant error_reply(const std::string &message)
{
	variant_map_type reply;
	reply[variant("status")] = variant("error");
	reply[variant("message")] = variant(client_text(message));
	return variant(std::move(reply));
}

// For example "src/a.cpp:12 ASSERTION FAILED: NO ID\n" becomes "NO ID": location, prefix and line
// end are cut in turn.
std::string client_text(const std::string &message)
{
	// A location is a path without blanks, a colon and a line number.
	size_t start = 0;
	const size_t blank = message.find(' ');
	const size_t colon = message.rfind(':', blank);
	// At least one digit must stand between colon and blank, so "ERROR: x" keeps its first word.
	if(blank != std::string::npos && colon != std::string::npos && colon + 1 < blank &&
	   std::all_of(message.begin() + colon + 1, message.begin() + blank, [](char c) { return c >= '0' && c <= '9'; })) {
		start = blank + 1;
	}
	static const std::string FORM = "ASSERTION FAILED: ";
	if(message.compare(start, FORM.size(), FORM) == 0) {
		start += FORM.size();
	}
	size_t end = message.size();
	while(end > start && (message[end - 1] == '\n' || message[end - 1] == '\r' || message[end - 1] == ' ')) {
		--end;
	}
	return message.substr(start, end - start);
}

variant read_file_document(const std::string &path)
{
	std::string text;
	if(!sys::read_file(path, text)) {
		// Null stands for a file that could not be read; a file that is read but malformed fails
		// instead.
		return variant();
	}
	try {
		return json::parse(text, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		// Copied because the caught error is const, and parsing from a string gave it no file
		// name.
		json::parse_error located = e;
		located.file_name = path;
		ASSERT_MSG(false, "COULD NOT READ ", path, ": ", located.error_message());
	}
	return variant();
}
} // namespace server_documents
