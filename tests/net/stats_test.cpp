#include "net/stats.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "core/preferences.hpp"
#include "support/fake_http_server.hpp"
#include "support/system_tools.hpp"
#include "support/uploaded_stats.hpp"
#include "values/checksum.hpp"
#include "values/json_parser.hpp"

using test_support::fake_http_server;
using test_support::fake_reply;
using test_support::level_records;
using test_support::upload_settings;
using test_support::uploaded_documents;

namespace
{
// Makes a level current for the one-argument forms, through the same hook
// the game shell fills.
class current_level
{
public:
	explicit current_level(const std::string &id)
	{
		core_services::instance().current_level_id = [id] { return id; };
	}
	~current_level() { core_services::instance().current_level_id = nullptr; }
};

int level_index(const variant &document, const std::string &id)
{
	const std::vector<variant> levels = document["levels"].as_list();
	for(size_t i = 0; i != levels.size(); ++i) {
		if(levels[i]["level"].as_string() == id) {
			return static_cast<int>(i);
		}
	}
	return -1;
}

// A listener on the upload service's usual port, or on any free one when
// another program holds that.
std::unique_ptr<fake_http_server> upload_listener(std::vector<fake_reply> replies)
{
	std::unique_ptr<fake_http_server> server(new fake_http_server(replies, 5000));
	if(!server->listening()) {
		server.reset(new fake_http_server(replies));
	}
	return server;
}
// Download settings for one test, put back afterwards: the host and port
// of the test's listener, and the user data in a scratch folder.
class download_settings
{
public:
	explicit download_settings(const fake_http_server &server) : saved_path_(preferences::user_data_path())
	{
		preferences::set_user_data_path(dir_.path());
		preferences::set_stats_download_host("127.0.0.1");
		preferences::set_stats_download_port(server.port_text());
	}
	~download_settings()
	{
		preferences::set_stats_download_host("");
		preferences::set_stats_download_port("80");
		preferences::set_user_data_path(saved_path_);
	}
	const std::string &path() const { return dir_.path(); }

private:
	test_support::temp_dir dir_;
	std::string saved_path_;
};
} // namespace

// Each test starts with no records and no documents waiting, and leaves
// none: a crash report, say, ends the upload thread before the manager's
// last flush, which then stays queued.
class Stats : public testing::Test
{
protected:
	void SetUp() override { drop_records(); }
	void TearDown() override { drop_records(); }
	static void drop_records()
	{
		prepare_stats_upload();
		take_stats_uploads();
	}
};

TEST_F(Stats, SettingsDefaultToNothingSent)
{
	EXPECT_EQ("", preferences::stats_upload_host());
	EXPECT_EQ("", preferences::stats_download_host());
	EXPECT_EQ("5000", preferences::stats_upload_port());
	EXPECT_EQ("80", preferences::stats_download_port());
	EXPECT_EQ("/stats/", preferences::stats_download_prefix());
}

TEST_F(Stats, UploadDocumentListsLevelsInIdOrder)
{
	const std::vector<variant> documents = uploaded_documents(2, [] {
		stats_entry("load", "zz_second.cfg").set("time", variant(12));
		stats_entry("die", "aa_first.cfg").set("x", variant(1));
		stats_entry("quit", "aa_first.cfg");
		flush_stats();
		// The second document holds only what is new, but lists every level.
		stats_entry("die", "zz_second.cfg");
	});
	GTEST_ASSERT_EQ(2u, documents.size());
	const variant &doc = documents[0];
	EXPECT_EQ("stats", doc["type"].as_string());
	EXPECT_EQ(preferences::version(), doc["version"].as_string());
	EXPECT_EQ(preferences::get_unique_user_id(), doc["user_id"].as_int());
	EXPECT_TRUE(doc.has_key("module"));
	EXPECT_TRUE(doc.has_key("module_version"));
	EXPECT_EQ(is_verified_session(), doc.has_key("signature"));
	EXPECT_LT(level_index(doc, "aa_first.cfg"), level_index(doc, "zz_second.cfg"));
	const variant first = level_records(doc, "aa_first.cfg");
	GTEST_ASSERT_EQ(2, first.num_elements());
	EXPECT_EQ("die", first[0]["type"].as_string());
	EXPECT_EQ(1, first[0]["x"].as_int());
	EXPECT_EQ("quit", first[1]["type"].as_string());
	EXPECT_EQ(12, level_records(doc, "zz_second.cfg")[0]["time"].as_int());

	EXPECT_EQ(0, level_records(documents[1], "aa_first.cfg").num_elements());
	EXPECT_EQ(1, level_records(documents[1], "zz_second.cfg").num_elements());
}

