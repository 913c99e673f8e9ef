#pragma once
// music, music_onetime, sound, sound_loop, sound_volume, stop_sound and
// preload_sound: the script face of the sound system. Each function returns
// one of the commands below; the sound system is touched only when the
// command executes, which is always on the main thread, so channels, loops
// and volumes never change under the mixer's feet.
//
// Sounds are bound to the object that executes the command, so that
// stop_sound and sound_volume reach exactly that object's channels.

#include <string>
#include <utility>
#include <vector>

#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"

class music_command : public entity_command_callable
{
public:
	// loop false plays the track once, then the interrupted one comes back.
	music_command(const std::string &id, bool loop) : id_(id), loop_(loop) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string id_;
	bool loop_;
};

class sound_command : public entity_command_callable
{
public:
	// One of the names is chosen at each execution; an empty list plays
	// nothing.
	sound_command(std::vector<std::string> names, bool loop, float volume)
	    : names_(std::move(names)), loop_(loop), volume_(volume)
	{
	}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::vector<std::string> names_;
	bool loop_;
	float volume_;
};

class sound_volume_command : public entity_command_callable
{
public:
	explicit sound_volume_command(int volume) : volume_(volume) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	int volume_;
};

class stop_sound_command : public entity_command_callable
{
public:
	explicit stop_sound_command(const std::string &id) : id_(id) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string id_;
};

class preload_sound_command : public entity_command_callable
{
public:
	explicit preload_sound_command(const std::string &id) : id_(id) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string id_;
};
