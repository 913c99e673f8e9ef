// The sound functions on SDL's silent audio driver, with WAV files in a
// module of the test's own.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "audio/sound.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "object_function_test_support.hpp"
#include "support/sound_module.hpp"
#include "support/system_tools.hpp"
#include "support/wav_file.hpp"

namespace
{
using namespace object_function_test;

// Passes its volume to the sound system as game objects do.
class sounding_entity : public script_entity
{
public:
	void set_sound_volume(int volume) override
	{
		// Passing this tells the sound system whose channels to change; sounds started by other
		// objects keep their volume.
		sound::change_sound_volume(this, volume);
		volume_ = volume;
	}
	// 128 is SDL_mixer's full volume.
	int volume_ = 128;
};

class SoundFunctions : public ObjectScript
{
protected:
	void SetUp() override
	{
		ObjectScript::SetUp();
		const std::string base = dir_.path() + "/";
		test_support::prepare_sound_folders(base);
		for(const char *name : {"a.wav", "b.wav", "c.wav"}) {
			test_support::write_wav(base + "sounds/" + name, 3000);
		}
		test_support::write_wav(base + "music/theme.wav", 5000);
		// Much shorter than the theme, so that it can run out while a test waits for the looping
		// track to return.
		test_support::write_wav(base + "music/jingle.wav", 150);
		test_support::start_sound_module(base, "soundfunctions");
		sound::load_music_index();
		// Loaded ahead so that the tests need not wait for these files when they play them.
		for(const char *name : {"a.wav", "b.wav", "c.wav"}) {
			sound::preload_sound(name);
		}
		// A plain pause of 30 frames, at least 300 ms, to give the preloads time to finish.
		GTEST_ASSERT_TRUE(flush_until([] { return false; }, 30));
	}
	void TearDown() override
	{
		sound::sound_shutdown();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		// Leaves only the core module in the list, so later tests do not look for files in this
		// test's folder.
		module::loaded_modules().assign(1, module::core_module());
		ObjectScript::TearDown();
	}

	// Flushes once per frame until the condition holds or the frames run
	// out; true also when they run out and the condition is never met by
	// design (a pause).
	template <typename Condition> bool flush_until(Condition done, int frames = 200)
	{
		// The cache is flushed before the condition is tested, so even a single frame lets queued
		// work take effect. The default of 200 frames waits for about two seconds.
		for(int frame = 0; frame != frames; ++frame) {
			sound::flush_sound_cache();
			if(done()) {
				return true;
			}
			SDL_Delay(10);
		}
		// Running out of frames counts as a failure only from 200 frames upwards. A test that must
		// see its condition met should therefore keep the default and not pass a smaller number.
		return frames < 200;
	}

	// The entity both evaluates the formula and executes the command, which makes it the owner of
	// the sounds it starts.
	void run_on(entity &e, const std::string &text) { e.execute_command(compile(text)->execute(e)); }

	// Volume of each playing channel.
	static std::vector<int> playing_volumes()
	{
		std::vector<int> res;
		for(int channel = 0; channel != 16; ++channel) {
			if(Mix_Playing(channel)) {
				// A volume of -1 asks SDL_mixer for the current value without changing it.
				res.push_back(Mix_Volume(channel, -1));
			}
		}
		return res;
	}

