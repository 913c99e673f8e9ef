/*
 * Turns script calls into command objects. Most functions here evaluate their arguments against
 * the calling context and pack them into a command; the change happens later, when that command's
 * execute runs on an object. group_size is the exception and answers directly. The event commands
 * share one nesting counter, raised while a handle_event call runs: proto_event tests it during
 * evaluation, fire_event when its command executes. The table at the end binds script names and
 * argument limits to the functions and is registered during static initialization.
 */
#include "object_functions/event_functions.hpp"

#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/function_table.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::formula_callable_ptr;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// Counts the deliveries now on the call stack, not the events fired in total: two events fired one
// after the other both run at depth 1, while one fired from inside the other's handler runs at
// depth 2.
int recursion_depth = 0;

// Lowers the depth however the delivery ends.
struct depth_scope {
	depth_scope() { ++recursion_depth; }
	~depth_scope() { --recursion_depth; }
	// A copy would lower the counter a second time without ever having raised it.
	depth_scope(const depth_scope &) = delete;
	depth_scope &operator=(const depth_scope &) = delete;
};

// Delivers an event when executed. An empty target_ means the object that runs the command, so the
// command can be built before its receiver is known; proto_event relies on this.
class fire_event_command : public entity_command_callable
{
public:
	fire_event_command(entity_ptr target, const std::string &event, formula_callable_ptr arg)
	    : target_(std::move(target)), event_(event), arg_(std::move(arg))
	{
	}

	void execute(level_view &, entity &obj) const override
	{
		// Tested before the counter rises, so at most 1000 deliveries nest: at a count of 999 this
		// one goes ahead and makes it 1000, at 1000 it fails with nothing to undo.
		ASSERT_MSG(recursion_depth < MAX_FIRE_EVENT_DEPTH, "INFINITE (or too deep?) RECURSION FOR EVENT ", event_);
		const depth_scope depth;
		entity &target = target_ ? *target_ : obj;
		// The handler gets a plain pointer; the reference behind it is the one this command holds
		// in arg_.
		target.handle_event(event_, arg_.get());
	}

private:
	entity_ptr target_;
	std::string event_;
	formula_callable_ptr arg_;
};

// The argument count, and with two arguments the type of the first, decides the meaning: ('hit')
// fires on the running object, ('hit', arg) adds an event argument, (obj, 'hit') names a target,
// and three arguments are target, event and event argument in that order.
variant fire_event_function(const function_expression &f, const formula_callable &variables)
{
	entity_ptr target;
	std::string event;
	variant arg;
	switch(f.args().size()) {
	case 1:
		event = f.args()[0]->evaluate(variables).as_string();
		break;
	case 2: {
		const variant first = f.args()[0]->evaluate(variables);
		// A null target makes the whole call yield null instead of falling back to the running
		// object, and the second argument is then not evaluated.
		if(first.is_null()) {
			return variant();
		}
		if(first.is_string()) {
			event = first.as_string();
			arg = f.args()[1]->evaluate(variables);
		} else {
			// entity_argument returns a bare reference, so first must stay in scope until target
			// has taken its own handle.
			target.reset(&entity_argument(first));
			event = f.args()[1]->evaluate(variables).as_string();
		}
		break;
	}
	default: {
		const variant first = f.args()[0]->evaluate(variables);
		if(first.is_null()) {
			return variant();
		}
		target.reset(&entity_argument(first));
		event = f.args()[1]->evaluate(variables).as_string();
		arg = f.args()[2]->evaluate(variables);
		break;
	}
	}
	return variant(new fire_event_command(target, event, callable_from_map(arg)));
}

