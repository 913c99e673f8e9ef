#pragma once
// A fixture for tests of modules: a fresh working directory that holds
// "modules/", with HOME (and so the downloaded-modules root and the user
// data) under it, and only the core module on the stack.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "support/system_tools.hpp"

namespace test_support
{
class module_dir : public ::testing::Test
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
	// The downloaded-modules root, as preferences::dlc_path() names it.
	std::string dlc() const { return dir_.path() + "/home/.tarnwick//dlc"; }
	std::string user_data(const std::string &name) const
	{
		return dir_.path() + "/home/.tarnwick//user_module_data/" + name + "/";
	}
	std::vector<std::string> stack_names() const
	{
		std::vector<std::string> names;
		for(const module::module_record &m : module::loaded_modules()) {
			names.push_back(m.name);
		}
		return names;
	}

	temp_dir dir_;
	std::string old_cwd_, old_user_data_, old_home_;
};
} // namespace test_support
