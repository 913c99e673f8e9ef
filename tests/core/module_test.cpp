#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/module_loader.hpp"
#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "support/system_tools.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/value_test_support.hpp"

namespace
{
using value_test::failure_body;
using value_test::failure_text;
using strings = std::vector<std::string>;

// Runs inside a fresh directory holding "modules/", with HOME (and so the
// downloaded-modules root and the user data) under it, and with only the
// core module loaded.
class Modules : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char cwd[4096];
		GTEST_ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
		old_cwd_ = cwd;
		old_user_data_ = preferences::user_data_path();
		const char *home = std::getenv("HOME");
		old_home_ = home ? home : "";
		GTEST_ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
		::setenv("HOME", (dir_.path() + "/home").c_str(), 1);
		preferences::set_user_data_path(dir_.path() + "/home/.tarnwick/");
		module::loaded_modules().assign(1, module::core_module());
	}
	void TearDown() override
	{
		module::loaded_modules().assign(1, module::core_module());
		preferences::set_user_data_path(old_user_data_);
		::setenv("HOME", old_home_.c_str(), 1);
		GTEST_ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
	}

	void file(const std::string &path, const std::string &text = "x")
	{
		EXPECT_TRUE(sys::write_file(path, text)) << path;
	}
	void make_module(const std::string &name, const std::string &extra = "", const std::string &root = "modules")
	{
		file(root + "/" + name + "/module.cfg", "{id: '" + name + "', min_engine_version: 1.0" + extra + "}");
	}
	std::string user_data(const std::string &name) const
	{
		return dir_.path() + "/home/.tarnwick//user_module_data/" + name + "/";
	}
	strings stack_names() const
	{
		strings names;
		for(const module::module_record &m : module::loaded_modules()) {
			names.push_back(m.name);
		}
		return names;
	}

	test_support::temp_dir dir_;
	std::string old_cwd_, old_user_data_, old_home_;
};

TEST_F(Modules, CoreAloneMapsNamesToThemselves)
{
	EXPECT_EQ(stack_names(), strings{"core"});
	EXPECT_EQ(module::map_file("data/nowhere.cfg"), "data/nowhere.cfg");
	file("data/here.cfg");
	EXPECT_EQ(module::map_file("data/here.cfg"), "data/here.cfg");
	EXPECT_EQ(module::get_module_name(), "core");
	EXPECT_EQ(module::get_module_pretty_name(), "core");
	EXPECT_EQ(module::get_module_version(), "");
}

TEST_F(Modules, LoadPutsDependenciesBelow)
{
	make_module("a", ", name: 'Module A', abbreviation: 'ma', dependencies: 'b'");
	make_module("b", ", dependencies: ['c']");
	make_module("c", "", dir_.path() + "/home/.tarnwick//dlc");
	module::load("a.cfg");
	EXPECT_EQ(stack_names(), (strings{"a", "b", "c", "core"}));
	const module::module_record &a = module::loaded_modules()[0];
	EXPECT_EQ(a.pretty_name, "Module A");
	EXPECT_EQ(a.abbreviation, "ma");
	EXPECT_EQ(a.base_path[0], "modules/a/");
	EXPECT_EQ(a.base_path[1], user_data("a"));
	EXPECT_TRUE(a.version.empty() && a.included_modules.empty());
	EXPECT_EQ(module::loaded_modules()[1].pretty_name, "b");
	EXPECT_EQ(module::loaded_modules()[1].abbreviation, "b");
	EXPECT_EQ(module::loaded_modules()[2].base_path[0], dir_.path() + "/home/.tarnwick//dlc/c/");

	module::reload("b");
	EXPECT_EQ(stack_names(), (strings{"b", "c", "core"}));
}

