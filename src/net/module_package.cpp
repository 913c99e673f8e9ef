#include "net/module_package.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "core/asserts.hpp"
#include "core/base64.hpp"
#include "core/compress.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace module
{
namespace
{
const int BASE64_LINE = 64;
// How much of the block is unpacked at once.
const size_t UNPACK_PIECE = 64 * 1024;

std::string to_base64(const std::vector<char> &bytes)
{
	const std::vector<char> text = encode_base64(bytes, BASE64_LINE);
	return std::string(text.begin(), text.end());
}

// The description keys a package carries over from "module.cfg".
const char *const DESCRIPTION_KEYS[] = {"version", "name", "author", "description", "dependencies"};

// "module.cfg" of the folder, read as plain data like the loader reads it.
variant read_description(const std::string &path)
{
	std::string text;
	ASSERT_MSG(sys::read_file(path, text), "COULD NOT READ ", path);
	try {
		return json::parse(text, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		json::parse_error located = e;
		located.file_name = path;
		ASSERT_MSG(false, located.error_message());
	}
	return variant();
}

// One manifest entry, checked against the claimed block length.
struct package_file {
	std::string path;
	int64_t begin = 0, end = 0;
	std::string md5;
};

// The entries of the manifest in the order of their bytes in the block,
// each range inside the claimed block and no two ranges sharing a byte: so
// the files together are never more than the block, and each byte is
// unpacked and hashed once.
std::vector<package_file> checked_manifest(const variant &manifest, const std::string &folder, int64_t block_size)
{
	ASSERT_MSG(manifest.is_map() && !manifest.as_map().empty(), "MODULE PACKAGE HAS NO FILES");
	std::vector<package_file> files;
	for(const auto &entry : manifest.as_map()) {
		const std::string key = entry.first.is_string() ? entry.first.as_string() : entry.first.write_json();
		ASSERT_MSG(entry.first.is_string() && is_module_path_valid(key), "INVALID PATH IN MODULE: ", key);
	}
	for(const auto &entry : manifest.as_map()) {
		package_file file;
		file.path = entry.first.as_string();
		const variant &info = entry.second;
		const variant *begin = info.is_map() ? info.get_attr_ptr(variant("begin")) : nullptr;
		const variant *size = info.is_map() ? info.get_attr_ptr(variant("size")) : nullptr;
		const variant *md5 = info.is_map() ? info.get_attr_ptr(variant("md5")) : nullptr;
		ASSERT_MSG(begin && begin->is_int() && size && size->is_int() && md5 && md5->is_string(),
		           "INVALID MANIFEST ENTRY FOR ", folder + file.path, ": ", info.write_json(false));
		file.begin = begin->as_int();
		file.end = file.begin + size->as_int();
		ASSERT_MSG(0 <= file.begin && file.begin <= file.end && file.end <= block_size, "INVALID PATH INDEXES FOR ",
		           folder + file.path, ": ", file.begin, ",", file.end, " / ", block_size);
		file.md5 = md5->as_string();
		files.push_back(file);
	}
	std::stable_sort(files.begin(), files.end(),
	                 [](const package_file &a, const package_file &b) { return a.begin < b.begin; });
	// An empty file shares no byte with anything, wherever it begins.
	const package_file *last = nullptr;
	for(const package_file &file : files) {
		if(file.begin == file.end) {
			continue;
		}
		ASSERT_MSG(!last || last->end <= file.begin, "OVERLAPPING PATH INDEXES FOR ", folder + last->path, " AND ",
		           folder + file.path, ": ", last->begin, ",", last->end, " AND ", file.begin, ",", file.end);
		last = &file;
	}
	return files;
}

// Hands a file's bytes on as they are unpacked: the file, where in it they
// go, and the bytes (a file of no bytes is handed on once, with none).
typedef std::function<void(const package_file &, int64_t, const char *, size_t)> file_sink;
} // namespace

// What unpacking needs of a package, out of its document, after the checks
// that cost no more than reading the document: the claimed length against
// the compressed data and the package size limit, and the manifest against
// the claimed length.
struct package_check::plan {
	std::string folder;
	std::vector<char> compressed;
	int data_size = 0;
	std::vector<package_file> files;
};

namespace
{
std::unique_ptr<package_check::plan> make_plan(const variant &package, const std::string &folder)
{
	ASSERT_MSG(package.is_map(), "MODULE PACKAGE IS NOT A MAP");
	std::unique_ptr<package_check::plan> plan(new package_check::plan);
	plan->folder = folder;
	const variant data = package["data"];
	ASSERT_MSG(data.is_string(), "MODULE PACKAGE HAS NO DATA");
	const std::string &text = data.as_string();
	plan->data_size = package["data_size"].as_int();
	plan->compressed = decode_base64(std::vector<char>(text.begin(), text.end()));
	const int data_size = plan->data_size;
	ASSERT_MSG(data_size >= 0 && uint64_t(data_size) <= uint64_t(plan->compressed.size()) * ZLIB_MAX_EXPANSION,
	           "MODULE PACKAGE CLAIMS ", data_size, " BYTES FROM ", plan->compressed.size(), " COMPRESSED BYTES");
	const uint64_t limit = preferences::max_package_size();
	ASSERT_MSG(uint64_t(data_size) <= limit, "MODULE PACKAGE UNPACKS TO ", data_size, " BYTES, OVER THE LIMIT OF ",
	           limit, " BYTES (--max-package-size)");
	plan->files = checked_manifest(package["manifest"], folder, data_size);
	return plan;
}

// Unpacks the block in the order of its bytes, a piece at a time, into the
// sink: each file's md5 is checked once its bytes have all gone there, and
// the data must hold exactly the claimed length. Holds the compressed data
// and one piece, never the block.
void unpack(const package_check::plan &plan, const file_sink &sink)
{
	zlib_inflater inflater(plan.compressed.data(), plan.compressed.size());
	std::vector<char> piece(UNPACK_PIECE);
	int64_t at = 0;
	// Reads up to `wanted` more bytes of the block into the piece.
	const auto next = [&](int64_t wanted) {
		const size_t n = inflater.read(piece.data(), size_t(std::min<int64_t>(wanted, int64_t(piece.size()))));
		ASSERT_MSG(n > 0, "FAILED TO DECOMPRESS ", plan.compressed.size(), " BYTES OF DATA TO EXPECTED ",
		           plan.data_size, " BYTES: OUTPUT ", at);
		at += int64_t(n);
		return n;
	};
	for(const package_file &file : plan.files) {
		while(at < file.begin) {
			next(file.begin - at);
		}
		md5::context digest;
		md5::init(digest);
		if(file.begin == file.end) {
			sink(file, 0, nullptr, 0);
		}
		for(int64_t offset = 0; file.begin + offset < file.end;) {
			const size_t n = next(file.end - file.begin - offset);
			md5::update(digest, reinterpret_cast<const unsigned char *>(piece.data()), n);
			sink(file, offset, piece.data(), n);
			offset += int64_t(n);
		}
		const std::string found = md5::final_hex(digest);
		ASSERT_MSG(found == file.md5, "MD5 MISMATCH FOR ", plan.folder + file.path, ": ", file.md5, " IN MANIFEST, ",
		           found, " IN DATA");
	}
	while(at < plan.data_size) {
		next(plan.data_size - at);
	}
	char spare;
	ASSERT_MSG(inflater.read(&spare, 1) == 0, "Insufficient space in output buffer");
}

void unpack(const variant &package, const std::string &folder, const file_sink &sink)
{
	unpack(*make_plan(package, folder), sink);
}

// A name for a hidden sibling of the target that nothing else uses:
// "." + base + "." + kind + "-" + this process's id + "-" + a random number.
std::string unused_sibling(const std::string &parent, const std::string &base, const char *kind)
{
	std::random_device random;
	for(;;) {
		const std::string path = parent + "/." + base + "." + kind + "-" + std::to_string(::getpid()) + "-" +
		                         std::to_string(random() % 1000000000u);
		if(!sys::file_exists(path) && !sys::is_directory(path)) {
			return path;
		}
	}
}

// True when the name is one of unused_sibling's (of any module) whose
// process has ended, or of the form without a process id that earlier
// versions used: left by an installation that was killed.
bool is_stale_sibling(const std::string &name)
{
	for(const char *kind : {".install-", ".old-"}) {
		const size_t at = name.find(kind, 1);
		if(name[0] != '.' || at == std::string::npos || !is_valid_module_id(name.substr(1, at - 1))) {
			continue;
		}
		const std::string rest = name.substr(at + std::strlen(kind));
		const size_t dash = rest.find('-');
		const std::string pid = rest.substr(0, dash);
		if(pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
			return false;
		}
		if(dash == std::string::npos) {
			return true;
		}
		const long process = std::strtol(pid.c_str(), nullptr, 10);
		return process > 0 && process != ::getpid() && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
	}
	return false;
}

// Removes the staging and set-aside folders that killed installations left
// in the parent folder.
void remove_stale_siblings(const std::string &parent)
{
	std::error_code error;
	for(std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
		const std::string name = it->path().filename().string();
		if(is_stale_sibling(name) && it->is_directory(error) && !it->is_symlink(error)) {
			std::cerr << "REMOVING " << parent << "/" << name << ", LEFT BY AN INSTALLATION THAT DID NOT END\n";
			sys::remove_directory_tree(parent + "/" + name);
		}
	}
}

// Removes a folder that is ours, or a link standing where it was.
void remove_tree_or_link(const std::string &path)
{
	if(!sys::remove_directory_tree(path)) {
		sys::remove_file(path);
	}
}

// True when the folder is a module root or holds one (links followed), so
// that replacing it would remove every module below.
bool holds_module_root(const std::string &folder)
{
	std::error_code error;
	const std::filesystem::path canonical_folder = std::filesystem::weakly_canonical(folder, error);
	if(error) {
		return true;
	}
	for(const std::string &root : get_module_roots()) {
		const std::filesystem::path canonical_root = std::filesystem::weakly_canonical(root, error);
		if(error) {
			return true;
		}
		const auto mismatch = std::mismatch(canonical_folder.begin(), canonical_folder.end(), canonical_root.begin(),
		                                    canonical_root.end());
		if(mismatch.first == canonical_folder.end()) {
			return true;
		}
	}
	return false;
}

// Puts the complete folder `staged` where `target` is. Whatever stands
// there (an older installation, a link) is moved aside first and removed
// only once the new folder is in place; should that fail, it comes back.
bool replace_folder(const std::string &staged, const std::string &target, const std::string &parent,
                    const std::string &base)
{
	if(sys::rename_file(staged, target) == 0) {
		return true;
	}
	const std::string old = unused_sibling(parent, base, "old");
	if(sys::rename_file(target, old) != 0) {
		return false;
	}
	if(sys::rename_file(staged, target) != 0) {
		sys::rename_file(old, target);
		return false;
	}
	remove_tree_or_link(old);
	return true;
}
} // namespace

variant build_package(const std::string &id)
{
	check_module_id(id);
	const std::string dir = "modules/" + id;
	ASSERT_MSG(sys::file_exists(dir), "COULD NOT FIND PATH: ", dir);

	std::vector<std::string> files;
	get_files_recursive(dir, files);
	std::vector<char> block;
	variant_map_type manifest;
	for(const std::string &path : files) {
		std::cerr << "processing " << path << "...\n";
		const std::string relative = path.substr(dir.size() + 1);
		ASSERT_MSG(is_module_path_valid(relative), "INVALID PATH IN MODULE: ", relative);
		ASSERT_MSG(sys::path_resolves_inside(path, dir), "FILE OUTSIDE THE MODULE: ", path);
		std::string contents;
		ASSERT_MSG(sys::read_file(path, contents), "COULD NOT READ ", path);
		ASSERT_MSG(contents.size() <= size_t(INT_MAX) - block.size(), "MODULE TOO LARGE TO PACKAGE: ", dir);
		variant_map_type entry;
		entry[variant("begin")] = variant(int(block.size()));
		entry[variant("size")] = variant(int(contents.size()));
		entry[variant("md5")] = variant(md5_hex_digest(contents));
		manifest[variant(relative)] = variant(std::move(entry));
		block.insert(block.end(), contents.begin(), contents.end());
	}

	const std::string description_path = dir + "/module.cfg";
	const variant description = read_description(description_path);
	ASSERT_MSG(description.is_map() && description["version"].is_list(), "IN ", description_path,
	           " THERE MUST BE A VERSION NUMBER GIVEN AS A LIST OF INTEGERS");

	std::cerr << "compressing data: " << block.size() << "...\n";
	const std::vector<char> compressed = zlib_compress(block);
	std::cerr << "COMPRESSED " << block.size() << " TO " << compressed.size() << "\n";

	variant_map_type package;
	package[variant("id")] = variant(id);
	for(const char *key : DESCRIPTION_KEYS) {
		package[variant(key)] = description[key];
	}
	package[variant("manifest")] = variant(std::move(manifest));
	package[variant("data")] = variant(to_base64(compressed));
	package[variant("data_size")] = variant(int(block.size()));

	const variant icon = description["icon"];
	if(!icon.is_null()) {
		const std::string name = icon.is_string() ? icon.as_string() : icon.write_json(false);
		ASSERT_MSG(icon.is_string() && is_module_path_valid(name), "INVALID ICON PATH IN MODULE: ", name);
		const std::string icon_path = dir + "/images/" + name;
		ASSERT_MSG(sys::file_exists(icon_path), "COULD NOT FIND ICON: ", icon_path);
		ASSERT_MSG(sys::path_resolves_inside(icon_path, dir), "FILE OUTSIDE THE MODULE: ", icon_path);
		std::string bytes;
		ASSERT_MSG(sys::read_file(icon_path, bytes), "COULD NOT READ ", icon_path);
		package[variant("icon")] = variant(encode_base64(bytes, BASE64_LINE));
	}
	// The self-test: the package unpacks, with every check of installing,
	// to exactly the bytes read.
	variant result(std::move(package));
	std::vector<char> unpacked(block.size());
	unpack(result, dir + "/", [&](const package_file &file, int64_t offset, const char *bytes, size_t n) {
		std::copy(bytes, bytes + n, unpacked.begin() + file.begin + offset);
	});
	ASSERT_MSG(unpacked == block, "COMPRESS/DECOMPRESS BROKEN");
	return result;
}

bool is_module_path_valid(const std::string &path)
{
	if(path.empty() || !c_isalnum(path[0]) || path.find("..") != std::string::npos ||
	   path.find("//") != std::string::npos || path.find("/.") != std::string::npos || path.back() == '/') {
		return false;
	}
	for(char c : path) {
		if(!c_isalnum(c) && c != '.' && c != '-' && c != '/' && c != '_') {
			return false;
		}
	}
	return true;
}

bool is_glob_key(const std::string &key)
{
	return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
		       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
	       });
}

