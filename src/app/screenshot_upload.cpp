/*
 * Saves a screenshot and, if a host is configured, uploads it without holding up the caller.
 * save_and_upload_screenshot submits two steps that share one upload_screenshot_info:
 * upload_screenshot drives the HTTP client until finished() has filled the record, and
 * done_upload_screenshot then turns the record into a console message. The record must be finished
 * before the second step reads it.
 */
#include "app/screenshot_upload.hpp"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "core/asserts.hpp"
#include "core/background_task_pool.hpp"
#include "core/base64.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/png_writer.hpp"
#include "core/preferences.hpp"
#include "net/http_client.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
// How long an upload may take before it counts as failed; the client ends
// its request by then, the job's own limit only guards against a client
// that never answers.
const int UPLOAD_TIMEOUT_MS = 30000;

// The "url" text of a reply document; throws when there is none.
std::string reply_url(const std::string &reply)
{
	const variant doc = json::parse(reply, json::JSON_PARSE_PLAIN);
	// The key and its type are checked first, so a reply of another shape ends in the one
	// exception the caller handles.
	if(!doc.is_map() || !doc.has_key("url") || !doc["url"].is_string()) {
		throw std::runtime_error("no url in the reply");
	}
	return doc["url"].as_string();
}
} // namespace

void upload_screenshot_info::finished(const std::string &text, bool failed)
{
	std::fprintf(stderr, "finished(%d, %s)\n", failed ? 1 : 0, text.c_str());
	result = text;
	error = failed;
	done = true;
}

bool save_and_upload_screenshot()
{
	const std::string path = preferences::user_data_path() + "screenshot.png";
	if(save_screenshot(path, 5) != 0) {
		return false;
	}
	if(preferences::screenshot_upload_host().empty()) {
		return true;
	}
	const boost::shared_ptr<upload_screenshot_info> info(new upload_screenshot_info);
	// Both steps capture the shared pointer, so the record lives until the later of them has gone.
	submit_task([path, info] { upload_screenshot(path, info); }, [info] { done_upload_screenshot(info); });
	return true;
}

void upload_screenshot(const std::string &path, boost::shared_ptr<upload_screenshot_info> info)
{
	const http_client_ptr client(
	    new http_client(preferences::screenshot_upload_host(), preferences::screenshot_upload_port(), -1, nullptr));
	client->set_timeout_ms(UPLOAD_TIMEOUT_MS);
	const std::string body = encode_base64(sys::read_file(path), 64);
	client->send_request(
	    "POST /cgi-bin/upload-screenshot.pl", body, [info](const std::string &reply) { info->finished(reply, false); },
	    [info](const std::string &message) { info->finished(message, true); });

	// Five seconds beyond the client's own limit, 35 in all, so that the client's timeout normally
	// comes first and gives its own error text.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(UPLOAD_TIMEOUT_MS + 5000);
	while(!info->done) {
		client->process();
		// Tested again right after polling, so that a reply arriving at the last moment is not
		// overwritten by "timed out".
		if(info->done) {
			break;
		}
		if(std::chrono::steady_clock::now() > deadline) {
			info->finished("timed out", true);
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void done_upload_screenshot(boost::shared_ptr<upload_screenshot_info> info)
{
	if(!info->error) {
		std::fprintf(stderr, "DONE UPLOAD SCREENSHOT (%s)\n", info->result.c_str());
		try {
			const assert_recover_scope recover;
			debug_console::add_message("Uploaded screenshot to " + reply_url(info->result));
		} catch(...) {
			// A reply that cannot be read counts as a failed upload. Setting the flag here leads
			// into the test below, which is why that is a second if and not an else.
			info->error = true;
		}
	}
	if(info->error) {
		debug_console::add_message("error uploading screenshot");
	}
}