// Reuses fire_event_command with a composed name: ('playable', 'process') fires
// playable_PROTO_process on whichever object runs the command. Without a third argument the
// calling context itself becomes the event argument, provided something already owns it.
variant proto_event_function(const function_expression &f, const formula_callable &variables)
{
	const std::string proto = f.args()[0]->evaluate(variables).as_string();
	const std::string event = f.args()[1]->evaluate(variables).as_string();
	formula_callable_ptr arg;
	if(f.args().size() > 2) {
		const variant v = f.args()[2]->evaluate(variables);
		// Unlike fire_event, this does not pass the argument through callable_from_map, so a value
		// that is not callable is a type error.
		if(!v.is_callable()) {
			v.throw_type_error(variant::VARIANT_TYPE_CALLABLE);
		}
		arg.reset(v.mutable_callable());
	} else if(variables.refcount() > 0) {
		// The context is shared only when something owns it: a handle on a
		// callable nobody holds would delete it when the command goes.
		arg.reset(const_cast<formula_callable *>(&variables));
	}
	// Tested while the expression is evaluated, before the command exists, and against a lower
	// limit than fire_event's: 99 deliveries under way pass, 100 fail.
	ASSERT_MSG(recursion_depth < MAX_PROTO_EVENT_DEPTH, "Infinite (or too deep?) recursion in proto_event(", proto,
	           ", ", event, ")");
	return variant(new fire_event_command(entity_ptr(), proto + "_PROTO_" + event, arg));
}

class schedule_command : public entity_command_callable
{
public:
	schedule_command(int cycles, const variant &commands) : cycles_(cycles), commands_(commands) {}

	// Only hands the stored commands and their delay to the object; none of them runs during this
	// call.
	void execute(level_view &, entity &obj) const override { obj.add_scheduled_command(cycles_, commands_); }

private:
	int cycles_;
	variant commands_;
};

variant schedule_function(const function_expression &f, const formula_callable &variables)
{
	// Evaluated in its own statement because C++ leaves the order of constructor arguments open;
	// this way the delay is evaluated before the commands.
	const int cycles = f.args()[0]->evaluate(variables).as_int();
	return variant(new schedule_command(cycles, f.args()[1]->evaluate(variables)));
}

// Uses the custom_object command base because execute needs vars(), which it reaches through a
// custom_object reference.
class set_var_command : public custom_object_command_callable
{
public:
	set_var_command(const std::string &name, const variant &value) : name_(name), value_(value) {}

	void execute(level_view &, custom_object &obj) const override { obj.vars()->add(name_, value_); }

private:
	std::string name_;
	variant value_;
};

variant set_var_function(const function_expression &f, const formula_callable &variables)
{
	const std::string name = f.args()[0]->evaluate(variables).as_string();
	return variant(new set_var_command(name, f.args()[1]->evaluate(variables)));
}

class animation_command : public custom_object_command_callable
{
public:
	explicit animation_command(const std::string &anim) : anim_(anim) {}

	void execute(level_view &, custom_object &obj) const override { obj.change_animation(anim_); }

private:
	std::string anim_;
};

variant animation_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new animation_command(f.args()[0]->evaluate(variables).as_string()));
}

class facing_command : public custom_object_command_callable
{
public:
	explicit facing_command(int facing) : facing_(facing) {}

	// Only the sign counts: 1 and 5 face right, 0 and -1 face left.
	void execute(level_view &, custom_object &obj) const override { obj.set_face_right(facing_ > 0); }

private:
	int facing_;
};

variant facing_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new facing_command(f.args()[0]->evaluate(variables).as_int()));
}

// Holds no state, since the level and the object both arrive with the execute call.
class move_to_standing_command : public entity_command_callable
{
public:
	void execute(level_view &lvl, entity &obj) const override { obj.move_to_standing(lvl, 10000); }
};

variant move_to_standing_function(const function_expression &, const formula_callable &)
{
	return variant(new move_to_standing_command);
}

class set_group_command : public entity_command_callable
{
public:
	explicit set_group_command(int group) : group_(group) {}

	void execute(level_view &lvl, entity &obj) const override
	{
		level_commands &commands = level_commands::of(lvl);
		// Zero and above name the group to join. With a negative id, an object outside any group
		// moves into a newly created one, and an object already in a group stays where it is.
		if(group_ >= 0) {
			commands.move_to_group(entity_ptr(&obj), group_);
		} else if(obj.group() < 0) {
			commands.move_to_group(entity_ptr(&obj), commands.create_group());
		}
	}

private:
	int group_;
};

