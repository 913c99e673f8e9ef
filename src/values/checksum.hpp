#pragma once
// Data-file signatures: whether the data documents this run reads are
// exactly the ones that were signed.
//
// "signature.cfg" in the working directory maps each data file path
// ("data/...") to the MD5 digest of its contents; the utility
// "sign_game_data" writes it. The run is a verified session from the moment
// a well-formed signature file is loaded until the first document read from
// under "data/" differs from (or is missing from) its listing.
//
// The verdict is a consistency hint, not a proof: anyone can write a
// signature file, so nothing may grant trust or privileges on it. A missing
// or malformed signature file never stops the program; the session is then
// simply unverified.

#include <map>
#include <string>

// Loads the signature file; the one instance lives for the whole run, and
// reports the verdict on standard error when it ends.
class checksum_manager
{
public:
	checksum_manager();
	~checksum_manager();
	checksum_manager(const checksum_manager &) = delete;
	checksum_manager &operator=(const checksum_manager &) = delete;
};

// Compares a document about to be parsed with its signed digest. Any thread
// may call it.
void verify_data_file(const std::string &path, const std::string &contents);

bool is_verified_session();
// The digest of the signature file's text (of the empty text without one).
const std::string &get_data_signature();

// Adds path -> digest for every file under the directory, across every
// module. Fails an assertion on a file it cannot read.
void sign_directory(const std::string &dir, std::map<std::string, std::string> &digests);