TEST_F(Modules, TopModuleWinsAndItsOwnDirectoryBeforeItsUserData)
{
	make_module("a");
	module::load("a");
	file("f.cfg", "cwd");
	file("modules/a/f.cfg", "module");
	file(user_data("a") + "f.cfg", "user");
	file(user_data("a") + "g.cfg", "user");
	EXPECT_EQ(module::map_file("f.cfg"), "modules/a/f.cfg");
	EXPECT_EQ(module::map_file("g.cfg"), user_data("a") + "g.cfg");
	EXPECT_EQ(json::get_file_contents("f.cfg"), "module");

	file("modules/a/data/x.cfg");
	file(user_data("a") + "data/x.cfg");
	file("data/y.cfg");
	std::map<std::string, std::string> files;
	module::get_unique_filenames_under_dir("data", files);
	EXPECT_EQ(files, (std::map<std::string, std::string>{{"a:x.cfg", user_data("a") + "data/x.cfg"},
	                                                     {"core:y.cfg", "data/y.cfg"}}));
	EXPECT_EQ(module::find(files, "x.cfg")->second, user_data("a") + "data/x.cfg");
	EXPECT_EQ(module::find(files, "y.cfg")->second, "data/y.cfg");
	EXPECT_EQ(module::find(files, "core:y.cfg")->second, "data/y.cfg");
	EXPECT_EQ(module::find(files, "z.cfg"), files.end());

	strings listed;
	module::get_files_in_dir("data", &listed, nullptr, 1);
	EXPECT_EQ(listed, (strings{"x.cfg", "x.cfg", "y.cfg"}));
}

TEST_F(Modules, DependencyCycleIsReported)
{
	make_module("a", ", dependencies: ['b']");
	make_module("b", ", dependencies: 'a'");
	EXPECT_EQ(failure_body(failure_text([] { module::load("a"); })), "Module dependency cycle: a b a\n");
	make_module("self", ", dependencies: 'self'");
	EXPECT_EQ(failure_body(failure_text([] { module::load("self"); })), "Module dependency cycle: self self\n");
	// The failed loads leave no chain behind.
	make_module("ok");
	EXPECT_EQ(failure_text([] { module::load("ok"); }), "(no failure)");
}

TEST_F(Modules, SharedDependencyLoadsOnce)
{
	make_module("top", ", dependencies: ['left', 'right', 'left']");
	make_module("left", ", dependencies: 'base'");
	make_module("right", ", dependencies: 'base'");
	make_module("base");
	module::load("top");
	EXPECT_EQ(stack_names(), (strings{"top", "right", "left", "base", "core"}));
}

TEST_F(Modules, EngineVersionIsChecked)
{
	file("modules/none/module.cfg", "{id: 'none'}");
	file("modules/new/module.cfg", "{id: 'new', min_engine_version: 99.5}");
	file("modules/same/module.cfg", "{min_engine_version: 1.2}");
	EXPECT_EQ(failure_body(failure_text([] { module::load("none"); })),
	          "A min_engine_version field in the module.cfg file must be specified.\n");
	const std::string too_old = "The engine version being used (1.2) to run the module is older than required by "
	                            "the module (99.5).\n";
	EXPECT_EQ(failure_body(failure_text([] { module::load("new"); })), too_old);
	module::module_record record;
	EXPECT_EQ(failure_body(failure_text([&] { module::load_module_info("new", &record); })), too_old);
	EXPECT_EQ(failure_text([] { module::load("same"); }), "(no failure)");
}

