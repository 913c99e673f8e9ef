#pragma once
// Module packages: a whole module folder as one document, the form in which
// modules are uploaded to and downloaded from the module server.
//
// The document holds the description keys of the module's "module.cfg"
// ("id", "version", "name", "author", "description", "dependencies"), a
// "manifest" that maps each file's path in the module to its "begin",
// "size" and "md5" in the data block, the block itself as "data" (zlib,
// then base64 with a newline every 64 characters), its length "data_size"
// and, when "module.cfg" names one, the "icon" file in base64.
//
// A package is outside input, checked the same way wherever it is read
// (the module server, the game, the install utility): every path
// (module::is_module_path_valid), every range against the claimed block
// length, no two ranges sharing a byte, the claimed length against what
// the compressed data can hold and against preferences::max_package_size(),
// and every file's md5. The block is unpacked a piece at a time, never
// held whole; installing writes each file as it comes into a hidden folder
// beside the target (".<id>.install-<process>-<n>"), syncs that folder to
// disk once and only then lets it replace the target: a bad package leaves
// an installed module as it was. Folders that killed installations left
// there are removed by the next installation. Failures are assertions.

#include <memory>
#include <string>

class variant;

namespace module
{
// The package of the folder "modules/" + id. Fails on a missing folder, a
// file that cannot be read or lies (through links) outside the folder, a
// path that installing would refuse, a "module.cfg" whose "version" is not
// a list, and a named icon missing from "images/". Before it is returned
// the package is unpacked again with every check of installing and must
// give back the bytes read.
variant build_package(const std::string &id);

// A path a package may hold: not empty, beginning with a letter or digit,
// made of letters, digits, '.', '-', '_' and '/', with no ".." anywhere, no
// empty folder name and no name beginning with '.'.
bool is_module_path_valid(const std::string &path);

// A glob key, the name under which the module server keeps an icon: the 32
// hexadecimal digits of the md5 digest of its bytes.
bool is_glob_key(const std::string &key);

// Every check of installing, writing nothing: the package's paths, ranges,
// data and md5s are sound. Fails an assertion otherwise. Its cost grows
// with the package's unpacked size (at most the package size limit), not
// with the number or the ranges of its entries.
//
// In two steps, for a server that unpacks away from its serving thread.
// Making it takes what unpacking needs out of the document and makes the
// checks that cost no more than reading it (paths, ranges, sizes); run
// unpacks and hashes. Run touches neither the document nor any shared
// state, so another thread may run it.
class package_check
{
public:
	explicit package_check(const variant &package);
	~package_check();
	package_check(const package_check &) = delete;
	package_check &operator=(const package_check &) = delete;
	void run() const;

	struct plan;

private:
	std::unique_ptr<plan> plan_;
};

// A package that came as module `id`: a map whose own "id" is that id.
// Fails an assertion naming both otherwise.
void check_package_id(const variant &package, const std::string &id);

// Installs the package as the folder `folder`, a root + "/" + module id +
// "/" (the id a valid module id): afterwards it holds exactly the package's
// files.
void install_package(const variant &package, const std::string &folder);
} // namespace module
