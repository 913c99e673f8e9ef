/*
 * Keeps requests in a queue whose front is the one being sent, and gives each completion to the
 * callback of that front entry. Both completion handlers go through finish(), which pops the entry
 * and starts the next one before the callback runs.
 */
#include "tbs/tbs_client.hpp"

#include <memory>
#include <utility>

#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace tbs
{
client::client(const std::string &host, const std::string &port, int session, boost::asio::io_context *service)
    : http_client(host, port, session, service)
{
}

client::~client()
{
	queue_.clear();
}

void client::send_request(const std::string &request, game_logic::map_formula_callable_ptr callable,
                          event_handler handler)
{
	queue_.push_back(pending{request, std::move(callable), std::move(handler)});
	// A size of 1 means nothing else was in flight, so this request starts at once; at 2 it waits
	// for finish().
	if(queue_.size() == 1) {
		send_front();
	}
}

void client::send_front()
{
	http_client::send_request(
	    "POST /tbs", queue_.front().request, [this](const std::string &body) { recv_handler(body); },
	    [this](const std::string &error) { error_handler(error); });
}

client::pending client::finish()
{
	pending done = std::move(queue_.front());
	queue_.pop_front();
	if(!queue_.empty()) {
		send_front();
	}
	return done;
}

void client::recv_handler(const std::string &body)
{
	if(queue_.empty()) {
		return;
	}
	// Finishing comes before the test for a handler, so an answer without a listener still lets
	// the queue advance.
	const pending done = finish();
	if(!done.handler || !done.callable) {
		return;
	}
	variant message;
	try {
		message = json::parse(body, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		done.callable->add("error", variant(e.error_message()));
		done.handler("connection_error");
		return;
	}
	done.callable->add("message", message);
	done.handler("message_received");
}

void client::error_handler(const std::string &error)
{
	if(queue_.empty()) {
		return;
	}
	const pending done = finish();
	if(!done.handler || !done.callable) {
		return;
	}
	done.callable->add("error", variant(error));
	done.handler("connection_error");
}
} // namespace tbs
