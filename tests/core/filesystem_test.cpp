/*
 * Exercises path arithmetic, reading, writing, copying, listing and deleting against the real file
 * system. The path tests work on text alone, while the fixture tests build their files under a
 * temporary root and look at the result with system calls or ls where the tested functions would
 * hide something. Fixture files are made with the same write function that is under test, so a
 * fault there shows up in many tests. The last test runs a table of setups through single writes
 * in one shared directory and finally counts the temporary files left in it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/filesystem.hpp"
#include "support/system_tools.hpp"

namespace
{
// Tests work inside a fresh temporary directory.
class Filesystem : public ::testing::Test
{
protected:
	std::string path(const std::string &name) const { return root_ + "/" + name; }
	// The parent must already exist, since mkdir makes one level. A failed assertion here marks
	// the test as failed but returns from this helper alone, so the test body goes on.
	void make_dir(const std::string &name) const { GTEST_ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0); }
	// Creates missing parent directories through write_file, which is why tests can name
	// "tree/sub/deep/f.txt" without making the directories first.
	void make_file(const std::string &name, const std::string &data = "x") const
	{
		GTEST_ASSERT_TRUE(sys::write_file(path(name), data));
	}

	test_support::temp_dir dir_;
	// Initialised from dir_, so it must stay declared after it: members are built in declaration
	// order.
	const std::string root_ = dir_.path();
};

TEST(FilesystemPaths, AbsolutePaths)
{
	// A drive counts when one letter and a colon are followed by a separator, so "c:home" and
	// "1:/x" are relative.
	for(const char *p : {"images", "images/", "./images", "c:home", "", "1:/x", ":/x"}) {
		EXPECT_FALSE(sys::is_path_absolute(p)) << p;
	}
	for(const char *p : {"/home", "c:\\home", "\\", "\\\\unc\\test", "c:/", "Z:\\"}) {
		EXPECT_TRUE(sys::is_path_absolute(p)) << p;
	}
}

TEST(FilesystemPaths, RelativePaths)
{
	const struct {
		const char *source;
		const char *target;
		const char *result;
	} cases[] = {
	    {"/p/q/r/images", "/p/q/r/data", "../data"},
	    {"/p/q", "/", "../.."},
	    {"/", "/home", "home"},
	    {"/", "/", ""},
	    {"C:/p/q", "C:/p", ".."},
	    {"C:/p/q/img/exp", "C:/p/x/t1/t2", "../../../x/t1/t2"},
	    {"C:/p/q/", "C:/p/q/m/v/img", "m/v/img"},
	    {"C:/a/b/c/d/e", "c:/windows", "../../../../../windows"},
	    // Whole names only, and relative paths meeting in the working
	    // directory.
	    {"/p/q", "/p/qr/x", "../qr/x"},
	    {"/p/qr", "/p/q", "../q"},
	    {"modules/m/images", "modules/m/images/walk.png", "walk.png"},
	    {"modules/m/images", "other/walk.png", "../../../other/walk.png"},
	    {"modules/m/images", "./walk.png", "../../../walk.png"},
	    {"./a", "a/b", "b"},
	};
	// The source is a directory and the result leads from it to the target. From "C:/a/b/c/d/e" to
	// "c:/windows" the drives match despite their case, so five steps go up before "windows".
	// Equal paths give an empty result.
	for(const auto &c : cases) {
		EXPECT_EQ(sys::compute_relative_path(c.source, c.target), c.result) << c.source << " -> " << c.target;
	}
}

TEST(FilesystemPaths, NormalizeAndCleanSeparators)
{
	// Relative input gets a slash added even where it ends in one, so "a/" becomes "a//". Absolute
	// input comes back untouched, including its "./" part.
	const std::pair<const char *, const char *> normalized[] = {
	    {"a/./b", "a/b/"}, {"./x", "x/"}, {"a//b", "a/b/"}, {"a/", "a//"}, {"/abs/./x", "/abs/./x"}, {"c:\\x", "c:\\x"},
	};
	for(const auto &c : normalized) {
		EXPECT_EQ(sys::normalize_path(c.first), c.second) << c.first;
	}
	// Each pair of separators becomes one in a single pass: "a////b" holds two pairs and ends as
	// "a//b". A single separator at the end is dropped.
	const std::pair<const char *, const char *> cleaned[] = {
	    {"a\\\\b\\", "a/b"}, {"/", ""}, {"a///b", "a//b"}, {"a////b", "a//b"}, {"x/y", "x/y"},
	};
	for(const auto &c : cleaned) {
		EXPECT_EQ(sys::clean_path_separators(c.first), c.second) << c.first;
	}
}

TEST_F(Filesystem, ReadKeepsRawBytesAndTellsMissingFromEmpty)
{
	// The explicit length of 6 keeps the bytes after the embedded zero. The "\r\n" shows that line
	// ends are not translated.
	const std::string data("a\0b\r\nc", 6);
	make_file("raw", data);
	EXPECT_EQ(sys::read_file(path("raw")), data);

	// Starts with old text to show that a failed read empties the string instead of leaving it.
	std::string contents = "stale";
	EXPECT_FALSE(sys::read_file(path("missing"), contents));
	EXPECT_EQ(contents, "");
	make_file("empty", "");
	EXPECT_TRUE(sys::read_file(path("empty"), contents));
	EXPECT_TRUE(sys::file_exists(path("empty")));
	EXPECT_FALSE(sys::file_exists(path("missing")));
	EXPECT_TRUE(sys::is_directory(root_));
	EXPECT_FALSE(sys::is_directory(path("empty")));
}

TEST_F(Filesystem, WriteCreatesMissingDirectoriesAndLeavesNoTemporaryFile)
{
	char old_cwd[4096];
	GTEST_ASSERT_NE(::getcwd(old_cwd, sizeof(old_cwd)), nullptr);
	GTEST_ASSERT_EQ(::chdir(root_.c_str()), 0);
	// The result is kept and checked later, because the working directory belongs to the whole
	// process and should be restored first.
	const bool relative_ok = sys::write_file("a/b/c.txt", "rel");
	GTEST_ASSERT_EQ(::chdir(old_cwd), 0);
	EXPECT_TRUE(relative_ok);
	EXPECT_EQ(sys::read_file(path("a/b/c.txt")), "rel");

	EXPECT_TRUE(sys::write_file(path("new/deeper/f.txt"), "abs"));
	EXPECT_EQ(sys::read_file(path("new/deeper/f.txt")), "abs");

	std::vector<std::string> entries;
	// Files and directories go into the same vector, so an unexpected entry of either kind would
	// show.
	sys::list_directory(path("new/deeper"), &entries, &entries, 1);
	EXPECT_EQ(entries, std::vector<std::string>{"f.txt"});
	// The listing above leaves out names that begin with a dot, as the temporary files do, so ls
	// -A looks for those.
	EXPECT_EQ(test_support::command_output("ls -A '" + path("new/deeper") + "'"), "f.txt\n")
	    << "a temporary file was left behind";
}

TEST_F(Filesystem, WriteReplacesWholeContentAndKeepsPermissions)
{
	make_file("f", "a long first version");
	GTEST_ASSERT_EQ(::chmod(path("f").c_str(), 0640), 0);
	EXPECT_TRUE(sys::write_file(path("f"), "short"));
	EXPECT_EQ(sys::read_file(path("f")), "short");
	struct stat st;
	GTEST_ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
	// The mask drops the file type bits that st_mode also holds. A write that replaces the file by
	// a new one has to carry the old mode over.
	EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Filesystem, FailedWriteIsReportedAndChangesNothing)
{
	make_file("plain", "file");
	// The parent is a regular file, so no directory can be made there and the file must survive
	// the attempt.
	EXPECT_FALSE(sys::write_file(path("plain/under_a_file.txt"), "x"));
	EXPECT_EQ(sys::read_file(path("plain")), "file");

	make_dir("adir");
	make_file("adir/inside", "kept");
	EXPECT_FALSE(sys::write_file(path("adir"), "over a directory"));
	std::vector<std::string> entries;
	sys::list_directory(root_, &entries, &entries, 1);
	EXPECT_EQ(entries, (std::vector<std::string>{"adir", "plain"}));
	EXPECT_EQ(test_support::command_output("ls -A '" + root_ + "'"), "adir\nplain\n")
	    << "a temporary file was left behind";
}

TEST_F(Filesystem, WriteThroughSymbolicLinkKeepsTheLink)
{
	make_file("real", "old");
	GTEST_ASSERT_EQ(::symlink(path("real").c_str(), path("link").c_str()), 0);
	EXPECT_TRUE(sys::write_file(path("link"), "new"));
	struct stat st;
	// lstat examines the link itself. stat would follow it and report a regular file even when the
	// link is intact.
	GTEST_ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(sys::read_file(path("real")), "new");
}

TEST_F(Filesystem, CopyFromMissingSourceLeavesDestination)
{
	make_file("dest", "precious");
	// A copy that opened the destination before it had read the source would have emptied it by
	// now.
	EXPECT_FALSE(sys::copy_file(path("nothing"), path("dest")));
	EXPECT_EQ(sys::read_file(path("dest")), "precious");
	make_file("src", "copied");
	EXPECT_TRUE(sys::copy_file(path("src"), path("dest")));
	EXPECT_EQ(sys::read_file(path("dest")), "copied");
}

TEST_F(Filesystem, RenameAndRemoveReturnPlatformResults)
{
	make_file("r1");
	EXPECT_EQ(sys::rename_file(path("r1"), path("r2")), 0);
	EXPECT_EQ(sys::rename_file(path("r1"), path("r3")), -1);
	EXPECT_EQ(sys::remove_file(path("r2")), 0);
	EXPECT_EQ(sys::remove_file(path("r2")), -1);
}

TEST_F(Filesystem, RemoveDirectoryTreeNeverFollowsLinks)
{
	make_dir("outside");
	make_file("outside/keep.txt", "keep");
	make_file("tree/sub/deep/f.txt");
	make_file("tree/g.txt");
	// The links lead to a directory, to a file and to nothing. Removal must delete the links
	// themselves, and following the first would destroy "outside".
	GTEST_ASSERT_EQ(::symlink(path("outside").c_str(), path("tree/dirlink").c_str()), 0);
	GTEST_ASSERT_EQ(::symlink(path("outside/keep.txt").c_str(), path("tree/sub/filelink").c_str()), 0);
	// A check that follows links reports this entry as missing, and skipping it would leave the
	// directory not empty and impossible to remove.
	GTEST_ASSERT_EQ(::symlink(path("nowhere").c_str(), path("tree/dangling").c_str()), 0);

	EXPECT_TRUE(sys::remove_directory_tree(path("tree")));
	EXPECT_FALSE(sys::file_exists(path("tree")));
	EXPECT_EQ(sys::read_file(path("outside/keep.txt")), "keep");

	// A link given as the tree itself is refused, and what it points to stays.
	GTEST_ASSERT_EQ(::symlink(path("outside").c_str(), path("toplink").c_str()), 0);
	EXPECT_FALSE(sys::remove_directory_tree(path("toplink")));
	EXPECT_EQ(sys::read_file(path("outside/keep.txt")), "keep");
}

TEST_F(Filesystem, RemoveDirectoryTreeRemovesHiddenEntries)
{
	// list_directory skips dot names, so a removal built on it would leave these behind and fail
	// on the directories that hold them.
	make_file("tree/.hidden");
	make_file("tree/shown");
	make_file("tree/.git/objects/.keep");
	make_file("tree/images/.keep");
	GTEST_ASSERT_EQ(::symlink(path("nowhere").c_str(), path("tree/.link").c_str()), 0);
	// Opening a pipe without a writer can block, so it has to be unlinked without being opened.
	GTEST_ASSERT_EQ(::mkfifo(path("tree/.pipe").c_str(), 0600), 0);
	EXPECT_TRUE(sys::remove_directory_tree(path("tree")));
	EXPECT_FALSE(sys::file_exists(path("tree")));
}

TEST_F(Filesystem, ListDirectoryAppendsAndSortsEverything)
{
	make_file("d/b.cfg");
	make_file("d/a.cfg");
	make_file("d/.hidden");
	make_dir("d/zdir");
	make_dir("d/adir");
	// The vector is not cleared: new names are added and then the whole is sorted, which puts
	// "a.cfg" between the old "000" and "zzz".
	std::vector<std::string> files{"zzz", "000"}, dirs;
	sys::list_directory(path("d"), &files, &dirs, 1);
	EXPECT_EQ(files, (std::vector<std::string>{"000", "a.cfg", "b.cfg", "zzz"}));
	EXPECT_EQ(dirs, (std::vector<std::string>{"adir", "zdir"}));

	std::vector<std::string> full;
	// Mode 0 gives full paths where 1 gave bare names, and the slash at the end of the argument is
	// not doubled. A null vector means that kind of entry is not wanted.
	sys::list_directory(path("d") + "/", &full, nullptr, 0);
	EXPECT_EQ(full, (std::vector<std::string>{path("d/a.cfg"), path("d/b.cfg")}));

	// Unsorted on purpose: for a missing directory the vectors are not even sorted.
	std::vector<std::string> untouched{"b", "a"};
	sys::list_directory(path("missing"), &untouched, &untouched, 0);
	EXPECT_EQ(untouched, (std::vector<std::string>{"b", "a"}));
}

TEST_F(Filesystem, MapFileNamesLaterAndDeeperWin)
{
	make_file("m/x.cfg");
	make_file("m/a/x.cfg");
	make_file("m/b/x.cfg");
	make_file("m/b/y.cfg");
	// Keys are the prefix plus the bare file name, so the three x.cfg files compete for "p:x.cfg".
	// The one in a subdirectory beats the one above it, and "b" comes after "a". Entries already
	// in the map stay.
	std::map<std::string, std::string> files{{"p:old", "kept"}};
	sys::map_file_names_under_dir(path("m"), files, "p:");
	EXPECT_EQ(files, (std::map<std::string, std::string>{
	                     {"p:old", "kept"}, {"p:x.cfg", path("m/b/x.cfg")}, {"p:y.cfg", path("m/b/y.cfg")}}));

	std::map<std::string, std::string> none;
	// A path of 1025 characters and an empty path both add nothing and do not fail.
	sys::map_file_names_under_dir("/" + std::string(1024, 'a'), none, "");
	sys::map_file_names_under_dir("", none, "");
	EXPECT_TRUE(none.empty());
}

TEST_F(Filesystem, ModificationTimeAndItsErrors)
{
	make_file("t");
	EXPECT_GT(sys::file_mod_time(path("t")), 1000000000);
	::testing::internal::CaptureStderr();
	EXPECT_EQ(sys::file_mod_time(path("missing")), 0);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "file_mod_time FAILED for '" + path("missing") + "': ENOENT\n");
	::testing::internal::CaptureStderr();
	// "t" is a regular file used as a directory, which the system reports differently from a
	// missing name.
	EXPECT_EQ(sys::file_mod_time(path("t/under")), 0);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(),
	          "file_mod_time FAILED for '" + path("t/under") + "': ENOTDIR\n");
}

TEST_F(Filesystem, GetDirCreatesOneLevel)
{
	::testing::internal::CaptureStderr();
	EXPECT_EQ(sys::get_dir(path("one")), path("one"));
	// The parent "x" does not exist and is not created, so the call fails and returns an empty
	// string.
	EXPECT_EQ(sys::get_dir(path("x/y")), "");
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "get_dir(): " + path("one") + "\nget_dir(): " + path("x/y") +
	                                                        "\ncould not open or create directory: " + path("x/y") +
	                                                        "\n");
	struct stat st;
	GTEST_ASSERT_EQ(::stat(path("one").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
}
} // namespace

namespace
{
// The id of a process that has ended.
pid_t dead_process_id()
{
	const pid_t child = ::fork();
	// _exit ends the child at once, without running exit handlers or flushing output buffers
	// copied from the test process.
	if(child == 0) {
		::_exit(0);
	}
	::waitpid(child, nullptr, 0);
	// Waiting for the child also removes its process entry. Without that it would remain as a
	// zombie and still look like an existing process.
	return child;
}

// Uses lstat, so a dangling link counts as existing.
bool exists(const std::string &path)
{
	struct stat st;
	return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

// What a write finds around its target, and what it leaves there.
TEST_F(Filesystem, WritesMendWhatTheyFind)
{
	const std::string self = std::to_string(::getpid());
	const std::string dead = std::to_string(dead_process_id());
	// The cases run in order in one directory and leave their files there, so each needs names
	// that do not disturb the others or the final count.
	const struct {
		const char *what;
		std::function<void()> setup;
		const char *target;
		bool written;
		std::function<void()> check;
	} cases[] = {
	    {"stale temporaries of ended processes are removed",
	     [&] {
		     // A temporary name holds the target, a process id and a number. Writing a.txt may
		     // remove just the first file: the second belongs to a live process and the third to
		     // another target.
		     make_file(".a.txt.tmp" + dead + "_3", "stale");
		     make_file(".a.txt.tmp" + self + "_77777", "this process");
		     make_file(".b.txt.tmp" + dead + "_0", "another target");
	     },
	     "a.txt", true,
	     [&] {
		     EXPECT_FALSE(exists(path(".a.txt.tmp" + dead + "_3")));
		     EXPECT_TRUE(exists(path(".a.txt.tmp" + self + "_77777")));
		     EXPECT_TRUE(exists(path(".b.txt.tmp" + dead + "_0")));
	     }},
	    {"a taken temporary name is passed over",
	     [&] {
		     // Occupies numbers 0 to 49 for this process, so a write that picks one of them has to
		     // move on to another name instead of failing or overwriting it.
		     for(int i = 0; i != 50; ++i) {
			     make_file(".c.txt.tmp" + self + "_" + std::to_string(i), "taken");
		     }
	     },
	     "c.txt", true, [] {}},
	    {"path parts keep their spaces", [] {}, " sp/x.txt", true,
	     [&] {
		     EXPECT_EQ(sys::read_file(path(" sp/x.txt")), "new");
		     // Trimming the leading space would have created "sp" instead.
		     EXPECT_FALSE(exists(path("sp")));
	     }},
	    {"a dangling link stays and its target is written",
	     [&] { GTEST_ASSERT_EQ(::symlink("made/target.txt", path("dangling").c_str()), 0); }, "dangling", true,
	     [&] {
		     struct stat st;
		     GTEST_ASSERT_EQ(::lstat(path("dangling").c_str(), &st), 0);
		     EXPECT_TRUE(S_ISLNK(st.st_mode));
		     // The link text is relative, so it resolves from the link's own directory, and the
		     // missing "made" must be created there.
		     EXPECT_EQ(sys::read_file(path("made/target.txt")), "new");
	     }},
	    {"a failure names the path and the reason", [&] { make_file("plain", "file"); }, "plain/under.txt", false,
	     [] {}},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		c.setup();
		// Capturing starts after the setup, which itself writes files, so the text comes from the
		// tested write alone.
		testing::internal::CaptureStderr();
		EXPECT_EQ(sys::write_file(path(c.target), "new"), c.written);
		const std::string err = testing::internal::GetCapturedStderr();
		if(c.written) {
			EXPECT_EQ(sys::read_file(path(c.target)), "new");
		} else {
			// The message must give the path, the step that failed and the system's reason, here
			// that "plain" is not a directory.
			EXPECT_NE(err.find("write_file: could not write '" + path(c.target) +
			                   "' (creating a temporary file): " + "Not a directory\n"),
			          std::string::npos)
			    << err;
		}
		c.check();
	}
	// No temporary file of these writes is left behind: only the 52 made
	// by hand that were to stay.
	EXPECT_EQ(test_support::command_output("ls -A '" + root_ + "' | grep -c '\\.tmp'"), "52\n");
}