variant set_group_function(const function_expression &f, const formula_callable &variables)
{
	// A missing argument becomes -1, so a script that passes a negative number gets the same
	// treatment as one that passes nothing.
	const int group = f.args().empty() ? -1 : f.args()[0]->evaluate(variables).as_int();
	return variant(new set_group_command(group));
}

// Reads the level during evaluation, so a set_group command built in the same expression has not
// yet affected the count.
variant group_size_function(const function_expression &f, const formula_callable &variables)
{
	// Kept in a local so that the value outlives the reference level_argument takes from it.
	const variant level_value = f.args()[0]->evaluate(variables);
	const level_commands &lvl = level_argument(level_value);
	return variant(lvl.active_objects_in_group(f.args()[1]->evaluate(variables).as_int()));
}

class shift_level_position_command : public entity_command_callable
{
public:
	shift_level_position_command(int xoffset, int yoffset) : xoffset_(xoffset), yoffset_(yoffset) {}

	// The object running the command is ignored, as the shift goes to the level as a whole.
	void execute(level_view &lvl, entity &) const override
	{
		level_commands::of(lvl).shift_whole_level(xoffset_, yoffset_);
	}

private:
	int xoffset_, yoffset_;
};

variant cosmic_shift_function(const function_expression &f, const formula_callable &variables)
{
	const int x = f.args()[0]->evaluate(variables).as_int();
	return variant(new shift_level_position_command(x, f.args()[1]->evaluate(variables).as_int()));
}

// The two numbers in a row are the least and greatest argument count. The functions index args()
// on the strength of them, so changing a range means checking the function too: group_size reads
// indexes 0 and 1 and needs both.
const function_table_entry event_table[] = {
    {"fire_event", 1, 3, plain_function<fire_event_function>,
     "fire_event((optional) object target, string id, (optional)callable arg): fires the event with "
     "the given id. Targets the current object by default, or target if given. Sends arg as the "
     "event argument if given"},
    {"proto_event", 2, 3, plain_function<proto_event_function>,
     "proto_event(prototype, event_name, (optional) arg): for the given prototype, fire the named "
     "event. e.g. proto_event('playable', 'process')"},
    {"schedule", 2, 2, plain_function<schedule_function>,
     "schedule(int cycles_in_future, list of commands): schedules the given list of commands to be "
     "run on the current object the given number of cycles in the future. Note that the object must "
     "be valid (not destroyed) and still present in the level for the commands to be run."},
    {"set_var", 2, 2, plain_function<set_var_function>,
     "set_var(string varname, variant value): sets the variable named varname within the current "
     "object. Note that you should generally use set(vars.blah, x) rather than set_var('blah', x). "
     "The only exception is if you want to create the command and save it for later execution on an "
     "object you don't yet have access to -- most useful with the spawn() function."},
    {"animation", 1, 1, plain_function<animation_function>,
     "animation(string id): changes the current object's animation to the given animation. "
     "time_in_animation is reset to 0."},
    {"facing", 1, 1, plain_function<facing_function>,
     "facing(int new_facing): changes the current object's facing according to the value of "
     "new_facing (1 for right, otherwise left)."},
    {"move_to_standing", 0, 0, plain_function<move_to_standing_function>,
     "move_to_standing(): tries to move the object downwards if it's in the air, or upwards if it's "
     "in solid space, until it's standing on solid ground."},
    {"set_group", 0, 1, plain_function<set_group_function>,
     "set_group((optional)int group_id): sets the current object to have the given group id, or to "
     "be in no group if group_id is not given"},
    {"group_size", 2, 2, plain_function<group_size_function>,
     "group_size(level, int group_id) -> int: gives the number of objects in the object group given "
     "by group_id"},
    {"cosmic_shift", 2, 2, plain_function<cosmic_shift_function>,
     "cosmic_shift(int xoffset, int yoffet): adjust position of all objects and tiles in the level "
     "by the given offset"},
};
// Initializing this constant is what performs the registration; its value is not read here.
const int event_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, event_table);
} // namespace

// Gives other files the current count without a way to change it.
int event_recursion_depth()
{
	return recursion_depth;
}
