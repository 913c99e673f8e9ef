/*
 * Reads and rewrites one JSON document of tokens nested by kind, server and name. The document is
 * not cached: find and keep each load it afresh through read_all, and map_at lets them walk down
 * through levels that may be absent. Both register the token as a secret before they return it or
 * write it out.
 */
#include "net/held_tokens.hpp"

#include <sys/stat.h>

#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/secrets.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace held_tokens
{
const char *const MODULE_SERVER = "module_server";
const char *const STATS_SERVER = "stats_server";

namespace
{
std::string server_key(const std::string &host, const std::string &port)
{
	return host + ":" + port;
}

// Kind, server and name all go into the slot, so tokens of the same name on two servers are
// registered apart.
std::string secret_slot(const std::string &kind, const std::string &server, const std::string &name)
{
	return "publisher token " + kind + " " + server + " " + name;
}

// The file's document; an empty map when there is none or it is no map.
variant read_all()
{
	std::string text;
	if(sys::read_file(path(), text)) {
		try {
			const variant doc = json::parse(text, json::JSON_PARSE_PLAIN);
			if(doc.is_map()) {
				return doc;
			}
		} catch(const json::parse_error &) {
		}
	}
	return variant(variant_map_type());
}

variant map_at(const variant &doc, const std::string &key)
{
	// An absent or mistyped level becomes an empty map, so lookups can be chained without a check
	// at each step.
	const variant v = doc.is_map() ? doc[key] : variant();
	return v.is_map() ? v : variant(variant_map_type());
}
} // namespace

std::string path()
{
	return preferences::user_data_path() + "publisher-tokens.json";
}

std::string find(const std::string &kind, const std::string &host, const std::string &port, const std::string &name)
{
	const std::string server = server_key(host, port);
	const variant token = map_at(map_at(read_all(), kind), server)[name];
	if(!token.is_string()) {
		return std::string();
	}
	set_secret(secret_slot(kind, server, name), token.as_string());
	return token.as_string();
}

bool keep(const std::string &kind, const std::string &host, const std::string &port, const std::string &name,
          const std::string &token)
{
	const std::string server = server_key(host, port);
	set_secret(secret_slot(kind, server, name), token);
	variant doc = read_all();
	variant servers = map_at(doc, kind);
	variant names = map_at(servers, server);
	// Stored from the innermost map outwards: map_at may have returned a new map that doc does not
	// contain yet, and without these steps the token would not reach the file.
	names.add_attr(variant(name), variant(token));
	servers.add_attr(variant(server), names);
	doc.add_attr(variant(kind), servers);

	// Made for the user alone before anything is in it; the rewrite keeps
	// the mode of the file it replaces.
	const std::string file = path();
	if(!sys::file_exists(file)) {
		if(!sys::write_file(file, "")) {
			return false;
		}
	}
	::chmod(file.c_str(), S_IRUSR | S_IWUSR);
	return sys::write_file(file, doc.write_json(true));
}
} // namespace held_tokens
