#include "values/checksum.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "core/module.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
const char SIGNATURE_FILE[] = "./signature.cfg";

// Filled by the manager before any other thread reads documents; read-only
// afterwards.
std::map<std::string, std::string> &digest_table()
{
	static std::map<std::string, std::string> table;
	return table;
}

std::string &data_signature()
{
	static std::string signature;
	return signature;
}

std::atomic<bool> &verified_flag()
{
	static std::atomic<bool> verified(false);
	return verified;
}

// Loads the table; false when the file is missing, unreadable, malformed or
// not a map of strings.
[[nodiscard]] bool load_signature_file(std::map<std::string, std::string> &table)
{
	// A signature file is a plain map of strings: it is read without the
	// preprocessor, so that it can neither run formulas nor pull in other
	// files.
	const variant doc = json::parse_from_file(SIGNATURE_FILE, json::JSON_PARSE_PLAIN);
	if(!doc.is_map()) {
		return false;
	}
	const std::vector<std::string> paths = doc.get_keys().as_list_string();
	const std::vector<std::string> digests = doc.get_values().as_list_string();
	ASSERT_EQ(paths.size(), digests.size());
	for(size_t i = 0; i != paths.size(); ++i) {
		table[paths[i]] = digests[i];
	}
	return true;
}

std::string collapse_slashes(const std::string &path)
{
	std::string out;
	out.reserve(path.size());
	for(const char c : path) {
		if(c != '/' || out.empty() || out.back() != '/') {
			out.push_back(c);
		}
	}
	return out;
}

// Ends the verified session; only the call that ends it reports.
void mark_unverified(const std::string &report)
{
	if(verified_flag().exchange(false)) {
		std::cerr << report;
	}
}
} // namespace

checksum_manager::checksum_manager()
{
	verified_flag() = false;
	digest_table().clear();
	data_signature() = md5_hex_digest(sys::read_file(SIGNATURE_FILE));
	// Whatever is wrong with the file, the run goes on unverified.
	bool loaded = false;
	try {
		assert_recover_scope recover;
		loaded = load_signature_file(digest_table());
	} catch(const json::parse_error &) {
		// The reader and the value layer report their own errors.
	} catch(const validation_failure_exception &) {
	} catch(...) {
		std::cerr << "signature file not used\n";
	}
	verified_flag() = loaded;
}

checksum_manager::~checksum_manager()
{
	std::cerr << "EXITING WITH " << (verified_flag() ? "VERIFIED" : "UNVERIFIED") << " SESSION\n";
}

void verify_data_file(const std::string &path, const std::string &contents)
{
	if(!verified_flag()) {
		return;
	}
	const std::string name = collapse_slashes(path);
	if(name.size() <= 4 || !string_starts_with(name, "data/")) {
		return;
	}
	const auto listed = digest_table().find(name);
	if(listed == digest_table().end()) {
		// An empty text is what reading a file that is not there gives.
		if(!contents.empty()) {
			mark_unverified("UNVERIFIED NEW FILE: " + name + "\n");
		}
		return;
	}
	if(md5_hex_digest(contents) != listed->second) {
		mark_unverified("UNVERIFIED FILE: " + name + " (((" + contents + ")))\n");
	}
}

bool is_verified_session()
{
	return verified_flag();
}

const std::string &get_data_signature()
{
	return data_signature();
}

void sign_directory(const std::string &dir, std::map<std::string, std::string> &digests)
{
	std::vector<std::string> files, dirs;
	module::get_files_in_dir(dir, &files, &dirs, 1);
	// A name found under several module roots is the same file to sign (the
	// lookup below reads the top copy): visiting it once keeps deep trees
	// from being walked again for every root.
	files.erase(std::unique(files.begin(), files.end()), files.end());
	dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
	for(const std::string &sub : dirs) {
		sign_directory(dir + "/" + sub, digests);
	}
	for(const std::string &file : files) {
		const std::string path = dir + "/" + file;
		const std::string contents = sys::read_file(module::map_file(path));
		ASSERT_MSG(!contents.empty(), "COULD NOT READ " + path);
		digests[path] = md5_hex_digest(contents);
	}
}

namespace
{
UTILITY(sign_game_data)
{
	std::map<std::string, std::string> digests;
	sign_directory("data", digests);
	variant_map_type doc;
	for(const auto &entry : digests) {
		doc[variant(entry.first)] = variant(entry.second);
	}
	ASSERT_MSG(sys::write_file("signature.cfg", variant(std::move(doc)).write_json(true)),
	           "COULD NOT WRITE signature.cfg");
}
} // namespace
