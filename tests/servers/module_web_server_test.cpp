#include "servers/module_web_server.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/base64.hpp"
#include "core/compress.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "net/http_client.hpp"
#include "net/module_package.hpp"
#include "servers/publisher_token.hpp"
#include "support/module_dir.hpp"
#include "support/polled_request.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace
{
const std::string ICON = "\x89PNG not really";

// A module server on a scratch folder and a free loopback port, with the
// project's own HTTP client on the same io_context; every request runs to
// its reply on this thread. Modules to publish are built from "modules/".
class ModuleServer : public test_support::module_dir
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
	void restart()
	{
		client_.reset();
		server_.reset();
		server_.reset(new module_web_server("store", io_, 0));
		client_.reset(new http_client("127.0.0.1", std::to_string(server_->local_endpoint().port()), -1, &io_));
	}

	// The reply document (it must be strict JSON as well).
	variant request(const std::string &method_path, const std::string &body = "")
	{
		const std::string reply = test_support::polled_request(*client_, io_, method_path, body);
		// The server's own completions (a download is counted once sent).
		io_.poll();
		try {
			return json::parse(reply, json::JSON_PARSE_PLAIN);
		} catch(const json::parse_error &) {
			ADD_FAILURE() << "not a document: " << reply.substr(0, 300);
			return variant();
		}
	}
	variant post(const std::string &type, variant_map_type fields)
	{
		fields[variant("type")] = variant(type);
		return request("POST /", variant(std::move(fields)).write_json(true));
	}
	variant upload(const variant &package, const std::string &token = "")
	{
		variant_map_type body;
		body[variant("module")] = package;
		if(!token.empty()) {
			body[variant("token")] = variant(token);
		}
		return post("upload_module", std::move(body));
	}
	variant rate(const std::string &id, int rating, const std::string &review = "")
	{
		variant_map_type body;
		body[variant("module_id")] = variant(id);
		body[variant("rating")] = variant(rating);
		if(!review.empty()) {
			body[variant("review")] = variant(review);
		}
		return post("rate", std::move(body));
	}
	variant package(const std::string &id, const std::string &version, bool icon = false)
	{
		make_module(id, ", version: " + version + ", name: 'Module " + id + "'" + (icon ? ", icon: 'i.png'" : ""));
		if(icon) {
			file("modules/" + id + "/images/i.png", ICON);
		}
		return module::build_package(id);
	}
	variant summary(const std::string &id) { return request("GET /get_summary")["summary"][id]; }
	static std::string message(const variant &reply)
	{
		return reply["status"].as_string() == "error" ? reply["message"].as_string() : "(ok)";
	}
	std::string stored(const std::string &name) { return test_support::file_contents("store/" + name); }

	boost::asio::io_context io_;
	std::unique_ptr<module_web_server> server_;
	std::unique_ptr<http_client> client_;
};

