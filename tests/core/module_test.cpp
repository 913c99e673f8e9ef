/*
 * Checks how content names resolve through the stack of loaded modules: lookup order, writing,
 * ids, listings, and the refusal of unsafe names and files. The tests work with relative paths in
 * a working directory that starts empty, so the folders a test makes are what the module code gets
 * to see. A typical test makes modules on disk, loads one, and compares the path or contents that
 * come back with literals. The order matters: a module is made before it is loaded, and it joins
 * lookups only once loaded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "support/module_dir.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/value_test_support.hpp"

namespace
{
using test_support::failure_of;
using value_test::failure_body;
using strings = std::vector<std::string>;

class Modules : public test_support::module_dir
{
};

TEST_F(Modules, CoreAloneMapsNamesToThemselves)
{
	EXPECT_EQ(stack_names(), strings{"core"});
	// A missing name comes back unchanged, not empty; the empty result is used for special files
	// such as a FIFO.
	EXPECT_EQ(module::map_file("data/nowhere.cfg"), "data/nowhere.cfg");
	file("data/here.cfg");
	EXPECT_EQ(module::map_file("data/here.cfg"), "data/here.cfg");
	EXPECT_EQ(module::get_module_name(), "core");
	EXPECT_EQ(module::get_module_pretty_name(), "core");
	EXPECT_EQ(module::get_module_version(), "");
}

TEST_F(Modules, TopModuleWinsAndItsOwnDirectoryBeforeItsUserData)
{
	make_module("a");
	module::load("a");
	// The same name in three places, each with its own text, so the contents read below show which
	// copy won.
	file("f.cfg", "cwd");
	file("modules/a/f.cfg", "module");
	file(user_data("a") + "f.cfg", "user");
	// Only in the user data, so the lookup has to pass the module's own directory first.
	file(user_data("a") + "g.cfg", "user");
	EXPECT_EQ(module::map_file("f.cfg"), "modules/a/f.cfg");
	EXPECT_EQ(module::map_file("g.cfg"), user_data("a") + "g.cfg");
	EXPECT_EQ(json::get_file_contents("f.cfg"), "module");

	// The listing prefers the opposite copy to map_file: both files would get the key "a:x.cfg",
	// and the one in the user data is kept.
	file("modules/a/data/x.cfg");
	file(user_data("a") + "data/x.cfg");
	file("data/y.cfg");
	std::map<std::string, std::string> files;
	module::get_unique_filenames_under_dir("data", files);
	EXPECT_EQ(files, (std::map<std::string, std::string>{{"a:x.cfg", user_data("a") + "data/x.cfg"},
	                                                     {"core:y.cfg", "data/y.cfg"}}));
	// A bare name is tried against the modules of the stack, so "y.cfg" is found under its "core:"
	// key although "a" is on top.
	EXPECT_EQ(module::find(files, "x.cfg")->second, user_data("a") + "data/x.cfg");
	EXPECT_EQ(module::find(files, "y.cfg")->second, "data/y.cfg");
	EXPECT_EQ(module::find(files, "core:y.cfg")->second, "data/y.cfg");
	EXPECT_EQ(module::find(files, "z.cfg"), files.end());

	// Plain listings do not merge: x.cfg appears once for the module directory and once for its
	// user data.
	strings listed;
	module::get_files_in_dir("data", &listed, nullptr, 1);
	EXPECT_EQ(listed, (strings{"x.cfg", "x.cfg", "y.cfg"}));
}

TEST_F(Modules, UnsafeNamesAndPathsAreRefused)
{
	for(const char *id : {"", "..", "a/b", "a b", "../x", "c:", "x.y", "\\x"}) {
		EXPECT_NE(failure_body(failure_of([&] { module::load(id); })).find("Invalid module id"), std::string::npos)
		    << id;
		EXPECT_NE(failure_body(failure_of([&] { module::find_module_dir(id); })).find("Invalid module id"),
		          std::string::npos)
		    << id;
	}
	EXPECT_TRUE(module::is_valid_module_id("My_module-2"));
	// Backslashes and drive letters are refused here too, although this system would take them as
	// ordinary characters.
	for(const char *path : {"../x", "a/../../x", "/etc/passwd", "c:\\x", "a\\..\\b", ".."}) {
		EXPECT_FALSE(module::is_safe_module_path(path)) << path;
		EXPECT_NE(
		    failure_body(failure_of([&] { EXPECT_FALSE(module::write_file(path, "x")); })).find("Invalid module path"),
		    std::string::npos)
		    << path;
		EXPECT_NE(failure_body(failure_of([&] {
			          module::get_files_in_dir(path, nullptr, nullptr, 0);
		          })).find("Invalid module path"),
		          std::string::npos)
		    << path;
		// Plain paths are not looked up in any module.
		EXPECT_EQ(module::map_file(path), path);
	}
	// Only a whole ".." component is refused. Names that merely contain dots, such as "a..b" or
	// "...", stay usable.
	for(const char *path : {"a/b.cfg", "..a/b", "a..b", "./x", "a/.../b"}) {
		EXPECT_TRUE(module::is_safe_module_path(path)) << path;
	}
	// What stands before the colon is checked as a module id, hence the id message and not the
	// path message.
	EXPECT_NE(
	    failure_body(failure_of([] { EXPECT_FALSE(module::write_file("../m:x", "x")); })).find("Invalid module id"),
	    std::string::npos);
	// No refused write may have left a file or folder behind.
	EXPECT_EQ(test_support::command_output("ls -A"), "");
}

TEST_F(Modules, WriteFileGoesIntoTheNamedOrTopModule)
{
	make_module("a", ", abbreviation: 'ab'");
	make_module("b", ", dependencies: 'a'");
	// Loading "b" brings in its dependency "a" below it, so both can be written to while "b" is on
	// top.
	module::load("b");
	// A prefix may be an abbreviation. Without a prefix, or with an unknown one, the file goes to
	// the top module "b", and the unknown prefix is dropped from the path.
	EXPECT_TRUE(module::write_file("ab:levels/one.cfg", "1"));
	EXPECT_TRUE(module::write_file("levels/two.cfg", "2"));
	EXPECT_TRUE(module::write_file("unknown:levels/three.cfg", "3"));
	EXPECT_EQ(sys::read_file("modules/a/levels/one.cfg"), "1");
	EXPECT_EQ(sys::read_file("modules/b/levels/two.cfg"), "2");
	EXPECT_EQ(sys::read_file("modules/b/levels/three.cfg"), "3");
	// The second argument picks the module's own directory (0) or its user data (1). An empty name
	// means the top module.
	EXPECT_EQ(module::get_module_path("a", 0), "modules/a/");
	EXPECT_EQ(module::get_module_path("ab", 1), user_data("a"));
	EXPECT_EQ(module::get_module_path("", 0), "modules/b/");
	EXPECT_EQ(module::get_module_path("core", 0), "");
}

TEST_F(Modules, Ids)
{
	make_module("m", ", abbreviation: 'xyz'");
	module::load("m");
	// Folders are cut at either kind of slash, and a name without a prefix gets the abbreviation
	// of the loaded module. An existing prefix is kept, loaded or not: "q:a/b:c" splits at the
	// first colon into "q" and "a/b:c", which shortens to "b:c".
	const std::pair<const char *, const char *> ids[] = {
	    {"levels/a/b.cfg", "xyz:b.cfg"}, {"m:dir\\f.cfg", "m:f.cfg"}, {"m:plain", "m:plain"},
	    {"a\\b/c.cfg", "xyz:c.cfg"},     {"q:a/b:c", "q:b:c"},
	};
	for(const auto &c : ids) {
		EXPECT_EQ(module::make_module_id(c.first), c.second) << c.first;
	}
	EXPECT_EQ(module::get_id("m:n:o"), "n:o");
	EXPECT_EQ(module::get_id("plain"), "plain");
	EXPECT_EQ(module::get_module_id("m:n:o"), "m");
	EXPECT_EQ(module::get_module_id("plain"), "");
}

TEST_F(Modules, ListsAndRoots)
{
	make_module("zeta");
	make_module("alpha");
	make_module("beta", "", dlc());
	make_module("alpha", "", dlc());
	EXPECT_EQ(module::get_module_roots(), (strings{"modules", dlc()}));
	strings dirs;
	module::get_module_list(dirs);
	// Sorted over both roots, with "alpha" listed once for each root that has it.
	EXPECT_EQ(dirs, (strings{"alpha", "alpha", "beta", "zeta"}));
	// The first root wins when both hold the module.
	EXPECT_EQ(module::find_module_dir("alpha"), "modules/alpha/");
	EXPECT_EQ(module::find_module_dir("beta"), dir_.path() + "/home/.tarnwick//dlc/beta/");
	EXPECT_EQ(module::find_module_dir("gamma"), "");

	// Made out of order to show the sorting. Files of subfolders come before the folder's own, and
	// names starting with a dot are left out.
	file("tree/b.cfg");
	file("tree/a.cfg");
	file("tree/sub/c.cfg");
	file("tree/.hidden");
	strings found;
	module::get_files_recursive("tree", found);
	EXPECT_EQ(found, (strings{"tree/sub/c.cfg", "tree/a.cfg", "tree/b.cfg"}));
}

// Links among the folders: three to the folder itself, one from a subfolder
// back up, one to a sibling already walked. Each real folder is walked once,
// under the first path that reaches it.
TEST_F(Modules, FilesRecursiveWalksEachRealFolderOnce)
{
	file("tree/a.cfg");
	file("tree/sub/c.cfg");
	file("outside/o.cfg");
	for(const char *name : {"tree/l1", "tree/l2", "tree/l3"}) {
		GTEST_ASSERT_EQ(::symlink(".", name), 0);
	}
	GTEST_ASSERT_EQ(::symlink("..", "tree/sub/up"), 0);
	// "zz" sorts after "sub", so the folder is first reached, and its file listed, as tree/sub.
	GTEST_ASSERT_EQ(::symlink("sub", "tree/zz"), 0);
	// Relative to tree/sub, this leads out of the tree; the listing still follows it.
	GTEST_ASSERT_EQ(::symlink("../../outside", "tree/sub/out"), 0);
	strings found;
	module::get_files_recursive("tree", found);
	EXPECT_EQ(found, (strings{"tree/sub/out/o.cfg", "tree/sub/c.cfg", "tree/a.cfg"}));
}
} // namespace

// Content read through the module stack: only regular files inside the
// module tree and within the size limit are read; anything else reads as
// missing, at once (a FIFO never blocks, a device is never read).
TEST_F(Modules, ContentReadsRefuseHostileFiles)
{
	make_module("a");
	module::load("a");
	file("modules/a/real.cfg", "{ok: 1}");
	// Well-formed JSON of 1 + 3000 + 1 = 3002 bytes, so only the limit of 2000 set below can
	// refuse it.
	file("modules/a/big.cfg", "[" + std::string(3000, ' ') + "]");
	GTEST_ASSERT_EQ(::symlink("/dev/zero", "modules/a/zero.cfg"), 0);
	GTEST_ASSERT_EQ(::mkfifo("modules/a/fifo.cfg", 0600), 0);
	GTEST_ASSERT_EQ(::symlink("/etc/passwd", "modules/a/passwd.cfg"), 0);
	GTEST_ASSERT_EQ(::symlink("real.cfg", "modules/a/inner.cfg"), 0);
	// Into another module: still under the module root.
	file("modules/b/shared.cfg", "{b: 1}");
	GTEST_ASSERT_EQ(::symlink("../b/shared.cfg", "modules/a/sibling.cfg"), 0);
	GTEST_ASSERT_EQ(::mkdir("modules/a/dir.cfg", 0700), 0);
	// The limit outlasts this test, so it is put back at the end.
	const uint64_t saved_limit = preferences::max_content_file_size();
	preferences::set_max_content_file_size(2000);

	const struct {
		const char *name;
		const char *contents;
	} cases[] = {
	    {"real.cfg", "{ok: 1}"}, {"inner.cfg", "{ok: 1}"}, {"sibling.cfg", "{b: 1}"}, {"zero.cfg", ""},
	    {"fifo.cfg", ""},        {"passwd.cfg", ""},       {"big.cfg", ""},           {"dir.cfg", ""},
	};
	testing::internal::CaptureStderr();
	const auto start = std::chrono::steady_clock::now();
	for(const auto &c : cases) {
		EXPECT_EQ(json::get_file_contents(c.name), c.contents) << c.name;
		std::string contents;
		// An empty expected text marks a file that must be refused, so it also gives the expected
		// success flag.
		EXPECT_EQ(sys::read_file(module::map_file(c.name), contents), *c.contents != '\0') << c.name;
		if(*c.contents != '\0') {
			continue;
		}
		// The document readers refuse it too.
		EXPECT_THROW(json::parse_from_file(c.name), json::parse_error) << c.name;
		std::string included;
		// The include may parse, throw a parse error or fail an assertion. All three outcomes end
		// up as text, so that one check covers them.
		try {
			const assert_recover_scope recover;
			included = json::parse("{x: \"@include " + std::string(c.name) + "\"}").write_json();
		} catch(const json::parse_error &e) {
			included = e.error_message();
		} catch(const validation_failure_exception &e) {
			included = e.msg;
		}
		// "root:" would be text from the passwd file; it may show up neither in the value nor in
		// an error message.
		EXPECT_EQ(included.find("root:"), std::string::npos) << c.name << ": " << included;
	}
	// Named by nothing, whatever reads it (an image, a sound).
	for(const char *special : {"zero.cfg", "fifo.cfg"}) {
		EXPECT_EQ(module::map_file(special), "") << special;
		EXPECT_FALSE(sys::file_exists(std::string("modules/a/") + special)) << special;
	}
	// Directories and links to regular files still count as existing; only special files are
	// hidden.
	EXPECT_TRUE(sys::file_exists("modules/a/dir.cfg"));
	EXPECT_TRUE(sys::file_exists("modules/a/inner.cfg"));
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("refusing 'modules/a/fifo.cfg': not a regular file"), std::string::npos) << err;
	EXPECT_NE(err.find("refusing 'modules/a/zero.cfg': not a regular file"), std::string::npos) << err;
	EXPECT_NE(err.find("refusing 'modules/a/passwd.cfg': it resolves to a file outside the module directory"),
	          std::string::npos)
	    << err;
	EXPECT_NE(err.find("modules/a/big.cfg': 3002 bytes is past the file size limit of 2000"), std::string::npos) << err;
	EXPECT_NE(err.find("modules/a/fifo.cfg': not a regular file"), std::string::npos) << err;
	preferences::set_max_content_file_size(saved_limit);
}
