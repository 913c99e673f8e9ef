/*
 * Runs a script from a repeating timer: each tick calls process(), which sends the step whose
 * index is the number of answers in response_. The client's callback appends the answer, and that
 * moves the index on. While client_ is set, ticks send nothing, so one request is pending at a
 * time. A failed check raised while sending or while handling an answer ends in fail(), after
 * which stopped_ keeps later ticks and answers from doing anything.
 */
#include "tbs/tbs_bot.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "tbs/tbs_web_server.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant_map_type.hpp"

namespace tbs
{
namespace
{
const std::chrono::milliseconds STEP_TICK(100);

variant map_of(const std::string &key, const variant &value)
{
	variant_map_type m;
	m[variant(key)] = value;
	return variant(std::move(m));
}
} // namespace

bot::bot(boost::asio::io_context &service, const std::string &host, const std::string &port, const variant &doc)
    : formula_callable(false), host_(host), port_(port), service_(service), timer_(service),
      life_(std::make_shared<char>(0))
{
	const variant &script = doc["script"];
	for(int i = 0; i < script.num_elements(); ++i) {
		script_.push_back(script[i]);
	}
	std::cerr << "CREATE BOT\n";
	arm_timer();
}

bot::~bot()
{
	timer_.cancel();
}

void bot::arm_timer()
{
	timer_.expires_after(STEP_TICK);
	const std::weak_ptr<char> life = life_;
	// A cancelled wait still runs this completion, and the error code is ignored, so `life` must
	// be tested before `this` is touched; process() then tests stopped_.
	timer_.async_wait([this, life](const boost::system::error_code &) {
		if(!life.expired()) {
			process();
		}
	});
}

void bot::process()
{
	if(stopped_) {
		return;
	}
	// Clients are released here, at a tick, once they have nothing in flight.
	done_clients_.erase(std::remove_if(done_clients_.begin(), done_clients_.end(),
	                                   [](const boost::intrusive_ptr<client> &c) { return c->in_flight() == 0; }),
	                    done_clients_.end());
	// finished() also guards the index in send_step(): with two steps and two answers, script_[2]
	// would be past the end.
	if(!client_ && !finished()) {
		try {
			const assert_recover_scope recover;
			send_step();
		} catch(const validation_failure_exception &e) {
			fail(e.msg);
			return;
		}
	}
	arm_timer();
}

void bot::send_step()
{
	const variant &step = script_[response_.size()];
	variant request = step["send"];
	if(request.is_string()) {
		const game_logic::formula f(request);
		request = f.execute(*this);
	}
	const int session = step.has_key("session_id") ? step["session_id"].as_int() : -1;
	std::cerr << "BOT SEND REQUEST\n";
	ASSERT_MSG(request.is_map(), "NO REQUEST TO SEND: ", request.write_json(true), " IN ", step.write_json(true));
	client_.reset(new client(host_, port_, session, &service_));
	const game_logic::map_formula_callable_ptr callable(new game_logic::map_formula_callable(this));
	client_->send_request(request.write_json(true), callable,
	                      [this, callable](const std::string &type) { handle_response(type, callable); });
}

void bot::handle_response(const std::string &type, const game_logic::map_formula_callable_ptr &callable)
{
	if(stopped_) {
		return;
	}
	try {
		const assert_recover_scope recover;
		// The failure's text is what tells why; the answer is empty then.
		ASSERT_MSG(type != "connection_error",
		           "GOT ERROR BACK WHEN SENDING REQUEST: ", callable->get_value("error").as_string_or_default(""));
		ASSERT_MSG(type == "message_received", "UNRECOGNIZED RESPONSE: ", type);
		record_response(callable);
	} catch(const validation_failure_exception &e) {
		fail(e.msg);
	}
}

void bot::record_response(const game_logic::map_formula_callable_ptr &callable)
{
	const variant &step = script_[response_.size()];
	const variant &checks = step["validate"];
	std::vector<variant> validations;
	for(int i = 0; i < checks.num_elements(); ++i) {
		const game_logic::formula f(checks[i]);
		variant_map_type validation;
		validation[variant("validate")] = checks[i];
		// A check that gives false is recorded as 0 and the script goes on; a formula that raises
		// a failure stops the bot before response_ grows.
		validation[variant("success")] = variant(f.execute(*callable).as_bool() ? 1 : 0);
		validations.emplace_back(std::move(validation));
	}
	variant_map_type record;
	record[variant("message")] = callable->get_value("message");
	record[variant("validations")] = variant(&validations);
	response_.emplace_back(std::move(record));
	// This runs inside the client's own callback, so the reference moves to the list instead of
	// being dropped; clearing client_ lets the next tick send.
	done_clients_.push_back(client_);
	client_.reset();

	// The whole history is published each time, from a copy, because the size of response_ is the
	// step index.
	std::vector<variant> responses = response_;
	const variant state = map_of("response", variant(&responses));
	web_server::set_debug_state(state);
	std::cerr << "SET STATE: " << state.write_json(true) << "\n";
}

void bot::fail(const std::string &message)
{
	stopped_ = true;
	timer_.cancel();
	// Empty when the step failed before a client was made, as with a request that is not a map.
	if(client_) {
		done_clients_.push_back(client_);
		client_.reset();
	}
	std::cerr << "BOT STOPPED: " << message << "\n";
	web_server::set_debug_state(map_of("error", variant(message)));
}

void bot::stop()
{
	stopped_ = true;
	timer_.cancel();
	if(client_) {
		done_clients_.push_back(client_);
		client_.reset();
	}
}

variant bot::get_value(const std::string &) const
{
	return variant();
}
} // namespace tbs
