#include "servers/stats_web_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "net/http_client.hpp"
#include "servers/stats_data_files.hpp"
#include "support/module_dir.hpp"
#include "support/polled_request.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"

namespace
{
const char *const DEFINITIONS = "[{name: 'die', tables: [{name: 'by_x', key: 'x', global_scope: true}]}]";

std::string definitions_body(const std::string &definitions, const std::string &token = "")
{
	return "{\"type\": \"upload_table_definitions\", \"module\": \"m\", \"definition\": " + definitions +
	       (token.empty() ? "" : ", \"token\": \"" + token + "\"") + "}";
}

std::string stats_body(int x, const std::string &user_id = "7")
{
	return "{\"type\": \"stats\", \"version\": \"1.0\", \"module\": \"m\", \"module_version\": \"2\", \"user_id\": " +
	       user_id +
	       ", \"levels\": [{\"level\": \"a.cfg\", \"stats\": [{\"type\": \"die\", \"x\": " + std::to_string(x) +
	       "}]}]}";
}

// A statistics server in a scratch working directory on a free loopback
// port, with the project's HTTP client on the same io_context.
class StatsServer : public test_support::module_dir
{
protected:
	void SetUp() override
	{
		module_dir::SetUp();
		::testing::internal::CaptureStderr();
		restart();
	}
	void TearDown() override
	{
		client_.reset();
		server_.reset();
		::testing::internal::GetCapturedStderr();
		module_dir::TearDown();
	}
	void restart(const std::string &data_file = "")
	{
		client_.reset();
		server_.reset();
		server_.reset(new stats_web_server(io_, 0, "127.0.0.1", data_file));
		client_.reset(new http_client("127.0.0.1", std::to_string(server_->local_endpoint().port()), -1, &io_));
	}
	// The reply text.
	std::string request(const std::string &method_path, const std::string &body = "")
	{
		return test_support::polled_request(*client_, io_, method_path, body);
	}
	variant reply_doc(const std::string &method_path, const std::string &body = "")
	{
		const std::string reply = request(method_path, body);
		try {
			return json::parse(reply, json::JSON_PARSE_PLAIN);
		} catch(const json::parse_error &) {
			ADD_FAILURE() << "not a document: " << reply.substr(0, 300);
			return variant();
		}
	}
	std::string query() { return reply_doc("GET /?version=1.0&module=m&module_version=2&level=")[0].write_json(false); }
	static std::string message(const variant &reply)
	{
		return reply["status"].as_string() == "error" ? reply["message"].as_string() : "(ok)";
	}

