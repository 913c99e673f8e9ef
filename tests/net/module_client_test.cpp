/*
 * Runs module::client against a real module_web_server for the normal paths and against scripted
 * replies for answers that server would not give. The fixture owns one io_context for the server
 * and its clients, so everything happens on the test's own thread while wait() or finish() pumps.
 * A test publishes modules, makes a client, whose first summary request starts by itself, and
 * calls finish() after each operation before it reads the results through get_value(). Standard
 * error stays captured from SetUp() to TearDown(), and finish() cuts it into one piece per
 * operation.
 */
#include "net/module_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "net/http_client.hpp"
#include "net/module_package.hpp"
#include "servers/module_web_server.hpp"
#include "support/fake_http_server.hpp"
#include "support/module_dir.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// The first byte is not valid UTF-8 on its own, so the icon arrives intact only if it is carried
// as binary data. The hex escape ends at 'P', which is no hex digit.
const std::string ICON = "\x89PNG icon bytes";

size_t count(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}

// The real module server on a free loopback port, sharing one io_context
// with the clients under test, so that pumping a client serves it too.
class ModuleClient : public test_support::module_dir
{
protected:
	void SetUp() override
	{
		module_dir::SetUp();
		::testing::internal::CaptureStderr();
		// Port 0 lets the system choose a free port, which is then read back for the clients.
		server_.reset(new module_web_server("store", io_, 0));
		port_ = std::to_string(server_->local_endpoint().port());
	}
	void TearDown() override
	{
		// The server goes first, while its io_context and the module folder are still there.
		server_.reset();
		::testing::internal::GetCapturedStderr();
		module_dir::TearDown();
	}

	// Publishes "modules/ID" (made here) on the server.
	void publish(const std::string &id, const std::string &version, bool icon)
	{
		// The files must all be written before build_package() below reads the folder. For "[1]"
		// with an icon the added text is ", version: [1], icon: 'i.png'".
		make_module(id, ", version: " + version + (icon ? ", icon: 'i.png'" : ""));
		if(icon) {
			file("modules/" + id + "/images/i.png", ICON);
		}
		file("modules/" + id + "/data/level.cfg", "{id: 'level', version: " + version + "}");
		variant_map_type body;
		body[variant("type")] = variant("upload_module");
		body[variant("module")] = module::build_package(id);
		const http_client_ptr http(new http_client("127.0.0.1", port_, -1, &io_));
		bool done = false;
		// Both handlers only set done, so a refused upload does not fail here; it shows later,
		// when the module is missing from the summary or cannot be installed.
		http->send_request(
		    "POST /module_upload", variant(std::move(body)).write_json(true), [&](const std::string &) { done = true; },
		    [&](const std::string &) { done = true; });
		wait([&] { return done; }, http.get());
	}
	module::client_ptr make_client() { return module::client_ptr(new module::client("127.0.0.1", port_, &io_)); }

	template <class Done> void wait(Done done, http_client *http)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while(!done() && std::chrono::steady_clock::now() < deadline) {
			http->process();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// A failed assertion leaves wait() alone; the calling function carries on.
		ASSERT_TRUE(done());
	}
	// Pumps the client until its operation ends; its standard error.
	std::string finish(module::client &c)
	{
		::testing::internal::GetCapturedStderr();
		::testing::internal::CaptureStderr();
		// The capture was restarted just above, so the text returned belongs to this operation
		// alone.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while(c.process() && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// Not fatal, because GoogleTest's ASSERT macros cannot be used in a function that returns
		// a value.
		EXPECT_TRUE(c.get_value("is_complete").as_bool());
		const std::string err = ::testing::internal::GetCapturedStderr();
		::testing::internal::CaptureStderr();
		// A new capture is already running here, ready for the next finish() or for TearDown() to
		// close.
		return err;
	}
	std::string installed(const std::string &path) { return test_support::file_contents(dlc() + "/" + path); }

	// Declared before server_, so it is destroyed after the server that uses it.
	boost::asio::io_context io_;
	std::unique_ptr<module_web_server> server_;
	std::string port_;
};

