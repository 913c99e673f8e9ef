#include "servers/server_documents.hpp"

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
	reply[variant("message")] = variant(readable_failure(message));
	return variant(std::move(reply));
}

variant read_file_document(const std::string &path)
{
	std::string text;
	if(!sys::read_file(path, text)) {
		return variant();
	}
	try {
		return json::parse(text, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		json::parse_error located = e;
		located.file_name = path;
		ASSERT_MSG(false, "COULD NOT READ ", path, ": ", located.error_message());
	}
	return variant();
}
} // namespace server_documents
