#include "object_functions/sound_functions.hpp"

#include "audio/sound.hpp"
#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "formula/formula_function.hpp"
#include "object_functions/object_function_table.hpp"
#include "values/variant.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;

namespace
{
// The sound system knows owners by address only; the most derived object's
// address is the one the object itself uses when it stops its sounds.
const void *owner_of(const entity &obj)
{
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
	if(names_.empty()) {
		return;
	}
	// The engine's seeded generator, so that a replay from the same seed
	// picks the same sounds.
	const std::string &name = names_[rng_generate() % names_.size()];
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
	obj.set_sound_volume(volume_);
}

void stop_sound_command::execute(level_view &, entity &obj) const
{
	sound::stop_sound(id_, owner_of(obj));
}

void preload_sound_command::execute(level_view &, entity &) const
{
	sound::preload_sound(id_);
}

namespace
{
class music_function : public function_expression
{
public:
	explicit music_function(const args_list &args) : function_expression("music", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new music_command(args()[0]->evaluate(variables).as_string(), true));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, music, "music(string id): plays the music file given by 'id' in a loop");

class music_onetime_function : public function_expression
{
public:
	explicit music_onetime_function(const args_list &args) : function_expression("music_onetime", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new music_command(args()[0]->evaluate(variables).as_string(), false));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, music_onetime,
                      "music_onetime(string id): plays the music file given by 'id' once");

variant make_sound_command(const function_expression &f, const formula_callable &variables, bool loop)
{
	const std::vector<std::string> names = split(f.args()[0]->evaluate(variables).as_string());
	float volume = 1.0f;
	if(f.args().size() > 1) {
		volume = float(f.args()[1]->evaluate(variables).as_decimal().as_float());
	}
	return variant(new sound_command(names, loop, volume));
}

class sound_function : public function_expression
{
public:
	explicit sound_function(const args_list &args) : function_expression("sound", args, 1, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return make_sound_command(*this, variables, false);
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, sound,
                      "sound(string id, decimal volume): plays the sound file given by 'id'");

class sound_loop_function : public function_expression
{
public:
	explicit sound_loop_function(const args_list &args) : function_expression("sound_loop", args, 1, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return make_sound_command(*this, variables, true);
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, sound_loop,
                      "sound_loop(string id, decimal volume): plays the sound file given by 'id' in a loop");

class sound_volume_function : public function_expression
{
public:
	explicit sound_volume_function(const args_list &args) : function_expression("sound_volume", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new sound_volume_command(args()[0]->evaluate(variables).as_int()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, sound_volume,
                      "sound_volume(int volume): sets the volume of sound effects");

class stop_sound_function : public function_expression
{
public:
	explicit stop_sound_function(const args_list &args) : function_expression("stop_sound", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new stop_sound_command(args()[0]->evaluate(variables).as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, stop_sound,
                      "stop_sound(string id): stops the sound that the current object is playing with the given id");

class preload_sound_function : public function_expression
{
public:
	explicit preload_sound_function(const args_list &args) : function_expression("preload_sound", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		return variant(new preload_sound_command(args()[0]->evaluate(variables).as_string()));
	}
};
FUNCTION_REGISTRATION(OBJECT_FUNCTIONS_MODULE, preload_sound,
                      "preload_sound(string id): preload the given sound so it'll be in the sound effects cache");
} // namespace
