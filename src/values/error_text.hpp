#pragma once
// The text of a content error: a failed check, a type error, a document that
// does not parse, or any other standard exception.

#include <string>

// Called inside a catch block: sets `text` to the text of the exception being
// handled and answers true, or answers false for failures that are not the
// content's (memory exhaustion), which the caller lets go on up.
bool current_error_text(std::string &text);