TEST_F(Stats, EntriesForTheCurrentLevel)
{
	const std::vector<variant> documents = uploaded_documents(1, [] {
		current_level level("current.cfg");
		stats_entry("die").add_player_pos(nullptr);
		stats_entry("achievement").set("type", variant("retyped"));
		const point mid(10, -4);
		stats_entry("quit").add_player_pos(&mid);
		record_stats(variant("raw report"));
	});
	GTEST_ASSERT_EQ(1u, documents.size());
	const variant records = level_records(documents[0], "current.cfg");
	GTEST_ASSERT_EQ(4, records.num_elements());
	EXPECT_FALSE(records[0].has_key("x"));
	EXPECT_EQ("retyped", records[1]["type"].as_string());
	EXPECT_EQ(10, records[2]["x"].as_int());
	EXPECT_EQ(-4, records[2]["y"].as_int());
	EXPECT_EQ("raw report", records[3].as_string());
}

TEST_F(Stats, NoCurrentLevelFailsTheCheck)
{
	assert_recover_scope scope;
	testing::internal::CaptureStderr();
	try {
		stats_entry entry("die");
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(std::string::npos, e.msg.find("Tried to query current level when there is none"));
	}
	testing::internal::GetCapturedStderr();
}

TEST_F(Stats, FlushAndQuitWithoutThreadBuildsNothing)
{
	take_stats_uploads();
	record_stats(variant("x"), "level.cfg");
	flush_and_quit_stats();
	EXPECT_TRUE(take_stats_uploads().empty());
}

// The reply of a statistics server that took the upload.
const std::string ACCEPTED = "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n{ \"status\": \"ok\" }";

TEST_F(Stats, UploadThreadPostsToTheService)
{
	const auto server = upload_listener({{{ACCEPTED}}});
	ASSERT_TRUE(server->listening());
	upload_settings settings("127.0.0.1", server->port_text());
	testing::internal::CaptureStderr();
	{
		stats_manager manager;
		record_stats(variant("uploaded record"), "upload.cfg");
	}
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("UPLOAD COMPLETE\n")) << err;
	EXPECT_EQ(std::string::npos, err.find("UPLOAD FAILED")) << err;
	server->stop();
	GTEST_ASSERT_EQ(1u, server->requests().size());
	const std::string request = server->requests()[0];
	EXPECT_EQ(0u, request.find("POST /cgi-bin/upload-tarnwick HTTP/1.1\r\n")) << request;
	const variant doc = json::parse(fake_http_server::body_of(request));
	EXPECT_EQ("stats", doc["type"].as_string());
	EXPECT_EQ("uploaded record", level_records(doc, "upload.cfg")[0].as_string());
}

// Only {"status": "ok"} is an accepted upload; any other reply, and a
// connection closed without one, is a failure.
TEST_F(Stats, UploadCountsOnlyTheAcceptedReply)
{
	struct reply_case {
		const char *what;
		fake_reply reply;
		const char *logged;
	};
	const reply_case cases[] = {
	    {"ok, laid out otherwise",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\n{\n\"status\" : \"ok\"\n}"}},
	     "UPLOAD COMPLETE\n"},
	    {"some other text",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nstored"}},
	     "UPLOAD FAILED: the server answered: stored\n"},
	    {"an error reply",
	     {{"HTTP/1.1 200 OK\r\nContent-Length: 36\r\n\r\n{\"status\": \"error\", \"message\": \"no\"}"}},
	     "UPLOAD FAILED: the server answered: {\"status\": \"error\""},
	    {"closed without a reply", {{""}}, "UPLOAD FAILED: "},
	};
	for(const reply_case &c : cases) {
		SCOPED_TRACE(c.what);
		fake_http_server server({c.reply});
		ASSERT_TRUE(server.listening());
		upload_settings settings("127.0.0.1", server.port_text());
		testing::internal::CaptureStderr();
		{
			stats_manager manager;
			record_stats(variant("record"), "upload.cfg");
		}
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.logged)) << err;
		EXPECT_EQ(std::string(c.logged) == "UPLOAD COMPLETE\n", err.find("UPLOAD FAILED") == std::string::npos) << err;
	}
}

