/*
 * Checks how the module command-line tools turn their arguments into a server and a module id, and
 * how a transfer and its reply are handled. Most of it is tables: each row is given to a parser
 * and either the values or the error text is compared. The last test talks to a local fake server
 * that never answers.
 */
#include "net/module_utilities.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "support/failure_message.hpp"
#include "support/fake_http_server.hpp"

namespace
{
using module_utilities::options;

// Gives the message of the failure f raises, or "no failure" if it returns normally. Arguments
// compares against that exact text to tell the two apart.
std::string failure(const std::function<void()> &f)
{
	return test_support::failure_of(f, "no failure");
}

// Where a server URL points, or the error it gives.
TEST(ModuleUtilities, ServerUrls)
{
	struct url_case {
		const char *url, *host, *port;
	};
	// Scheme, path and query are dropped, and a missing port becomes 80, for https as well. In
	// "h?q=:9" the colon belongs to the query and is not taken for a port.
	const url_case good[] = {
	    {"h:8080", "h", "8080"},
	    {"http://h:1234/some/path?x=1", "h", "1234"},
	    {"h", "h", "80"},
	    {"https://modules.example.org", "modules.example.org", "80"},
	    {"127.0.0.1:23456/", "127.0.0.1", "23456"},
	    {"h?q=:9", "h", "80"},
	};
	for(const url_case &c : good) {
		const module_utilities::server s = module_utilities::parse_server_url(c.url);
		EXPECT_EQ(s.host, c.host) << c.url;
		EXPECT_EQ(s.port, c.port) << c.url;
	}
	// Ports run from 1 to 65535, so 0 and 65536 fail on either side. A host may not hold spaces,
	// line breaks or a user name; a line break could otherwise end up in the request's headers.
	for(const char *url : {"", ":80", "h:", "h:0", "h:65536", "h:80x", "h:-1", "a b:80", "h\r\nX-Evil: 1:80",
	                       "user@h:80", "http://:80/"}) {
		EXPECT_NE(failure([&] { module_utilities::parse_server_url(url); }).find("ILLEGAL SERVER"), std::string::npos)
		    << url;
	}
}

// The arguments of each utility: what they ask for, or the error.
TEST(ModuleUtilities, Arguments)
{
	// The four readers have the same signature, so one table can name the reader to run in each
	// row.
	typedef options (*reader)(const std::vector<std::string> &);
	struct argument_case {
		reader read;
		std::vector<std::string> args;
		// "host port id" or the message's text.
		const char *expected;
	};
	// With no host set, the statistics reader has no default to fall back on, which the "NO
	// STATISTICS SERVER" row relies on.
	preferences::set_stats_upload_host("");
	// The readers differ: publish refuses a second id, while install keeps the last one. After
	// --server, list takes a whole URL, but install refuses "h:1". An id such as "a&module_id=b"
	// would add an argument to the download query, so it is refused.
	const argument_case cases[] = {
	    {module_utilities::read_list_arguments, {}, "localhost 23456 "},
	    {module_utilities::read_list_arguments, {"--server", "http://h:1/x"}, "h 1 "},
	    {module_utilities::read_list_arguments, {"--server"}, "NEED ARGUMENT AFTER --server"},
	    {module_utilities::read_list_arguments, {"x"}, "UNRECOGNIZED ARGUMENT: x"},
	    {module_utilities::read_publish_arguments, {"foo"}, "localhost 23456 foo"},
	    {module_utilities::read_publish_arguments, {"foo-bar", "--server", "h", "-p", "99"}, "h 99 foo-bar"},
	    {module_utilities::read_publish_arguments, {"--port", "7", "a_1"}, "localhost 7 a_1"},
	    {module_utilities::read_publish_arguments, {"foo", "bar"}, "UNRECOGNIZED ARGUMENT: bar"},
	    {module_utilities::read_publish_arguments, {"foo.bar"}, "ILLEGAL ARGUMENT: foo.bar"},
	    {module_utilities::read_publish_arguments, {"../x"}, "ILLEGAL ARGUMENT: ../x"},
	    {module_utilities::read_publish_arguments, {"-x"}, "UNRECOGNIZED ARGUMENT: -x"},
	    {module_utilities::read_publish_arguments, {}, "MUST SPECIFY MODULE ID"},
	    {module_utilities::read_publish_arguments, {"foo", "-p"}, "NEED ARGUMENT AFTER -p"},
	    {module_utilities::read_publish_arguments, {"foo", "-p", "http"}, "ILLEGAL SERVER"},
	    {module_utilities::read_install_arguments, {"a", "b"}, "localhost 23456 b"},
	    {module_utilities::read_install_arguments, {"-x"}, "UNRECOGNIZED ARGUMENT: '-x'"},
	    {module_utilities::read_install_arguments, {""}, "UNRECOGNIZED ARGUMENT: ''"},
	    {module_utilities::read_install_arguments, {}, "MUST SPECIFY MODULE ID"},
	    {module_utilities::read_install_arguments, {"a/../../b"}, "ILLEGAL ARGUMENT: a/../../b"},
	    {module_utilities::read_install_arguments, {"a&module_id=b"}, "ILLEGAL ARGUMENT: a&module_id=b"},
	    {module_utilities::read_install_arguments, {"--server", "h:1", "a"}, "ILLEGAL SERVER"},
	    {module_utilities::read_publish_stats_arguments, {"m"}, "NO STATISTICS SERVER"},
	    {module_utilities::read_publish_stats_arguments, {"--server", "s:5000", "m"}, "s 5000 m"},
	    {module_utilities::read_publish_stats_arguments, {"--server", "s", "m.x"}, "ILLEGAL ARGUMENT: m.x"},
	};
	for(const argument_case &c : cases) {
		std::string got;
		const std::string error = failure([&] {
			const options o = c.read(c.args);
			got = o.to.host + " " + o.to.port + " " + o.module_id;
		});
		// When the reader fails, got is still empty and the error is shown instead. The expected
		// text need only occur in it, so a row can give just part of a message.
		const std::string shown = error == "no failure" ? got : error;
		EXPECT_NE(shown.find(c.expected), std::string::npos)
		    << "args " << ::testing::PrintToString(c.args) << " gave " << shown;
	}
	// The statistics server's own defaults, once set.
	preferences::set_stats_upload_host("stats.local");
	// Without --server the host comes from the preference and the port falls back to 5000.
	const options o = module_utilities::read_publish_stats_arguments({"m"});
	EXPECT_EQ(o.to.host + ":" + o.to.port, "stats.local:5000");
	// The preference outlives this test; left set, it would give later tests a default server.
	preferences::set_stats_upload_host("");
}

// A transfer ends in its time limit when the server never answers, and a
// token in a reply is never shown.
TEST(ModuleUtilities, TransferTimeLimitAndPrintableReply)
{
	test_support::fake_http_server silent({{{}, true}});
	// Stops the test here if the fake server has no port, as the transfer would then fail for
	// another reason than the time limit.
	GTEST_ASSERT_TRUE(silent.listening());
	::testing::internal::CaptureStderr();
	const auto result = module_utilities::transfer({"127.0.0.1", silent.port_text()}, "GET /get_summary", "", 300);
	::testing::internal::GetCapturedStderr();
	// Running out of time comes back as a result with ok unset and a text, not as an exception.
	EXPECT_FALSE(result.ok);
	EXPECT_NE(result.text.find("timed out"), std::string::npos) << result.text;

	// Only the token's value is replaced; the rest of the reply keeps its layout. A reply without
	// a token, or one that is not JSON, comes back unchanged.
	EXPECT_EQ(module_utilities::printable_reply("{\"status\": \"ok\", \"token\": \"0123abcd\"}"),
	          "{\"status\": \"ok\", \"token\": \"(stored)\"}");
	EXPECT_EQ(module_utilities::printable_reply("{\"status\": \"ok\"}"), "{\"status\": \"ok\"}");
	EXPECT_EQ(module_utilities::printable_reply("not json"), "not json");
}
} // namespace
