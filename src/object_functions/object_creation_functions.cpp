// The functions that make objects, put them into the level or take them out,
// find them by label, kill them and send the player elsewhere: spawn,
// spawn_player, object, object_playable, add_object, remove_object,
// get_object, die and teleport.
//
// New objects exist from the moment the function is evaluated; the commands
// place them only when executed, so a command that never runs just releases
// its object.

#include <iostream>
#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/playable_custom_object.hpp"
#include "tiles/object_collision.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::map_formula_callable;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// Counted pointer for the argument maps, so a map built in a command stays alive until the last
// handler given it has returned.
typedef boost::intrusive_ptr<map_formula_callable> map_callable_ptr;

// Puts the centre of the object's current frame on the midpoint.
void center_on(entity &obj, int mid_x, int mid_y)
{
	const frame &f = obj.current_frame();
	// The midpoint becomes a top-left corner in hundredths. A frame 40 wide at scale 2 with mid_x
	// 100 gives 100 - 40 * 2 / 2 = 60, stored as 6000.
	obj.set_centi_pos((mid_x - f.area().w() * f.scale() / 2) * 100, (mid_y - f.area().h() * f.scale() / 2) * 100);
	// Must follow the move, since the rectangles are recomputed for the position just set.
	obj.recalculate_rects();
}

// A new object of the type with its frame centred on the midpoint; a
// playable one is a player copy of the plain object.
custom_object_ptr make_object(const std::string &type, int mid_x, int mid_y, bool face_right, bool playable)
{
	// The constructor is given the midpoint as a plain position. The frame to centre by is known
	// only once the object exists, so center_on corrects the position below.
	custom_object_ptr obj(new custom_object(type, mid_x, mid_y, face_right));
	if(playable) {
		// The copy is built before reset drops the plain object, so the source is still alive
		// while it is read.
		obj.reset(new playable_custom_object(*obj));
	}
	// Comes last so that the object actually returned, plain or playable, is the one that gets
	// centred.
	center_on(*obj, mid_x, mid_y);
	return obj;
}

// Null for a value that is no callable and for a callable that is no entity. The pointer is
// borrowed from the variant, so callers keep the variant in a local until an entity_ptr has taken
// its own reference.
entity *as_entity(const variant &v)
{
	return v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
}

// Places a child made earlier and introduces it to its spawner. The steps are ordered: find room,
// enter the level, run the caller's commands, send both events, call create_object, then check
// once more that the child fits.
class spawn_command : public entity_command_callable
{
public:
	spawn_command(entity_ptr child, const variant &commands) : child_(std::move(child)), commands_(commands) {}

	void execute(level_view &lvl, entity &spawner) const override
	{
		// The child is tied to its spawner by label, not by pointer, so neither keeps the other
		// alive through this.
		child_->set_spawned_by(spawner.label());
		// Without room the spawn ends silently: the child is not added, its commands do not run
		// and neither side gets an event.
		if(!place_entity_in_level_nearby(lvl, *child_)) {
			return;
		}
		level_commands &commands = level_commands::of(lvl);
		// Added before its commands and events, so that both already act on an object in the
		// level.
		commands.add_object_to_level(child_);
		// Null commands arrive here when spawn was called with four arguments.
		child_->execute_command(commands_);

		// One map serves both events, so the two handlers see the same "spawner" and "child". The
		// spawner's handler runs first and may already have changed the child by the time the
		// child hears of it.
		const map_callable_ptr arg(new map_formula_callable);
		arg->add("spawner", variant(&spawner)).add("child", variant(child_.get()));
		spawner.handle_event(OBJECT_EVENT_CHILD_SPAWNED, arg.get());
		child_->handle_event(OBJECT_EVENT_SPAWNED, arg.get());
		child_->create_object();

		// Its own handlers may have left it in a wall.
		if(entity_collides(lvl, *child_, MOVE_NONE)) {
			// Tested where the child stands now, after its commands, events and create_object.
			// Removal takes back only the placing: both events have been sent by then, and
			// whatever they caused stays.
			commands.remove_object_from_level(child_);
		}
	}

private:
	// Holds the child between evaluation and execution, when the level does not yet know it.
	entity_ptr child_;
	variant commands_;
};

