/*
 * Follows a screenshot from the saved file to the message a developer sees, with a fake HTTP
 * server on the loopback address as the receiver. upload_screenshot posts the file and records the
 * outcome in a shared upload_screenshot_info, and done_upload_screenshot turns that record into a
 * console message. The tests first drive these steps directly, then the last one runs them
 * together through the task pump. Host and port are process-wide preferences, set only while an
 * upload_host lives.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/screenshot_upload.hpp"
#include "core/background_task_pool.hpp"
#include "core/base64.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_console.hpp"

using test_support::fake_http_server;
using test_support::fake_reply;

namespace
{
// The upload goes to the loopback server for the test's lifetime.
struct upload_host {
	explicit upload_host(const std::string &port)
	{
		preferences::set_screenshot_upload_host("127.0.0.1");
		preferences::set_screenshot_upload_port(port);
	}
	// Puts back the values NothingIsSentUntilAHostIsSet expects. Being a destructor, it also runs
	// when a failed ASSERT_TRUE leaves the test early.
	~upload_host()
	{
		preferences::set_screenshot_upload_host("");
		preferences::set_screenshot_upload_port("80");
	}
};

// Content-Length must match the body, as it tells the client where the reply ends.
fake_reply ok(const std::string &body)
{
	return fake_reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

// Fills the record by hand as finished() would leave it, but without the trace finished() prints,
// so the caller can check standard error exactly.
boost::shared_ptr<upload_screenshot_info> info_of(const std::string &result, bool error)
{
	boost::shared_ptr<upload_screenshot_info> info(new upload_screenshot_info);
	info->result = result;
	info->error = error;
	info->done = true;
	return info;
}

TEST(ScreenshotUpload, NothingIsSentUntilAHostIsSet)
{
	EXPECT_EQ(preferences::screenshot_upload_host(), "");
	EXPECT_EQ(preferences::screenshot_upload_port(), "80");
}

TEST(ScreenshotUpload, FinishedRecordsTheReply)
{
	upload_screenshot_info info;
	testing::internal::CaptureStderr();
	info.finished("no route", true);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "finished(1, no route)\n");
	EXPECT_TRUE(info.done);
	EXPECT_TRUE(info.error);
	EXPECT_EQ(info.result, "no route");
}

// Only a document whose "url" is a string counts as uploaded.
TEST(ScreenshotUpload, CompletionReadsTheUrl)
{
	// The last row carries a good document together with the error flag: the flag wins, and the
	// document is not used.
	struct row {
		const char *result;
		bool error;
		const char *message;
	};
	const row rows[] = {{"{\"url\": \"u\"}", false, "Uploaded screenshot to u\n"},
	                    {"{\"name\": \"u\"}", false, "error uploading screenshot\n"},
	                    {"{\"url\": 5}", false, "error uploading screenshot\n"},
	                    {"<html>", false, "error uploading screenshot\n"},
	                    {"{\"url\": \"u\"}", true, "error uploading screenshot\n"}};
	for(const row &r : rows) {
		SCOPED_TRACE(r.result);
		// The outcome is a developer message; standard error only traces.
		test_support::recording_console console;
		testing::internal::CaptureStderr();
		done_upload_screenshot(info_of(r.result, r.error));
		const std::string log = testing::internal::GetCapturedStderr();
		// The trace is expected only when the transfer itself succeeded, even if its document
		// turns out to be useless. A failed transfer prints nothing here.
		const std::string done = r.error ? "" : std::string("DONE UPLOAD SCREENSHOT (") + r.result + ")\n";
		EXPECT_EQ(log, done);
		EXPECT_EQ(console.log, r.message);
	}
}

TEST(ScreenshotUpload, JobPostsTheFileAsBase64)
{
	fake_http_server server({ok("{\"url\": \"http://example/1\"}")});
	ASSERT_TRUE(server.listening());
	const upload_host host(server.port_text());
	const std::string path = std::string(testing::TempDir()) + "shot.png";
	// Bytes outside ASCII, so a body sent raw could not pass for the encoded text.
	const std::string bytes(300, '\x89');
	ASSERT_TRUE(sys::write_file(path, bytes));

	const boost::shared_ptr<upload_screenshot_info> info(new upload_screenshot_info);
	testing::internal::CaptureStderr();
	// Called directly, the job does its work before it returns, so the record can be checked
	// without waiting or pumping tasks.
	upload_screenshot(path, info);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "finished(0, {\"url\": \"http://example/1\"})\n");
	EXPECT_TRUE(info->done);
	EXPECT_FALSE(info->error);
	server.stop();
	// Leaves the test on a wrong count, before requests()[0] is read from what may be an empty
	// list.
	GTEST_ASSERT_EQ(server.requests().size(), 1u);
	// The 36 characters run up to the "H" of the HTTP version, which proves that nothing follows
	// the path, such as a query.
	EXPECT_EQ(server.requests()[0].compare(0, 36, "POST /cgi-bin/upload-screenshot.pl H"), 0);
	EXPECT_EQ(fake_http_server::body_of(server.requests()[0]), encode_base64(bytes, 64));
}

TEST(ScreenshotUpload, UnreachableHostIsAnError)
{
	const upload_host host(std::to_string(fake_http_server::dead_port()));
	const boost::shared_ptr<upload_screenshot_info> info(new upload_screenshot_info);
	testing::internal::CaptureStderr();
	upload_screenshot(std::string(testing::TempDir()) + "missing.png", info);
	const std::string log = testing::internal::GetCapturedStderr();
	// The leading newline requires another line of log before the "finished" one, so the failure
	// is traced as well as recorded.
	EXPECT_NE(log.find("\nfinished(1, "), std::string::npos) << log;
	EXPECT_TRUE(info->error);
	test_support::recording_console console;
	// The record the failed job left is passed on as it is, which checks that the two steps fit
	// together.
	done_upload_screenshot(info);
	EXPECT_EQ(console.log, "error uploading screenshot\n");
}

class ScreenshotUploadGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir dir_;
};

// With no host the frame is only saved; a host gets the upload, whose
// completion runs from the task pump; a frame that cannot be saved is not
// sent.
TEST_F(ScreenshotUploadGl, AltSSavesAndUploads)
{
	// One reply is enough, since only one of the three calls below may send anything.
	fake_http_server server({ok("{\"url\": \"u\"}")});
	ASSERT_TRUE(server.listening());
	const task_pool_manager tasks;
	const std::string shot = preferences::user_data_path() + "screenshot.png";

	testing::internal::CaptureStderr();
	EXPECT_TRUE(save_and_upload_screenshot());
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(sys::file_exists(shot));

	// Set before the failing save, so that a request sent by mistake would reach the server and
	// spoil the count at the end.
	const upload_host host(server.port_text());
	// A file where the folder should be.
	preferences::set_user_data_path(shot + "/");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(save_and_upload_screenshot());
	testing::internal::GetCapturedStderr();
	preferences::set_user_data_path(dir_.root() + "/user/");

	test_support::recording_console console;
	testing::internal::CaptureStderr();
	EXPECT_TRUE(save_and_upload_screenshot());
	// The completion runs inside pump_tasks on this thread, so the loop has to keep pumping. The
	// ten seconds turn a lost reply into a failed check instead of a hang.
	const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while(console.log.empty() && std::chrono::steady_clock::now() < limit) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		pump_tasks();
	}
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(console.log, "Uploaded screenshot to u\n");
	server.stop();
	// Three calls, one request: the first had no host and the second had no saved frame.
	EXPECT_EQ(server.requests().size(), 1u);
}
} // namespace
