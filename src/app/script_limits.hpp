#pragma once
// The limits the game's own scripts run under, in a cycle of play and while
// a level loads: a handler that runs away is cut off within a part of a
// frame, and all the handlers of a level's processing together (or of the
// making of one object of a loading level) get a share of a frame, so that
// many slow ones still leave the game its frame rate and its window.

#include "core/preferences.hpp"
#include "values/evaluation_budget.hpp"

class script_limits
{
public:
	// `handler_name` says in the messages which limit a handler ran past.
	explicit script_limits(const char *handler_name = "the time limit of a handler in play; --handler-time-limit=MS")
	    : handler_(preferences::handler_time_limit_ms() > 0 ? preferences::handler_time_limit_ms() : -1, handler_name),
	      cycle_(preferences::cycle_time_limit_ms())
	{
	}

private:
	const game_logic::evaluation_limit_scope handler_;
	const game_logic::cycle_budget_limit_scope cycle_;
};

// The same limits while a level loads; besides, a request to end the
// program stops the load's evaluations and the load itself.
class load_script_limits
{
public:
	load_script_limits() : limits_("the time limit of a handler, also while a level loads; --handler-time-limit=MS") {}

private:
	const script_limits limits_;
	const game_logic::termination_stop_scope stop_;
};