// spawn and spawn_player: the same call, the second making a playable object.
template <bool Playable> variant spawn_object_function(const function_expression &f, const formula_callable &variables)
{
	// Every evaluation has to make a fresh object, so the call must not be worked out ahead of
	// time in a static context.
	game_logic::fail_if_static_context();
	const std::string type = f.args()[0]->evaluate(variables).as_string();
	const int x = f.args()[1]->evaluate(variables).as_int();
	const int y = f.args()[2]->evaluate(variables).as_int();
	// Only a positive facing is right; 0 and -1 both mean left.
	const bool face_right = f.args()[3]->evaluate(variables).as_int() > 0;
	// Made before the commands are evaluated, because they may refer to it as "child".
	const custom_object_ptr child = make_object(type, x, y, face_right, Playable);
	variant commands;
	if(f.args().size() > 4) {
		// Inside the commands "child" is the new object; every other name
		// is the caller's.
		const map_callable_ptr scope(new map_formula_callable(&variables));
		scope->add("child", variant(child.get()));
		// The command expression is evaluated here, once, and its result is run when the spawn
		// command executes. Values it reads from the caller are therefore those of this moment,
		// not of the later execution.
		commands = f.args()[4]->evaluate(*scope);
	}
	return variant(new spawn_command(child, commands));
}

// object() and object_playable() take the type alone or the full position:
// two or three arguments are refused with the argument-count error when the
// call is parsed, so they keep a class of their own, which their table rows
// make.
class object_function : public function_expression
{
public:
	// The base class gets the whole range from the table row, 1 to 5; the gap inside that range is
	// closed in set_debug_info.
	object_function(const char *name, const args_list &args, int min_args, int max_args, bool playable)
	    : function_expression(name, args, min_args, max_args), playable_(playable)
	{
	}

	// The count is checked here rather than in the constructor because the message quotes
	// debug_location(), which needs the position in the formula. The base call must therefore come
	// first. Counts of 1, 4 and 5 pass.
	void set_debug_info(const variant &formula_text, int begin, int end) override
	{
		function_expression::set_debug_info(formula_text, begin, end);
		const size_t n = args().size();
		if(n == 2 || n == 3) {
			ASSERT_MSG(false, "ERROR: incorrect number of arguments to function '", function_name(),
			           "': expected 1 or between 4 and 5, found ", n, "\n", debug_location(), "\n");
		}
	}

private:
	variant execute(const formula_callable &variables) const override
	{
		game_logic::fail_if_static_context();
		const std::string type = args()[0]->evaluate(variables).as_string();
		// Used when the type stands alone: midpoint 0,0 and facing right.
		int x = 0, y = 0;
		bool face_right = true;
		// Since 2 and 3 were refused at parsing, the count is 1, 4 or 5 here, and reading
		// arguments 1 to 3 is in range.
		if(args().size() >= 4) {
			x = args()[1]->evaluate(variables).as_int();
			y = args()[2]->evaluate(variables).as_int();
			face_right = args()[3]->evaluate(variables).as_int() > 0;
		}
		const custom_object_ptr obj = make_object(type, x, y, face_right, playable_);
		if(args().size() > 4) {
			const variant properties = args()[4]->evaluate(variables);
			// A fifth argument that is present must be a map; null is refused too, unlike leaving
			// the argument out.
			if(!properties.is_map()) {
				properties.throw_type_error(variant::VARIANT_TYPE_MAP);
			}
			for(const auto &entry : properties.as_map()) {
				// Properties are set one by one in the map's order, after the object was centred.
				// One that changes the frame or position is not followed by another centring.
				obj->set_value(entry.first.as_string(), entry.second);
			}
		}
		return variant(obj.get());
	}

	bool playable_;
};

// Has the creator signature the table expects and fixes the playable flag at compile time, so two
// rows can share one class.
template <bool Playable>
function_expression *make_object_function(const char *name, const args_list &args, int min_args, int max_args)
{
	return new object_function(name, args, min_args, max_args, Playable);
}

// Puts an existing object into the level. On failure the object is told first, then the caller,
// each through add_object_fail.
class add_object_command : public entity_command_callable
{
public:
	explicit add_object_command(entity_ptr obj) : obj_(std::move(obj)) {}

