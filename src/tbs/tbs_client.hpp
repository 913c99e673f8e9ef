#pragma once
// The client side of the turn-based protocol: each send posts one message
// to "/tbs" of a turn-based server and reports its answer, or its failure,
// to the send's callback as "message_received" (the answer document stored
// under "message" in the send's map) or "connection_error" (the error text
// under "error"; an answer that is no document is reported this way too,
// with the parse error's text).
//
// Messages are answered in the order they were sent, each to its own map
// and callback: a send made while an earlier one is unanswered waits for it
// and goes out next. The session given at construction travels as the
// "Cookie: session=" header. Callbacks run only inside the polling call
// (`process`, or the shared service's run).

#include <deque>
#include <functional>
#include <string>

#include "net/http_client.hpp"
#include "values/formula_callable_utils.hpp"

namespace tbs
{
class client : public http_client
{
public:
	// Receives the event name.
	typedef std::function<void(const std::string &)> event_handler;

	client(const std::string &host, const std::string &port, int session = -1,
	       boost::asio::io_context *service = nullptr);
	~client() override;

	// `request` is the message as JSON text.
	void send_request(const std::string &request, game_logic::map_formula_callable_ptr callable, event_handler handler);

	// Sends queued behind the one in flight.
	size_t queued() const { return queue_.empty() ? 0 : queue_.size() - 1; }

private:
	struct pending {
		std::string request;
		game_logic::map_formula_callable_ptr callable;
		event_handler handler;
	};

	void send_front();
	void recv_handler(const std::string &body);
	void error_handler(const std::string &error);
	// Takes the answered send off the queue and starts the next one.
	pending finish();

	// The front one is in flight.
	std::deque<pending> queue_;
};
} // namespace tbs
