#pragma once
// A scratch game folder for image tests: a fresh temporary directory holding
// a copy of the fixture images under "images/", made the working directory
// for the test's lifetime. The user data folder points into it too.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/preferences.hpp"

class scoped_image_dir
{
public:
	scoped_image_dir()
	{
		char pattern[] = "/tmp/tarnwick-images-XXXXXX";
		root_ = mkdtemp(pattern);
		std::filesystem::copy(std::string(TARNWICK_TEST_DATA) + "/images", root_ + "/images",
		                      std::filesystem::copy_options::recursive);
		std::filesystem::create_directories(root_ + "/user/tmp_images");
		old_user_path_ = preferences::user_data_path();
		preferences::set_user_data_path(root_ + "/user/");
		old_cwd_ = std::filesystem::current_path();
		std::filesystem::current_path(root_);
	}
	~scoped_image_dir()
	{
		std::filesystem::current_path(old_cwd_);
		preferences::set_user_data_path(old_user_path_);
		std::filesystem::remove_all(root_);
	}
	scoped_image_dir(const scoped_image_dir &) = delete;
	scoped_image_dir &operator=(const scoped_image_dir &) = delete;

	const std::string &root() const { return root_; }
	// Copies a fixture image to a path under the scratch folder.
	void copy_image(const std::string &fixture, const std::string &to) const
	{
		std::filesystem::create_directories(std::filesystem::path(root_ + "/" + to).parent_path());
		std::filesystem::copy_file(root_ + "/images/" + fixture, root_ + "/" + to,
		                           std::filesystem::copy_options::overwrite_existing);
	}

private:
	std::string root_, old_user_path_;
	std::filesystem::path old_cwd_;
};