// Publishing, downloading and rating, and all of it after a restart.
TEST_F(ModuleServer, PublishDownloadRateAndRestart)
{
	EXPECT_EQ(request("GET /get_summary").write_json(false), "{\"status\":\"ok\",\"summary\":{}}");

	const variant first = package("m", "[1, 0]", true);
	const variant published = upload(first);
	GTEST_ASSERT_EQ(message(published), "(ok)");
	const std::string token = published["token"].as_string();
	EXPECT_EQ(token.size(), 32u);
	EXPECT_EQ(json::parse(stored("m.cfg"), json::JSON_PARSE_PLAIN), first);
	EXPECT_EQ(stored(".glob/" + md5_hex_digest(ICON)), ICON);
	EXPECT_EQ(stored("module-owners.json").find(token), std::string::npos);

	variant record = summary("m");
	EXPECT_EQ(record.write_json(false),
	          "{\"author\":null,\"dependencies\":null,\"description\":null,\"icon\":\"" + md5_hex_digest(ICON) +
	              "\",\"name\":\"Module m\",\"num_downloads\":0,\"num_ratings\":0,\"previous_versions\":[],"
	              "\"reviews\":[],\"sum_ratings\":0,\"version\":[1,0]}");

	variant_map_type keys;
	keys[variant("keys")] = json::parse("['" + md5_hex_digest(ICON) + "', '0123456789abcdef0123456789abcdef', '../x']",
	                                    json::JSON_PARSE_PLAIN);
	const variant globs = post("query_globs", std::move(keys));
	EXPECT_EQ(decode_base64(globs[md5_hex_digest(ICON)].as_string()), ICON);
	EXPECT_EQ(globs["0123456789abcdef0123456789abcdef"].as_string(), "");
	EXPECT_FALSE(globs.has_key("../x"));

	for(int i = 0; i < 2; ++i) {
		const variant download = request("GET /download_module?module_id=m");
		EXPECT_EQ(download["module"], first);
	}
	EXPECT_EQ(message(rate("m", 5, "fine")), "(ok)");

	// Downloads and ratings are on disk: a restart keeps them, and the
	// one rating of this client and version stays one.
	restart();
	record = summary("m");
	EXPECT_EQ(record["num_downloads"].as_int(), 2);
	EXPECT_EQ(record["num_ratings"].as_int(), 1);
	EXPECT_EQ(record["sum_ratings"].as_int(), 5);
	EXPECT_EQ(record["reviews"].write_json(false), "[{\"review\":\"fine\"}]");
	EXPECT_NE(message(rate("m", 1)).find("MODULE m IS ALREADY RATED FROM THIS ADDRESS"), std::string::npos);

	// A new version, with the token kept across the restart: the old
	// summary goes to the history and the counters start again.
	const variant second = package("m", "[1, 0, 0]");
	GTEST_ASSERT_EQ(message(upload(second, token)), "(ok)");
	record = summary("m");
	EXPECT_EQ(record["version"].write_json(false), "[1,0,0]");
	EXPECT_EQ(record["num_downloads"].as_int(), 0);
	EXPECT_EQ(record["reviews"].num_elements(), 0);
	EXPECT_FALSE(record.has_key("icon"));
	GTEST_ASSERT_EQ(record["previous_versions"].num_elements(), 1);
	EXPECT_EQ(record["previous_versions"][0]["num_downloads"].as_int(), 2);
	EXPECT_FALSE(record["previous_versions"][0].has_key("previous_versions"));
	EXPECT_EQ(message(rate("m", 3)), "(ok)");
	EXPECT_EQ(request("GET /download_module?module_id=m")["module"], second);
}

