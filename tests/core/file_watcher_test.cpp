#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/file_watcher.hpp"
#include "support/system_tools.hpp"
#include "thread_test_support.hpp"

namespace
{
using test_support::file_contents;

// Writes the pieces with one write call each, pausing between them; a
// dispatch in the pause must find nothing to run.
void write_in_pieces(int fd, const std::vector<std::string> &pieces)
{
	for(std::size_t i = 0; i != pieces.size(); ++i) {
		if(i != 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			sys::dispatch_file_changes();
		}
		GTEST_ASSERT_EQ(write(fd, pieces[i].data(), pieces[i].size()), static_cast<ssize_t>(pieces[i].size()));
	}
}

class FileWatcher : public testing::Test
{
protected:
	void SetUp() override
	{
		// The handlers and changes that earlier suites left go first.
		manager_.reset();
		manager_ = std::make_unique<sys::filesystem_manager>();
		dir_ = temp_.path();
		path_ = dir_ + "/level.cfg";
		std::ofstream(path_) << "old";
	}
	void TearDown() override { manager_.reset(); }

	// Dispatches, as the game loop does each cycle, until n handler calls
	// have been seen, then a little longer to catch any extra call.
	bool dispatch_until_calls(const int &calls, int n)
	{
		const bool reached = thread_test::eventually([&] {
			sys::dispatch_file_changes();
			return calls >= n;
		});
		for(int i = 0; i != 20; ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			sys::dispatch_file_changes();
		}
		return reached;
	}

	void write_in_place(const std::vector<std::string> &pieces)
	{
		const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
		write_in_pieces(fd, pieces);
		close(fd);
	}

	// An editor's atomic save: the new text goes to a temporary file, which
	// then replaces the original by a rename.
	void save_atomically(const std::vector<std::string> &pieces)
	{
		const std::string temp = dir_ + "/.level.cfg.swp";
		const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		write_in_pieces(fd, pieces);
		close(fd);
		GTEST_ASSERT_EQ(std::rename(temp.c_str(), path_.c_str()), 0);
	}

	test_support::temp_dir temp_;
	std::string dir_, path_;
	std::unique_ptr<sys::filesystem_manager> manager_ = std::make_unique<sys::filesystem_manager>();
};

TEST_F(FileWatcher, WriteRunsEveryHandlerOnceInRegistrationOrder)
{
	std::vector<std::string> seen;
	int calls = 0;
	sys::watch_file(path_, [&] {
		++calls;
		seen.push_back("first:" + file_contents(path_));
	});
	sys::watch_file(path_, [&] {
		++calls;
		seen.push_back("second");
	});
	testing::internal::CaptureStderr();
	write_in_place({"new ", "text"});
	const bool reached = dispatch_until_calls(calls, 2);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(reached);
	EXPECT_EQ(seen, (std::vector<std::string>{"first:new text", "second"}));
	const std::string expected_log =
	    "LINUX FILE MOD: " + path_ + "\nFILE HANDLERS: 2\nCALLING FILE MOD HANDLER\nCALLING FILE MOD HANDLER\n";
	EXPECT_EQ(err, expected_log);
}

// One file under two spellings shares one watch descriptor; the handlers
// of both run, also after an atomic save renews the watch.
TEST_F(FileWatcher, TwoSpellingsOfOneFileBothRunTheirHandlers)
{
	const std::string other_spelling = dir_ + "/./level.cfg";
	int calls = 0;
	std::vector<std::string> seen;
	sys::watch_file(path_, [&] {
		++calls;
		seen.push_back("plain");
	});
	sys::watch_file(other_spelling, [&] {
		++calls;
		seen.push_back("dotted");
	});
	testing::internal::CaptureStderr();
	write_in_place({"new"});
	EXPECT_TRUE(dispatch_until_calls(calls, 2));
	EXPECT_EQ(seen, (std::vector<std::string>{"plain", "dotted"}));
	save_atomically({"newer"});
	EXPECT_TRUE(dispatch_until_calls(calls, 4));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(seen, (std::vector<std::string>{"plain", "dotted", "plain", "dotted"}));
}

TEST_F(FileWatcher, AtomicSaveRunsHandlerOnceThenEveryWriteRunsIt)
{
	std::vector<std::string> seen;
	int calls = 0;
	sys::watch_file(path_, [&] {
		++calls;
		seen.push_back(file_contents(path_));
	});
	save_atomically({"saved ", "by ", "editor"});
	EXPECT_TRUE(dispatch_until_calls(calls, 1));
	EXPECT_EQ(seen, (std::vector<std::string>{"saved by editor"}));
	// Watched again after the rename, for every write call: the handler
	// runs while the file is still being written, and again after the last
	// write.
	const auto last_seen = [&](const std::string &text) {
		return thread_test::eventually([&] {
			sys::dispatch_file_changes();
			return !seen.empty() && seen.back() == text;
		});
	};
	const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
	GTEST_ASSERT_EQ(write(fd, "written ", 8), 8);
	EXPECT_TRUE(last_seen("written "));
	GTEST_ASSERT_EQ(write(fd, "in place", 8), 8);
	close(fd);
	EXPECT_TRUE(last_seen("written in place"));
	save_atomically({"saved ", "again"});
	EXPECT_TRUE(last_seen("saved again"));
}

// A handler that throws ends the dispatch: the handlers behind it in that
// dispatch are dropped, and those of a later change run.
TEST_F(FileWatcher, ThrowingHandlerDropsTheRestOfItsDispatch)
{
	int thrown = 0, calls = 0;
	sys::watch_file(path_, [&] {
		if(++thrown == 1) {
			throw std::runtime_error("server restart");
		}
	});
	sys::watch_file(path_, [&] { ++calls; });
	write_in_place({"x"});
	EXPECT_TRUE(thread_test::eventually([&] {
		try {
			sys::dispatch_file_changes();
		} catch(const std::runtime_error &) {
		}
		return thrown == 1;
	}));
	for(int i = 0; i != 20; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		sys::dispatch_file_changes();
	}
	EXPECT_EQ(calls, 0);
	write_in_place({"y"});
	EXPECT_TRUE(dispatch_until_calls(calls, 1));
	EXPECT_EQ(thrown, 2);
}

TEST_F(FileWatcher, HandlerMayRegisterAnotherHandler)
{
	int calls = 0;
	sys::watch_file(path_, [&] {
		++calls;
		if(calls == 1) {
			sys::watch_file(path_, [&] { calls += 10; });
		}
	});
	write_in_place({"a"});
	EXPECT_TRUE(dispatch_until_calls(calls, 1));
	write_in_place({"b"});
	EXPECT_TRUE(dispatch_until_calls(calls, 12));
	EXPECT_EQ(calls, 12);
}

TEST_F(FileWatcher, UnwatchablePathIsReportedOnce)
{
	const std::string missing = dir_ + "/no/such.cfg";
	testing::internal::CaptureStderr();
	sys::watch_file(missing, [] {});
	sys::watch_file(missing, [] {});
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "COULD NOT LISTEN ON FILE " + missing + "\n");
}

TEST_F(FileWatcher, ManagerStopsTheWatcherPromptly)
{
	const auto start = std::chrono::steady_clock::now();
	{
		sys::filesystem_manager idle;
	}
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
	int calls = 0;
	sys::watch_file(path_, [&] { ++calls; });
	const auto stopping = std::chrono::steady_clock::now();
	manager_.reset();
	EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(500));
	// Stopped: nothing is dispatched any more.
	write_in_place({"late"});
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	sys::dispatch_file_changes();
	EXPECT_EQ(calls, 0);
}
} // namespace