// The summary, its icons fetched once, and the renamed icon entries.
TEST_F(ModuleClient, SummaryFetchesMissingIconsOnce)
{
	publish("iconic", "[1]", true);
	publish("plain", "[2]", false);

	const module::client_ptr c = make_client();
	EXPECT_FALSE(c->get_value("is_complete").as_bool());
	EXPECT_TRUE(c->get_value("module_info").is_null());
	// The constructor has started the summary request already; nothing in the test asked for it.
	EXPECT_EQ(c->current_state(), module::client::GET_STATUS);
	const std::string first = finish(*c);
	// One response for the summary and one for the icons it was found to lack.
	EXPECT_EQ(count(first, "GOT RESPONSE: "), 2u) << first;
	EXPECT_EQ(count(first, "FINISH GET. SET STATUS"), 0u);
	// Icons are stored under the MD5 of their content, so the entry 'i.png' comes back as "#", the
	// digest and ".png".
	const std::string key = md5_hex_digest(ICON);
	EXPECT_EQ(test_support::file_contents(module::glob_image_path(key)), ICON);
	const variant info = c->get_value("module_info");
	EXPECT_EQ(info["iconic"]["icon"], variant("#" + key + ".png"));
	EXPECT_TRUE(info["plain"]["icon"].is_null());
	EXPECT_EQ(info["plain"]["version"].write_json(false), "[2]");
	EXPECT_TRUE(c->get_value("error").is_null());

	// With every icon on disk: one request, no glob query.
	c->get_status();
	const std::string second = finish(*c);
	EXPECT_EQ(count(second, "GOT RESPONSE: "), 1u) << second;
	EXPECT_EQ(count(second, "FINISH GET. SET STATUS"), 1u);
	EXPECT_FALSE(c->process()) << "an idle client polls nothing";
}

// Installing writes the module into the downloaded-modules folder, where
// "downloaded_modules" lists it beside folders made by hand; errors of the
// server and refused ids end the operation with "error".
TEST_F(ModuleClient, InstallRateAndErrors)
{
	// Big enough to arrive in several reads, which report progress.
	std::string noise;
	// A fixed generator gives the same bytes in each run, and unsigned overflow simply wraps.
	// Taking the top byte starts the noise with 0 and 65, so a NUL byte comes first and must
	// survive the transfer.
	for(unsigned n = 1; noise.size() < 300000; n = n * 1103515245u + 12345u) {
		noise += char(n >> 24);
	}
	// Written before publish(), which packs whatever the folder holds at that time.
	file("modules/m/data/noise.bin", noise);
	publish("m", "[1]", false);
	const module::client_ptr c = make_client();
	finish(*c);

	file(dlc() + "/by_hand/x", "x");
	c->install_module("m");
	EXPECT_EQ(c->current_state(), module::client::INSTALL);
	finish(*c);
	EXPECT_TRUE(c->get_value("error").is_null());
	EXPECT_EQ(installed("m/data/level.cfg"), "{id: 'level', version: [1]}");
	EXPECT_EQ(c->get_value("downloaded_modules").write_json(false), "[\"by_hand\",\"m\"]");
	EXPECT_EQ(installed("m/data/noise.bin"), noise);
	// Integer division makes the bound 292, so the package must count at least 293 kbytes, as the
	// noise alone demands.
	EXPECT_GT(c->get_value("kbytes_total").as_int(), 300000 / 1024);
	EXPECT_LE(c->get_value("kbytes_transferred").as_int(), c->get_value("kbytes_total").as_int());
	EXPECT_GT(c->get_value("kbytes_transferred").as_int(), 0);

	c->rate_module("m", 5, "good");
	EXPECT_EQ(c->current_state(), module::client::RATE);
	finish(*c);
	EXPECT_TRUE(c->get_value("error").is_null());
	EXPECT_EQ(server_->path(), "store/");

	c->rate_module("m", 6, "");
	finish(*c);
	// A rating of 5 passed above, so 6 is the first value over the top of the range.
	EXPECT_NE(c->get_value("error").as_string().find("ILLEGAL RATING"), std::string::npos);

	c->install_module("nothing");
	finish(*c);
	EXPECT_EQ(c->get_value("error"), variant("No such module"));
	EXPECT_FALSE(sys::file_exists(dlc() + "/nothing"));

	// Refused before any request: no traversal, no header in the request line.
	for(const char *id : {"", "../m", "a/b", "m\r\nX-Evil: 1", "m?module_id=x", "a b", "m.cfg"}) {
		c->install_module(id);
		// Checked without pumping the client: a refused id completes inside the call itself.
		EXPECT_TRUE(c->get_value("is_complete").as_bool()) << id;
		EXPECT_EQ(c->get_value("error"), variant(std::string("ILLEGAL MODULE ID: ") + id));
		c->rate_module(id, 3, "");
		EXPECT_TRUE(c->get_value("is_complete").as_bool()) << id;
	}
	EXPECT_EQ(installed("m/module.cfg").empty(), false);
}