	boost::asio::io_context io_;
	std::unique_ptr<stats_web_server> server_;
	std::unique_ptr<http_client> client_;
};

// Definitions, uploads, queries and the status, and all of them after the
// data is written and the server starts again; the token rules the
// module's later definitions.
TEST_F(StatsServer, DefineUploadQueryAndRestart)
{
	EXPECT_EQ(reply_doc("GET /?type=status").write_json(false), "{}");
	const variant defined = reply_doc("POST /stats", definitions_body(DEFINITIONS));
	GTEST_ASSERT_EQ(message(defined), "(ok)");
	const std::string token = defined["token"].as_string();
	EXPECT_EQ(token.size(), 32u);
	EXPECT_EQ(test_support::file_contents(stats_web_server::OWNERS_FILE).find(token), std::string::npos);
	EXPECT_EQ(json::parse(test_support::file_contents(stats_web_server::DEFINITIONS_FILE)).write_json(false),
	          "{\"m\":[{\"name\":\"die\",\"tables\":[{\"global_scope\":true,\"key\":\"x\",\"name\":\"by_x\"}]}]}");

	EXPECT_EQ(request("POST /cgi-bin/upload-tarnwick", stats_body(1)), "{ \"status\": \"ok\" }");
	EXPECT_EQ(request("POST /cgi-bin/upload-tarnwick", stats_body(1)), "{ \"status\": \"ok\" }");
	EXPECT_EQ(request("POST /", stats_body(2)), "{ \"status\": \"ok\" }");
	const std::string rows = "{\"tables\":[{\"entries\":[{\"key\":1,\"value\":2},{\"key\":2,\"value\":1}],\"name\":"
	                         "\"by_x\"}],\"total\":3,\"type\":\"die\"}";
	EXPECT_EQ(query(), rows);
	EXPECT_EQ(reply_doc("GET /?version=&module=m&module_version=2&level=a%2Ecfg")[0].write_json(false), rows);
	EXPECT_EQ(reply_doc("GET /?type=status").write_json(false), "{\"m\":\"OK\"}");

	server_->write_data(true);
	EXPECT_TRUE(sys::file_exists("stats-1.json"));
	restart();
	EXPECT_EQ(query(), rows);

	// The token survives the restart; without it nothing changes.
	EXPECT_NE(message(reply_doc("POST /", definitions_body("[]"))).find("BELONG TO ANOTHER PUBLISHER"),
	          std::string::npos);
	EXPECT_NE(message(reply_doc("POST /", definitions_body("[]", std::string(32, '0')))).find("ANOTHER PUBLISHER"),
	          std::string::npos);
	EXPECT_EQ(request("POST /", stats_body(2)), "{ \"status\": \"ok\" }");
	EXPECT_NE(query().find("{\"key\":2,\"value\":2}"), std::string::npos);
	EXPECT_EQ(request("POST /", definitions_body("[{name: 'die'}]", token)), "{ \"status\": \"ok\" }");
	EXPECT_EQ(request("POST /", stats_body(2)), "{ \"status\": \"ok\" }");
	EXPECT_NE(query().find("\"total\":5"), std::string::npos);
	EXPECT_NE(query().find("{\"key\":2,\"value\":2}"), std::string::npos);
}

// Each refusal answers its message; the server, its definitions and data
// stay as they were.
TEST_F(StatsServer, RefusedRequestsChangeNothing)
{
	const std::string token = reply_doc("POST /", definitions_body(DEFINITIONS))["token"].as_string();
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	const std::string definitions = test_support::file_contents(stats_web_server::DEFINITIONS_FILE);
	const std::string owners = test_support::file_contents(stats_web_server::OWNERS_FILE);
	const std::string rows = query();

	const struct {
		const char *what;
		std::string body, message;
	} cases[] = {
	    {"type not a string", "{\"type\": [\"stats\"]}", "REQUEST \"type\" IS NOT A STRING"},
	    {"no type", "{\"module\": \"m\"}", "REQUEST \"type\" IS NOT A STRING"},
	    {"unknown type", "{\"type\": \"upload_module\"}", "Unknown message type"},
	    {"not a map", "[1, 2]", "REQUEST IS NOT A MAP"},
	    {"user id a text", stats_body(1, "\"me\""), "UPLOAD \"user_id\" \"me\" IS NOT A NUMBER"},
	    {"user id a map", stats_body(1, "{}"), "IS NOT A NUMBER"},
	    {"formula that does not parse", definitions_body("[{name: 'die', tables: [{name: 't', key: '1 +'}]}]", token),
	     ""},
	    {"table without a name", definitions_body("[{name: 'die', tables: [{key: 'x'}]}]", token), ""},
	    {"module not a text", "{\"type\": \"upload_table_definitions\", \"module\": 3, \"definition\": []}",
	     "\"module\" IS NOT A MODULE ID"},
	};
	for(const auto &c : cases) {
		const variant reply = server_->answer_post(json::parse(c.body, json::JSON_PARSE_PLAIN), true);
		EXPECT_EQ(reply["status"].as_string(), "error") << c.what;
		EXPECT_NE(message(reply).find(c.message), std::string::npos) << c.what << ": " << message(reply);
		// On HTTP a refused definitions upload is a 200, whose message the
		// publishing utility reads; every other refusal a 400.
		const std::string answer = request("POST /", c.body);
		if(c.body.find("upload_table_definitions") != std::string::npos) {
			EXPECT_NE(message(json::parse(answer, json::JSON_PARSE_PLAIN)).find(c.message), std::string::npos)
			    << c.what;
		} else {
			EXPECT_EQ(answer, "error: HTTP 400 Bad Request") << c.what;
		}
	}
	// The first definitions of a module come only from this machine.
	EXPECT_NE(
	    message(server_->answer_post(
	                json::parse(definitions_body(DEFINITIONS)).add_attr(variant("module"), variant("fresh")), false))
	        .find("THE FIRST STATS DEFINITIONS OF fresh ARE TAKEN ONLY FROM THIS MACHINE"),
	    std::string::npos);
	// With its token, a module's definitions come from anywhere.
	EXPECT_EQ(message(server_->answer_post(json::parse(definitions_body(DEFINITIONS, token)), false)), "(ok)");

	EXPECT_EQ(test_support::file_contents(stats_web_server::DEFINITIONS_FILE), definitions);
	EXPECT_EQ(test_support::file_contents(stats_web_server::OWNERS_FILE), owners);
	EXPECT_EQ(query(), rows);
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	EXPECT_NE(query().find("{\"key\":1,\"value\":2}"), std::string::npos);
	EXPECT_EQ(reply_doc("GET /?type=status").write_json(false), "{\"m\":\"OK\"}");
}

// An acknowledged upload is in the journal: a server that ends without
// writing its data (killed) replays it at the next start, once; a write
// covers the journal, and one left half done is finished at start-up.
TEST_F(StatsServer, AcknowledgedUploadsSurviveACrash)
{
	GTEST_ASSERT_EQ(message(reply_doc("POST /", definitions_body(DEFINITIONS))), "(ok)");
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	EXPECT_EQ(request("POST /", stats_body(2)), "{ \"status\": \"ok\" }");
	const std::string rows = query();
	EXPECT_NE(rows.find("\"total\":2"), std::string::npos) << rows;
	restart();
	EXPECT_EQ(query(), rows);
	restart();
	EXPECT_EQ(query(), rows);

	// The write covers the journal: nothing is counted twice.
	server_->write_data(true);
	EXPECT_FALSE(sys::file_exists(stats_data_files::journal_file_name(0)));
	restart();
	EXPECT_EQ(query(), rows);

	// A write stopped after its document was whole: the document is read,
	// the journals it covers are not replayed, and its rotation ends.
	EXPECT_EQ(request("POST /", stats_body(3)), "{ \"status\": \"ok\" }");
	const std::string three = query();
	server_->write_data(true);
	const std::string written = test_support::file_contents("stats-1.json");
	file("stats-next-7.json", written);
	file("stats-uploads-7.log", stats_body(3) + "\n");
	file("stats-uploads-8.log", stats_body(4) + "\n{\"type\": \"stats\", \"ver");
	restart();
	EXPECT_NE(query().find("\"total\":4"), std::string::npos) << query();
	EXPECT_NE(query().find("{\"key\":4,\"value\":1}"), std::string::npos) << query();
	EXPECT_FALSE(sys::file_exists("stats-next-7.json"));
	EXPECT_FALSE(sys::file_exists("stats-uploads-7.log"));
	EXPECT_EQ(test_support::file_contents("stats-2.json"), written);

	// A newest document that does not read gives way to the one before.
	server_->write_data(true);
	file("stats-1.json", "{\"torn");
	::testing::internal::GetCapturedStderr();
	::testing::internal::CaptureStderr();
	restart();
	const std::string err = ::testing::internal::GetCapturedStderr();
	::testing::internal::CaptureStderr();
	EXPECT_NE(err.find("READING AN OLDER DOCUMENT"), std::string::npos) << err;
	EXPECT_EQ(query(), three);
}

// The writer writes the data as it was when the write began, while the
// server goes on taking uploads into the same rows.
TEST_F(StatsServer, UploadsGoOnWhileTheDataIsWritten)
{
	GTEST_ASSERT_EQ(message(reply_doc("POST /", definitions_body(DEFINITIONS))), "(ok)");
	// 20000 rows in each of the four scopes, as many as each upload may add.
	for(int first = 0; first != 20000; first += 250) {
		std::string many = "{\"type\": \"stats\", \"version\": \"1.0\", \"module\": \"m\", \"module_version\": "
		                   "\"2\", \"levels\": [{\"level\": \"a.cfg\", \"stats\": [";
		for(int x = first; x != first + 250; ++x) {
			many += std::string(x != first ? "," : "") + "{\"type\": \"die\", \"x\": " + std::to_string(x) + "}";
		}
		many += "]}]}";
		EXPECT_EQ(request("POST /", many), "{ \"status\": \"ok\" }");
	}
	const std::string written = query();
	server_->write_data(false);
	for(int x = 0; x != 5; ++x) {
		EXPECT_EQ(request("POST /", stats_body(x)), "{ \"status\": \"ok\" }");
	}
	const std::string later = query();
	EXPECT_NE(later, written);
	server_->write_data_if_changed(true);
	EXPECT_EQ(test_support::file_contents("stats-2.json").find("\"total\": 20005"), std::string::npos);
	EXPECT_NE(test_support::file_contents("stats-2.json").find("\"total\": 20000"), std::string::npos);
	restart("stats-2.json");
	EXPECT_EQ(query(), written);
	restart();
	EXPECT_EQ(query(), later);
}

// Uploads of modules without definitions, and longer ones than the
// server takes, are refused; the data stays as it was.
TEST_F(StatsServer, UploadsBeyondTheBoundsAreRefused)
{
	GTEST_ASSERT_EQ(message(reply_doc("POST /", definitions_body(DEFINITIONS))), "(ok)");
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	const std::string rows = query();
	std::string other = stats_body(1);
	other.replace(other.find("\"m\""), 3, "\"other\"");
	EXPECT_NE(message(server_->answer_post(json::parse(other, json::JSON_PARSE_PLAIN), true))
	              .find("NO STATISTICS TABLES ARE DEFINED FOR MODULE other"),
	          std::string::npos);
	EXPECT_EQ(request("POST /", other), "error: HTTP 400 Bad Request");
	server_->set_max_upload_bytes(200);
	std::string big = stats_body(1);
	big.insert(big.size() - 1, ", \"padding\": \"" + std::string(200, 'x') + "\"");
	EXPECT_NE(request("POST /", big).find("413"), std::string::npos);
	EXPECT_EQ(query(), rows);
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
}

// A data file named at start is read, and written by every write, in
// place of the rotated files: a missing one is an empty start, one that
// is there but cannot be read is refused.
TEST_F(StatsServer, NamedDataFile)
{
	GTEST_ASSERT_EQ(message(reply_doc("POST /", definitions_body(DEFINITIONS))), "(ok)");
	restart("kept/data.json");
	EXPECT_EQ(reply_doc("GET /?version=1.0&module=m&module_version=2&level=").write_json(false), "[]");
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	const std::string rows = query();
	server_->write_data(true);
	EXPECT_NE(test_support::file_contents("kept/data.json").find("a.cfg"), std::string::npos);
	EXPECT_FALSE(sys::file_exists("stats-1.json"));
	EXPECT_EQ(request("POST /", stats_body(2)), "{ \"status\": \"ok\" }");
	server_->write_data(true);
	EXPECT_NE(test_support::file_contents("kept/data.json.2").find("a.cfg"), std::string::npos);
	const std::string two = query();
	restart("kept/data.json");
	EXPECT_EQ(query(), two);
	EXPECT_NE(two, rows);

	// Something that cannot be read as a file: a folder of that name.
	server_.reset();
	file("odd/data.json/x", "");
	const assert_recover_scope recover;
	EXPECT_THROW(server_.reset(new stats_web_server(io_, 0, "127.0.0.1", "odd/data.json")),
	             validation_failure_exception);
	EXPECT_TRUE(sys::file_exists("odd/data.json/x"));
}

// The hourly write keeps five files, newest first; a move that fails stops
// the rotation without overwriting an older file, and the newest data is
// written regardless.
TEST_F(StatsServer, DataFilesRotate)
{
	GTEST_ASSERT_EQ(message(reply_doc("POST /", definitions_body(DEFINITIONS))), "(ok)");
	file("stats-1.json", "{}");
	file("stats-3.json", "{\"three\": {}}");
	EXPECT_EQ(request("POST /", stats_body(1)), "{ \"status\": \"ok\" }");
	server_->write_data(true);
	EXPECT_EQ(test_support::file_contents("stats-2.json"), "{}");
	EXPECT_EQ(test_support::file_contents("stats-4.json"), "{\"three\": {}}");
	EXPECT_FALSE(sys::file_exists("stats-3.json"));
	EXPECT_NE(test_support::file_contents("stats-1.json").find("a.cfg"), std::string::npos);

	for(int n = 1; n <= 5; ++n) {
		file("stats-" + std::to_string(n) + ".json", std::to_string(n));
	}
	server_->write_data(true);
	for(int n = 2; n <= 5; ++n) {
		EXPECT_EQ(test_support::file_contents("stats-" + std::to_string(n) + ".json"), std::to_string(n - 1));
	}

	// A folder that cannot be removed where stats-5.json was: nothing is
	// moved over an older file, and stats-1.json gets the new data.
	GTEST_ASSERT_EQ(sys::remove_file("stats-5.json"), 0);
	file("stats-5.json/keep", "x");
	::testing::internal::GetCapturedStderr();
	::testing::internal::CaptureStderr();
	EXPECT_EQ(request("POST /", stats_body(9)), "{ \"status\": \"ok\" }");
	server_->write_data(true);
	const std::string err = ::testing::internal::GetCapturedStderr();
	::testing::internal::CaptureStderr();
	EXPECT_NE(err.find("COULD NOT REMOVE stats-5.json"), std::string::npos) << err;
	for(int n = 2; n <= 4; ++n) {
		EXPECT_EQ(test_support::file_contents("stats-" + std::to_string(n) + ".json"), std::to_string(n - 1));
	}
	EXPECT_NE(test_support::file_contents("stats-1.json").find("\"total\": 2"), std::string::npos);
}
} // namespace