TEST_F(Stats, FailedUploadIsReportedAsFailed)
{
	upload_settings settings("127.0.0.1", std::to_string(fake_http_server::dead_port()));
	testing::internal::CaptureStderr();
	{
		stats_manager manager;
		record_stats(variant("lost"), "upload.cfg");
	}
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("UPLOAD FAILED: Error establishing connection")) << err;
	EXPECT_EQ(std::string::npos, err.find("UPLOAD COMPLETE: ")) << err;
}

// A manager that ends right after it starts: its thread may first look at
// the queue after the quit was asked for. Whenever it does, the last
// document is already there and is tried, not left queued. A thread that
// starts and ends beside each round moves that moment about.
TEST_F(Stats, AQuitRightAfterTheStartStillSendsTheLastDocument)
{
	upload_settings settings("127.0.0.1", std::to_string(fake_http_server::dead_port()));
	testing::internal::CaptureStderr();
	int left_queued = 0;
	for(int round = 0; round != 3000; ++round) {
		take_stats_uploads();
		record_stats(variant("last"), "quit.cfg");
		const fake_http_server beside({});
		{
			stats_manager manager;
		}
		left_queued += take_stats_uploads().empty() ? 0 : 1;
	}
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(left_queued, 0);
}

// A server that accepts and never answers: shutdown gives the queue a few
// seconds in all, abandons the upload running and drops the ones queued.
TEST_F(Stats, ShutdownAgainstASilentServerIsBounded)
{
	fake_http_server server({{{}, true}, {{}, true}, {{}, true}});
	ASSERT_TRUE(server.listening());
	upload_settings settings("127.0.0.1", server.port_text());
	testing::internal::CaptureStderr();
	std::chrono::steady_clock::time_point quit;
	{
		stats_manager manager;
		for(int i = 0; i != 3; ++i) {
			record_stats(variant("held"), "silent.cfg");
			flush_stats();
			// The first upload starts before the next is queued.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		quit = std::chrono::steady_clock::now();
	}
	const auto took = std::chrono::steady_clock::now() - quit;
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_LT(took, std::chrono::seconds(5));
	EXPECT_GE(took, std::chrono::milliseconds(2900));
	EXPECT_NE(std::string::npos, err.find("UPLOAD ABANDONED AT SHUTDOWN: upload-tarnwick\n")) << err;
	// The two queued behind it, and the one the shutdown's own flush packs.
	EXPECT_NE(std::string::npos, err.find("STATS: 3 UPLOADS DROPPED AT SHUTDOWN\n")) << err;
}

// With sending off, and after the upload thread has ended, every flush
// still queues its document; nothing leaves the process.
TEST_F(Stats, DocumentsStayQueuedWhileSendingIsOff)
{
	struct off_case {
		const char *name;
		std::string host;
		bool send;
	};
	const off_case cases[] = {{"no host", "", true}, {"sending off", "127.0.0.1", false}};
	for(const off_case &c : cases) {
		SCOPED_TRACE(c.name);
		take_stats_uploads();
		// A listener that would see any attempt.
		fake_http_server server({{{"HTTP/1.1 200 OK\r\n\r\n"}}});
		upload_settings settings(c.host, server.port_text(), c.send);
		{
			stats_manager manager;
			record_stats(variant("kept back"), "off.cfg");
			flush_stats();
		}
		record_stats(variant("after the end"), "off.cfg");
		flush_stats();
		const std::vector<std::string> queued = take_stats_uploads();
		// The manager's flush, that of its end and the one after it.
		GTEST_ASSERT_EQ(queued.size(), 3u);
		EXPECT_NE(queued[0].find("kept back"), std::string::npos) << queued[0];
		EXPECT_NE(queued[2].find("after the end"), std::string::npos) << queued[2];
		server.stop();
		EXPECT_TRUE(server.requests().empty());
	}
}

// The crash report runs just before the process aborts: it must not wait
// long for a service that never answers. The failure text goes as it is.
TEST_F(Stats, CrashReportWaitsBounded)
{
	const auto server = upload_listener({{{}, true}});
	ASSERT_TRUE(server->listening());
	upload_settings settings("127.0.0.1", server->port_text());
	const std::string saved_path = preferences::user_data_path();
	preferences::set_user_data_path("/home/someone/.tarnwick/");
	testing::internal::CaptureStderr();
	{
		stats_manager manager;
		ASSERT_TRUE(static_cast<bool>(core_services::instance().record_crash));
		const auto start = std::chrono::steady_clock::now();
		core_services::instance().record_crash("crash.cfg",
		                                       "src/x.cpp:1 ASSERTION FAILED: /home/someone/.tarnwick/save.cfg\n");
		const auto elapsed = std::chrono::steady_clock::now() - start;
		EXPECT_GE(elapsed, std::chrono::milliseconds(4500));
		EXPECT_LT(elapsed, std::chrono::milliseconds(8000));
		// Let the held upload end so that the manager can join its thread.
		server->stop();
	}
	testing::internal::GetCapturedStderr();
	preferences::set_user_data_path(saved_path);
	GTEST_ASSERT_EQ(1u, server->requests().size());
	const variant doc = json::parse(fake_http_server::body_of(server->requests()[0]));
	const variant records = level_records(doc, "crash.cfg");
	GTEST_ASSERT_EQ(1, records.num_elements());
	EXPECT_EQ("crash", records[0]["type"].as_string());
	EXPECT_EQ("src/x.cpp:1 ASSERTION FAILED: /home/someone/.tarnwick/save.cfg\n", records[0]["msg"].as_string());
}

TEST_F(Stats, DownloadWritesThePlainFileName)
{
	fake_http_server server({{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"a\": 1}\n"}}});
	ASSERT_TRUE(server.listening());
	const download_settings dir(server);
	testing::internal::CaptureStderr();
	const bool ok = download_stats("../sub/level1.cfg");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(ok) << err;
	EXPECT_NE(std::string::npos, err.find("DOWNLOAD COMPLETE\n")) << err;
	EXPECT_EQ("{\"a\": 1}\n", test_support::file_contents(dir.path() + "/stats/level1.cfg"));
	server.stop();
	GTEST_ASSERT_EQ(1u, server.requests().size());
	// The query names the module and the level, for a statistics server.
	EXPECT_EQ(0u, server.requests()[0].find("GET /stats/level1.cfg?module=")) << server.requests()[0];
	EXPECT_NE(std::string::npos, server.requests()[0].find("&level=level1.cfg HTTP/1.1\r\n"));

	struct failing_case {
		const char *name;
		std::string host, level_id, data_path;
	};
	const failing_case cases[] = {
	    {"no host", "", "level1.cfg", dir.path()},
	    {"not a file name", "127.0.0.1", "..", dir.path()},
	    {"line break in the id", "127.0.0.1", "a\r\nHost: x", dir.path()},
	    {"folder cannot be made", "127.0.0.1", "level1.cfg", dir.path() + "/stats/level1.cfg/"},
	    {"nothing listens", "127.0.0.1", "level1.cfg", dir.path()},
	};
	preferences::set_stats_download_port(std::to_string(fake_http_server::dead_port()));
	for(const failing_case &c : cases) {
		SCOPED_TRACE(c.name);
		preferences::set_stats_download_host(c.host);
		preferences::set_user_data_path(c.data_path);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(download_stats(c.level_id));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("DOWNLOAD ERROR: "));
	}
}

