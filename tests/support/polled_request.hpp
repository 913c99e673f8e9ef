#pragma once
// One request of the project's HTTP client to a server on the same
// io_context, run to its end on this thread.

#include <chrono>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "net/http_client.hpp"

namespace test_support
{
// The reply text, "error: " and the client's error, or "(no reply)" when
// nothing ended within ten seconds.
inline std::string polled_request(http_client &client, boost::asio::io_context &io, const std::string &method_path,
                                  const std::string &body)
{
	std::string reply = "(no reply)";
	client.send_request(
	    method_path, body, [&](const std::string &text) { reply = text; },
	    [&](const std::string &error) { reply = "error: " + error; });
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while(client.in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
		io.poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return reply;
}
} // namespace test_support
