#pragma once
// A scripted client that tests the turn-based server: it sends the steps of
// its script one after another, each at the first 100 ms tick after the
// previous one was answered, checks each answer with the step's formulas,
// and publishes everything it has seen so far to the server's monitor.
//
// A step is {"send": a message map, or a formula giving one; "session_id":
// the cookie's session (none without it); "validate": formulas run against
// {"message": the answer}}. A step that cannot be sent, a network failure
// or an unexpected event stops this bot alone: its failure is published as
// {"error": text} and it sends nothing more. The utility that made it keeps
// it alive for as long as the service runs.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "tbs/tbs_client.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace tbs
{
class bot : public game_logic::formula_callable
{
public:
	bot(boost::asio::io_context &service, const std::string &host, const std::string &port, const variant &doc);
	~bot() override;

	// No more steps, ticks or reports; an answer still in flight is dropped.
	void stop();
	bool stopped() const { return stopped_; }
	bool finished() const { return response_.size() >= script_.size(); }

	variant get_value(const std::string &key) const override;

private:
	void process();
	void send_step();
	void handle_response(const std::string &type, const game_logic::map_formula_callable_ptr &callable);
	void record_response(const game_logic::map_formula_callable_ptr &callable);
	// Stops the bot with the failure, published to the monitor.
	void fail(const std::string &message);
	void arm_timer();

	std::string host_;
	std::string port_;
	std::vector<variant> script_;
	std::vector<variant> response_;
	// The client of the request in progress; empty when none is pending.
	boost::intrusive_ptr<client> client_;
	// Clients whose request ended; kept until the service is done with them.
	std::vector<boost::intrusive_ptr<client>> done_clients_;
	boost::asio::io_context &service_;
	boost::asio::steady_timer timer_;
	bool stopped_ = false;
	// Completions hold a weak share: they find it expired once the bot is gone.
	std::shared_ptr<char> life_;
};
typedef boost::intrusive_ptr<bot> bot_ptr;
} // namespace tbs