	// As a fixture member it is destroyed after TearDown has run, so the folder outlasts the sound
	// system that reads from it.
	test_support::temp_dir dir_;
	boost::intrusive_ptr<sounding_entity> sounder_{new sounding_entity};
	boost::intrusive_ptr<sounding_entity> neighbour_{new sounding_entity};
};

TEST(SoundFunctionsHelp, EachFunctionHasItsHelpText)
{
	const auto &help = game_logic::get_function_helpstrings("custom_object");
	for(const char *text : {
	        "music(string id): plays the music file given by 'id' in a loop",
	        "music_onetime(string id): plays the music file given by 'id' once",
	        "sound(string id, decimal volume): plays the sound file given by 'id'",
	        "sound_loop(string id, decimal volume): plays the sound file given by 'id' in a loop",
	        "sound_volume(int volume): sets the volume of sound effects",
	        "stop_sound(string id): stops the sound that the current object is playing with the given id",
	        "preload_sound(string id): preload the given sound so it'll be in the sound effects cache",
	    }) {
		EXPECT_NE(std::find(help.begin(), help.end(), text), help.end()) << text;
	}
}

TEST(SoundFunctionsArguments, BadArgumentsRaiseTypeErrors)
{
	const struct {
		const char *formula;
		const char *error;
	} cases[] = {
	    {"music(5)", "expected string but found int"},
	    {"stop_sound([])", "expected string but found list"},
	    {"sound(5)", "expected string but found int"},
	    {"sound('a.wav', true)", "but found bool"},
	    {"sound_loop('a.wav', 'loud')", "but found string"},
	    {"sound_volume('x')", "but found string"},
	    {"sound()", "no failure"},
	};
	for(const auto &c : cases) {
		const std::string failure = failure_of([&] { compile(c.formula)->execute(); });
		// In this table "no failure" is a marker, not an expected message: the row for sound()
		// only demands that some error is raised and leaves its wording open.
		if(std::string(c.error) == "no failure") {
			EXPECT_NE(failure, "no failure") << c.formula;
		} else {
			EXPECT_NE(failure.find(c.error), std::string::npos) << c.formula << ": " << failure;
		}
	}
}

TEST_F(SoundFunctions, SoundPicksAmongTheNamesWithTheSeededGenerator)
{
	// Each execution draws anew, and the same seed draws the same files.
	auto picks = [&] {
		// Seeding at the start of each run is what makes both runs comparable. With the seed
		// fixed, the check that all three names turn up in twelve draws also gives the same answer
		// every time.
		rng_set_seed(77);
		std::string res;
		for(int i = 0; i != 12; ++i) {
			testing::internal::CaptureStderr();
			// The string is split at commas, blanks around names are trimmed and empty parts are
			// dropped, leaving three candidates.
			run_on(*sounder_, "sound_loop('a.wav, ,b.wav,, c.wav ')");
			const std::string out = testing::internal::GetCapturedStderr();
			const size_t at = out.find(".wav");
			// The character before the first ".wav" in the log identifies the file, so "b.wav"
			// adds 'b'. A dash marks an execution that logged no file.
			res += at == std::string::npos ? '-' : out[at - 1];
			// Null stops the loops of every object. Without it the 24 loops of the two runs would
			// pile up on the mixer's channels.
			sound::stop_looped_sounds(nullptr);
		}
		return res;
	};
	const std::string first = picks();
	EXPECT_EQ(first, picks());
	for(char c : {'a', 'b', 'c'}) {
		EXPECT_NE(first.find(c), std::string::npos) << first;
	}
	EXPECT_EQ(first.find('-'), std::string::npos) << first;

	testing::internal::CaptureStderr();
	// Lists with nothing but blanks and commas leave no candidate, and that is silently accepted.
	run_on(*sounder_, "[sound(','), sound_loop(' , ')]");
	EXPECT_EQ(testing::internal::GetCapturedStderr().find("PLAY: "), std::string::npos);
	flush_until([] { return false; }, 5);
	EXPECT_TRUE(playing_volumes().empty());
}

TEST_F(SoundFunctions, VolumesScaleTheChannel)
{
	// A volume of 1 is the full 128, so 0.5 gives 64. An omitted volume means full, but an
	// explicit null counts as 0 and plays silently.
	const struct {
		const char *formula;
		int volume;
	} cases[] = {{"sound('a.wav')", 128},
	             {"sound('a.wav', 0.5)", 64},
	             {"sound('a.wav', null)", 0},
	             {"sound_loop('b.wav', 1)", 128}};
	for(const auto &c : cases) {
		run_on(*sounder_, c.formula);
		GTEST_ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 1; })) << c.formula;
		EXPECT_EQ(playing_volumes(), std::vector<int>{c.volume}) << c.formula;
		Mix_HaltChannel(-1);
		sound::stop_looped_sounds(nullptr);
		// Waits until every channel is idle; a leftover one would satisfy the wait for one playing
		// channel in the next case.
		flush_until([] { return Mix_Playing(-1) == 0; });
	}
}