// The refusals: each answers its message and changes no file.
TEST_F(ModuleServer, RefusedRequestsChangeNothing)
{
	const std::string token = upload(package("m", "[1, 0]"))["token"].as_string();
	GTEST_ASSERT_EQ(token.size(), 32u);
	const variant other = package("other", "[1]");
	GTEST_ASSERT_EQ(message(upload(other)), "(ok)");
	const std::string files_before = test_support::command_output("cd store && find . -type f | sort | xargs md5sum");

	variant newer = package("m", "[2]");
	variant manifest = newer["manifest"];
	manifest.add_attr(variant("module.cfg"),
	                  json::parse("{begin: 0, size: 1, md5: '00000000000000000000000000000000'}"));
	variant bad_md5 = newer, empty_id = newer, digit_version = newer, string_version = newer, bad_icon = newer;
	bad_md5.add_attr(variant("manifest"), manifest);
	empty_id.add_attr(variant("id"), variant(""));
	digit_version.add_attr(variant("version"), json::parse("[1, 'x']"));
	string_version.add_attr(variant("version"), variant("2.0"));
	bad_icon.add_attr(variant("icon"), variant(3));
	variant huge = newer;
	huge.add_attr(variant("data_size"), variant(2000000000));
	variant overlapping = newer;
	variant twice = newer["manifest"];
	twice.add_attr(variant("again.cfg"), newer["manifest"]["module.cfg"]);
	overlapping.add_attr(variant("manifest"), twice);
	variant same = package("m", "[1, 0]");

	struct refusal {
		const char *what;
		variant reply;
		std::string message;
	};
	// Paths the server does not serve answer 404 (with the error "Unknown
	// path", which the project's client does not read).
	for(const char *path : {"GET /nothing", "GET /download_module?id=m"}) {
		EXPECT_EQ(test_support::polled_request(*client_, io_, path, ""), "error: HTTP 404 Not Found") << path;
	}
	const refusal cases[] = {
	    {"unknown id", request("GET /download_module?module_id=nope"), "No such module"},
	    {"id going up", request("GET /download_module?module_id=../store/m"), "No such module"},
	    {"id with a slash", request("GET /download_module?module_id=a/m"), "No such module"},
	    {"empty id", request("GET /download_module?module_id="), "No such module"},
	    {"unknown type", post("delete_module", {}), "Unknown message type"},
	    {"body not a map", request("POST /", "[1, 2]"), "REQUEST IS NOT A MAP"},
	    {"rating of nothing", rate("nope", 3), "UNKNOWN MODULE ID: nope"},
	    {"rating 0", rate("m", 0), "ILLEGAL RATING"},
	    {"rating 6", rate("m", 6), "ILLEGAL RATING"},
	    {"long review", rate("m", 4, std::string(module_web_server::MAX_REVIEW_BYTES + 1, 'r')),
	     "ILLEGAL REVIEW: LONGER THAN 2000 BYTES"},
	    {"no token", upload(newer), "MODULE m BELONGS TO ANOTHER PUBLISHER"},
	    {"wrong token", upload(newer, publisher_token::make()), "MODULE m BELONGS TO ANOTHER PUBLISHER"},
	    {"another module's token", upload(other, token), "MODULE other BELONGS TO ANOTHER PUBLISHER"},
	    {"same version", upload(same, token), "VERSION [1,0] IS NOT NEWER THAN EXISTING VERSION [1,0]"},
	    {"older version", upload(package("m", "[0, 9]"), token), "VERSION [0,9] IS NOT NEWER"},
	    {"version with a text", upload(digit_version, token), "VERSION [1,\"x\"] IS NOT A LIST OF INTEGERS"},
	    {"version a text", upload(string_version, token), "VERSION \"2.0\" IS NOT A LIST OF INTEGERS"},
	    {"empty id upload", upload(empty_id), "ILLEGAL MODULE ID"},
	    {"broken package", upload(bad_md5, token), "MD5 MISMATCH FOR module.cfg"},
	    {"claims 2 GB", upload(huge, token), "MODULE PACKAGE DATA SIZE 2000000000 IS NOT A SIZE UP TO"},
	    {"one range twice", upload(overlapping, token), "OVERLAPPING PATH INDEXES FOR again.cfg AND module.cfg"},
	    {"icon not a text", upload(bad_icon, token), "MODULE ICON IS NOT A BASE64 TEXT"},
	};
	for(const refusal &c : cases) {
		EXPECT_NE(message(c.reply).find(c.message), std::string::npos) << c.what << ": " << message(c.reply);
		// In the client's words: no source location, no form of the check.
		EXPECT_EQ(message(c.reply).find("src/"), std::string::npos) << c.what << ": " << message(c.reply);
		EXPECT_EQ(message(c.reply).find("ASSERTION FAILED"), std::string::npos) << c.what;
	}
	EXPECT_EQ(test_support::command_output("cd store && find . -type f | sort | xargs md5sum"), files_before);
	EXPECT_EQ(summary("m")["num_ratings"].as_int(), 0);
	EXPECT_EQ(summary("m")["version"].write_json(false), "[1,0]");
}

// Downloads are counted at once but written at most once a second, and
// when the server goes: a restart after a clean stop has every one.
TEST_F(ModuleServer, DownloadsAreCountedInMemoryAndWrittenWithin)
{
	GTEST_ASSERT_EQ(message(upload(package("m", "[1]"))), "(ok)");
	const auto on_disk = [this] {
		return json::parse(stored("module-data.json"), json::JSON_PARSE_PLAIN)["m"]["num_downloads"].as_int();
	};
	for(int i = 0; i < 3; ++i) {
		GTEST_ASSERT_EQ(request("GET /download_module?module_id=m")["status"].as_string(), "ok");
	}
	EXPECT_EQ(summary("m")["num_downloads"].as_int(), 3);
	EXPECT_EQ(on_disk(), 0);
	io_.run_for(std::chrono::milliseconds(1300));
	io_.restart();
	EXPECT_EQ(on_disk(), 3);
	GTEST_ASSERT_EQ(request("GET /download_module?module_id=m")["status"].as_string(), "ok");
	restart();
	EXPECT_EQ(on_disk(), 4);
	EXPECT_EQ(summary("m")["num_downloads"].as_int(), 4);
}