	void execute(level_view &lvl, entity &caller) const override
	{
		// Set before the attempt, so an object that finds no room still carries the caller's label
		// when its fail event arrives.
		obj_->set_spawned_by(caller.label());
		if(place_entity_in_level_nearby(lvl, *obj_)) {
			level_commands::of(lvl).add_object_to_level(obj_);
			return;
		}
		// What it overlaps is asked of the level it was to enter, which need
		// not be the current one.
		collision_info collision;
		// Asked again only after placing has failed, this time with a collision_info to learn what
		// is in the way.
		entity_collides(lvl, *obj_, MOVE_NONE, &collision);
		const map_callable_ptr arg(new map_formula_callable);
		arg->add("collide_with", variant(collision.collide_with.get()));
		obj_->handle_event(OBJECT_EVENT_ADD_OBJECT_FAIL, arg.get());
		// The object's own handler may have destroyed it; then the caller is not told.
		if(!obj_->destroyed()) {
			// The map is reused for the caller and gains "object" only now, so the object's own
			// handler was sent just "collide_with".
			arg->add("object", variant(obj_.get()));
			caller.handle_event(OBJECT_EVENT_ADD_OBJECT_FAIL, arg.get());
		}
	}

private:
	entity_ptr obj_;
};

// Anything but an object is reported on the error stream and yields null in place of a command.
variant add_object_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	entity *obj = as_entity(value);
	if(!obj) {
		std::cerr << "NOT AN OBJECT!\n";
		return variant();
	}
	// The entity_ptr takes its own reference, so the object outlives the local variant it came
	// from.
	return variant(new add_object_command(entity_ptr(obj)));
}

// The command's reference keeps the object alive while the level lets go of it, even when the
// level held the only other one.
class remove_object_command : public entity_command_callable
{
public:
	explicit remove_object_command(entity_ptr obj) : obj_(std::move(obj)) {}

	void execute(level_view &lvl, entity &) const override { level_commands::of(lvl).remove_object_from_level(obj_); }

private:
	entity_ptr obj_;
};

// A value that is no object gives null without a message, where add_object prints one.
variant remove_object_function(const function_expression &f, const formula_callable &variables)
{
	const variant value = f.args()[0]->evaluate(variables);
	entity *obj = as_entity(value);
	return obj ? variant(new remove_object_command(entity_ptr(obj))) : variant();
}

// Yields null when the first argument is not a level, and the label expression is then not
// evaluated at all.
variant get_object_function(const function_expression &f, const formula_callable &variables)
{
	const variant lvl = f.args()[0]->evaluate(variables);
	const level_commands *commands = lvl.is_callable() ? level_commands::of(lvl.as_callable()) : nullptr;
	if(!commands) {
		return variant();
	}
	return variant(commands->object_with_label(f.args()[1]->evaluate(variables).as_string()).get());
}

// Needs no state: the object that dies is the one the command is executed on.
class die_command : public custom_object_command_callable
{
public:
	void execute(level_view &, custom_object &obj) const override
	{
		// The "die" handler may bring the object back.
		obj.die_silently();
		// Sent after the death, not before it: a revival by the handler would otherwise be undone
		// by the death that followed.
		obj.handle_event(OBJECT_EVENT_DIE);
	}
};

variant die_function(const function_expression &, const formula_callable &)
{
	return variant(new die_command);
}

// Carries a finished request to the level. The entity that executes it plays no part, so any
// object can send the player away.
class teleport_command : public entity_command_callable
{
public:
	explicit teleport_command(const level_commands::teleport_request &request) : request_(request) {}

	void execute(level_view &lvl, entity &) const override { level_commands::of(lvl).request_teleport(request_); }

private:
	level_commands::teleport_request request_;
};

// Fills one request from either of two forms, a single map with named keys or up to five
// positional arguments, then resolves the playable the same way for both.
variant teleport_function(const function_expression &f, const formula_callable &variables)
{
	level_commands::teleport_request request;
	variant playable;
	const variant first = f.args()[0]->evaluate(variables);
	// Only a lone map is read by keys. With more arguments the first is taken as the level name
	// whatever its type.
	if(f.args().size() == 1 && first.is_map()) {
		request.level = first["level"].as_string_or_default();
		request.label = first["label"].as_string_or_default();
		// Without the key the playable stays null, and no replacement is requested.
		if(first.has_key("player")) {
			playable = first["player"];
		}
		// The "iris" default belongs to the map form; the positional form leaves the request's own
		// transition when the argument is missing.
		request.transition = first["transition"].as_string_or_default("iris");
		// Standing is on unless "stand" is a false bool or a zero.
		request.no_move_to_standing = !first["stand"].as_bool(true);
	} else {
		// Read with a default so that null() is accepted here, which the help text gives as the
		// way to name the current level.
		request.level = first.as_string_or_default();
		if(f.args().size() > 1) {
			request.label = f.args()[1]->evaluate(variables).as_string();
		}
		if(f.args().size() > 2) {
			request.transition = f.args()[2]->evaluate(variables).as_string();
		}
		if(f.args().size() > 3) {
			playable = f.args()[3]->evaluate(variables);
		}
		if(f.args().size() > 4) {
			// The flag has the opposite sense to the map's "stand": a fifth argument of true asks
			// for the same as "stand": false, the exact position of the target.
			request.no_move_to_standing = f.args()[4]->evaluate(variables).as_bool();
		}
	}
	// A string names a type, from which a new playable is built now, at evaluation. An object is
	// used itself, not copied. Anything else, null included, leaves new_playable as it was.
	if(playable.is_string()) {
		// The plain object serves only as the source of the playable copy and is released at the
		// end of this block.
		const custom_object_ptr plain(new custom_object(playable.as_string(), 0, 0, false));
		request.new_playable.reset(new playable_custom_object(*plain));
	} else if(entity *e = as_entity(playable)) {
		request.new_playable.reset(e);
	}
	return variant(new teleport_command(request));
}

