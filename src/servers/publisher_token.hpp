#pragma once
// Publisher tokens: the proof that a request comes from whoever first
// published a name (a module, a statistics definition) on one of the
// engine's servers.
//
// A token is 128 random bits from the system's generator, handed out once,
// in the clear, as 32 lower-case hexadecimal digits. A server keeps only
// its SHA-256 digest, in a store file of its own, and checks a token by
// comparing digests in constant time. Tokens are never logged: nothing here
// prints one, and callers must not either.

#include <map>
#include <string>

namespace publisher_token
{
// A fresh token. Fails an assertion when the system has no randomness.
std::string make();
// The SHA-256 digest of the text, in lower-case hexadecimal.
std::string hash(const std::string &text);
// True when the two texts are equal; the time taken depends only on their
// lengths, never on where they differ.
bool equal(const std::string &a, const std::string &b);

// The owners of names: a map from name to token digest, kept in one file
// (a JSON map) that every change rewrites through sys::write_file.
class store
{
public:
	// Reads the file when it exists; a file that is not such a map fails an
	// assertion naming it.
	explicit store(const std::string &path);

	const std::string &path() const { return path_; }
	bool has_owner(const std::string &name) const;
	// True when the name has an owner and the token is the owner's.
	bool check(const std::string &name, const std::string &token) const;
	// Makes a new token the owner of the name (replacing any owner) and
	// returns it; the store file is not written (see text and save).
	std::string issue(const std::string &name);
	void forget(const std::string &name);

	// The document the file holds for the store as it is now.
	std::string text() const;
	// Writes the file; false when it could not be written.
	[[nodiscard]] bool save() const;

private:
	std::string path_;
	std::map<std::string, std::string> digests_;
};
} // namespace publisher_token
