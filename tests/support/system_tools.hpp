#pragma once
// Runs the system's own command-line tools on test data, so that encoders
// can be compared with an independent implementation.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace test_support
{
// A file under the temporary directory, removed when the object goes.
class temp_file
{
public:
	explicit temp_file(const std::string &contents)
	{
		char name[] = "/tmp/tarnwick_test_XXXXXX";
		const int fd = mkstemp(name);
		if(fd >= 0) {
			close(fd);
		}
		path_ = name;
		std::ofstream(path_, std::ios::binary) << contents;
	}
	~temp_file() { std::remove(path_.c_str()); }
	temp_file(const temp_file &) = delete;
	temp_file &operator=(const temp_file &) = delete;
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

// A fresh directory under the temporary directory, removed with everything
// in it when the object goes.
class temp_dir
{
public:
	temp_dir()
	{
		char name[] = "/tmp/tarnwick_test_XXXXXX";
		path_ = mkdtemp(name) ? name : "";
	}
	~temp_dir()
	{
		if(!path_.empty()) {
			std::error_code ignored;
			std::filesystem::remove_all(path_, ignored);
		}
	}
	temp_dir(const temp_dir &) = delete;
	temp_dir &operator=(const temp_dir &) = delete;
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

// A fresh temporary directory that is the working directory while the
// object lives; the one before comes back, and the directory goes, after.
class scratch_working_dir
{
public:
	scratch_working_dir()
	{
		char cwd[4096];
		if(::getcwd(cwd, sizeof(cwd))) {
			previous_ = cwd;
		}
		entered_ = !previous_.empty() && !dir_.path().empty() && ::chdir(dir_.path().c_str()) == 0;
	}
	~scratch_working_dir()
	{
		if(entered_ && ::chdir(previous_.c_str()) != 0) {
			std::abort();
		}
	}
	scratch_working_dir(const scratch_working_dir &) = delete;
	scratch_working_dir &operator=(const scratch_working_dir &) = delete;
	// False when the directory could not be made or entered.
	bool entered() const { return entered_; }
	const std::string &path() const { return dir_.path(); }

private:
	std::string previous_;
	temp_dir dir_;
	bool entered_ = false;
};

// While alive, no file of this process may grow past `bytes` (writes fail
// with EFBIG instead of raising SIGXFSZ): a write failure that holds even
// for root.
class file_size_limit
{
public:
	explicit file_size_limit(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &saved_);
		previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = saved_;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~file_size_limit()
	{
		setrlimit(RLIMIT_FSIZE, &saved_);
		std::signal(SIGXFSZ, previous_handler_);
		// A standard stream whose write failed meanwhile (a captured one
		// writes to a file) stays failed and silent for the rest of the
		// process.
		std::cout.clear();
		std::cerr.clear();
	}
	file_size_limit(const file_size_limit &) = delete;
	file_size_limit &operator=(const file_size_limit &) = delete;

private:
	rlimit saved_;
	void (*previous_handler_)(int);
};

// A file's whole contents as bytes; empty when it cannot be read.
inline std::string file_contents(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard output of a shell command; empty when it could not run.
inline std::string command_output(const std::string &command)
{
	std::string out;
	if(FILE *pipe = popen(command.c_str(), "r")) {
		char buf[4096];
		size_t n;
		while((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
			out.append(buf, n);
		}
		pclose(pipe);
	}
	return out;
}

inline std::string random_bytes(std::mt19937 &rng, size_t n)
{
	std::string bytes(n, '\0');
	for(char &c : bytes) {
		c = char(rng() & 0xff);
	}
	return bytes;
}

// Sizes around the block and group edges of the codecs, and a large one.
inline const std::vector<size_t> &interesting_sizes()
{
	static const std::vector<size_t> sizes = {0, 1, 2, 3, 4, 47, 48, 49, 55, 56, 63, 64, 65, 119, 120, 1000, 70001};
	return sizes;
}
} // namespace test_support
