#pragma once
// The statistics documents a piece of work uploads: the upload thread runs
// from start to end of `work` against a listener on loopback that answers
// every upload, and the documents it received come back in order. Every
// run starts its own thread, and documents flushed before it and never sent
// are dropped first, so nothing earlier tests left behind matters; records
// made before it and not flushed yet are sent with the work's.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/preferences.hpp"
#include "net/stats.hpp"
#include "support/fake_http_server.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace test_support
{
// Upload settings for the length of a test, put back afterwards.
class upload_settings
{
public:
	upload_settings(const std::string &host, const std::string &port, bool send = true)
	{
		preferences::set_stats_upload_host(host);
		preferences::set_stats_upload_port(port);
		preferences::set_send_stats(send);
	}
	~upload_settings()
	{
		preferences::set_stats_upload_host("");
		preferences::set_stats_upload_port("5000");
		preferences::set_send_stats(true);
	}
	upload_settings(const upload_settings &) = delete;
	upload_settings &operator=(const upload_settings &) = delete;
};

// `count`: how many uploads the listener answers.
inline std::vector<variant> uploaded_documents(int count, const std::function<void()> &work)
{
	take_stats_uploads();
	std::vector<fake_reply> replies(count, fake_reply{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
	fake_http_server server(replies);
	upload_settings settings("127.0.0.1", server.port_text());
	testing::internal::CaptureStderr();
	{
		stats_manager manager;
		work();
	}
	testing::internal::GetCapturedStderr();
	server.stop();
	std::vector<variant> documents;
	for(const std::string &request : server.requests()) {
		documents.push_back(json::parse(fake_http_server::body_of(request)));
	}
	return documents;
}

// The records of one level in an upload document, or null when it is not
// listed.
inline variant level_records(const variant &document, const std::string &id)
{
	for(const variant &level : document["levels"].as_list()) {
		if(level["level"].as_string() == id) {
			return level["stats"];
		}
	}
	return variant();
}

// Those of one type: a level's earlier records of other kinds (its loads
// in earlier tests, say) may share the document.
inline std::vector<variant> level_records(const variant &document, const std::string &id, const std::string &type)
{
	std::vector<variant> found;
	const variant records = level_records(document, id);
	for(int i = 0; i < records.num_elements(); ++i) {
		const variant &r = records[size_t(i)];
		if(r.is_map() && r["type"].is_string() && r["type"].as_string() == type) {
			found.push_back(r);
		}
	}
	return found;
}
} // namespace test_support
