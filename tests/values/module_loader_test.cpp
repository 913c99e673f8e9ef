/*
 * Checks how modules are found, loaded with their dependencies and uninstalled, using small module
 * folders written into a test directory. Loading a module first loads what it depends on, so the
 * stack has the requested module at index 0, its dependencies below it and "core" at the bottom.
 * Failures are checked by their exact message: cycles, an engine that is too old, ids with
 * characters that are not permitted. The stack outlives a single call, so the order of calls
 * within a test matters; reload drops the earlier modules down to "core".
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "support/module_dir.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/value_test_support.hpp"
#include "values/variant.hpp"

namespace
{
using test_support::failure_of;
using value_test::failure_body;
using strings = std::vector<std::string>;

// Adds nothing to its base; a name of its own groups these tests as one suite.
class ModuleLoading : public test_support::module_dir
{
};

TEST_F(ModuleLoading, LoadPutsDependenciesBelow)
{
	make_module("a", ", name: 'Module A', abbreviation: 'ma', dependencies: 'b'");
	make_module("b", ", dependencies: ['c'], version: [2, 0, 1]");
	make_module("c", "", dlc());
	// The .cfg ending is dropped from the name. `a` gives its dependency as a plain string and `b`
	// as a list; both forms are followed.
	module::load("a.cfg");
	EXPECT_EQ(stack_names(), (strings{"a", "b", "c", "core"}));
	const module::module_record &a = module::loaded_modules()[0];
	EXPECT_EQ(a.pretty_name, "Module A");
	EXPECT_EQ(a.abbreviation, "ma");
	EXPECT_EQ(a.base_path[0], "modules/a/");
	EXPECT_EQ(a.base_path[1], user_data("a"));
	// The dependency on b is loaded but not recorded in included_modules; load_module_info, tested
	// further down, does add such names to the record.
	EXPECT_TRUE(a.version.empty() && a.included_modules.empty());
	EXPECT_EQ(module::loaded_modules()[1].pretty_name, "b");
	EXPECT_EQ(module::loaded_modules()[1].abbreviation, "b");
	EXPECT_EQ(module::loaded_modules()[2].base_path[0], dir_.path() + "/home/.tarnwick//dlc/c/");

	module::reload("b");
	EXPECT_EQ(stack_names(), (strings{"b", "c", "core"}));
	// The top module's version goes with its statistics.
	EXPECT_EQ(module::get_module_version(), "2.0.1");
	// Neither a string nor a list: no dependencies.
	make_module("n", ", dependencies: 5");
	module::reload("n");
	EXPECT_EQ(stack_names(), (strings{"n", "core"}));
}

TEST_F(ModuleLoading, DependencyCycleIsReported)
{
	make_module("a", ", dependencies: ['b']");
	make_module("b", ", dependencies: 'a'");
	// The message lists the chain in order of loading, ending with the id that came up a second
	// time.
	EXPECT_EQ(failure_body(failure_of([] { module::load("a"); })), "Module dependency cycle: a b a\n");
	make_module("self", ", dependencies: 'self'");
	EXPECT_EQ(failure_body(failure_of([] { module::load("self"); })), "Module dependency cycle: self self\n");
	// The failed loads leave no chain behind.
	make_module("ok");
	EXPECT_EQ(failure_of([] { module::load("ok"); }), "");
}

TEST_F(ModuleLoading, SharedDependencyLoadsOnce)
{
	make_module("top", ", dependencies: ['left', 'right', 'left']");
	make_module("left", ", dependencies: 'base'");
	make_module("right", ", dependencies: 'base'");
	make_module("base");
	module::load("top");
	// left brings in base before itself; right then finds base already loaded, and the second
	// 'left' adds nothing. From the bottom up that gives core, base, left, right, top.
	EXPECT_EQ(stack_names(), (strings{"top", "right", "left", "base", "core"}));
}

TEST_F(ModuleLoading, EngineVersionIsChecked)
{
	file("modules/none/module.cfg", "{id: 'none'}");
	file("modules/new/module.cfg", "{id: 'new', min_engine_version: 99.5}");
	file("modules/same/module.cfg", "{min_engine_version: 1.2}");
	EXPECT_EQ(failure_body(failure_of([] { module::load("none"); })),
	          "A min_engine_version field in the module.cfg file must be specified.\n");
	const std::string too_old = "The engine version being used (1.2) to run the module is older than required by "
	                            "the module (99.5).\n";
	EXPECT_EQ(failure_body(failure_of([] { module::load("new"); })), too_old);
	file("modules/whole/module.cfg", "{min_engine_version: 9}");
	EXPECT_EQ(failure_body(failure_of([] { module::load("whole"); })),
	          "The engine version being used (1.2) to run the module is older than required by the module (9).\n");
	module::module_record record;
	EXPECT_EQ(failure_body(failure_of([&] { module::load_module_info("new", &record); })), too_old);
	// An equal version is enough: 1.2 is required and 1.2 is running.
	EXPECT_EQ(failure_of([] { module::load("same"); }), "");
}

TEST_F(ModuleLoading, ModuleInfoAndConfig)
{
	file("modules/full/module.cfg", "{id: 'full_id', name: 'Full', abbreviation: 'fu', version: [1, 0, 12],"
	                                " dependencies: ['x', 'y'], min_engine_version: 1.1}");
	module::module_record record;
	// Filled beforehand to show that dependencies are appended to the list, not put in its place.
	record.included_modules = {"kept"};
	module::load_module_info("full", &record);
	EXPECT_EQ(record.name, "full_id");
	EXPECT_EQ(record.pretty_name, "Full");
	EXPECT_EQ(record.abbreviation, "fu");
	EXPECT_EQ(record.version, (std::vector<int>{1, 0, 12}));
	EXPECT_EQ(record.included_modules, (strings{"kept", "x", "y"}));
	EXPECT_EQ(record.base_path[0], "");

	// Placed at index 0 by hand, the record becomes the top module, from which the version and the
	// pretty name are taken.
	module::loaded_modules().insert(module::loaded_modules().begin(), record);
	EXPECT_EQ(module::get_module_version(), "1.0.12");
	EXPECT_EQ(module::get_module_pretty_name(), "Full");

	EXPECT_EQ(failure_body(failure_of([] { module::load_module_info("full", nullptr); })),
	          "Invalid module pointer passed.\n");
	file("modules/list/module.cfg", "[1, 2]");
	module::module_record untouched;
	// A description that is a list, not a map, raises no failure and leaves the record as it was.
	module::load_module_info("list", &untouched);
	EXPECT_EQ(untouched.name, "");

	::testing::internal::CaptureStderr();
	const variant config = module::get_module_config("full.cfg");
	const std::string looked = ::testing::internal::GetCapturedStderr();
	// The id in the file is replaced by the path it was found at, so 'full_id' does not show.
	EXPECT_EQ(config["id"].as_string(), "modules/full/module.cfg");
	EXPECT_EQ(config["name"].as_string(), "Full");
	EXPECT_NE(looked.find("LOOKING IN 'modules/full/module.cfg': 1\n"), std::string::npos);
	::testing::internal::CaptureStderr();
	EXPECT_TRUE(module::get_module_config("absent").is_null());
	// Two places are tried, "modules/" first and then the folder of downloaded modules; the number
	// ending each line tells whether the file was there.
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "LOOKING IN 'modules/absent/module.cfg': 0\nLOOKING IN '" +
	                                                        dir_.path() +
	                                                        "/home/.tarnwick//dlc/absent/module.cfg': 0\n");
}

TEST_F(ModuleLoading, DescriptionsRunNoFormulasAndIncludeNothing)
{
	file("secret.cfg", "{leaked: true}");
	file("modules/p/module.cfg",
	     "{id: 'p', name: '@eval 1 + 1', abbreviation: '@include secret.cfg', min_engine_version: 1.0}");
	module::load("p");
	// Both texts arrive unchanged: evaluated, the first would be 2, and secret.cfg exists, so an
	// include would have had something to find.
	EXPECT_EQ(module::loaded_modules()[0].pretty_name, "@eval 1 + 1");
	EXPECT_EQ(module::loaded_modules()[0].abbreviation, "@include secret.cfg");
}

// Names read from a description, downloaded ones too, pass the same id rule
// as names given directly: no dependency can point outside the roots.
TEST_F(ModuleLoading, DependencyNamesAreModuleIds)
{
	file("secret/module.cfg", "{min_engine_version: 1.0}");
	for(const char *dependency : {"", "../../secret", "a/b", ".."}) {
		make_module("dl", std::string(", dependencies: ['ok', '") + dependency + "']", dlc());
		make_module("ok");
		// reload, not load, so that a round starts without the `ok` that the round before left on
		// the stack.
		EXPECT_EQ(failure_body(failure_of([] { module::reload("dl"); })),
		          "Invalid module id '" + std::string(dependency) +
		              "': module ids are made of letters, digits, '_' and '-'\n")
		    << dependency;
		// The dependency before the bad one stays; the module itself is not entered.
		EXPECT_EQ(stack_names(), (strings{"ok", "core"})) << dependency;
	}
}

TEST_F(ModuleLoading, UninstallRemovesOneDownloadedModuleFolder)
{
	for(const char *id : {"my-module_x", "mod2", "keep"}) {
		make_module(id, "", dlc());
	}
	// mod2 now exists in both places, which lets the checks below tell the downloaded copy from
	// the one in "modules/".
	make_module("mod2");
	// A downloaded module that is a link to a folder elsewhere: the link may
	// go, never what it points to.
	file("elsewhere/module.cfg", "{}");
	GTEST_ASSERT_EQ(::symlink((dir_.path() + "/elsewhere").c_str(), (dlc() + "/linked").c_str()), 0);
	module::load("mod2");

	for(const char *id : {"my-module_x", "mod2", "linked"}) {
		EXPECT_EQ(module::uninstall_downloaded_module(id), 1) << id;
		EXPECT_FALSE(sys::file_exists(dlc() + "/" + id + "/module.cfg")) << id;
	}
	EXPECT_EQ(sys::read_file("elsewhere/module.cfg"), "{}");
	// Only the downloaded copy goes; the stack and "modules/" stay.
	EXPECT_TRUE(sys::file_exists("modules/mod2/module.cfg"));
	EXPECT_EQ(stack_names(), (strings{"mod2", "core"}));

	// Some of these would name something real if joined to a folder path: "keep/" is a downloaded
	// module and ".." a parent folder. They are refused with nothing removed, as the two checks
	// after the loop confirm.
	for(const char *id : {"", ".", "..", "a/b", "../modules", "keep/", "x y", "mod2\\x"}) {
		EXPECT_EQ(failure_body(failure_of([&] { module::uninstall_downloaded_module(id); })),
		          "ILLEGAL MODULE ID: " + std::string(id) + "\n")
		    << id;
	}
	EXPECT_TRUE(sys::file_exists(dlc() + "/keep/module.cfg"));
	EXPECT_TRUE(sys::file_exists("modules/mod2/module.cfg"));
}
} // namespace