TEST_F(Modules, UnsafeNamesAndPathsAreRefused)
{
	for(const char *id : {"", "..", "a/b", "a b", "../x", "c:", "x.y", "\\x"}) {
		EXPECT_NE(failure_body(failure_text([&] { module::load(id); })).find("Invalid module id"), std::string::npos)
		    << id;
		EXPECT_NE(failure_body(failure_text([&] { module::find_module_dir(id); })).find("Invalid module id"),
		          std::string::npos)
		    << id;
	}
	EXPECT_TRUE(module::is_valid_module_id("My_module-2"));
	for(const char *path : {"../x", "a/../../x", "/etc/passwd", "c:\\x", "a\\..\\b", ".."}) {
		EXPECT_FALSE(module::is_safe_module_path(path)) << path;
		EXPECT_NE(failure_body(failure_text([&] {
			          EXPECT_FALSE(module::write_file(path, "x"));
		          })).find("Invalid module path"),
		          std::string::npos)
		    << path;
		EXPECT_NE(failure_body(failure_text([&] {
			          module::get_files_in_dir(path, nullptr, nullptr, 0);
		          })).find("Invalid module path"),
		          std::string::npos)
		    << path;
		// Plain paths are not looked up in any module.
		EXPECT_EQ(module::map_file(path), path);
	}
	for(const char *path : {"a/b.cfg", "..a/b", "a..b", "./x", "a/.../b"}) {
		EXPECT_TRUE(module::is_safe_module_path(path)) << path;
	}
	EXPECT_NE(
	    failure_body(failure_text([] { EXPECT_FALSE(module::write_file("../m:x", "x")); })).find("Invalid module id"),
	    std::string::npos);
	EXPECT_EQ(test_support::command_output("ls -A"), "");
}

TEST_F(Modules, WriteFileGoesIntoTheNamedOrTopModule)
{
	make_module("a", ", abbreviation: 'ab'");
	make_module("b", ", dependencies: 'a'");
	module::load("b");
	EXPECT_TRUE(module::write_file("ab:levels/one.cfg", "1"));
	EXPECT_TRUE(module::write_file("levels/two.cfg", "2"));
	EXPECT_TRUE(module::write_file("unknown:levels/three.cfg", "3"));
	EXPECT_EQ(sys::read_file("modules/a/levels/one.cfg"), "1");
	EXPECT_EQ(sys::read_file("modules/b/levels/two.cfg"), "2");
	EXPECT_EQ(sys::read_file("modules/b/levels/three.cfg"), "3");
	EXPECT_EQ(module::get_module_path("a", 0), "modules/a/");
	EXPECT_EQ(module::get_module_path("ab", 1), user_data("a"));
	EXPECT_EQ(module::get_module_path("", 0), "modules/b/");
	EXPECT_EQ(module::get_module_path("core", 0), "");
}

TEST_F(Modules, Ids)
{
	make_module("m", ", abbreviation: 'xyz'");
	module::load("m");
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

TEST_F(Modules, ModuleInfoAndConfig)
{
	file("modules/full/module.cfg", "{id: 'full_id', name: 'Full', abbreviation: 'fu', version: [1, 0, 12],"
	                                " dependencies: ['x', 'y'], min_engine_version: 1.1}");
	module::module_record record;
	record.included_modules = {"kept"};
	module::load_module_info("full", &record);
	EXPECT_EQ(record.name, "full_id");
	EXPECT_EQ(record.pretty_name, "Full");
	EXPECT_EQ(record.abbreviation, "fu");
	EXPECT_EQ(record.version, (std::vector<int>{1, 0, 12}));
	EXPECT_EQ(record.included_modules, (strings{"kept", "x", "y"}));
	EXPECT_EQ(record.base_path[0], "");

	module::loaded_modules().insert(module::loaded_modules().begin(), record);
	EXPECT_EQ(module::get_module_version(), "1.0.12");
	EXPECT_EQ(module::get_module_pretty_name(), "Full");

	EXPECT_EQ(failure_body(failure_text([] { module::load_module_info("full", nullptr); })),
	          "Invalid module pointer passed.\n");
	file("modules/list/module.cfg", "[1, 2]");
	module::module_record untouched;
	module::load_module_info("list", &untouched);
	EXPECT_EQ(untouched.name, "");

	::testing::internal::CaptureStderr();
	const variant config = module::get_module_config("full.cfg");
	const std::string looked = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(config["id"].as_string(), "modules/full/module.cfg");
	EXPECT_EQ(config["name"].as_string(), "Full");
	EXPECT_NE(looked.find("LOOKING IN 'modules/full/module.cfg': 1\n"), std::string::npos);
	::testing::internal::CaptureStderr();
	EXPECT_TRUE(module::get_module_config("absent").is_null());
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "LOOKING IN 'modules/absent/module.cfg': 0\nLOOKING IN '" +
	                                                        dir_.path() +
	                                                        "/home/.tarnwick//dlc/absent/module.cfg': 0\n");
}

