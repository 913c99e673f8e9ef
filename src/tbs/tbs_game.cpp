#include "tbs/tbs_game.hpp"

#include <ctime>
#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "values/error_text.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant_utils.hpp"

namespace tbs
{
namespace
{
// Unique within the process: counts on from the time of its first use.
int next_game_id()
{
	static int id = static_cast<int>(std::time(nullptr));
	return id++;
}

game *&current_game_pointer()
{
	static game *current = nullptr;
	return current;
}

// Runs `work` with failed checks raising and every formula it evaluates
// sharing one evaluation time budget, so that a chain of events fired from
// handlers is bounded as a whole: by the turn-based handler limit, which
// keeps one game's runaway rule from stalling the server for every other
// client. The failure's text, or nothing when it succeeded.
std::optional<std::string> failure_of(const std::function<void()> &work)
{
	std::string text;
	try {
		const assert_recover_scope recover;
		const int64_t limit = preferences::tbs_handler_time_limit_ms();
		const game_logic::evaluation_limit_scope limited(
		    limit > 0 ? limit : -1, "the time limit of a turn-based game's event; --tbs-handler-time-limit=MS");
		const game_logic::formula_detail::evaluation_budget_scope budget;
		work();
		return std::nullopt;
	} catch(const std::bad_alloc &e) {
		// Answered to the sender like any other failure: the server goes on.
		text = e.what();
	} catch(...) {
		if(!current_error_text(text)) {
			throw;
		}
	}
	while(!text.empty() && text.back() == '\n') {
		text.pop_back();
	}
	return text;
}

// " (at FILE line L, column C)" for a value read from a document, the file
// left out when there is none; empty for a value made otherwise.
std::string place_of(const variant &value)
{
	const variant::debug_info *info = value.get_debug_info();
	if(!info || info->line < 0) {
		return std::string();
	}
	return " (at " + (info->filename && !info->filename->empty() ? *info->filename + " " : std::string()) + "line " +
	       std::to_string(info->line) + ", column " + std::to_string(info->column) + ")";
}

variant notice(const char *type, const std::string &text)
{
	variant_map_builder doc;
	doc.set("type", variant(type));
	doc.set("message", variant(text));
	return doc.build();
}

// Events fired from handlers may fire events in turn; a chain deeper than
// this is a script fault (an event that fires itself), not a game.
const int MAX_EVENT_DEPTH = 64;

// For the duration of one event: `arg` as the event argument, when one is
// given, and one level more of event nesting.
class event_scope
{
public:
	event_scope(game_logic::formula_callable_ptr &slot, int &depth, game_logic::formula_callable *arg)
	    : slot_(slot), previous_(slot), depth_(depth)
	{
		if(arg) {
			slot_ = arg;
		}
		++depth_;
	}
	~event_scope()
	{
		slot_ = previous_;
		--depth_;
	}
	event_scope(const event_scope &) = delete;
	event_scope &operator=(const event_scope &) = delete;

private:
	game_logic::formula_callable_ptr &slot_;
	game_logic::formula_callable_ptr previous_;
	int &depth_;
};
} // namespace

game_ptr game::create(const variant &request)
{
	game_ptr result;
	const std::optional<std::string> failure = failure_of([&] {
		if(!request.is_map() || !request["game_type"].is_string()) {
			std::cerr << "TBS GAME REQUEST WITHOUT A GAME TYPE NAME\n";
			return;
		}
		// A name that no file defines makes a game of an empty type: it runs
		// no handler.
		result.reset(new game(get_game_type(request["game_type"].as_string())));
		const game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
		arg->add("msg", request);
		result->handle_event("create", arg.get());
	});
	if(failure) {
		std::cerr << "COULD NOT CREATE TBS GAME: " << *failure << "\n";
		return nullptr;
	}
	return result;
}

game::game(const_game_type_ptr type)
    : formula_callable(false), type_(std::move(type)), game_id_(next_game_id()), started_(false), state_id_(0)
{
	ASSERT_MSG(type_, "a game needs a game type");
}

game::game(const variant &doc)
    : formula_callable(false), game_id_(next_game_id()), started_(doc["started"].as_bool(false)), state_id_(0)
{
	type_ = get_game_type(doc["type"].as_string());
}

game::~game()
{
	std::cerr << "DESTROY GAME\n";
}

variant game::write(int nplayer)
{
	variant_map_builder doc;
	doc.set("id", variant(game_id_));
	doc.set("type", variant("game"));
	doc.set("started", variant(started_ ? 1 : 0));
	doc.set("state_id", variant(state_id_));
	if(!message_.empty()) {
		doc.set("message", variant(message_));
	}
	if(nplayer < 0) {
		doc.set("observer", variant(1));
	}
	if(type_->handler("transform")) {
		// The handler reshapes its own copy in place; the game's document
		// stays as it is for the next player.
		const variant state = deep_copy_variant(doc_);
		const game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
		arg->add("message", state);
		arg->add("nplayer", variant(nplayer));
		handle_event("transform", arg.get());
		doc.set("state", state);
	} else {
		doc.set("state", doc_);
	}
	std::string log;
	for(const std::string &line : log_) {
		if(!log.empty()) {
			log += "\n";
		}
		log += line;
	}
	doc.set("log", variant(log));
	return doc.build();
}

void game::handle_message(int nplayer, const variant &msg)
{
	const std::optional<std::string> failure = run_or_restore([&] { handle_message_unprotected(nplayer, msg); });
	if(failure) {
		reply_error(nplayer, *failure);
	}
}

void game::reply_error(int nplayer, const std::string &text)
{
	// send_error addresses every client for a negative number; an observer's
	// mistake is for the observers only.
	outgoing_messages_.push_back(message{{nplayer < 0 ? -1 : nplayer}, notice("error", text).write_json()});
}

void game::handle_message_unprotected(int nplayer, const variant &msg)
{
	if(!msg.is_map() || !msg["type"].is_string()) {
		reply_error(nplayer, "A message needs a string under \"type\"" + place_of(msg) + ": " + msg.write_json(false));
		return;
	}
	const std::string &type = msg["type"].as_string();
	if(type == "start_game") {
		// Only the creator starts, and only once: a restart would throw away
		// a game the other players are in the middle of.
		if(nplayer != 0) {
			reply_error(nplayer, "Only the creator of the game can start it.");
		} else if(started_) {
			reply_error(nplayer, "The game has already started.");
		} else {
			start_game();
		}
	} else if(type != "request_updates") {
		const game_logic::map_formula_callable_ptr arg(new game_logic::map_formula_callable);
		arg->add("message", msg);
		arg->add("player", variant(nplayer));
		handle_event("message", arg.get());
		send_game_state();
	}
}

bool game::has_two_players() const
{
	return players_.size() == 2;
}

void game::add_player(const std::string &nick)
{
	players_.push_back(player{nick, static_cast<int>(players_.size()), true});
}

void game::add_ai_player(const std::string &nick)
{
	std::shared_ptr<ai_player> ai = create_ai();
	if(ai) {
		players_.push_back(player{nick, static_cast<int>(players_.size()), false});
		ai_.push_back(std::move(ai));
	}
}

void game::remove_player(const std::string &nick)
{
	for(size_t n = 0; n != players_.size(); ++n) {
		if(players_[n].name != nick) {
			continue;
		}
		players_.erase(players_.begin() + n);
		for(auto ai = ai_.begin(); ai != ai_.end(); ++ai) {
			if((*ai)->player_number() == static_cast<int>(n)) {
				ai_.erase(ai);
				break;
			}
		}
		return;
	}
}

void game::setup_game() {}

void game::set_as_current_game(bool) {}

void game::send_game_state(int nplayer)
{
	if(nplayer == -1) {
		++state_id_;
		for(int n = 0; n != static_cast<int>(players_.size()); ++n) {
			send_game_state(n);
		}
		outgoing_messages_.push_back(message{{-1}, write(-1).write_json()});
		message_.clear();
	} else if(nplayer >= 0 && nplayer < static_cast<int>(players_.size()) && players_[nplayer].is_human) {
		queue_message(write(nplayer), nplayer);
	}
}

std::shared_ptr<ai_player> game::create_ai()
{
	return nullptr;
}

int game::get_player_index(const std::string &nick) const
{
	for(size_t n = 0; n != players_.size(); ++n) {
		if(players_[n].name != nick) {
			continue;
		}
		for(const auto &ai : ai_) {
			if(ai->player_number() == static_cast<int>(n)) {
				return -1;
			}
		}
		return static_cast<int>(n);
	}
	return -1;
}

std::vector<std::string> game::ai_player_nicks() const
{
	std::vector<std::string> nicks;
	for(const auto &ai : ai_) {
		const int n = ai->player_number();
		ASSERT_MSG(n >= 0 && n < static_cast<int>(players_.size()), "BAD AI INDEX: ", n);
		nicks.push_back(players_[n].name);
	}
	return nicks;
}

void game::queue_message(const std::string &text, int nplayer)
{
	message msg{{}, text};
	if(nplayer >= 0) {
		msg.recipients.push_back(nplayer);
	}
	outgoing_messages_.push_back(std::move(msg));
}

void game::queue_message(const variant &doc, int nplayer)
{
	queue_message(doc.write_json(), nplayer);
}

void game::send_notify(const std::string &text, int nplayer)
{
	queue_message(notice("message", text), nplayer);
}

void game::send_error(const std::string &text, int nplayer)
{
	queue_message(notice("error", text), nplayer);
}

void game::swap_outgoing_messages(std::vector<message> &out)
{
	out.clear();
	out.swap(outgoing_messages_);
}

void game::process()
{
	if(!started_ || !type_->handler("process")) {
		return;
	}
	// Nobody sent anything to answer: the failure is only reported.
	run_or_restore([&] { handle_event("process"); });
}

void game::start_game()
{
	if(started_) {
		send_notify("The game has been restarted.");
	}
	started_ = true;
	finished_ = false;
	handle_event("start");
	send_game_state();
	for(size_t n = 0; n != ai_.size(); ++n) {
		const std::shared_ptr<ai_player> ai = ai_[n];
		for(variant msg = ai->play(); !msg.is_null(); msg = ai->play()) {
			handle_message(ai->player_number(), msg);
		}
	}
}

void game::handle_event(const std::string &name, game_logic::formula_callable *arg)
{
	const game_logic::formula *handler = type_->handler(name);
	if(!handler) {
		return;
	}
	ASSERT_MSG(event_depth_ < MAX_EVENT_DEPTH, "Turn-based game events nest deeper than ", MAX_EVENT_DEPTH, ": \"",
	           name, "\" fires itself, or events that fire it\n",
	           game_logic::formula_location_message(handler->str_var()));
	const event_scope scope(event_arg_, event_depth_, arg);
	execute_command(handler->execute(*this));
}

variant game::get_value(const std::string &key) const
{
	if(key == "game") {
		return variant(this);
	}
	if(key == "doc") {
		return doc_;
	}
	if(key == "finished") {
		return variant::from_bool(finished_);
	}
	if(!event_arg_) {
		return variant();
	}
	if(key == "self" && event_arg_->answers_self()) {
		return variant(event_arg_.get());
	}
	return event_arg_->get_value(key);
}

void game::set_value(const std::string &key, const variant &value)
{
	if(key == "doc") {
		doc_ = value;
	} else if(key == "event") {
		if(value.is_string()) {
			handle_event(value.as_string());
		} else if(value.is_map()) {
			const game_logic::formula_callable_ptr arg = callable_from_map(value["arg"]);
			handle_event(value["event"].as_string(), arg.get());
		}
	} else if(key == "log_message") {
		if(!value.is_null()) {
			log_.push_back(value.as_string());
		}
	} else if(key == "finished") {
		finished_ = value.as_bool();
	} else if(event_arg_) {
		event_arg_->set_value(key, value);
	}
}

std::optional<std::string> game::run_or_restore(const std::function<void()> &work)
{
	// While a script runs, the log and the queue are only appended to, and
	// the document may be edited in place: a deep copy keeps it.
	const variant doc = deep_copy_variant(doc_);
	const size_t log_size = log_.size();
	const size_t queued = outgoing_messages_.size();
	const bool started = started_;
	const bool finished = finished_;
	const int state_id = state_id_;
	const std::string message_text = message_;
	std::optional<std::string> failure = failure_of(work);
	if(failure) {
		std::cerr << "TBS GAME " << game_id_ << " SCRIPT ERROR: " << *failure << "\n";
		doc_ = doc;
		log_.resize(log_size);
		outgoing_messages_.resize(queued);
		started_ = started;
		finished_ = finished;
		state_id_ = state_id;
		message_ = message_text;
	}
	return failure;
}

std::string create_game_reply(const game *g)
{
	if(!g) {
		return "{ \"type\": \"create_game_failed\" }";
	}
	return "{ \"type\": \"game_created\", \"game_id\": " + std::to_string(g->game_id()) + " }";
}

current_game_scope::current_game_scope(const game_ptr &g) : game_(g), previous_(current_game_pointer())
{
	ASSERT_MSG(game_, "no game to make current");
	current_game_pointer() = game_.get();
	game_->set_as_current_game(true);
}

current_game_scope::~current_game_scope()
{
	current_game_pointer()->set_as_current_game(false);
	current_game_pointer() = previous_;
}

game *current_game()
{
	return current_game_pointer();
}
} // namespace tbs