// The download on a worker: the caller goes on while it runs, and one
// whose server never answers is dropped at once when its owner goes.
TEST_F(Stats, DownloadOnAWorkerEndsOrIsDropped)
{
	fake_http_server server({{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"}}, {{}, true}});
	ASSERT_TRUE(server.listening());
	const download_settings dir(server);
	testing::internal::CaptureStderr();
	{
		stats_download download("level2.cfg");
		for(int i = 0; i != 1000 && !download.finished(); ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		EXPECT_TRUE(download.finished());
		EXPECT_TRUE(download.succeeded());
	}
	EXPECT_EQ("[]", test_support::file_contents(dir.path() + "/stats/level2.cfg"));
	const auto start = std::chrono::steady_clock::now();
	{
		stats_download silent("level3.cfg");
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		EXPECT_FALSE(silent.finished());
	}
	const auto dropped_in = std::chrono::steady_clock::now() - start - std::chrono::milliseconds(200);
	EXPECT_LT(dropped_in, std::chrono::milliseconds(500));
	testing::internal::GetCapturedStderr();
	server.stop();
}

// The whole fatal road: a failed check outside any recovery scope, with a
// level current and the upload thread running, sends the crash record
// before the process aborts.
TEST(StatsDeathTest, FatalCheckUploadsTheCrashRecord)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
	    {
		    const auto server = upload_listener({{{ACCEPTED}}});
		    upload_settings settings("127.0.0.1", server->port_text());
		    current_level level("fatal.cfg");
		    stats_manager manager;
		    ASSERT_MSG(false, "fatal check");
	    },
	    "ASSERTION FAILED: fatal check.*ATTEMPTING TO SEND CRASH REPORT.*UPLOAD COMPLETE");
}
