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
// preprocessor, since its texts come from requests. Null when the file does
// not exist; a file that does not read fails an assertion naming it.
variant read_file_document(const std::string &path);
} // namespace server_documents
