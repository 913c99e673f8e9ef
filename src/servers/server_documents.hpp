#pragma once
// What the engine's JSON servers share about their documents: the reply
// documents of the "status" protocol and the reading of their own files.

#include <string>

#include "values/variant.hpp"

namespace server_documents
{
// {"status": "ok"}.
variant ok_reply();
// {"status": "error", "message": the message as a client reads it}: a
// failed check's text without its source location and form
// (`readable_failure`). The whole message is the server's: the failure wrote
// it to the log when it was raised.
variant error_reply(const std::string &message);

// A file the server wrote, read as plain JSON: never through the
// preprocessor, since its texts come from requests. Null when nothing is
// at the path; a file that cannot be read or does not read as a document
// fails an assertion naming it and why.
variant read_file_document(const std::string &path);
// The file's bytes; false when nothing is at the path, an assertion naming
// it and why when it is there but cannot be read.
bool read_file_text(const std::string &path, std::string &text);
// The text of the file at `path` as a plain JSON document; a text that
// does not read fails an assertion naming the file and the position.
variant parse_document(const std::string &text, const std::string &path);
// True only when nothing is at the path (a file that is there but cannot
// be opened is something).
bool nothing_at(const std::string &path);
// Why the file at the path cannot be read (it cannot be opened, it is a
// folder or no regular file); "" when it can, or nothing is there.
std::string unreadable_reason(const std::string &path);
} // namespace server_documents
