/*
 * Runs the module formulas on an object in a current level and checks three stages: arguments
 * refused before a reply is needed, requests that reach a fake HTTP server, and the effect of a
 * launch or uninstall on the module stack, the level's portal and the disk. A test that uses a
 * client calls give_client first, because formulas name it as "c" and pump_until_idle reads it
 * through client_. A formula first yields a command, which run then executes on the object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module.hpp"
#include "net/module_client.hpp"
#include "object_function_test_support.hpp"
#include "support/fake_http_server.hpp"
#include "support/module_dir.hpp"

namespace
{
using object_function_test::compile;
using object_function_test::failure_of;

// Content-Length is counted from the body, so a body of "{}" is announced as 2 bytes.
std::string http_ok(const std::string &body)
{
	return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An object in a current level, in a scratch folder with modules, holding a
// module client as its value "c".
class ModuleFunctions : public test_support::module_dir
{
protected:
	// GoogleTest allows one stderr capture at a time, so the one started here has to be ended in
	// TearDown before the next test begins.
	void SetUp() override
	{
		module_dir::SetUp();
		::testing::internal::CaptureStderr();
		current_level_slot() = static_cast<level_view *>(level_.get());
	}
	void TearDown() override
	{
		// The slot holds a plain pointer to the level that level_ owns, so it is cleared while
		// that level still exists.
		current_level_slot() = nullptr;
		obj_->values.clear();
		::testing::internal::GetCapturedStderr();
		module_dir::TearDown();
	}
	void give_client(const std::string &port)
	{
		client_.reset(new module::client("127.0.0.1", port));
		// The formula value "c" and client_ name the same client, so pumping through the formula
		// changes the state read by pump_until_idle.
		obj_->values["c"] = variant(client_.get());
	}
	bool run(const std::string &text) { return obj_->execute_command(compile(text)->execute(*obj_)); }
	std::string failure(const std::string &text)
	{
		return failure_of([&] { run(text); });
	}
	void pump_until_idle()
	{
		// The limit is 5000 rounds of at least 1 ms, so a stuck request fails after some five
		// seconds instead of hanging. A client that is already complete is not pumped.
		for(int n = 0; n < 5000 && !client_->get_value("is_complete").as_bool(); ++n) {
			run("module_pump(c)");
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// A failed ASSERT leaves only this helper; the calling test goes on.
		ASSERT_TRUE(client_->get_value("is_complete").as_bool());
	}

	boost::intrusive_ptr<test_support::fixture_level> level_{new test_support::fixture_level(rect(0, 0, 64, 64))};
	test_support::script_entity_ptr obj_{new test_support::script_entity};
	module::client_ptr client_;
};

// What the functions refuse when they are evaluated, before any request.
TEST_F(ModuleFunctions, RefusedArguments)
{
	give_client(std::to_string(test_support::fake_http_server::dead_port()));
	struct refusal {
		const char *formula, *message;
	};
	// Ratings lose their fraction before the range check: 0.5 is reported as 0 and refused, while
	// 5.7 passes as 5 in the next test.
	const refusal cases[] = {
	    {"module_pump(null)", "BAD ARGUMENT GIVEN TO module_pump"},
	    {"module_pump(5)", "BAD ARGUMENT GIVEN TO module_pump"},
	    {"module_install(5, 'm')", "BAD ARGUMENT GIVEN TO module_install"},
	    {"module_rate(null, 'm', 3)", "BAD ARGUMENT GIVEN TO module_rate"},
	    {"module_rate(c, 'm', 0)", "INVALID RATING: 0"},
	    {"module_rate(c, 'm', 6)", "INVALID RATING: 6"},
	    {"module_rate(c, 'm', 0.5)", "INVALID RATING: 0"},
	    {"module_install(c, '../m')", "ILLEGAL MODULE ID: ../m"},
	    {"module_install(c, 'm\\r\\nX: 1')", "ILLEGAL MODULE ID: m"},
	    {"module_rate(c, 'a/b', 3)", "ILLEGAL MODULE ID: a/b"},
	    {"module_launch('..')", "ILLEGAL MODULE ID: .."},
	    {"module_uninstall('../../x')", "ILLEGAL MODULE ID: ../../x"},
	    {"module_launch('missing')", "MODULE NOT INSTALLED: missing"},
	    {"add_level_module(5, 0, 0)", "SUB LEVEL NOT FOUND: 5"},
	    {"remove_level_module('nowhere')", "SUB LEVEL NOT FOUND: nowhere"},
	    {"module_install(c, 5)", "type error"},
	};
	for(const refusal &c : cases) {
		// The match is on part of the message. The second call to failure runs only when the check
		// fails, to print the full text.
		EXPECT_NE(failure(c.formula).find(c.message), std::string::npos) << c.formula << ": " << failure(c.formula);
	}
	EXPECT_EQ(stack_names(), std::vector<std::string>{"core"});
}

// The commands reach the server only through module_pump: a rating of 5.7
// goes out as 5 without a review, an install as the id asked for.
TEST_F(ModuleFunctions, PumpedCommandsSendTheirRequests)
{
	const std::string summary = "{\"status\": \"ok\", \"summary\": {}}";
	// The replies follow the order of the requests: the client's own first one, then the rating,
	// then the install.
	test_support::fake_http_server fake(
	    {{{http_ok(summary)}, false},
	     {{http_ok("{\"status\": \"ok\"}")}, false},
	     {{http_ok("{\"status\": \"error\", \"message\": \"No such module\"}")}, false}});
	GTEST_ASSERT_TRUE(fake.listening());
	give_client(fake.port_text());
	pump_until_idle();
	EXPECT_EQ(client_->get_value("module_info").write_json(false), "{}");

	// Each command is pumped to completion before the next is given, which fixes the indexes used
	// on requests below.
	run("module_rate(c, 'm', 5.7)");
	pump_until_idle();
	run("module_install(c, 'm-2')");
	pump_until_idle();
	// An error status in the reply ends up as the client's "error" value; pumping does not throw
	// it.
	EXPECT_EQ(client_->get_value("error"), variant("No such module"));

	const std::vector<std::string> requests = fake.requests();
	GTEST_ASSERT_EQ(requests.size(), 3u);
	const variant rate = json::parse(test_support::fake_http_server::body_of(requests[1]), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(rate.write_json(false), "{\"module_id\":\"m\",\"rating\":5,\"type\":\"rate\"}");
	EXPECT_EQ(requests[2].substr(0, requests[2].find("\r\n")), "GET /download_module?module_id=m-2 HTTP/1.1");
}

// Launching an installed module puts it on the stack and sends the game to
// its title screen, which keeps its own player; uninstalling removes it.
TEST_F(ModuleFunctions, LaunchAndUninstall)
{
	file(dlc() + "/got/module.cfg", "{id: 'got', min_engine_version: 1.0}");
	EXPECT_TRUE(run("module_launch('got')"));
	EXPECT_EQ(stack_names(), (std::vector<std::string>{"got", "core"}));
	const level::portal *p = level_->get_portal();
	GTEST_ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->level_dest, "titlescreen.cfg");
	EXPECT_EQ(p->transition, "instant");
	EXPECT_TRUE(p->saved_game);
	EXPECT_TRUE(p->automatic);

	// A module that fails to load leaves the stack as it was.
	file(dlc() + "/broken/module.cfg", "{id: 'broken', min_engine_version: 99.0}");
	// The required version 99.0 is what stops this module, where 1.0 let "got" load.
	EXPECT_NE(failure("module_launch('broken')").find("older than required"), std::string::npos);
	EXPECT_EQ(stack_names(), (std::vector<std::string>{"got", "core"}));

	run("module_uninstall('got')");
	EXPECT_FALSE(sys::file_exists(dlc() + "/got/module.cfg"));
}
} // namespace
