/*
 * Lets scripts start, stop and preload sounds and music. Each function evaluates its argument into
 * a command, and playback begins or ends only when the command executes. Effects are played and
 * stopped under the address of the executing object, so both paths must derive that address in the
 * same way. Music and preloading take no owner.
 */
#include "object_functions/sound_functions.hpp"

#include "audio/sound.hpp"
#include "core/decimal.hpp"
#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// The sound system knows owners by address only; the most derived object's
// address is the one the object itself uses when it stops its sounds.
const void *owner_of(const entity &obj)
{
	// Where a class has several bases, the entity part may lie at a different address from the
	// whole object, so a plain &obj might not match. Playing and stopping both go through this
	// helper.
	return dynamic_cast<const void *>(&obj);
}
} // namespace

void music_command::execute(level_view &, entity &) const
{
	if(loop_) {
		sound::play_music(id_);
	} else {
		sound::play_music_interrupt(id_);
	}
}

void sound_command::execute(level_view &, entity &obj) const
{
	// Must precede the choice below, where a remainder by zero would be undefined. Returning here
	// also draws no random number, so an empty list leaves the generator's sequence untouched.
	if(names_.empty()) {
		return;
	}
	// The engine's seeded generator, so that a replay from the same seed
	// picks the same sounds.
	const std::string &name = names_[rng_generate() % names_.size()];
	// The draw has already been made, so an empty name acts as a silent choice and still advances
	// the generator. With three names a draw of 7 selects index 1, as 7 % 3 is 1.
	if(name.empty()) {
		return;
	}
	if(loop_) {
		sound::play_looped_sound(name, owner_of(obj), volume_);
	} else {
		sound::play_sound(name, owner_of(obj), volume_);
	}
}

void sound_volume_command::execute(level_view &, entity &obj) const
{
	// The volume is set on the object, not passed to the sound system here.
	obj.set_sound_volume(volume_);
}

void stop_sound_command::execute(level_view &, entity &obj) const
{
	// Only the id and owner are given, so the object that executes this must be the one that
	// started the sound.
	sound::stop_sound(id_, owner_of(obj));
}

void preload_sound_command::execute(level_view &, entity &) const
{
	sound::preload_sound(id_);
}

namespace
{
variant music_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new music_command(f.args()[0]->evaluate(variables).as_string(), true));
}

variant music_onetime_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new music_command(f.args()[0]->evaluate(variables).as_string(), false));
}

variant make_sound_command(const function_expression &f, const formula_callable &variables, bool loop)
{
	// The single string may hold several names. All are kept in the command because the pick is
	// made in execute, so running the same command again can choose another one.
	const std::vector<std::string> names = split(f.args()[0]->evaluate(variables).as_string());
	// Full volume applies when the script gives none; a given 0.5 passes through the decimal type
	// and reaches the command as 0.5f.
	float volume = 1.0f;
	if(f.args().size() > 1) {
		volume = float(f.args()[1]->evaluate(variables).as_decimal().as_float());
	}
	return variant(new sound_command(names, loop, volume));
}

variant sound_function(const function_expression &f, const formula_callable &variables)
{
	return make_sound_command(f, variables, false);
}

variant sound_loop_function(const function_expression &f, const formula_callable &variables)
{
	return make_sound_command(f, variables, true);
}

variant sound_volume_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new sound_volume_command(f.args()[0]->evaluate(variables).as_int()));
}

variant stop_sound_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new stop_sound_command(f.args()[0]->evaluate(variables).as_string()));
}

variant preload_sound_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new preload_sound_command(f.args()[0]->evaluate(variables).as_string()));
}

// sound and sound_loop share make_sound_command, so their argument limits must stay alike: it
// reads the first argument unconditionally and the second only if present.
const function_table_entry sound_table[] = {
    {"music", 1, 1, plain_function<music_function>, "music(string id): plays the music file given by 'id' in a loop"},
    {"music_onetime", 1, 1, plain_function<music_onetime_function>,
     "music_onetime(string id): plays the music file given by 'id' once"},
    {"sound", 1, 2, plain_function<sound_function>,
     "sound(string id, decimal volume): plays the sound file given by 'id'"},
    {"sound_loop", 1, 2, plain_function<sound_loop_function>,
     "sound_loop(string id, decimal volume): plays the sound file given by 'id' in a loop"},
    {"sound_volume", 1, 1, plain_function<sound_volume_function>,
     "sound_volume(int volume): sets the volume of sound effects"},
    {"stop_sound", 1, 1, plain_function<stop_sound_function>,
     "stop_sound(string id): stops the sound that the current object is playing with the given id"},
    {"preload_sound", 1, 1, plain_function<preload_sound_function>,
     "preload_sound(string id): preload the given sound so it'll be in the sound effects cache"},
};
const int sound_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, sound_table);
} // namespace
