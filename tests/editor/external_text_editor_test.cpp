#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/asserts.hpp"
#include "editor/external_text_editor.hpp"
#include "editor_fixture.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/recording_console.hpp"
#include "support/sanitized_build.hpp"
#include "support/system_tools.hpp"
#include "values/code_editor_settings.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
typedef std::vector<std::string> argv_t;

std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

void write_file(const std::string &path, const std::string &text)
{
	const std::filesystem::path p(path);
	if(p.has_parent_path()) {
		std::filesystem::create_directories(p.parent_path());
	}
	std::ofstream(path, std::ios::binary) << text;
}

// Polls until `done`, for at most five seconds.
bool eventually(const std::function<bool()> &done)
{
	for(int i = 0; i != 500; ++i) {
		if(done()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return done();
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
	return std::find(list.begin(), list.end(), item) != list.end();
}

// A scratch working directory with the stand-in "gvim" (and the same
// program as "mvim") first on PATH; the stand-in keeps its instances and
// its log in the folder "standin".
class stand_in_gvim
{
public:
	stand_in_gvim() : old_path_(getenv("PATH") ? getenv("PATH") : "")
	{
		std::filesystem::create_directories(dir_.path() + "/bin");
		std::filesystem::create_directories(state());
		for(const char *name : {"gvim", "mvim"}) {
			std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/editor/gvim", dir_.path() + "/bin/" + name);
		}
		setenv("PATH", (dir_.path() + "/bin:" + old_path_).c_str(), 1);
		setenv("GVIM_STANDIN", state().c_str(), 1);
	}
	~stand_in_gvim()
	{
		setenv("PATH", old_path_.c_str(), 1);
		unsetenv("GVIM_STANDIN");
	}
	stand_in_gvim(const stand_in_gvim &) = delete;
	stand_in_gvim &operator=(const stand_in_gvim &) = delete;

	std::string state() const { return dir_.path() + "/standin"; }
	std::string cwd() const { return dir_.path(); }
	// Every call so far, each as its argument vector with the program first.
	std::vector<argv_t> calls() const
	{
		std::vector<argv_t> result;
		std::istringstream lines(read_file(state() + "/log"));
		for(std::string line; std::getline(lines, line);) {
			argv_t argv;
			std::istringstream fields(line);
			for(std::string f; std::getline(fields, f, '\t');) {
				argv.push_back(f);
			}
			result.push_back(argv);
		}
		return result;
	}
	// The server name the document was opened under, "" when it was not.
	std::string server_of(const std::string &absolute) const
	{
		for(const argv_t &c : calls()) {
			if(c.size() >= 5 && c.back() == absolute && c[c.size() - 2] == "--") {
				return c[c.size() - 3];
			}
		}
		return "";
	}
	int text_queries(const std::string &server) const
	{
		int n = 0;
		for(const argv_t &c : calls()) {
			n += contains(c, server) && contains(c, "getbufline(1, 1, 1000000)");
		}
		return n;
	}
	void set_text(const std::string &server, const std::string &text) const
	{
		write_file(state() + "/" + server + ".text.new", text);
		std::filesystem::rename(state() + "/" + server + ".text.new", state() + "/" + server + ".text");
	}
	void mark(const std::string &file, const std::string &text = "") const { write_file(state() + "/" + file, text); }
	void unmark(const std::string &file) const { std::filesystem::remove(state() + "/" + file); }

private:
	std::string old_path_;
	test_support::temp_dir dir_;
};

variant settings(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

class ExternalTextEditorTest : public testing::Test
{
protected:
	void SetUp() override { GTEST_ASSERT_EQ(::chdir(gvim_.cwd().c_str()), 0); }
	void TearDown() override
	{
		// The watcher goes before the stand-in does.
		editor_.reset();
		GTEST_ASSERT_EQ(::chdir(TARNWICK_TEST_BINARY_DIR), 0);
	}
	std::string absolute(const std::string &relative) const { return gvim_.cwd() + "/" + relative; }
	// Opens the document and waits until its first text was read.
	std::string open_and_read(const std::string &path, const std::string &text)
	{
		write_file(path, text);
		editor_->open_file(path);
		const std::string server = gvim_.server_of(absolute(path));
		EXPECT_FALSE(server.empty()) << path;
		EXPECT_TRUE(eventually([&] { return editor_->file_contents(path) == text; })) << path;
		return server;
	}

	stand_in_gvim gvim_;
	std::shared_ptr<external_text_editor> editor_ = external_text_editor::create_vi_editor(settings("{type: 'vi'}"));
};
} // namespace

TEST_F(ExternalTextEditorTest, StartsTheProgramWithSeparateArgumentsAndAnAbsoluteNormalisedPath)
{
	struct {
		const char *given;
		const char *listed;
		const char *opened;
	} cases[] = {
	    // Listed as the game named it; opened, read and raised with single slashes.
	    {"data//objects///box.cfg", "data//objects///box.cfg", "data/objects/box.cfg"},
	    {"+qa!.cfg", "+qa!.cfg", "+qa!.cfg"},
	    {"-c.cfg", "-c.cfg", "-c.cfg"},
	    {"a/../$(touch pwned); b 'c'.cfg", "a/../$(touch pwned); b 'c'.cfg", "$(touch pwned); b 'c'.cfg"},
	};
	std::string prefix;
	for(const auto &c : cases) {
		const size_t before = gvim_.calls().size();
		editor_->open_file(c.given);
		const std::vector<argv_t> calls = gvim_.calls();
		GTEST_ASSERT_GT(calls.size(), before);
		argv_t open;
		for(size_t n = before; n != calls.size(); ++n) {
			if(contains(calls[n], "--")) {
				open = calls[n];
			}
		}
		GTEST_ASSERT_EQ(open.size(), 5u) << c.given;
		EXPECT_EQ(open[0], "gvim");
		EXPECT_EQ(open[1], "--servername");
		EXPECT_EQ(open[3], "--");
		EXPECT_EQ(open[4], absolute(c.opened)) << c.given;
		// One random prefix for the process's names, then the number.
		const std::string name = open[2];
		EXPECT_GT(name.size(), 8u) << name;
		const std::string own_prefix = name.substr(0, name.find_last_not_of("0123456789") + 1);
		if(prefix.empty()) {
			prefix = own_prefix;
		}
		EXPECT_EQ(own_prefix, prefix);
		EXPECT_NE(prefix, "S");
		EXPECT_TRUE(contains(editor_->open_files(), c.listed)) << c.listed;
	}
	EXPECT_FALSE(std::filesystem::exists("pwned"));
	EXPECT_FALSE(std::filesystem::exists("a/pwned"));

	// Another editor names its servers otherwise.
	const std::shared_ptr<external_text_editor> other =
	    external_text_editor::create_vi_editor(settings("{type: 'vi'}"));
	other->open_file("other.cfg");
	EXPECT_EQ(gvim_.server_of(absolute("other.cfg")).find(prefix), std::string::npos);
	other->stop();

	// Open already: only brought to the front, whatever its slashes. (The
	// other editor's instance may be taken on meanwhile.)
	const auto own_documents = [&] {
		argv_t paths = editor_->open_files();
		paths.erase(std::remove(paths.begin(), paths.end(), absolute("other.cfg")), paths.end());
		return paths.size();
	};
	const size_t instances = own_documents();
	const std::string server = gvim_.server_of(absolute("data/objects/box.cfg"));
	const size_t before_raise = gvim_.calls().size();
	editor_->open_file("data/objects//box.cfg");
	// Beside what the watcher thread asks meanwhile (the server list, a
	// buffer's name and text).
	std::vector<argv_t> raised = gvim_.calls();
	raised.erase(raised.begin(), raised.begin() + before_raise);
	raised.erase(std::remove_if(raised.begin(), raised.end(),
	                            [](const argv_t &c) {
		                            return contains(c, "--serverlist") || contains(c, "simplify(bufname(1))") ||
		                                   contains(c, "getbufline(1, 1, 1000000)");
	                            }),
	             raised.end());
	EXPECT_EQ(raised, (std::vector<argv_t>{{"gvim", "--servername", server, "--remote-expr", "foreground()"}}));
	EXPECT_EQ(own_documents(), instances);
}

TEST_F(ExternalTextEditorTest, TakesOnInstancesStartedOtherwise)
{
	// Instances the author started: one editing a document, one another
	// kind of file, one a file named ".cfg" alone.
	gvim_.mark("HAND.name", "data//hand.cfg");
	gvim_.mark("HAND.text", "{hand: 1}\n");
	gvim_.mark("NOTES.name", "notes.txt");
	gvim_.mark("NOTES.text", "notes");
	gvim_.mark("BARE.name", ".cfg");
	gvim_.mark("BARE.text", "{bare: 1}");
	const auto buffer_queries = [this](const std::string &server) {
		int n = 0;
		for(const argv_t &c : gvim_.calls()) {
			n += contains(c, server) && contains(c, "simplify(bufname(1))");
		}
		return n;
	};
	testing::internal::CaptureStderr();
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("data/hand.cfg") == "{hand: 1}\n"; }));
	// Two more rounds of all instances.
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("VIM LOADED FILE: data//hand.cfg -> HAND\n"), std::string::npos) << err;
	EXPECT_NE(err.find("CONTENTS OF data//hand.cfg UPDATED..\n"), std::string::npos) << err;
	EXPECT_EQ(editor_->open_files(), argv_t{"data//hand.cfg"});
	// Each asked once what it edits; the others never for a text.
	for(const char *server : {"HAND", "NOTES", "BARE"}) {
		EXPECT_EQ(buffer_queries(server), 1) << server;
	}
	EXPECT_EQ(gvim_.text_queries("NOTES"), 0);
	EXPECT_EQ(gvim_.text_queries("BARE"), 0);
	// What is typed there is followed; closed, the document goes.
	gvim_.set_text("HAND", "{hand: 2}\n");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("data/hand.cfg") == "{hand: 2}\n"; }));
	gvim_.unmark("HAND.name");
	EXPECT_TRUE(eventually([&] { return editor_->open_files().empty(); }));

	// A document opened here gets an instance of its own; one the author's
	// instance already holds is only brought to the front.
	testing::internal::CaptureStderr();
	const std::string server = open_and_read("mine.cfg", "{id: 'mine'}\n");
	gvim_.mark("THEIRS.name", "theirs.cfg");
	gvim_.mark("THEIRS.text", "{theirs: 1}");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("theirs.cfg") == "{theirs: 1}"; }));
	err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("VIM LOADED FILE: mine.cfg -> " + server + "\n"), std::string::npos) << err;
	const size_t before_raise = gvim_.calls().size();
	editor_->open_file("theirs.cfg");
	const std::vector<argv_t> calls = gvim_.calls();
	EXPECT_TRUE(std::any_of(calls.begin() + long(before_raise), calls.end(),
	                        [](const argv_t &c) { return contains(c, "THEIRS") && contains(c, "foreground()"); }));
	EXPECT_EQ(gvim_.server_of(absolute("theirs.cfg")), "");
	EXPECT_EQ(editor_->open_files(), (argv_t{"mine.cfg", "theirs.cfg"}));

	// A listed name is passed over by the next number.
	const std::string prefix = server.substr(0, server.size() - 1);
	gvim_.mark("foreign", prefix + "1\n");
	std::this_thread::sleep_for(std::chrono::milliseconds(800));
	editor_->open_file("second.cfg");
	EXPECT_EQ(gvim_.server_of(absolute("second.cfg")), prefix + "2");

	// An instance under our new name whose buffer is another document: a
	// colliding instance is dropped, never read.
	gvim_.mark("nostart");
	editor_->open_file("third.cfg");
	const std::string third = gvim_.server_of(absolute("third.cfg"));
	gvim_.mark(third + ".name", absolute("elsewhere.cfg"));
	gvim_.mark(third + ".text", "{stolen: 1}");
	EXPECT_TRUE(eventually([&] { return !contains(editor_->open_files(), "third.cfg"); }));
	EXPECT_EQ(gvim_.text_queries(third), 0);
	EXPECT_EQ(editor_->file_contents("third.cfg"), "");
}