package_check::package_check(const variant &package) : plan_(make_plan(package, "")) {}

package_check::~package_check() = default;

void package_check::run() const
{
	unpack(*plan_, [](const package_file &, int64_t, const char *, size_t) {});
}

void check_package_id(const variant &package, const std::string &id)
{
	ASSERT_MSG(package.is_map(), "MODULE PACKAGE IS NOT A MAP");
	const variant own = package["id"];
	ASSERT_MSG(own.is_string() && own.as_string() == id, "THE PACKAGE IS OF MODULE ", own.write_json_for_message(),
	           ", NOT OF ", id);
}

void install_package(const variant &package, const std::string &folder)
{
	ASSERT_MSG(package.is_map(), "MODULE PACKAGE IS NOT A MAP");
	const variant data = package["data"];
	std::cerr << "DATA: " << (data.is_string() ? data.as_string().size() : 0) << " " << package["data_size"].as_int()
	          << "\n";

	// The folder is a root + "/" + module id + "/": the id passes the one id
	// rule, so an empty one can never make the root itself the target.
	ASSERT_MSG(!folder.empty() && folder.back() == '/', "INVALID MODULE INSTALL FOLDER: ", folder);
	const std::string target = folder.substr(0, folder.size() - 1);
	const std::string::size_type slash = target.rfind('/');
	const std::string parent = slash == std::string::npos ? "." : target.substr(0, slash);
	const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
	ASSERT_MSG(is_valid_module_id(base), "ILLEGAL MODULE ID: ", base);
	ASSERT_MSG(!holds_module_root(target), "INVALID MODULE INSTALL FOLDER: ", folder);

	remove_stale_siblings(parent);
	const std::string staged = unused_sibling(parent, base, "install");
	// Each file goes to disk as it is unpacked; the staged folder is synced
	// once, before it takes the target's place.
	sys::file_appender out;
	const package_file *current = nullptr;
	try {
		unpack(package, folder, [&](const package_file &file, int64_t, const char *bytes, size_t n) {
			if(current != &file) {
				ASSERT_MSG(out.close(), "COULD NOT WRITE FILE ", folder + current->path);
				current = &file;
				std::cerr << "CREATING FILE AT " << folder << file.path << "\n";
				ASSERT_MSG(out.open(staged + "/" + file.path), "COULD NOT WRITE FILE ", folder + file.path);
			}
			ASSERT_MSG(out.append(bytes, n), "COULD NOT WRITE FILE ", folder + file.path);
		});
		ASSERT_MSG(out.close(), "COULD NOT WRITE FILE ", folder + current->path);
		ASSERT_MSG(sys::sync_file_system(staged), "COULD NOT WRITE THE INSTALLED MODULE TO DISK: ", folder);
	} catch(...) {
		(void)out.close();
		sys::remove_directory_tree(staged);
		throw;
	}
	if(!replace_folder(staged, target, parent, base)) {
		sys::remove_directory_tree(staged);
		ASSERT_MSG(false, "COULD NOT MOVE THE INSTALLED MODULE INTO ", folder);
	}
	sys::sync_directory(parent);
}
} // namespace module
