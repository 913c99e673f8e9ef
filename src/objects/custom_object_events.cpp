// custom_object: events and their handlers (dispatch, the handler call
// stack, running a handler's commands).

#include "objects/custom_object.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/flat_commands.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/profiler.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "values/error_text.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace
{
std::string &last_error_text()
{
	static std::string text;
	return text;
}

// At namespace scope: an empty vector is constant-initialized, so every
// dispatch reaches it without the check a function-local one needs.
std::vector<custom_object::event_call_stack_entry> event_stack;

std::vector<custom_object::event_call_stack_entry> &call_stack()
{
	return event_stack;
}

// Names for the sampling profiler's report of what the objects were doing.
class object_annotator : public profiler_annotator
{
public:
	std::string object_type_id(const void *type) const override
	{
		return static_cast<const custom_object_type *>(type)->id();
	}
	std::string object_event_name(int event_id) const override
	{
		return event_id >= 0 ? object_event_name_from_id(event_id) : std::to_string(event_id);
	}
};

// The handler of an event in a table of them (an object's own, or its
// type's), or null.
const game_logic::formula *handler_in(const std::vector<game_logic::const_formula_ptr> &handlers, int event)
{
	return event >= 0 && static_cast<size_t>(event) < handlers.size() ? handlers[event].get() : nullptr;
}

// The count of a failure's repeats, which were not reported one by one.
void report_repeats(const custom_object_type &type, const std::string &label, int event, int repeats,
                    const std::string &first_line)
{
	std::cerr << "HANDLER " << type.id() << " " << object_event_name_from_id(event) << " OF '" << label
	          << "' FAILED THE SAME WAY " << repeats << " MORE TIME" << (repeats == 1 ? "" : "S") << ": " << first_line
	          << "\n";
}

// Out of line: only a cycle past its budget names what it skips.
__attribute__((noinline, cold)) void note_skipped_handler(const custom_object_type &type, int event)
{
	game_logic::skip_for_cycle_budget(type.id() + " " + object_event_name_from_id(event));
}

// Undoes one step of a dispatch on every way out of it.
struct die_depth_guard {
	int *depth;
	~die_depth_guard()
	{
		if(depth) {
			--*depth;
		}
	}
};

// Puts back the context a handler run replaced.
struct event_arg_guard {
	const game_logic::formula_callable *&arg;
	const game_logic::formula_callable *saved;
	~event_arg_guard() { arg = saved; }
};

// The buffer a dispatch collects its handler's commands in, one per
// dispatch running now (dispatches nest through the commands they run).
// The buffers keep their storage, so a dispatch allocates no list of its
// own in steady state. Game thread only.
class command_buffer
{
public:
	command_buffer()
	{
		const std::size_t depth = depth_++;
		if(depth == buffers_.size()) {
			buffers_.emplace_back(new game_logic::command_list);
		}
		items_ = buffers_[depth].get();
	}
	~command_buffer()
	{
		items_->clear();
		--depth_;
	}
	command_buffer(const command_buffer &) = delete;
	command_buffer &operator=(const command_buffer &) = delete;

	// Stays in place while deeper dispatches add buffers of their own.
	game_logic::command_list &items() { return *items_; }

private:
	// Each buffer on its own, so that it stays in place as the pool grows.
	// Static members, not function-local ones: both are constant-initialized
	// and need no check on the way in.
	static std::vector<std::unique_ptr<game_logic::command_list>> buffers_;
	static std::size_t depth_;
	game_logic::command_list *items_;
};
std::vector<std::unique_ptr<game_logic::command_list>> command_buffer::buffers_;
std::size_t command_buffer::depth_ = 0;

} // namespace

void custom_object::init()
{
	static const object_annotator annotator;
	set_profiler_annotator(&annotator);
}

const std::vector<custom_object::event_call_stack_entry> &custom_object::event_call_stack()
{
	return call_stack();
}

void custom_object::swap_event_call_stack(std::vector<event_call_stack_entry> &other)
{
	call_stack().swap(other);
}

int &custom_object::handler_run_counter()
{
	static int count = 0;
	return count;
}

const std::string *custom_object::last_event_error()
{
	return last_error_text().empty() ? nullptr : &last_error_text();
}

void custom_object::clear_last_event_error()
{
	last_error_text().clear();
}

// ---------------------------------------------------------------------------
// Events.

bool custom_object::handle_event(const std::string &event, const game_logic::formula_callable *context)
{
	return dispatch(object_event_id_from_name(event), context, true);
}

bool custom_object::handle_event(int event, const game_logic::formula_callable *context)
{
	return dispatch(event, context, true);
}

bool custom_object::handle_event_delay(int event, const game_logic::formula_callable *context)
{
	return dispatch(event, context, false);
}

game_logic::const_formula_ptr custom_object::get_event_handler(int event) const
{
	if(event < 0 || static_cast<size_t>(event) >= event_handlers_.size()) {
		return game_logic::const_formula_ptr();
	}
	return event_handlers_[event];
}