TEST_F(ExternalTextEditorTest, PollsTheLastChangedDocumentEveryPassAndAllEveryTenth)
{
	const std::string a = open_and_read("a.cfg", "{a: 1}\n");
	const std::string b = open_and_read("b.cfg", "{b: 1}\n");
	testing::internal::CaptureStderr();
	gvim_.set_text(a, "{a: 2}\n");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("a.cfg") == "{a: 2}\n"; }));
	const int a_before = gvim_.text_queries(a), b_before = gvim_.text_queries(b);
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	const int a_polls = gvim_.text_queries(a) - a_before, b_polls = gvim_.text_queries(b) - b_before;
	EXPECT_GE(b_polls, 1);
	EXPECT_GE(a_polls, 5 * b_polls) << a_polls << " polls of the changed document, " << b_polls << " of the other";
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "CONTENTS OF a.cfg UPDATED..\n");
}

TEST_F(ExternalTextEditorTest, TakesTextsWithinTheirLimits)
{
	const std::string nul = open_and_read("nul.cfg", "{a: 1}\n");
	gvim_.set_text(nul, std::string("{a: 2}\n\0{b: 3}\n", 15));
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("nul.cfg") == "{a: 2}\n"; }));

	const std::string big = open_and_read("big.cfg", "{}\n");
	gvim_.mark(big + ".big");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("big.cfg").size() == 10000000; }));

	// A buffer name read back is cut at 1023 characters: a longer path is
	// never taken as ours.
	std::string deep = "deep";
	while(absolute(deep).size() < 1100) {
		deep += "/" + std::string(200, 'd');
	}
	deep += "/x.cfg";
	write_file(deep, "{}\n");
	editor_->open_file(deep);
	EXPECT_TRUE(eventually([&] { return !contains(editor_->open_files(), deep); }));
	EXPECT_EQ(editor_->file_contents(deep), "");
}

