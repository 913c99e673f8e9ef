/*
 * Makes random tokens, turns them into SHA-256 digests and keeps a map from name to digest that
 * mirrors a JSON file. A token leaves issue() in the clear and only its digest stays in the map;
 * check() hashes what the caller presents and compares the digests. Changes made by issue() and
 * forget() live in memory until save() writes the map.
 */
#include "servers/publisher_token.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

#include <utility>

namespace publisher_token
{
namespace
{
const size_t TOKEN_BYTES = 16;

// Two digits a byte, high half first: 0x3f gives '3' (0x3f >> 4) and then 'f' (0x3f & 15 = 15).
std::string to_hex(const unsigned char *bytes, size_t n)
{
	static const char DIGITS[] = "0123456789abcdef";
	std::string text;
	text.reserve(n * 2);
	for(size_t i = 0; i < n; ++i) {
		text += DIGITS[bytes[i] >> 4];
		text += DIGITS[bytes[i] & 15];
	}
	return text;
}
} // namespace

std::string make()
{
	unsigned char bytes[TOKEN_BYTES];
	// RAND_bytes returns 1 only on success; after any other result the buffer must not become a
	// token.
	ASSERT_MSG(RAND_bytes(bytes, int(sizeof(bytes))) == 1, "NO RANDOMNESS FOR A PUBLISHER TOKEN");
	return to_hex(bytes, sizeof(bytes));
}

std::string hash(const std::string &text)
{
	unsigned char digest[SHA256_DIGEST_LENGTH];
	SHA256(reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest);
	return to_hex(digest, sizeof(digest));
}

bool equal(const std::string &a, const std::string &b)
{
	// CRYPTO_memcmp reads the given length from both texts, so the sizes have to match first.
	return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

store::store(const std::string &path) : path_(path)
{
	std::string contents;
	// Without a file to read the store starts empty, and no name has an owner.
	if(!sys::read_file(path_, contents)) {
		return;
	}
	variant doc;
	try {
		doc = json::parse(contents, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "BROKEN PUBLISHER TOKEN FILE ", path_, ": ", e.message);
	}
	ASSERT_MSG(doc.is_map(), "BROKEN PUBLISHER TOKEN FILE ", path_, ": not a map");
	for(const auto &entry : doc.as_map()) {
		ASSERT_MSG(entry.first.is_string() && entry.second.is_string(), "BROKEN PUBLISHER TOKEN FILE ", path_,
		           ": an entry is not a name and a digest");
		digests_[entry.first.as_string()] = entry.second.as_string();
	}
}

bool store::has_owner(const std::string &name) const
{
	return digests_.count(name) != 0;
}

bool store::check(const std::string &name, const std::string &token) const
{
	const auto found = digests_.find(name);
	// The digest of whatever was given is compared, so the time taken
	// tells nothing about the stored one.
	return found != digests_.end() && equal(hash(token), found->second);
}

std::string store::issue(const std::string &name)
{
	const std::string token = make();
	// From here an earlier token of the name no longer matches. The clear token exists only in the
	// returned string and cannot be recovered from the digest.
	digests_[name] = hash(token);
	return token;
}

void store::forget(const std::string &name)
{
	digests_.erase(name);
}

std::string store::text() const
{
	variant_map_type doc;
	for(const auto &entry : digests_) {
		doc[variant(entry.first)] = variant(entry.second);
	}
	return variant(std::move(doc)).write_json(true);
}

bool store::save() const
{
	return sys::write_file(path_, text());
}
} // namespace publisher_token
