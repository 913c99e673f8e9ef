/*
 * Runs the tbs_client, tbs_send and tbs_process script functions as formulas and checks what comes
 * of them. Each formula is evaluated against one listening entity, which also holds the clients as
 * script values and collects the events they cause. Requests go to a fake server on this machine.
 * Sending and hearing the answer are separate steps: one formula sends, and repeated processing
 * lets the reply arrive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "object_functions/object_function_test_support.hpp"
#include "support/fake_http_server.hpp"
#include "tbs/tbs_client.hpp"

namespace
{
using object_function_test::compile;
using object_function_test::failure_of;

std::string http_ok(const std::string &body)
{
	return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An object that records the events it hears with their argument.
class listening_entity : public test_support::script_entity
{
public:
	bool handle_event(const std::string &event, const game_logic::formula_callable *context) override
	{
		// Both lists grow by one per event, so heard[n] and args[n] belong together; an event
		// without a context records an empty string.
		heard.push_back(event);
		args.push_back(context ? context->get_value("message").write_json(false) + " " +
		                             context->get_value("error").write_json(false)
		                       : std::string());
		return true;
	}
	std::vector<std::string> heard, args;
};

class TbsFunctions : public object_function_test::ObjectScript
{
protected:
	variant value(const std::string &text) { return compile(text)->execute(*listener_); }
	bool run(const std::string &text) { return listener_->execute_command(value(text)); }

	boost::intrusive_ptr<listening_entity> listener_{new listening_entity};
};

// tbs_client's host, port text and session.
TEST_F(TbsFunctions, ClientArguments)
{
	for(const char *formula : {"tbs_client('h', 23456)", "tbs_client('h', 23456.9)", "tbs_client('h', 23456, 7)"}) {
		const variant v = value(formula);
		EXPECT_NE(dynamic_cast<const tbs::client *>(v.as_callable()), nullptr) << formula;
	}
	EXPECT_NE(failure_of([&] { value("tbs_client(5, 23456)"); }).find("type error"), std::string::npos);
	for(const char *formula : {"tbs_send(null, {})", "tbs_send(5, {})", "tbs_process('x')"}) {
		EXPECT_NE(failure_of([&] { run(formula); }).find("BAD ARGUMENT GIVEN TO tbs_"), std::string::npos) << formula;
	}
}

// A message goes out as JSON to "/tbs"; the reply comes back as the event
// "message_received" during tbs_process, and a failure as
// "connection_error".
TEST_F(TbsFunctions, SendAndProcessFireTheReplyEvents)
{
	test_support::fake_http_server fake({{{http_ok("{\"type\": \"hello\"}")}, false}});
	GTEST_ASSERT_TRUE(fake.listening());
	listener_->values["c"] = value("tbs_client('127.0.0.1', " + fake.port_text() + ")");
	run("tbs_send(c, {type: 'join', n: 1})");
	EXPECT_TRUE(listener_->heard.empty());
	// The reply may need several passes, so this polls until the first event; 5000 passes of at
	// least 1 ms allow some five seconds before the checks below fail.
	for(int n = 0; n < 5000 && listener_->heard.empty(); ++n) {
		run("tbs_process(c)");
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(listener_->heard, std::vector<std::string>{"message_received"});
	EXPECT_EQ(listener_->args, std::vector<std::string>{"{\"type\":\"hello\"} null"});
	const std::vector<std::string> requests = fake.requests();
	GTEST_ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "POST /tbs HTTP/1.1");
	// Parsing and rewriting the body evens out white space, and the keys come out sorted: n before
	// type, though the formula names type first.
	EXPECT_EQ(
	    json::parse(test_support::fake_http_server::body_of(requests[0]), json::JSON_PARSE_PLAIN).write_json(false),
	    "{\"n\":1,\"type\":\"join\"}");

	listener_->values["dead"] =
	    value("tbs_client('127.0.0.1', " + std::to_string(test_support::fake_http_server::dead_port()) + ")");
	run("tbs_send(dead, 'x')");
	// The first event stays in the list, so the wait ends at the second.
	for(int n = 0; n < 5000 && listener_->heard.size() < 2; ++n) {
		run("tbs_process(dead)");
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	GTEST_ASSERT_EQ(listener_->heard.size(), 2u);
	EXPECT_EQ(listener_->heard[1], "connection_error");
	// The listener is a fixture member and outlives this function; clearing its values gives up
	// its clients while the fake server still exists.
	listener_->values.clear();
}
} // namespace