// The two numbers in a row are the fewest and most arguments, and the functions lean on them:
// spawn reads arguments 0 to 3 without a test because its minimum is 4, and tests only for the
// fifth. Lowering a minimum means adding a test to the function.
const function_table_entry object_creation_table[] = {
    {"spawn", 4, 5, plain_function<spawn_object_function<false>>,
     "spawn(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) list of commands "
     "cmd): will create a new object of type given by type_id with the given midpoint and facing. "
     "Immediately after creation the object will have any commands given by cmd executed on it. The "
     "child object will have the spawned event sent to it, and the parent object will have the "
     "child_spawned event sent to it."},
    {"spawn_player", 4, 5, plain_function<spawn_object_function<true>>,
     "spawn_player(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) list of "
     "commands cmd): identical to spawn except that the new object is playable."},
    {"object", 1, 5, make_object_function<false>,
     "object(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) map properties) -> object: "
     "constructs and returns a new object. Note that the difference between this and spawn is that spawn returns a "
     "command to actually place the object in the level. object only creates the object and returns it. It may be "
     "stored for later use."},
    {"object_playable", 1, 5, make_object_function<true>,
     "object_playable(string type_id, int midpoint_x, int midpoint_y, int facing, (optional) map properties) -> "
     "object: constructs and returns a new object. Note that the difference between this and spawn is that spawn "
     "returns a command to actually place the object in the level. object_playable only creates the playble object and "
     "returns it. It may be stored for later use."},
    {"add_object", 1, 1, plain_function<add_object_function>,
     "add_object(object): inserts the given object into the level. The object should not currently "
     "be persent in the level. The position of the object is tweaked to make sure there are no "
     "solid overlaps, however if it is not possible to reasonably place the object without a solid "
     "overlap, then the object will not be placed and the object and caller will both receive the "
     "event add_object_fail."},
    {"remove_object", 1, 1, plain_function<remove_object_function>,
     "remove_object(object): removes the given object from the level. If there are no references to "
     "the object stored, then the object will immediately be destroyed. However it is possible to "
     "keep a reference to the object and even insert it back into the level later using "
     "add_object()"},
    {"get_object", 2, 2, plain_function<get_object_function>,
     "get_object(level, string label) -> object: returns the object that is present in the given "
     "level that has the given label"},
    {"die", 0, 0, plain_function<die_function>,
     "die(): causes the current object to die. The object will receive the on_die signal and may "
     "even use it to resurrect itself. Use remove_object() to remove an object from play without it "
     "receiving on_die."},
    {"teleport", 1, 5, plain_function<teleport_function>,
     "teleport(string dest_level, (optional)string dest_label, (optional)string transition, "
     "(optional)playable): teleports the player to a new level. The level is given by dest_level, "
     "with null() for the current level. If dest_label is given then the player will be teleported "
     "to the object in the destination level with that label. If transition is given, it names a "
     "type of transition (such as 'flip' or 'fade') which indicates the kind of visual effect to use "
     "for the transition. If a playable is specified it is placed in the level instead of the "
     "current one.  If no_move_to_standing is set to true, rather than auto-positioning the player "
     "on the ground under/above the target, the player will appear at precisely the position of the "
     "destination object - e.g. this is useful if they need to fall out of a pipe or hole coming out "
     "of the ceiling."},
};
// The constant exists for its initialiser, which registers the table while the program's static
// objects are set up.
const int object_creation_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, object_creation_table);
} // namespace
