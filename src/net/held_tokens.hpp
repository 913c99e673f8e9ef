#pragma once
// The publisher tokens the user holds: what a server handed out when the
// user first published a name there, kept for every later upload of it.
//
// One file in the preferences directory, "publisher-tokens.json", readable
// by the user alone, keeps them apart by the kind of server, by server
// (host and port) and by name:
//   {"module_server": {"HOST:PORT": {"ID": "TOKEN"}}, "stats_server": {...}}
// A token is only ever sent back to the server it came from. Tokens are
// secrets: they are registered with redact_secrets as they are read or
// stored, and nothing here prints one.

#include <string>

namespace held_tokens
{
// The kinds of server, each with tokens of its own.
extern const char *const MODULE_SERVER;
extern const char *const STATS_SERVER;

// The file, in the preferences directory.
std::string path();

// The token held for the name on that server; "" when none is. A file that
// cannot be read as such a document holds none.
std::string find(const std::string &kind, const std::string &host, const std::string &port, const std::string &name);

// Keeps the token for the name on that server, replacing an older one; the
// file is made readable by the user alone. False when it could not be
// written.
[[nodiscard]] bool keep(const std::string &kind, const std::string &host, const std::string &port,
                        const std::string &name, const std::string &token);
} // namespace held_tokens