void custom_object::set_event_handler(int event, game_logic::const_formula_ptr handler)
{
	ASSERT_GE(event, 0);
	if(static_cast<size_t>(event) >= event_handlers_.size()) {
		event_handlers_.resize(event + 1);
	}
	event_handlers_[event] = std::move(handler);
}

bool custom_object::dispatch(int event, const game_logic::formula_callable *context, bool execute)
{
	// Most events an object is sent have no handler at all (every cycle
	// sends the frame's process event): with neither one for the event nor
	// one for every event, a dispatch has no effect, and such an event costs
	// only this look.
	const std::vector<game_logic::const_formula_ptr> &typed = type_->event_handlers();
	const game_logic::formula *own = handler_in(event_handlers_, event);
	const game_logic::formula *of_type = handler_in(typed, event);
	const bool any = handler_in(event_handlers_, OBJECT_EVENT_ANY) || handler_in(typed, OBJECT_EVENT_ANY);
	if(own || of_type || any) {
		return run_handlers(event, context, execute, own, of_type, any);
	}
	return false;
}

// Pops a handler's entry on the call stack on every way out of its run, or
// earlier when it fails.
struct custom_object::call_stack_guard {
	bool pushed = true;
	void pop()
	{
		if(pushed) {
			call_stack().pop_back();
			pushed = false;
		}
	}
	~call_stack_guard() { pop(); }
};

// What a handler's evaluation leaves for its commands and its failure
// record.
struct custom_object::handler_values {
	// The first line of the run's failure; empty while it has none.
	std::string failure;
	// The flat form's operands (see flat_commands.hpp).
	game_logic::flat_commands::operands flat_operands;
};

// Kept out of line: the setting up a handler run needs would otherwise be
// paid by every event that has none.
__attribute__((noinline)) bool custom_object::run_handlers(int event, const game_logic::formula_callable *context,
                                                           bool execute, const game_logic::formula *own,
                                                           const game_logic::formula *of_type, bool any)
{
	// The handlers of this cycle used up their time: the rest of them wait
	// for the next cycle. A player's still run (an evaluation past the
	// budget fails at its first look at the clock): players come last in a
	// cycle, and would otherwise never move again once one object's handler
	// ran away.
	if(__builtin_expect(game_logic::cycle_budget_spent(), 0) && !is_human()) {
		note_skipped_handler(*type_, event);
		return false;
	}
	die_depth_guard die_guard{nullptr};
	if(event == OBJECT_EVENT_DIE) {
		++die_event_depth_;
		die_guard.depth = &die_event_depth_;
	}
	if(hitpoints_ <= 0 && die_event_depth_ == 0) {
		return false;
	}
	if(event != OBJECT_EVENT_ANY && any) {
		raise_any_event(event, own, of_type);
	}

	// The object's own handler first, then the type's.
	const game_logic::formula *handlers[2];
	int nhandlers = 0;
	if(own) {
		handlers[nhandlers++] = own;
	}
	if(of_type) {
		handlers[nhandlers++] = of_type;
	}
	if(nhandlers == 0) {
		return false;
	}

	swallow_mouse_event_ = false;
	const event_arg_guard arg_guard{event_arg_, event_arg_};
	event_arg_ = context;
	// Handlers that run now yield their commands as the elements of their
	// value: a list literal's commands are collected without making the list,
	// and some without being made at all (deferred, run in their places).
	// Every command is still evaluated before the first one runs.
	command_buffer buffer;
	game_logic::command_list &commands = buffer.items();
	for(int n = 0; n != nhandlers; ++n) {
		if(!run_handler(event, *handlers[n], execute, commands)) {
			break;
		}
	}
	return true;
}

void custom_object::raise_any_event(int event, const game_logic::formula *&own, const game_logic::formula *&of_type)
{
	const boost::intrusive_ptr<game_logic::map_formula_callable> any_context(new game_logic::map_formula_callable);
	any_context->add("event", variant(object_event_name_from_id(event)));
	dispatch(OBJECT_EVENT_ANY, any_context.get(), true);
	// Its handlers may have changed this event's.
	own = handler_in(event_handlers_, event);
	of_type = handler_in(type_->event_handlers(), event);
}