TEST_F(ExternalTextEditorTest, DropsADocumentWhoseInstanceStopsAnswering)
{
	const std::string failing = open_and_read("failing.cfg", "{a: 1}\n");
	const std::string closed = open_and_read("closed.cfg", "{b: 1}\n");
	// The text query answers nothing.
	gvim_.mark(failing + ".fail");
	gvim_.set_text(failing, "{a: 2}\n");
	// The instance is gone (":qa!"): no longer listed.
	gvim_.unmark(closed + ".name");
	EXPECT_TRUE(eventually([&] { return editor_->open_files().empty(); }));
	EXPECT_EQ(editor_->file_contents("failing.cfg"), "{a: 1}\n");
	EXPECT_EQ(editor_->file_contents("closed.cfg"), "{b: 1}\n");
	// Opened again: a new instance.
	editor_->open_file("closed.cfg");
	EXPECT_TRUE(contains(editor_->open_files(), "closed.cfg"));
}

TEST_F(ExternalTextEditorTest, TheConfiguredProgramRunsEveryCommand)
{
	editor_ = external_text_editor::create_vi_editor(settings("{type: 'vi', command: 'mvim -f'}"));
	const std::string server = open_and_read("m.cfg", "{m: 1}\n");
	bool opened = false;
	for(const argv_t &c : gvim_.calls()) {
		EXPECT_EQ(c.front(), "mvim");
		if(contains(c, "--")) {
			opened = true;
			EXPECT_EQ(c, (argv_t{"mvim", "-f", "--servername", server, "--", absolute("m.cfg")}));
		} else if(c.size() > 1 && c[1] == "--servername") {
			EXPECT_EQ(c.size(), 5u);
		}
	}
	EXPECT_TRUE(opened);
	EXPECT_TRUE(contains(editor_->open_files(), "m.cfg"));
}

