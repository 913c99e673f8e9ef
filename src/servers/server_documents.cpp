/*
 * Builds the "ok" and "error" replies and reads JSON files back from disk. Reading runs in stages:
 * look for the path, find out whether it can be read, load the bytes, parse them. An absent file
 * comes back as a null variant, while an unreadable or malformed one fails an assertion.
 */
#include "servers/server_documents.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool nothing_at(const std::string &path)
{
	struct stat st;
	// Only ENOENT counts as absent; a stat refused with EACCES, for example, still means something
	// may be there.
	return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string unreadable_reason(const std::string &path)
{
	// O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if(fd < 0) {
		return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
	}
	struct stat st;
	// The type is taken from the open descriptor, so it describes the very file that was opened
	// even if the path is replaced meanwhile.
	const bool got = ::fstat(fd, &st) == 0;
	::close(fd);
	if(got && S_ISDIR(st.st_mode)) {
		return "IT IS A FOLDER";
	}
	return got && S_ISREG(st.st_mode) ? std::string() : "IT IS NO REGULAR FILE";
}

bool read_file_text(const std::string &path, std::string &text)
{
	if(nothing_at(path)) {
		return false;
	}
	// A file that is there but cannot be read is no missing file: the
	// server would write over it.
	const std::string why = unreadable_reason(path);
	ASSERT_MSG(why.empty(), "COULD NOT READ ", path, ": ", why);
	ASSERT_MSG(sys::read_file(path, text), "COULD NOT READ ", path);
	return true;
}

variant parse_document(const std::string &text, const std::string &path)
{
	try {
		return json::parse(text, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		// The caught error is const, so a copy takes the file name that the message is to show.
		json::parse_error located = e;
		located.file_name = path;
		ASSERT_MSG(false, "COULD NOT READ ", path, ": ", located.error_message());
	}
	return variant();
}

variant read_file_document(const std::string &path)
{
	std::string text;
	if(!read_file_text(path, text)) {
		return variant();
	}
	return parse_document(text, path);
}
} // namespace server_documents