bool custom_object::run_handler(int event, const game_logic::formula &handler, bool execute,
                                game_logic::command_list &commands)
{
	// Filled in place: a whole entry built first and copied in makes the
	// processor wait for its parts to be stored before it can load it.
	std::vector<event_call_stack_entry> &stack = call_stack();
	stack.emplace_back();
	stack.back().type = type_.get();
	stack.back().event_id = event;
	call_stack_guard stack_guard;
	++handler_run_counter();
	profiler_event_scope profiling(type_.get(), event);

	bool go_on = true;
	// A handler that failed the last time it ran is not reported again for
	// failing the same way, only counted.
	std::string held_back;
	const bool failed_before =
	    rare_ && !rare_->handler_failures.empty() && recorded_failure(event, &handler, &held_back);
	const assert_repeat_scope repeats(failed_before ? &held_back : nullptr);
	handler_values values;
	// A list of plain commands read by its flat form (see
	// flat_commands.hpp), or, where that says no, the general way.
	const game_logic::flat_commands *flat = execute ? handler.flat() : nullptr;
	{
		// A script-reachable assertion ends this handler, not the game, in
		// its evaluation and its commands alike. The commands are let go
		// outside: a failure in a destructor must not become an exception.
		const assert_recover_scope recover;
		if(!evaluate_handler(event, handler, execute, commands, flat, values, stack_guard)) {
			return false;
		}
		stack.back().executing_commands = true;
		profiling.set_executing_commands();
		if(!execute) {
			if(failed_before) {
				note_handler_outcome(event, &handler, nullptr);
			}
			return false;
		}
		go_on = run_handler_commands(flat, values, commands);
	}
	if(failed_before || !values.failure.empty()) {
		note_handler_outcome(event, &handler, values.failure.empty() ? nullptr : &values.failure);
	}
	commands.clear();
	return go_on;
}

bool custom_object::evaluate_handler(int event, const game_logic::formula &handler, bool execute,
                                     game_logic::command_list &commands, const game_logic::flat_commands *&flat,
                                     handler_values &values, call_stack_guard &stack_guard)
{
	try {
		const instrument probe("KSL");
		if(flat && !flat->evaluate(handler, *this, values.flat_operands)) {
			flat = nullptr;
		}
		if(!execute) {
			delayed_commands_.push_back(handler.execute(*this));
		} else if(!flat) {
			handler.execute_elements(*this, commands);
		}
	} catch(...) {
		std::string text;
		if(!current_error_text(text)) {
			throw;
		}
		stack_guard.pop();
		last_error_text() = "Runtime error evaluating formula: " + text;
		values.failure = failure_first_line(text);
		note_handler_outcome(event, &handler, &values.failure);
		return false;
	}
	return true;
}

bool custom_object::run_handler_commands(const game_logic::flat_commands *flat, handler_values &values,
                                         game_logic::command_list &commands)
{
	// As for a list: every command runs, and any that says so stops the
	// handlers after this one.
	try {
		const instrument probe("COMMANDS");
		if(flat) {
			values.flat_operands.run(*this);
			return true;
		}
		return commands.run(*this, [this](const variant &command) { return execute_command(command); });
	} catch(...) {
		std::string text;
		if(!current_error_text(text)) {
			throw;
		}
		last_error_text() = "Runtime error executing event commands: " + text;
		values.failure = failure_first_line(text);
		return false;
	}
}

void custom_object::note_handler_outcome(int event, const game_logic::formula *handler, const std::string *failure)
{
	if(!rare_) {
		if(!failure) {
			return;
		}
		make_rare();
	}
	std::vector<rare_state::handler_failure> &failures = rare_->handler_failures;
	const auto found = std::find_if(failures.begin(), failures.end(), [event, handler](const auto &f) {
		return f.event == event && f.handler == handler;
	});
	if(found == failures.end()) {
		if(failure) {
			failures.push_back(rare_state::handler_failure{event, handler, *failure, 0});
		}
		return;
	}
	if(failure && *failure == found->first_line) {
		++found->repeats;
		return;
	}
	if(found->repeats > 0) {
		report_repeats(*type_, label(), found->event, found->repeats, found->first_line);
	}
	if(failure) {
		found->first_line = *failure;
		found->repeats = 0;
	} else {
		failures.erase(found);
	}
}

bool custom_object::recorded_failure(int event, const game_logic::formula *handler, std::string *first_line) const
{
	for(const auto &f : rare_->handler_failures) {
		if(f.event == event && f.handler == handler) {
			*first_line = f.first_line;
			return true;
		}
	}
	return false;
}

void custom_object::report_failure_repeats() const
{
	if(!rare_) {
		return;
	}
	for(const auto &f : rare_->handler_failures) {
		if(f.repeats > 0) {
			report_repeats(*type_, label(), f.event, f.repeats, f.first_line);
		}
	}
}

bool custom_object::execute_command(const variant &value)
{
	if(value.is_null()) {
		return true;
	}
	return execute_object_command(*this, value, &swallow_mouse_event_);
}

void custom_object::resolve_delayed_events()
{
	if(delayed_commands_.empty()) {
		return;
	}
	// Values queued while these run are dropped with them.
	const std::vector<variant> commands = delayed_commands_;
	{
		const assert_recover_scope recover;
		try {
			for(const variant &cmd : commands) {
				execute_command(cmd);
			}
		} catch(...) {
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			last_error_text() = "Runtime error executing event commands: " + text;
		}
	}
	delayed_commands_.clear();
}

bool custom_object::create_object()
{
	if(created_) {
		return false;
	}
	created_ = true;
	handle_event(OBJECT_EVENT_CREATE);
	return true;
}