TEST_F(ExternalTextEditorTest, PumpHandsTheTextOnUnderTheGamesOwnPath)
{
	// Module paths can hold doubled slashes; the object types know their
	// documents by them.
	const std::string path = "pumped//doc.cfg";
	write_file("pumped/doc.cfg", "{a: 1}\n");
	editor_->open_file(path);
	const std::string name = gvim_.server_of(absolute("pumped/doc.cfg"));
	EXPECT_TRUE(eventually([&] { return editor_->file_contents(path) == "{a: 1}\n"; }));
	gvim_.set_text(name, "{a: 2}\n");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("pumped/doc.cfg") == "{a: 2}\n"; }));
	editor_->pump();
	EXPECT_EQ(json::get_file_contents(path), "{a: 2}\n");
	json::set_file_contents(path, "{a: 1}\n");
}

TEST_F(ExternalTextEditorTest, AnOpeningCommandThatStaysInTheForegroundIsNotWaitedOut)
{
	gvim_.mark("foreground");
	const auto start = std::chrono::steady_clock::now();
	open_and_read("fg.cfg", "{fg: 1}\n");
	const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
	EXPECT_LT(took.count(), 8);
}

TEST_F(ExternalTextEditorTest, TheWatcherRunsItsCommandsWithoutTheLock)
{
	const std::string slow = open_and_read("slow.cfg", "{a: 1}\n");
	gvim_.set_text(slow, "{a: 2}\n");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents("slow.cfg") == "{a: 2}\n"; }));
	gvim_.mark(slow + ".slow", "1.5");
	// The watcher is inside the slow query now.
	const int queries = gvim_.text_queries(slow);
	EXPECT_TRUE(eventually([&] { return gvim_.text_queries(slow) > queries; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(editor_->open_files(), argv_t{"slow.cfg"});
	EXPECT_EQ(editor_->file_contents("slow.cfg"), "{a: 2}\n");
	editor_->pump();
	const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
	EXPECT_LT(took.count(), 100) << "the main thread waited for the watcher's command";
	gvim_.unmark(slow + ".slow");
}

TEST_F(ExternalTextEditorTest, TheManagerStopsTheWatcherWithinOnePass)
{
	open_and_read("s.cfg", "{}\n");
	const auto start = std::chrono::steady_clock::now();
	{
		const external_text_editor::manager manager;
	}
	const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
	EXPECT_LT(took.count(), 200);
	const size_t calls = gvim_.calls().size();
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(gvim_.calls().size(), calls);
}

TEST_F(ExternalTextEditorTest, CreatesTheProcessEditorFromTheSettings)
{
	editor_.reset();
	// The process's one gvim editor is stopped at the end, as `main` does.
	const external_text_editor::manager manager;
	EXPECT_FALSE(external_text_editor::create_from_settings(settings("{type: 'emacs'}")));
	{
		const assert_recover_scope recover;
		EXPECT_THROW(external_text_editor::create_from_settings(settings("{command: 'gvim'}")),
		             validation_failure_exception);
		EXPECT_THROW(external_text_editor::create_from_settings(settings("{type: 3}")), validation_failure_exception);
	}

	const std::shared_ptr<external_text_editor> first =
	    external_text_editor::create_from_settings(settings("{type: 'vi', command: 'mvim'}"));
	GTEST_ASSERT_TRUE(first);
	EXPECT_TRUE(first->replace_in_game_editor());
	const std::shared_ptr<external_text_editor> second = external_text_editor::create_from_settings(
	    settings("{type: 'vi', command: 'gvim', replace_in_game_editor: false}"));
	EXPECT_EQ(second, first);
	EXPECT_FALSE(first->replace_in_game_editor());
	// The first settings' command stays.
	first->open_file("process.cfg");
	EXPECT_EQ(gvim_.calls().back().front(), "mvim");
	first->stop();
}

// The main thread's step: a text the watcher read goes to the object types.
class ExternalTextEditorPumpGl : public ObjectTypeFixture
{
protected:
	void TearDown() override
	{
		editor_.reset();
		ObjectTypeFixture::TearDown();
	}

	stand_in_gvim gvim_;
	std::shared_ptr<external_text_editor> editor_ = external_text_editor::create_vi_editor(settings("{type: 'vi'}"));
};

TEST_F(ExternalTextEditorPumpGl, HandsOnlyANewTextToTheObjectTypes)
{
	const std::string path = "data/objects/pumped.cfg";
	type_file(path, "pumped", "vars: {v: 1}");
	const std::string disk = json::get_file_contents(path);
	const int v_before = custom_object_type::get("pumped")->variables().at("v").as_int();
	EXPECT_EQ(v_before, 1);
	gvim_.mark("nostart");
	editor_->open_file(path);
	const std::string server = gvim_.server_of(std::filesystem::absolute(path).lexically_normal().string());
	GTEST_ASSERT_FALSE(server.empty());
	// Nothing read yet: the game keeps its text.
	editor_->pump();
	EXPECT_EQ(json::get_file_contents(path), disk);
	EXPECT_EQ(custom_object_type::get("pumped")->variables().at("v").as_int(), 1);

	gvim_.mark(server + ".name", std::filesystem::absolute(path).string());
	std::string edited = disk;
	edited.replace(edited.find("v: 1"), 4, "v: 2");
	gvim_.set_text(server, edited);
	EXPECT_TRUE(eventually([&] { return editor_->file_contents(path) == edited; }));
	const int reloads = custom_object_type::num_object_reloads();
	editor_->pump();
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 1);
	EXPECT_EQ(custom_object_type::get("pumped")->variables().at("v").as_int(), 2);
	editor_->pump();
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 1);

	// A text that does not load: said on standard error and the console;
	// the type stays.
	const test_support::recording_console console;
	gvim_.set_text(server, "{id: 'pumped', animation: [");
	EXPECT_TRUE(eventually([&] { return editor_->file_contents(path) == "{id: 'pumped', animation: ["; }));
	testing::internal::CaptureStderr();
	editor_->pump();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("COULD NOT RELOAD " + path + " FROM THE EXTERNAL EDITOR: "), std::string::npos) << err;
	EXPECT_NE(console.log.find("COULD NOT RELOAD " + path), std::string::npos) << console.log;
	EXPECT_EQ(custom_object_type::get("pumped")->variables().at("v").as_int(), 2);
	EXPECT_FALSE(assert_recover_scope_active());
	json::set_file_contents(path, disk);
}