// The unpacking of an upload runs beside the server: a summary asked for
// once a large upload has been sent is answered first.
TEST_F(ModuleServer, UploadsAreUnpackedBesideOtherRequests)
{
	// 128 MiB of zeros: quick to send, slow to unpack and hash.
	const std::vector<char> zeros(size_t(128) << 20, '\0');
	const std::vector<char> data = encode_base64(zlib_compress(zeros), 64);
	const std::string text =
	    "{type: 'upload_module', module: {id: 'big', version: [1], manifest: {zeros: {begin: 0, "
	    "size: " +
	    std::to_string(zeros.size()) + ", md5: '" + md5_hex_digest(std::string(zeros.begin(), zeros.end())) +
	    "'}}, data_size: " + std::to_string(zeros.size()) + ", data: '" + std::string(data.begin(), data.end()) + "'}}";
	http_client other("127.0.0.1", std::to_string(server_->local_endpoint().port()), -1, &io_);
	std::vector<std::string> order;
	bool sent = false;
	client_->send_request(
	    "POST /", text, [&](const std::string &) { order.push_back("upload"); },
	    [&](const std::string &error) { order.push_back("upload failed: " + error); },
	    [&](int done, int total, bool response) { sent = sent || (!response && done == total); });
	while(!sent && order.empty()) {
		io_.run_for(std::chrono::milliseconds(1));
	}
	// Time for the server to read the last of it.
	io_.run_for(std::chrono::milliseconds(50));
	other.send_request(
	    "GET /get_summary", "", [&](const std::string &) { order.push_back("summary"); },
	    [&](const std::string &error) { order.push_back("summary failed: " + error); });
	// Up to a minute: a sanitised build on a loaded machine unpacks slowly.
	for(int i = 0; i < 12000 && order.size() < 2; ++i) {
		io_.run_for(std::chrono::milliseconds(5));
	}
	io_.restart();
	EXPECT_EQ(order, (std::vector<std::string>{"summary", "upload"}));
	EXPECT_EQ(summary("big")["version"].write_json(false), "[1]");
}

// A write that fails part-way puts back what was already replaced: the
// package stays the old one and a first upload leaves no owner behind.
TEST_F(ModuleServer, FailedWriteLeavesTheOldFiles)
{
	const std::string token = upload(package("m", "[1]"))["token"].as_string();
	const std::string old_package = stored("m.cfg"), old_owners = stored("module-owners.json");
	GTEST_ASSERT_EQ(sys::remove_file("store/module-data.json"), 0);
	GTEST_ASSERT_EQ(::mkdir("store/module-data.json", 0700), 0);

	EXPECT_NE(message(upload(package("m", "[2]"), token)).find("FAILED TO WRITE FILE: store/module-data.json"),
	          std::string::npos);
	EXPECT_NE(message(upload(package("fresh", "[1]"))).find("FAILED TO WRITE FILE"), std::string::npos);
	EXPECT_NE(message(rate("m", 2)).find("FAILED TO WRITE FILE"), std::string::npos);
	EXPECT_EQ(stored("m.cfg"), old_package);
	EXPECT_FALSE(sys::file_exists("store/fresh.cfg"));
	EXPECT_EQ(stored("module-owners.json"), old_owners);
	EXPECT_EQ(summary("m")["version"].write_json(false), "[1]");

	// Once the disk takes writes again, the first uploader of "fresh" is
	// whoever uploads it next, and "m" still wants its token.
	GTEST_ASSERT_EQ(::rmdir("store/module-data.json"), 0);
	EXPECT_EQ(message(rate("m", 2)), "(ok)");
	EXPECT_EQ(upload(package("fresh", "[1]"))["token"].as_string().size(), 32u);
	EXPECT_EQ(message(upload(package("m", "[2]"), token)), "(ok)");
}
} // namespace