TEST_F(SoundFunctions, StopSoundAndVolumeReachOnlyTheCallersChannels)
{
	testing::internal::CaptureStderr();
	run_on(*sounder_, "[sound_loop('a.wav'), sound('b.wav')]");
	run_on(*neighbour_, "sound_loop('a.wav')");
	const std::string out = testing::internal::GetCapturedStderr();
	EXPECT_NE(out.find("PLAY: "), std::string::npos) << out;
	EXPECT_NE(out.find(" a.wav -> "), std::string::npos) << out;
	// All three sounds must be running before the volumes are counted. Mix_Playing(-1) gives the
	// number of busy channels.
	GTEST_ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 3; }));

	// The second number is the volume expected on the channels: 200 is limited to 128, -5 to 0,
	// and 64.9 is cut to 64.
	for(const auto &c : std::vector<std::pair<const char *, int>>{
	        {"sound_volume(200)", 128}, {"sound_volume(-5)", 0}, {"sound_volume(64.9)", 64}}) {
		run_on(*sounder_, c.first);
		std::map<int, int> counts;
		for(int v : playing_volumes()) {
			++counts[v];
		}
		// The neighbour's channel stays at full volume.
		EXPECT_EQ(counts[128], c.second == 128 ? 3 : 1) << c.first;
		// The caller has two channels and the neighbour one. At 128 they all fall into the same
		// bucket, which makes 3; otherwise two have the new volume and one stays at 128.
		EXPECT_EQ(counts[c.second], c.second == 128 ? 3 : 2) << c.first;
	}

	// Both entities loop this file, but only the caller's copy stops, so the count goes from 3 to
	// 2.
	run_on(*sounder_, "stop_sound('a.wav')");
	flush_until([] { return false; }, 5);
	EXPECT_EQ(Mix_Playing(-1), 2);
	run_on(*sounder_, "stop_sound('b.wav')");
	flush_until([] { return false; }, 5);
	EXPECT_EQ(playing_volumes(), std::vector<int>{128});
}

TEST_F(SoundFunctions, MusicKeepsTheCurrentTrackAndOnetimeComesBack)
{
	run_on(*obj_, "music('theme.wav')");
	GTEST_ASSERT_TRUE(flush_until([] { return Mix_PlayingMusic() != 0; }));
	EXPECT_EQ(sound::current_music(), "theme.wav");
	run_on(*obj_, "music('theme.wav')");
	flush_until([] { return false; }, 5);
	// Not restarted: no fade-out toward a next track.
	EXPECT_NE(Mix_FadingMusic(), MIX_FADING_OUT);
	EXPECT_EQ(sound::current_music(), "theme.wav");

	run_on(*obj_, "music_onetime('jingle.wav')");
	flush_until([] { return false; }, 2);
	EXPECT_EQ(sound::current_music(), "jingle.wav");
	// Waits for the theme's name and for actual playback, since the name alone would not show that
	// the track is sounding again.
	EXPECT_TRUE(flush_until([] { return sound::current_music() == "theme.wav" && Mix_PlayingMusic(); }));
}

TEST_F(SoundFunctions, PreloadPlaysNothing)
{
	// Written after SetUp did its preloads, so this file cannot be in the cache yet.
	test_support::write_wav(dir_.path() + "/sounds/late.wav", 100);
	testing::internal::CaptureStderr();
	run_on(*obj_, "preload_sound('late.wav')");
	flush_until([] { return false; }, 20);
	EXPECT_EQ(testing::internal::GetCapturedStderr().find("PLAY: "), std::string::npos);
	EXPECT_EQ(Mix_Playing(-1), 0);
	// Cached now, so a play starts at once rather than queueing.
	run_on(*obj_, "sound_loop('late.wav')");
	// Checked with no flush in between, so the count is 1 only if the command itself started the
	// channel.
	EXPECT_EQ(Mix_Playing(-1), 1);
}
} // namespace