// Replies the real server never gives: a package of another module, a
// package that fails its checks, an error without a message, no document.
// The installed module stays as it was.
TEST_F(ModuleClient, BadRepliesLeaveTheInstalledModule)
{
	publish("m", "[1]", false);
	const module::client_ptr real = make_client();
	finish(*real);
	real->install_module("m");
	finish(*real);
	const std::string before = installed("m/data/level.cfg");
	// Fatal, as an empty text here would make the comparisons below prove nothing.
	ASSERT_FALSE(before.empty());

	make_module("other", ", version: [1]");
	const variant other = module::build_package("other");
	variant broken = module::build_package("m");
	// The package still names "m", so only a check of its content can refuse it; the other package
	// is sound but carries the wrong id.
	broken.add_attr(variant("data"), variant("AAAA"));
	const auto ok_with = [](const variant &package) {
		return "{\"status\": \"ok\", \"module\": " + package.write_json(true) + "}";
	};
	struct reply_case {
		std::string body;
		variant error;
	};
	// An error reply without a message ends with a null "error", unlike the other three, which
	// count as unreadable.
	const reply_case cases[] = {
	    {ok_with(other), variant("Could not parse response")},
	    {ok_with(broken), variant("Could not parse response")},
	    {"{\"status\": \"error\"}", variant()},
	    {"not a document", variant("Could not parse response")},
	};
	for(const reply_case &rc : cases) {
		std::vector<test_support::fake_reply> replies;
		const std::string summary = "{\"status\": \"ok\", \"summary\": {}}";
		// The summary answers the request made by the constructor; the body under test then
		// answers install_module().
		for(const std::string &text : {summary, rc.body}) {
			replies.push_back(
			    {{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text}, false});
		}
		test_support::fake_http_server fake(replies);
		GTEST_ASSERT_TRUE(fake.listening());
		module::client c("127.0.0.1", fake.port_text());
		// The summary has to end first, so that the install request meets the second reply.
		finish(c);
		c.install_module("m");
		finish(c);
		EXPECT_EQ(c.get_value("error"), rc.error) << rc.body.substr(0, 60);
		EXPECT_EQ(installed("m/data/level.cfg"), before);
		EXPECT_FALSE(sys::file_exists(dlc() + "/other"));
		const std::vector<std::string> requests = fake.requests();
		// Guards the index below, and shows that a bad reply is not followed by another try.
		GTEST_ASSERT_EQ(requests.size(), 2u);
		EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /download_module?module_id=m HTTP/1.1");
	}

	// A transport failure.
	module::client dead("127.0.0.1", std::to_string(test_support::fake_http_server::dead_port()));
	finish(dead);
	// Only the type is checked, since the wording comes from the transport; with no summary
	// received, "module_info" stays null.
	EXPECT_TRUE(dead.get_value("error").is_string());
	EXPECT_TRUE(dead.get_value("module_info").is_null());
}
} // namespace
