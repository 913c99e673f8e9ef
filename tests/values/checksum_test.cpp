/*
 * Drives signing and checking of data files end to end, judging the result by stderr output and
 * is_verified_session(). A test signs the data tree with the sign_game_data utility, which writes
 * signature.cfg, then starts a session, whose checksum_manager reads that file as it is
 * constructed. Documents then go through the JSON reader or straight to verify_data_file, and the
 * first mismatch ends the verified state. The paths are relative, so everything depends on the
 * fixture having moved into its temporary directory first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "core/module.hpp"
#include "support/system_tools.hpp"
#include "testing/unit_test.hpp"
#include "values/checksum.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace
{
// Runs each test in a fresh working directory holding a small data tree.
class Signatures : public ::testing::Test
{
protected:
	// A fatal assertion here returns from SetUp at once, and GoogleTest then skips the test body
	// but still runs TearDown.
	void SetUp() override
	{
		char cwd[4096];
		GTEST_ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
		old_cwd_ = cwd;
		GTEST_ASSERT_EQ(chdir(dir_.path().c_str()), 0);
		// Files at several depths let the tests see both the recursion into directories and the
		// order of the paths.
		write("data/objects/x.cfg", "{a: 1}");
		write("data/objects/deep/y.cfg", "{b: [1, 2]}");
		write("data/level.cfg", "{title: \"start\"}");
	}
	void TearDown() override
	{
		// Ends a session the test left open, while the working directory is still the temporary
		// one.
		manager_.reset();
		// The module list is shared by the whole process, so a module that a test inserted would
		// otherwise stay loaded for the next one.
		module::loaded_modules().assign(1, module::core_module());
		EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
	}

	// A failed write is fatal only to this helper: the calling test is marked failed but goes on.
	static void write(const std::string &path, const std::string &contents)
	{
		GTEST_ASSERT_TRUE(sys::write_file(path, contents)) << path;
	}

	// Starts the session, as the program does at start-up; returns what the
	// manager wrote.
	std::string start_session()
	{
		testing::internal::CaptureStderr();
		// The new manager is constructed before reset() destroys the old one. Starting again
		// without end_session() therefore also captures the old session's exit line.
		manager_.reset(new checksum_manager);
		return testing::internal::GetCapturedStderr();
	}

	// What ending the session wrote.
	std::string end_session()
	{
		testing::internal::CaptureStderr();
		manager_.reset();
		return testing::internal::GetCapturedStderr();
	}

	static void sign() { test::run_utility("sign_game_data", {}); }

	// Reads a document as the engine does; returns what was written.
	static std::string read_document(const std::string &path)
	{
		testing::internal::CaptureStderr();
		// The parsed value is dropped; the tests look only at what reading it reported.
		json::parse_from_file(path);
		return testing::internal::GetCapturedStderr();
	}

	// Goes round the disk: the path need not exist, and the contents can differ from the file's.
	static std::string verify(const std::string &path, const std::string &contents)
	{
		testing::internal::CaptureStderr();
		verify_data_file(path, contents);
		return testing::internal::GetCapturedStderr();
	}

	test_support::temp_dir dir_;
	std::string old_cwd_;
	std::unique_ptr<checksum_manager> manager_;
};

TEST_F(Signatures, WithoutASignatureFileTheSessionIsUnverified)
{
	start_session();
	EXPECT_FALSE(is_verified_session());
	EXPECT_EQ(get_data_signature(), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(end_session(), "EXITING WITH UNVERIFIED SESSION\n");
}

TEST_F(Signatures, SigningWritesSortedDigestsOfEveryDataFile)
{
	sign();
	const std::string text = sys::read_file("signature.cfg");
	// Plain parsing keeps the preprocessor away from the table.
	const variant doc = json::parse(text, json::JSON_PARSE_PLAIN);
	GTEST_ASSERT_TRUE(doc.is_map());
	EXPECT_EQ(doc.num_elements(), 3);
	for(const char *path : {"data/objects/x.cfg", "data/objects/deep/y.cfg", "data/level.cfg"}) {
		EXPECT_EQ(doc[std::string(path)].as_string(), md5_hex_digest(sys::read_file(path))) << path;
	}
	// The order is checked in the raw text, because a lookup in the parsed map says nothing about
	// it.
	EXPECT_LT(text.find("data/level.cfg"), text.find("data/objects/deep/y.cfg"));
	EXPECT_LT(text.find("data/objects/deep/y.cfg"), text.find("data/objects/x.cfg"));

	// Signing again replaces the file with the same text.
	sign();
	EXPECT_EQ(sys::read_file("signature.cfg"), text);
}

TEST_F(Signatures, UnchangedDataGivesAVerifiedSession)
{
	sign();
	start_session();
	EXPECT_TRUE(is_verified_session());
	// The data signature is the digest of signature.cfg's own text, not of the table parsed from
	// it.
	EXPECT_EQ(get_data_signature(), md5_hex_digest(sys::read_file("signature.cfg")));
	EXPECT_EQ(read_document("data/objects/x.cfg"), "");
	EXPECT_EQ(read_document("data/objects/deep/y.cfg"), "");
	EXPECT_TRUE(is_verified_session());
	EXPECT_EQ(end_session(), "EXITING WITH VERIFIED SESSION\n");
}

TEST_F(Signatures, AChangedFileEndsTheVerifiedSession)
{
	sign();
	write("data/objects/x.cfg", "{a: 2}");
	// This second change is there for the last read below: it would be reported too if comparing
	// went on after x.cfg.
	write("data/level.cfg", "{title: \"changed\"}");
	start_session();
	EXPECT_EQ(read_document("data/objects/deep/y.cfg"), "");
	EXPECT_TRUE(is_verified_session());
	EXPECT_EQ(read_document("data/objects/x.cfg"), "UNVERIFIED FILE: data/objects/x.cfg ((({a: 2})))\n");
	EXPECT_FALSE(is_verified_session());
	// After the first mismatch nothing is compared again.
	EXPECT_EQ(read_document("data/level.cfg"), "");
	EXPECT_EQ(end_session(), "EXITING WITH UNVERIFIED SESSION\n");
}

TEST_F(Signatures, WhichPathsAreCompared)
{
	sign();
	const std::string x = sys::read_file("data/objects/x.cfg");
	// Runs of slashes collapse before the lookup, so "data//objects/x.cfg" is reported as
	// "data/objects/x.cfg". Only paths that then begin with exactly "data/" are compared:
	// "./data/...", "Data/..." and a bare "data" are passed over, though "data/" counts as a new
	// file. An unsigned file with no contents is let through, while one with a single character
	// ends the session.
	const struct {
		const char *path;
		std::string contents;
		std::string report;
		bool verified;
	} cases[] = {
	    {"data//objects///x.cfg", x, "", true},
	    {"./data/objects/x.cfg", "changed", "", true},
	    {"data", "changed", "", true},
	    {"data/", "changed", "UNVERIFIED NEW FILE: data/\n", false},
	    {"objects/x.cfg", "changed", "", true},
	    {"Data/objects/x.cfg", "changed", "", true},
	    {"data/new.cfg", "", "", true},
	    {"data/new.cfg", "x", "UNVERIFIED NEW FILE: data/new.cfg\n", false},
	    {"data//objects/x.cfg", "changed", "UNVERIFIED FILE: data/objects/x.cfg (((changed)))\n", false},
	};
	for(const auto &c : cases) {
		// A mismatch stops all later comparing, so each row needs a fresh session.
		start_session();
		GTEST_ASSERT_TRUE(is_verified_session());
		EXPECT_EQ(verify(c.path, c.contents), c.report) << c.path;
		EXPECT_EQ(is_verified_session(), c.verified) << c.path;
	}
}

TEST_F(Signatures, ABadSignatureFileLeavesTheSessionUnverified)
{
	// An empty report_contains stands for no output at all, which the find() below can't tell, as
	// it finds an empty text anywhere; hence the extra comparison.
	const struct {
		const char *text;
		const char *report_contains;
	} cases[] = {
	    {"[\"data/objects/x.cfg\"]", ""},
	    {"{\"data/objects/x.cfg\": 5}", "type error"},
	    {"{\"data/objects/x.cfg\": [\"a\"]}", "type error"},
	    {"{\"data/objects/x.cfg\": ", "PARSE ERROR"},
	    {"\"just text\"", ""},
	};
	for(const auto &c : cases) {
		write("signature.cfg", c.text);
		const std::string report = start_session();
		EXPECT_FALSE(is_verified_session()) << c.text;
		EXPECT_NE(report.find(c.report_contains), std::string::npos) << c.text << ": " << report;
		if(*c.report_contains == '\0') {
			EXPECT_EQ(report, "") << c.text;
		}
		// The signature is still the digest of the file's text, even when its contents were
		// rejected.
		EXPECT_EQ(get_data_signature(), md5_hex_digest(c.text));
		EXPECT_EQ(end_session(), "EXITING WITH UNVERIFIED SESSION\n");
	}
}

TEST_F(Signatures, SignatureFileIsNotPreprocessed)
{
	// A digest that "@eval" would turn into something else stays text, so
	// the file's digest for x is wrong and reading x ends the session.
	write("signature.cfg", "{\"data/objects/x.cfg\": \"@eval 'x'\"}");
	start_session();
	// Loading asks only that the digest be a string, so a wrong one shows up no earlier than the
	// first read of its file.
	EXPECT_TRUE(is_verified_session());
	EXPECT_NE(read_document("data/objects/x.cfg"), "");
	EXPECT_FALSE(is_verified_session());
}

TEST_F(Signatures, SigningStopsAtAnUnreadableFile)
{
	write("data/objects/empty.cfg", "");
	// Makes a failed assertion arrive as an exception the test can catch.
	assert_recover_scope scope;
	try {
		sign();
		ADD_FAILURE() << "signing went on";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("ASSERTION FAILED: COULD NOT READ data/objects/empty.cfg\n"), std::string::npos) << e.msg;
	}
	// The failure comes before anything is written, so no partial signature is left behind.
	EXPECT_FALSE(sys::file_exists("signature.cfg"));
}

// Data comes from every module; where several have a file, the top one's
// copy is what the engine reads, so that is what is signed.
TEST_F(Signatures, SigningCoversEveryModule)
{
	write("mod/data/objects/x.cfg", "{a: 'from the module'}");
	write("mod/data/objects/deep/z.cfg", "{z: 1}");
	write("mod/data/only_here.cfg", "{c: 3}");
	module::module_record mod;
	mod.name = mod.pretty_name = mod.abbreviation = "mod";
	mod.base_path[0] = "mod/";
	// The front of the list is the top module, so its x.cfg hides the core one.
	module::loaded_modules().insert(module::loaded_modules().begin(), mod);

	std::map<std::string, std::string> digests;
	sign_directory("data", digests);
	// Keys carry no "mod/" prefix: a file is signed under the path the engine asks for, whichever
	// module supplies it.
	const std::map<std::string, std::string> expected = {
	    {"data/level.cfg", md5_hex_digest("{title: \"start\"}")},
	    {"data/objects/x.cfg", md5_hex_digest("{a: 'from the module'}")},
	    {"data/objects/deep/y.cfg", md5_hex_digest("{b: [1, 2]}")},
	    {"data/objects/deep/z.cfg", md5_hex_digest("{z: 1}")},
	    {"data/only_here.cfg", md5_hex_digest("{c: 3}")},
	};
	EXPECT_EQ(digests, expected);

	sign();
	start_session();
	EXPECT_EQ(read_document("data/objects/x.cfg"), "");
	EXPECT_EQ(read_document("data/only_here.cfg"), "");
	EXPECT_TRUE(is_verified_session());
}

TEST_F(Signatures, SignDirectoryAddsToTheTable)
{
	std::map<std::string, std::string> digests = {{"keep", "me"}};
	// Keys keep the whole path from "data/" even when the walk starts deeper. The entry already
	// present stays, giving 1 + 2 = 3, and data/level.cfg lies outside the walk.
	sign_directory("data/objects", digests);
	EXPECT_EQ(digests.size(), 3u);
	EXPECT_EQ(digests["keep"], "me");
	EXPECT_EQ(digests["data/objects/x.cfg"], md5_hex_digest("{a: 1}"));
	EXPECT_EQ(digests["data/objects/deep/y.cfg"], md5_hex_digest("{b: [1, 2]}"));
}
} // namespace