// The real gvim, under the suite's own X server: a document opened by the
// editor, typed into through gvim's own remote control, reaches the object
// types; quitting gvim drops it.
class ExternalTextEditorGvimGl : public ObjectTypeFixture
{
protected:
	void TearDown() override
	{
		if(editor_) {
			for(const std::string &server : servers_) {
				gvim({"--servername", server, "--remote-send", "<C-\\><C-N>:qa!<CR>"});
			}
			editor_.reset();
		}
		ObjectTypeFixture::TearDown();
	}
	static void gvim(const argv_t &args)
	{
		std::string command = "gvim";
		for(const std::string &a : args) {
			command += " '" + a + "'";
		}
		EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
	}
	// Neither the user's settings nor swap files: a plain gvim.
	std::shared_ptr<external_text_editor> editor_ =
	    external_text_editor::create_vi_editor(settings("{type: 'vi', command: 'gvim -u NONE -U NONE -i NONE -n'}"));
	std::vector<std::string> servers_;
};

TEST_F(ExternalTextEditorGvimGl, TypedTextReachesTheObjectTypes)
{
	const std::string path = "data/objects/gvimmed.cfg";
	type_file(path, "gvimmed", "vars: {v: 1}");
	testing::internal::CaptureStderr();
	editor_->open_file(path);
	// gvim starts, registers its server and answers: its first text.
	bool read = false;
	for(int i = 0; i != 1000 && !read; ++i) {
		// gvim ends every line, the last one too.
		read = editor_->file_contents(path) == json::get_file_contents(path) + "\n";
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	std::string err = testing::internal::GetCapturedStderr();
	GTEST_ASSERT_TRUE(read) << err << "\nread: " << editor_->file_contents(path);
	const size_t at = err.find("VIM LOADED FILE: " + path + " -> ");
	GTEST_ASSERT_NE(at, std::string::npos) << err;
	const std::string server = err.substr(at + 21 + path.size(), err.find('\n', at) - at - 21 - path.size());
	servers_.push_back(server);
	editor_->pump();
	EXPECT_EQ(custom_object_type::get("gvimmed")->variables().at("v").as_int(), 1);

	// Typed in gvim, three times: each text arrives and reloads the type.
	// The aim is 300 ms from gvim taking the keys (its remote client's own
	// start-up is not the game's); the best of three must meet it, so that
	// a loaded machine's one slow pass does not fail the run. Sanitized
	// builds start the polls' gvim processes too slowly for the aim.
	long best = 1000000;
	for(int v = 2; v != 5; ++v) {
		const std::string from = "v: " + std::to_string(v - 1), to = "v: " + std::to_string(v);
		gvim({"--servername", server, "--remote-send", "<C-\\><C-N>:%s/" + from + "/" + to + "/<CR>"});
		const auto typed = std::chrono::steady_clock::now();
		while(editor_->file_contents(path).find(to) == std::string::npos &&
		      std::chrono::steady_clock::now() - typed < std::chrono::seconds(5)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		const long ms = long(
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed).count());
		std::cout << "an edit in gvim reached the game in " << ms << " ms\n";
		best = std::min(best, ms);
		EXPECT_LT(ms, 5000) << "never arrived";
		editor_->pump();
		EXPECT_EQ(custom_object_type::get("gvimmed")->variables().at("v").as_int(), v);
	}
	RecordProperty("edit_ms", int(best));
	if(!SANITIZED_BUILD) {
		EXPECT_LE(best, 300);
	}

	// Quitting gvim drops the document at its next poll.
	gvim({"--servername", server, "--remote-send", "<C-\\><C-N>:qa!<CR>"});
	EXPECT_TRUE(eventually([&] { return editor_->open_files().empty(); }));
	servers_.clear();
	json::set_file_contents(path, json::get_file_contents(path));
}

TEST_F(ExternalTextEditorTest, PumpsTwentyLargeDocumentsWithinAMillisecondAFrame)
{
	const std::string text = "{text: '" + std::string(100 * 1024, 'x') + "'}\n";
	std::vector<std::string> paths;
	for(int n = 0; n != 20; ++n) {
		paths.push_back("large" + std::to_string(n) + ".cfg");
		write_file(paths.back(), text);
		editor_->open_file(paths.back());
	}
	EXPECT_TRUE(eventually([&] {
		for(const std::string &p : paths) {
			if(editor_->file_contents(p) != text) {
				return false;
			}
		}
		return true;
	}));
	editor_->pump();
	const int frames = 200;
	const auto start = std::chrono::steady_clock::now();
	for(int n = 0; n != frames; ++n) {
		editor_->pump();
	}
	const double us =
	    double(
	        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()) /
	    frames;
	std::cout << "pump with 20 documents of 100 KB: " << us << " us a frame\n";
	RecordProperty("pump_us", int(us));
	if(!SANITIZED_BUILD) {
		EXPECT_LT(us, 1000);
	}
}

// The editor makes its external editor from the "code_editor" settings.
class ExternalTextEditorEditorGl : public EditorFixture
{
protected:
	void TearDown() override
	{
		preferences::set_code_editor_settings(variant());
		EditorFixture::TearDown();
	}
};

TEST_F(ExternalTextEditorEditorGl, TheEditorTakesItsExternalEditorFromTheSettings)
{
	// The process's gvim editor is stopped when the test ends.
	const external_text_editor::manager manager;
	level_file("plain_code.cfg");
	EXPECT_FALSE(open("plain_code.cfg")->external_code_editor());

	preferences::set_code_editor_settings(settings("{type: 'emacs'}"));
	level_file("emacs_code.cfg");
	EXPECT_FALSE(open("emacs_code.cfg")->external_code_editor());

	// A malformed setting leaves the editor without one, and it opens.
	preferences::set_code_editor_settings(settings("{command: 'gvim'}"));
	level_file("broken_code.cfg");
	std::string err;
	editor *broken = open("broken_code.cfg", &err);
	EXPECT_FALSE(broken->external_code_editor());
	EXPECT_NE(err.find("IGNORING THE code_editor PREFERENCE: "), std::string::npos) << err;

	preferences::set_code_editor_settings(settings("{type: 'vi', command: 'mvim', replace_in_game_editor: false}"));
	level_file("vi_code.cfg");
	const editor *vi = open("vi_code.cfg");
	GTEST_ASSERT_TRUE(vi->external_code_editor());
	EXPECT_FALSE(vi->external_code_editor()->replace_in_game_editor());
	EXPECT_EQ(vi->external_code_editor(), external_text_editor::create_from_settings(settings("{type: 'vi'}")));
}
