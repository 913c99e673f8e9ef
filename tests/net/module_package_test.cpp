/*
 * Builds module packages from folders in a scratch directory, installs them and compares what
 * lands on disk byte for byte. Files are joined into one block beside a manifest of ranges and
 * digests, the block is compressed and encoded, and installation undoes this into a target folder.
 * Some tests start from real folders, others from documents written by hand so that a single claim
 * in them can be false. Refused installations are followed by checks that the module installed
 * before is unchanged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base64.hpp"
#include "core/compress.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "net/http_client.hpp"
#include "net/module_package.hpp"
#include "net/web_server.hpp"
#include "support/module_dir.hpp"
#include "support/polled_request.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

namespace
{
using test_support::failure_of;
using value_test::failure_body;
using strings = std::vector<std::string>;
using file_map = std::map<std::string, std::string>;

// The scratch folder is also the current directory: the tests pass the same relative paths, such
// as modules/link, to file(), to symlink() and to a Python script.
class ModulePackages : public test_support::module_dir
{
protected:
	// Ends the capture that SetUp began. One must be open at this point, so a test that reads the
	// log midway has to start another.
	void TearDown() override
	{
		::testing::internal::GetCapturedStderr();
		module_dir::TearDown();
	}
	void SetUp() override
	{
		// The base class is set up before the capture starts and torn down after it ends, so the
		// capture lies wholly within the life of the scratch folder.
		module_dir::SetUp();
		// The building and installing steps print a line each.
		::testing::internal::CaptureStderr();
	}

	// Every file below the folder, by relative path, hidden ones too.
	file_map files_under(const std::string &dir)
	{
		file_map found;
		// Only regular files are listed: an empty folder or a symbolic link left by an
		// installation does not show in the map. The quotes keep a folder name with spaces in one
		// piece.
		const std::string listing = test_support::command_output("cd '" + dir + "' && find . -type f | sort");
		std::string::size_type start = 0;
		while(start < listing.size()) {
			const std::string::size_type end = listing.find('\n', start);
			// Each line reads "./path", so two characters are skipped. For "./a/z" the newline is
			// at 5 and substr(2, 3) gives "a/z".
			const std::string path = listing.substr(start + 2, end - start - 2);
			found[path] = test_support::file_contents(dir + "/" + path);
			start = end + 1;
		}
		return found;
	}
	// The names in the downloaded-modules root, hidden ones too.
	std::string dlc_entries() { return test_support::command_output("ls -A '" + dlc() + "'"); }
	// The closing slash belongs to the form install_package() takes;
	// WriteFailureKeepsTheInstalledModule shows the same path refused without it.
	std::string installed(const std::string &id) const { return dlc() + "/" + id + "/"; }
};

// A package by hand: the manifest as written, the block compressed and
// encoded as the engine does it, its claimed length.
variant crafted(const std::string &manifest, const std::string &block, long long data_size)
{
	// The block is taken as it is and data_size is not derived from it, so a caller can claim more
	// or fewer bytes than the block really unpacks to.
	const std::vector<char> bytes(block.begin(), block.end());
	const std::vector<char> text = encode_base64(zlib_compress(bytes), 64);
	// The manifest is pasted in unparsed, which lets a case hold bare keys, single quotes or
	// values of the wrong type. The encoded text goes through write_json() to become a proper JSON
	// string.
	return json::parse("{manifest: " + manifest +
	                       ", data: " + variant(std::string(text.begin(), text.end())).write_json() +
	                       ", data_size: " + std::to_string(data_size) + "}",
	                   json::JSON_PARSE_PLAIN);
}

std::string entry(long long begin, long long size, const std::string &bytes)
{
	// The digest is that of the bytes passed in, not of the range in the block. A mismatch is made
	// by passing other bytes, as with "tampered!!!" for a range that holds "module.cfg!".
	return "{begin: " + std::to_string(begin) + ", size: " + std::to_string(size) + ", md5: '" + md5_hex_digest(bytes) +
	       "'}";
}

// Stores uploaded packages and hands them out as the module server does:
// the upload's "module" written again as indented JSON, the download reply
// put together around that text.
class package_store : public http::web_server
{
public:
	using http::web_server::web_server;

	void handle_post(socket_ptr socket, variant doc, const header_map &) override
	{
		// Only the "module" part is kept; the "type" beside it in the upload is not looked at.
		const variant package = doc["module"];
		// Keyed by the package's own id, so a later upload with the same id replaces the earlier
		// one.
		stored_[package["id"].as_string()] = package.write_json(true);
		send_msg(socket, "application/json", "{\"status\": \"ok\"}", "");
	}
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override
	{
		const auto id = args.find("module_id");
		// A request without module_id and one with an unknown id both end up as end(), so the
		// single test below answers either with a 404 and never reads a missing argument.
		const auto found = id == args.end() ? stored_.end() : stored_.find(id->second);
		if(url != "/download_module" || found == stored_.end()) {
			send_404(socket);
			return;
		}
		// The keys status and module are bare here, which strict JSON does not allow, so the reply
		// has to be read by a parser that takes them, as json::parse does.
		send_msg(socket, "application/json", "{\nstatus: \"ok\",\nmodule: " + found->second + "\n}", "");
	}

private:
	// Package text by module id, kept in memory for the life of the server.
	std::map<std::string, std::string> stored_;
};

TEST_F(ModulePackages, PathRule)
{
	// Every part starts with a letter or digit and goes on with letters, digits, '.', '_' or '-'.
	// A leading digit and a last part without an extension are both fine.
	for(const char *path :
	    {"module.cfg", "data/objects/foo.cfg", "data/a.b/c-d_e.cfg", "images/icon.png", "9.cfg", "a/b/c/d"}) {
		EXPECT_TRUE(module::is_module_path_valid(path)) << path;
	}
	// Dots are refused at the start of a part and when doubled, so "a..b" fails although it names
	// no parent folder. The last entry is a letter outside ASCII in UTF-8.
	for(const char *path : {"", "../x", "a/../b", "a..b", "..", "/etc/passwd", "./x", ".hidden", "a/.hidden", "a//b",
	                        "a/", "a\\b", "c:x", "a b", "-x", "_x", "a\nb", "\xc3\xa9"}) {
		EXPECT_FALSE(module::is_module_path_valid(path)) << path;
	}
}

// Files in subfolders first, each folder sorted, hidden names left out; the
// bytes come back the same after the document is written and read again, as
// the module server stores it, and a second installation replaces the first.
TEST_F(ModulePackages, RoundTrip)
{
	// A fixed seed gives the same bytes in each run, so a failure can be repeated.
	std::mt19937 rng(7);
	std::string binary;
	// Every byte value occurs at least once, null and line breaks among them, so a step that
	// treated the contents as text would show up in the comparison.
	for(int c = 0; c < 256; ++c) {
		binary += char(c);
	}
	binary += test_support::random_bytes(rng, 70001);
	const file_map module_files = {
	    {"module.cfg", "{id: 'm', version: [1, 0, 2], name: 'M', author: 'A', dependencies: ['x']}"},
	    {"data/objects/deep/a.cfg", "{a: 1}"},
	    {"data/empty.cfg", ""},
	    {"images/bin.png", binary},
	    {"z.txt", "last"},
	};
	for(const auto &f : module_files) {
		file("modules/m/" + f.first, f.second);
	}
	// Neither hidden file is in module_files or in the expected order: one sits in a hidden
	// folder, the other is a hidden name in an ordinary folder.
	file("modules/m/.git/config", "secret");
	file("modules/m/data/.swp", "secret");

	const variant package = module::build_package("m");
	EXPECT_EQ(package["id"].as_string(), "m");
	EXPECT_EQ(package["version"].write_json(false), "[1,0,2]");
	EXPECT_EQ(package["name"].as_string(), "M");
	EXPECT_EQ(package["author"].as_string(), "A");
	EXPECT_TRUE(package["description"].is_null());
	EXPECT_EQ(package["dependencies"].write_json(false), "[\"x\"]");
	EXPECT_FALSE(package.has_key("icon"));
	const strings order = {"data/objects/deep/a.cfg", "data/empty.cfg", "images/bin.png", "module.cfg", "z.txt"};
	// Files lie end to end without gaps, so each begins where the sizes before it add up to. "{a:
	// 1}" takes 6 bytes and the empty file none, so images/bin.png begins at 6 and, being 70257
	// bytes long, puts module.cfg at 70263.
	int begin = 0;
	for(const std::string &path : order) {
		const variant info = package["manifest"][variant(path)];
		EXPECT_EQ(info["begin"].as_int(), begin) << path;
		EXPECT_EQ(info["size"].as_int(), int(module_files.at(path).size())) << path;
		EXPECT_EQ(info["md5"].as_string(), md5_hex_digest(module_files.at(path))) << path;
		begin += info["size"].as_int();
	}
	// The loop only looks up expected names; equal counts show that the manifest has no others,
	// such as the hidden files.
	EXPECT_EQ(package["manifest"].as_map().size(), order.size());
	EXPECT_EQ(package["data_size"].as_int(), begin);
	const std::string data = package["data"].as_string();
	// The encoded text is broken into lines of 64 characters, so the first line break is at index
	// 64.
	EXPECT_EQ(data.find('\n'), 64u);

	// This file is not in the package, so it survives only if installation merges into the old
	// folder instead of replacing it.
	file(installed("m") + "stale.cfg", "from an older version");
	const variant stored = json::parse(package.write_json(), json::JSON_PARSE_PLAIN);
	module::install_package(stored, installed("m"));
	EXPECT_EQ(files_under(installed("m")), module_files);
	// The root holds the module alone: neither the staging folder nor the replaced version is left
	// beside it.
	EXPECT_EQ(dlc_entries(), "m\n");
	// Reading the log closes the capture, which is why a new one is started at the end of the test
	// for TearDown to close.
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("processing modules/m/images/bin.png...\n"), std::string::npos) << log;
	// The line gives the length of the encoded text first and the unpacked size second.
	EXPECT_NE(log.find("DATA: " + std::to_string(data.size()) + " " + std::to_string(begin) + "\n"), std::string::npos);
	EXPECT_NE(log.find("CREATING FILE AT " + installed("m") + "data/empty.cfg\n"), std::string::npos);
	::testing::internal::CaptureStderr();
}

// An independent decoder (Python's zlib and base64) reads the package.
TEST_F(ModulePackages, PythonDecodesAPackage)
{
	file("modules/p/module.cfg", "{version: [2], icon: 'icon.png'}");
	// The length is passed because the bytes contain a null; without it the string would stop
	// there with 8 bytes instead of 10.
	file("modules/p/images/icon.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
	file("modules/p/sub/empty", "");
	file("package.json", module::build_package("p").write_json());
	// Entries are sorted by begin, so the printed order is that of the bytes in the block: 0 for
	// the icon, 10 for module.cfg and 42 for the empty file.
	const std::string script = "import base64, hashlib, json, zlib\n"
	                           "p = json.load(open('package.json'))\n"
	                           "block = zlib.decompress(base64.b64decode(p['data']))\n"
	                           "assert len(block) == p['data_size']\n"
	                           "for path, e in sorted(p['manifest'].items(), key=lambda i: i[1]['begin']):\n"
	                           "    data = block[e['begin']:e['begin'] + e['size']]\n"
	                           "    assert hashlib.md5(data).hexdigest() == e['md5'], path\n"
	                           "    assert data == open('modules/p/' + path, 'rb').read(), path\n"
	                           "    print(path, len(data))\n"
	                           "print(base64.b64decode(p['icon']) == open('modules/p/images/icon.png', 'rb').read())\n";
	file("check.py", script);
	// Standard error is merged in, so a failed Python assert puts its traceback into the compared
	// text. The time limit keeps a stuck script from holding up the run.
	EXPECT_EQ(test_support::command_output("timeout 20 python3 check.py 2>&1"),
	          "images/icon.png 10\nmodule.cfg 32\nsub/empty 0\nTrue\n");
}

// A package goes up to a server on the server base and comes down again
// through the HTTP client, and installs the same bytes.
TEST_F(ModulePackages, TravelsThroughAServer)
{
	std::mt19937 rng(11);
	// Random bytes hardly compress and keep the transfer large, while the run of 'x' shrinks to
	// almost nothing. The escaped quotes in the description must survive being written and parsed
	// on both legs.
	const file_map module_files = {
	    {"module.cfg", "{version: [1, 4], name: 'Travelling', description: 'a \\\"quoted\\\" text'}"},
	    {"data/big.bin", test_support::random_bytes(rng, 300000)},
	    {"data/text.cfg", std::string(50000, 'x') + "\n"},
	};
	for(const auto &f : module_files) {
		file("modules/trip/" + f.first, f.second);
	}
	boost::asio::io_context io;
	// Port 0 lets the system pick a free port, which the client then asks for. Client and server
	// share one io_context, so polling it in a single thread moves both ends along.
	package_store server(io, 0);
	http_client client("127.0.0.1", std::to_string(server.local_endpoint().port()), -1, &io);
	const auto transfer = [&](const std::string &method_path, const std::string &body) {
		return test_support::polled_request(client, io, method_path, body);
	};

	variant_map_type upload;
	upload[variant("type")] = variant("upload_module");
	upload[variant("module")] = module::build_package("trip");
	// The upload is written out indented and must come back accepted before the download is asked
	// for, since the store knows the id only from then on.
	EXPECT_EQ(transfer("POST /module_upload", variant(std::move(upload)).write_json(true)), "{\"status\": \"ok\"}");
	const variant reply = json::parse(transfer("GET /download_module?module_id=trip", ""), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(reply["status"].as_string(), "ok");
	EXPECT_EQ(reply["module"]["description"].as_string(), "a \"quoted\" text");
	module::install_package(reply["module"], installed("trip"));
	EXPECT_EQ(files_under(installed("trip")), module_files);
}

TEST_F(ModulePackages, BuildFailures)
{
	// Each folder carries one fault, so the message can be tied to a single check.
	file("modules/str/module.cfg", "{version: '1.0'}");
	file("modules/icon/module.cfg", "{version: [1], icon: 'missing.png'}");
	file("modules/up/module.cfg", "{version: [1], icon: '../../secret.png'}");
	file("secret.png", "x");
	file("modules/bad/module.cfg", "{version: [1]");
	file("modules/space/module.cfg", "{version: [1]}");
	file("modules/space/a b.cfg");
	file("modules/link/module.cfg", "{version: [1]}");
	// A link inside the module to a file outside it: its name passes the path rule, so it is where
	// the link leads that has to be noticed.
	GTEST_ASSERT_EQ(::symlink("/etc/passwd", "modules/link/passwd"), 0);
	// The module "nope" is never made. "../x" fails on the id itself and not as a missing path, so
	// the id is judged before the folder is looked for.
	const std::pair<const char *, std::string> cases[] = {
	    {"nope", "COULD NOT FIND PATH: modules/nope"},
	    {"str", "IN modules/str/module.cfg THERE MUST BE A VERSION NUMBER GIVEN AS A LIST OF INTEGERS"},
	    {"icon", "COULD NOT FIND ICON: modules/icon/images/missing.png"},
	    {"up", "INVALID ICON PATH IN MODULE: ../../secret.png"},
	    {"bad", "PARSE ERROR: modules/bad/module.cfg: line 1 col 15: Unexpected end of input"},
	    {"space", "INVALID PATH IN MODULE: a b.cfg"},
	    {"link", "FILE OUTSIDE THE MODULE: modules/link/passwd"},
	    {"../x", "Invalid module id '../x': module ids are made of letters, digits, '_' and '-'"},
	};
	for(const auto &c : cases) {
		// The whole message is compared with its line break, so a change of wording in the builder
		// needs a change here.
		EXPECT_EQ(failure_body(failure_of([&] { module::build_package(c.first); })), c.second + "\n") << c.first;
	}
}

// Each fault of a crafted package is refused before anything is written:
// the module installed before stays as it was and nothing is left beside it.
TEST_F(ModulePackages, BadPackagesChangeNothing)
{
	// 18 bytes: "module.cfg!" takes 0 to 11 and "payload" 11 to 18, the end not included. The
	// ranges below are chosen around these numbers.
	const std::string block = "module.cfg!payload";
	const std::string cfg = entry(0, 11, "module.cfg!");
	const std::string folder = installed("m");
	// Range messages show begin, end and block size. 11 plus 8 gives 19, past 18; 4 plus -3 gives
	// 1, inside the block yet refused for its negative size. 2147483647 twice must give
	// 4294967294, which a 32-bit signed sum could not hold. The ranges 0,11 and 4,15 share bytes 4
	// to 10.
	const struct {
		variant package;
		std::string message;
	} cases[] = {
	    {crafted("{'../x': " + entry(0, 3, "mod") + ", 'module.cfg': " + cfg + "}", block, 18),
	     "INVALID PATH IN MODULE: ../x"},
	    {crafted("{'a/../../b': " + entry(0, 3, "mod") + "}", block, 18), "INVALID PATH IN MODULE: a/../../b"},
	    {crafted("{'/etc/x': " + entry(0, 3, "mod") + "}", block, 18), "INVALID PATH IN MODULE: /etc/x"},
	    {crafted("{'': " + entry(0, 3, "mod") + "}", block, 18), "INVALID PATH IN MODULE: "},
	    {crafted("{'module.cfg': " + entry(11, 8, "payload") + "}", block, 18),
	     "INVALID PATH INDEXES FOR " + folder + "module.cfg: 11,19 / 18"},
	    {crafted("{'module.cfg': " + entry(-1, 3, "mod") + "}", block, 18),
	     "INVALID PATH INDEXES FOR " + folder + "module.cfg: -1,2 / 18"},
	    {crafted("{'module.cfg': " + entry(4, -3, "mod") + "}", block, 18),
	     "INVALID PATH INDEXES FOR " + folder + "module.cfg: 4,1 / 18"},
	    {crafted("{'module.cfg': " + entry(2147483647, 2147483647, "") + "}", block, 18),
	     "INVALID PATH INDEXES FOR " + folder + "module.cfg: 2147483647,4294967294 / 18"},
	    {crafted("{'module.cfg': {begin: 0, size: '11', md5: ''}}", block, 18),
	     "INVALID MANIFEST ENTRY FOR " + folder + "module.cfg: {\"begin\":0,\"md5\":\"\",\"size\":\"11\"}"},
	    {crafted("{'module.cfg': " + entry(0, 11, "tampered!!!") + "}", block, 18),
	     "MD5 MISMATCH FOR " + folder + "module.cfg: " + md5_hex_digest("tampered!!!") + " IN MANIFEST, " +
	         md5_hex_digest("module.cfg!") + " IN DATA"},
	    // Ranges that share bytes would unpack and hash them again and again.
	    {crafted("{a: " + entry(0, 11, "module.cfg!") + ", b: " + entry(4, 11, "le.cfg!payl") + "}", block, 18),
	     "OVERLAPPING PATH INDEXES FOR " + folder + "a AND " + folder + "b: 0,11 AND 4,15"},
	    {crafted("{a: " + entry(0, 18, block) + ", b: " + entry(0, 18, block) + ", c: " + entry(0, 18, block) + "}",
	             block, 18),
	     "OVERLAPPING PATH INDEXES FOR " + folder + "a AND " + folder + "b: 0,18 AND 0,18"},
	    {crafted("{}", block, 18), "MODULE PACKAGE HAS NO FILES"},
	    {crafted("{'module.cfg': " + cfg + "}", block, -5), "MODULE PACKAGE CLAIMS -5 BYTES FROM 26 COMPRESSED BYTES"},
	    {crafted("{'module.cfg': " + cfg + "}", block, 2000000000),
	     "MODULE PACKAGE CLAIMS 2000000000 BYTES FROM 26 COMPRESSED BYTES"},
	    {crafted("{'module.cfg': " + cfg + "}", block, 17), "Insufficient space in output buffer"},
	    {json::parse("{manifest: {'module.cfg': " + cfg + "}, data: 'AAAAAAAA', data_size: 18}"),
	     "Compression data corrupt"},
	    {json::parse("[1]"), "MODULE PACKAGE IS NOT A MAP"},
	};
	// One installed module serves all cases. As none may change it, each case starts from the
	// state the one before left.
	file(folder + "module.cfg", "installed");
	for(const auto &c : cases) {
		const auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(failure_body(failure_of([&] { module::install_package(c.package, folder); })), c.message + "\n")
		    << c.package.write_json(false);
		// A refusal must also be quick: a huge claimed size or ranges used over and over should be
		// turned down before work is spent on them.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
		EXPECT_EQ(files_under(folder), (file_map{{"module.cfg", "installed"}}));
		EXPECT_EQ(dlc_entries(), "m\n");
	}
	// Over the package size limit, whatever the data.
	const variant sound = crafted("{'module.cfg': " + cfg + ", 'p/q': " + entry(11, 7, "payload") + "}", block, 18);
	// One byte less than the 18 that the otherwise sound package unpacks to, so only the limit can
	// be what refuses it.
	preferences::set_max_package_size(17);
	EXPECT_EQ(failure_body(failure_of([&] { module::install_package(sound, folder); })),
	          "MODULE PACKAGE UNPACKS TO 18 BYTES, OVER THE LIMIT OF 17 BYTES (--max-package-size)\n");
	// The limit is not part of the fixture and has to be raised again, here to 268435456 bytes, or
	// the same package would be refused below too.
	preferences::set_max_package_size(uint64_t(256) << 20);
	EXPECT_EQ(files_under(folder), (file_map{{"module.cfg", "installed"}}));
	// The same block with sound entries, one ending exactly at its end.
	module::install_package(sound, folder);
	// Now the manifest's two files are there and the old contents of module.cfg are gone, so the
	// refusals above came from the faults and not from the block.
	EXPECT_EQ(files_under(folder), (file_map{{"module.cfg", "module.cfg!"}, {"p/q", "payload"}}));
	EXPECT_EQ(dlc_entries(), "m\n");
}

// Files are unpacked in the order of their bytes, whatever the order of
// their names, with gaps and empty files between; what installations that
// were killed left beside the modules goes, what live ones are staging
// stays.
TEST_F(ModulePackages, InstallsPieceByPieceAndRemovesLeftovers)
{
	// 25 bytes: "zzz" at 0, "module.cfg!" at 3, four dots from 14 to 18 that belong to no file,
	// then "payload" up to the end.
	const std::string block = "zzzmodule.cfg!....payload";
	// By name b/p comes before module.cfg, but its bytes come after. The empty file at 3 shares
	// its start with module.cfg without counting as an overlap, and the one at 25 starts just past
	// the last byte, which is allowed.
	const variant package = crafted("{'a/z': " + entry(0, 3, "zzz") + ", 'empty': " + entry(3, 0, "") +
	                                    ", 'module.cfg': " + entry(3, 11, "module.cfg!") +
	                                    ", 'b/p': " + entry(18, 7, "payload") + ", 'c/e': " + entry(25, 0, "") + "}",
	                                block, 25);
	// Carries the id of this running process, so it counts as the staging folder of a live
	// installation and must stay.
	const std::string own = ".m.install-" + std::to_string(::getpid()) + "-9";
	// The first two are leftovers and go, even though .x.old belongs to another module than the
	// one installed. The name .m.backup has neither the install nor the old form and is left
	// alone.
	for(const std::string &left :
	    {std::string(".m.install-55"), std::string(".x.old-999999999-3"), own, std::string(".m.backup")}) {
		file(dlc() + "/" + left + "/data/f", "left");
	}
	module::install_package(package, installed("m"));
	EXPECT_EQ(
	    files_under(installed("m")),
	    (file_map{{"a/z", "zzz"}, {"empty", ""}, {"module.cfg", "module.cfg!"}, {"b/p", "payload"}, {"c/e", ""}}));
	const std::vector<std::string> left = split(dlc_entries(), '\n');
	// Compared as a set, since the order in which ls puts hidden names depends on the locale.
	EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), (std::set<std::string>{own, ".m.backup", "m"}));
}

// A file that cannot be written stops the installation; what was staged
// goes and the installed module stays.
TEST_F(ModulePackages, WriteFailureKeepsTheInstalledModule)
{
	const std::string folder = installed("m");
	file(folder + "module.cfg", "installed");
	// "a" as a file and as a folder: the second cannot be written.
	const variant package = crafted("{a: " + entry(0, 1, "a") + ", 'a/b': " + entry(1, 1, "b") + "}", "ab", 2);
	// The bytes of "a" come first, so one file is already staged when a/b fails. The message names
	// the final path, not the staging one.
	EXPECT_EQ(failure_body(failure_of([&] { module::install_package(package, folder); })),
	          "COULD NOT WRITE FILE " + folder + "a/b\n");
	EXPECT_EQ(files_under(folder), (file_map{{"module.cfg", "installed"}}));
	EXPECT_EQ(dlc_entries(), "m\n");
	// Into a folder not made yet, and over a link, which is replaced, never
	// followed.
	file("elsewhere/keep", "kept");
	// The link stands where the module folder will go and leads to a folder with a file of its
	// own.
	GTEST_ASSERT_EQ(::symlink((dir_.path() + "/elsewhere").c_str(), (dlc() + "/linked").c_str()), 0);
	const variant good = crafted("{a: " + entry(0, 2, "ab") + "}", "ab", 2);
	module::install_package(good, installed("linked"));
	// Several missing parent folders are made on the way, and the target need not lie in the
	// downloaded-modules root.
	module::install_package(good, dir_.path() + "/new/deeper/n/");
	EXPECT_EQ(files_under(installed("linked")), (file_map{{"a", "ab"}}));
	EXPECT_EQ(files_under(dir_.path() + "/new/deeper/n"), (file_map{{"a", "ab"}}));
	// Nothing was written through the link and nothing behind it was deleted.
	EXPECT_EQ(files_under("elsewhere"), (file_map{{"keep", "kept"}}));
	EXPECT_EQ(dlc_entries(), "linked\nm\n");
	// The folder's last name is a module id: an empty id never makes the
	// downloaded-modules root the target.
	const std::string not_a_module = "INVALID MODULE INSTALL FOLDER: ";
	// The first four fail on the last name in the path: empty, "..", one with a space and ".". The
	// others get the second message: three folders that are not themselves a module's, and a path
	// to m that lacks the closing slash.
	const std::pair<std::string, std::string> bad_folders[] = {
	    {dlc() + "//", "ILLEGAL MODULE ID: "},       {dlc() + "/../", "ILLEGAL MODULE ID: .."},
	    {dlc() + "/a b/", "ILLEGAL MODULE ID: a b"}, {"./", "ILLEGAL MODULE ID: ."},
	    {dlc() + "/", not_a_module + dlc() + "/"},   {dir_.path() + "/home/", not_a_module + dir_.path() + "/home/"},
	    {"modules/", not_a_module + "modules/"},     {dlc() + "/m", not_a_module + dlc() + "/m"},
	};
	for(const auto &c : bad_folders) {
		EXPECT_EQ(failure_body(failure_of([&] { module::install_package(good, c.first); })), c.second + "\n")
		    << c.first;
	}
	// No refused folder name left anything in the root, and both modules are still there.
	EXPECT_EQ(dlc_entries(), "linked\nm\n");
}
} // namespace
