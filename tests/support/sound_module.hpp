#pragma once
// A module of the test's own holding "sounds/" and "music/", played on SDL's
// silent audio driver.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "audio/sound.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "support/wav_file.hpp"

namespace test_support
{
// Sound and music on, the silent driver chosen and the module's two
// folders made under `base` (ending in "/"); the test then writes its files.
inline void prepare_sound_folders(const std::string &base)
{
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	preferences::set_no_sound(false);
	preferences::set_no_music(false);
	std::filesystem::create_directories(base + "sounds");
	std::filesystem::create_directories(base + "music");
}

// Puts the module `name` at `base` on top of the core module and starts
// sound at full volume.
inline void start_sound_module(const std::string &base, const std::string &name)
{
	module::module_record record = module::core_module();
	record.name = record.pretty_name = record.abbreviation = name;
	record.base_path[0] = base;
	module::loaded_modules().assign(1, module::core_module());
	module::loaded_modules().insert(module::loaded_modules().begin(), record);
	sound::set_sound_volume(1.0f);
	sound::set_music_volume(1.0f);
	sound::sound_init();
	GTEST_ASSERT_TRUE(sound::sound_ok());
}
} // namespace test_support