TEST_F(Modules, DescriptionsRunNoFormulasAndIncludeNothing)
{
	file("secret.cfg", "{leaked: true}");
	file("modules/p/module.cfg",
	     "{id: 'p', name: '@eval 1 + 1', abbreviation: '@include secret.cfg', min_engine_version: 1.0}");
	module::load("p");
	EXPECT_EQ(module::loaded_modules()[0].pretty_name, "@eval 1 + 1");
	EXPECT_EQ(module::loaded_modules()[0].abbreviation, "@include secret.cfg");
}

TEST_F(Modules, ListsAndRoots)
{
	make_module("zeta");
	make_module("alpha");
	make_module("beta", "", dir_.path() + "/home/.tarnwick//dlc");
	make_module("alpha", "", dir_.path() + "/home/.tarnwick//dlc");
	EXPECT_EQ(module::get_module_roots(), (strings{"modules", dir_.path() + "/home/.tarnwick//dlc"}));
	strings dirs;
	module::get_module_list(dirs);
	EXPECT_EQ(dirs, (strings{"alpha", "alpha", "beta", "zeta"}));
	EXPECT_EQ(module::find_module_dir("alpha"), "modules/alpha/");
	EXPECT_EQ(module::find_module_dir("beta"), dir_.path() + "/home/.tarnwick//dlc/beta/");
	EXPECT_EQ(module::find_module_dir("gamma"), "");

	file("tree/b.cfg");
	file("tree/a.cfg");
	file("tree/sub/c.cfg");
	file("tree/.hidden");
	strings found;
	module::get_files_recursive("tree", found);
	EXPECT_EQ(found, (strings{"tree/sub/c.cfg", "tree/a.cfg", "tree/b.cfg"}));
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
	file("modules/a/big.cfg", "[" + std::string(3000, ' ') + "]");
	GTEST_ASSERT_EQ(::symlink("/dev/zero", "modules/a/zero.cfg"), 0);
	GTEST_ASSERT_EQ(::mkfifo("modules/a/fifo.cfg", 0600), 0);
	GTEST_ASSERT_EQ(::symlink("/etc/passwd", "modules/a/passwd.cfg"), 0);
	GTEST_ASSERT_EQ(::symlink("real.cfg", "modules/a/inner.cfg"), 0);
	// Into another module: still under the module root.
	file("modules/b/shared.cfg", "{b: 1}");
	GTEST_ASSERT_EQ(::symlink("../b/shared.cfg", "modules/a/sibling.cfg"), 0);
	GTEST_ASSERT_EQ(::mkdir("modules/a/dir.cfg", 0700), 0);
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
		EXPECT_EQ(sys::read_file(module::map_file(c.name), contents), *c.contents != '\0') << c.name;
		if(*c.contents != '\0') {
			continue;
		}
		// The document readers refuse it too.
		EXPECT_THROW(json::parse_from_file(c.name), json::parse_error) << c.name;
		std::string included;
		try {
			const assert_recover_scope recover;
			included = json::parse("{x: \"@include " + std::string(c.name) + "\"}").write_json();
		} catch(const json::parse_error &e) {
			included = e.error_message();
		} catch(const validation_failure_exception &e) {
			included = e.msg;
		}
		EXPECT_EQ(included.find("root:"), std::string::npos) << c.name << ": " << included;
	}
	// Named by nothing, whatever reads it (an image, a sound).
	for(const char *special : {"zero.cfg", "fifo.cfg"}) {
		EXPECT_EQ(module::map_file(special), "") << special;
		EXPECT_FALSE(sys::file_exists(std::string("modules/a/") + special)) << special;
	}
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
