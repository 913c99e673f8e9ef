// Sound and music on SDL's silent audio driver, with WAV files the tests
// write into a module of their own.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "audio/sound.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"
#include "support/sound_module.hpp"
#include "support/system_tools.hpp"
#include "support/wav_file.hpp"
#include "values/json_parser.hpp"

namespace
{
using test_support::write_wav;

// Gives each test a running mixer and a module of its own in a temporary folder. Sounds load in
// the background and start from flush_sound_cache, so tests that wait for one must keep flushing.
class SoundTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const std::string base = dir_.path() + "/";
		test_support::prepare_sound_folders(base);
		write_wav(base + "sounds/beep.wav", 200);
		// long.wav and the two tracks are made much longer than beep.wav and tune.wav, because
		// tests wait for the short ones to end and need the long ones still playing.
		write_wav(base + "sounds/long.wav", 5000);
		write_wav(base + "music/a.wav", 5000);
		write_wav(base + "music/b.wav", 5000);
		write_wav(base + "music/tune.wav", 150);
		test_support::start_sound_module(base, "soundtest");
	}
	void TearDown() override
	{
		// The sound code must let go of the mixer before SDL's audio is closed under it.
		sound::sound_shutdown();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		// Leaves the core module alone in the list, so later tests do not look for files in this
		// test's folder.
		module::loaded_modules().assign(1, module::core_module());
	}

	// Flushes once per frame until the condition holds or two seconds pass.
	template <typename Condition> bool flush_until(Condition done)
	{
		// 200 frames of 10 ms make the two seconds. The condition is tested right after a flush,
		// so it sees what that flush has started.
		for(int frame = 0; frame != 200; ++frame) {
			sound::flush_sound_cache();
			if(done()) {
				return true;
			}
			SDL_Delay(10);
		}
		return false;
	}

	test_support::temp_dir dir_;
	// Stand for two objects that play sounds. Only their addresses count, so the equal values do
	// no harm.
	const int owner_ = 0, other_ = 0;
};

TEST_F(SoundTest, FirstPlaysQueueUntilTheSoundArrivesThenPlayAtTheirVolume)
{
	// -1 means no channel yet: the file is still to be loaded, and the request waits with its
	// object and volume.
	EXPECT_EQ(sound::play_sound_internal("beep.wav", 0, &owner_, 0.5f), -1);
	sound::play_sound("beep.wav", &other_);
	EXPECT_EQ(Mix_Playing(-1), 0);
	ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 2; }));
	int half = 0, full = 0;
	for(int channel = 0; channel != 16; ++channel) {
		// A volume of -1 only asks for the present one. SDL_mixer's full volume is 128, so the
		// request at 0.5 must play at 64 and the other one at 128.
		if(Mix_Playing(channel)) {
			(Mix_Volume(channel, -1) == 64 ? half : full) += 1;
		}
	}
	EXPECT_EQ(half, 1);
	EXPECT_EQ(full, 1);
	// Cached now: a play starts at once.
	EXPECT_GE(sound::play_sound_internal("beep.wav", 0, &owner_, 1.0f), 0);
}

TEST_F(SoundTest, MoreSoundsThanLoadersAllArrive)
{
	for(int i = 0; i != 7; ++i) {
		const std::string name = "s" + std::to_string(i) + ".wav";
		// The sounds must be long enough to overlap, as the check needs all seven playing at the
		// same moment.
		write_wav(dir_.path() + "/sounds/" + name, 1000);
		sound::play_sound(name);
	}
	EXPECT_TRUE(flush_until([] { return Mix_Playing(-1) == 7; }));
}

TEST_F(SoundTest, StoppedOrDroppedRequestsNeverStart)
{
	// Both requests are withdrawn before the first flush, while they are still waiting. Passing
	// nullptr drops the looped sounds of every object.
	sound::play_sound("long.wav", &owner_);
	sound::stop_sound("long.wav", &owner_);
	sound::play_looped_sound("beep.wav", &other_);
	sound::stop_looped_sounds(nullptr);
	// 30 frames of 10 ms give the files time to arrive, which is when a request wrongly kept would
	// start.
	for(int frame = 0; frame != 30; ++frame) {
		sound::flush_sound_cache();
		SDL_Delay(10);
	}
	EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundTest, StopLoopedSoundsHaltsEndlessSoundsAndLetsOneShotsFinish)
{
	// Played once only to get the file into the cache, then halted. After that the three plays
	// below return real channels at once.
	sound::play_sound("long.wav");
	ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 1; }));
	Mix_HaltChannel(-1);
	const int looped = sound::play_looped_sound("long.wav", &owner_);
	const int once = sound::play_sound_internal("long.wav", 0, &owner_, 1.0f);
	const int other = sound::play_looped_sound("long.wav", &other_);
	GTEST_ASSERT_GE(looped, 0);
	GTEST_ASSERT_GE(once, 0);
	GTEST_ASSERT_GE(other, 0);
	// Of this object's two sounds only the looped one may stop, and the other object's loop must
	// go on.
	sound::stop_looped_sounds(&owner_);
	EXPECT_FALSE(Mix_Playing(looped));
	EXPECT_TRUE(Mix_Playing(once));
	EXPECT_TRUE(Mix_Playing(other));
	// The one-shot is detached: a volume change for its object misses it.
	sound::change_sound_volume(&owner_, 10);
	EXPECT_EQ(Mix_Volume(once, -1), 128);

	// 200 is first capped at 128 and then halved by the sound volume, giving 64. Halving before
	// the cap would give 100.
	sound::set_sound_volume(0.5f);
	sound::change_sound_volume(&other_, 200);
	EXPECT_EQ(Mix_Volume(other, -1), 64);
	sound::stop_looped_sounds(nullptr);
	EXPECT_FALSE(Mix_Playing(other));
	EXPECT_TRUE(Mix_Playing(once));
}

TEST_F(SoundTest, AChannelThatEndsIsFreedAtTheNextFlush)
{
	sound::play_sound("beep.wav", &owner_);
	ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 1; }));
	ASSERT_TRUE(flush_until([] { return Mix_Playing(-1) == 0; }));
	// The wait above can end on a channel that ran out just after that frame's flush, so one more
	// flush is needed to free it.
	sound::flush_sound_cache();
	// Its object is gone from the channel: nothing is changed for it.
	for(int channel = 0; channel != 16; ++channel) {
		// Marks all 16 channels with the same volume, so a change shows up without knowing which
		// channel had played the sound.
		Mix_Volume(channel, 100);
	}
	sound::change_sound_volume(&owner_, 0);
	for(int channel = 0; channel != 16; ++channel) {
		EXPECT_EQ(Mix_Volume(channel, -1), 100) << channel;
	}
}

TEST_F(SoundTest, NamesOutsideTheModulesAreRefused)
{
	for(const char *name : {"../sounds/beep.wav", "/etc/passwd", ""}) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(sound::play_sound_internal(name, 0, nullptr, 1.0f), -1);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("BAD SOUND NAME: '" + std::string(name) + "'"),
		          std::string::npos);
		// The empty name is tried for sounds only.
		if(*name) {
			testing::internal::CaptureStderr();
			sound::play_music(name);
			EXPECT_NE(testing::internal::GetCapturedStderr().find("BAD MUSIC NAME"), std::string::npos);
		}
	}
	// Gives a refused name that was queued all the same its chance to start before the silence is
	// checked.
	sound::flush_sound_cache();
	EXPECT_EQ(Mix_Playing(-1), 0);
	EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SoundTest, MusicVolumeIsTheProductOfTheThreeFactorsAndMuteHolds)
{
	sound::init_music(json::parse("{music: [{name: 'a.wav', volume: 0.5}, {name: 'b.wav'}]}"));
	sound::set_music_volume(0.8f);
	sound::play_music("a.wav");
	EXPECT_EQ(sound::current_music(), "a.wav");
	EXPECT_TRUE(Mix_PlayingMusic());
	// 128 * 0.8 for the music volume * 0.5 for the track is 51.2, cut to 51. The third factor, the
	// engine's music volume, is 1 here.
	EXPECT_EQ(Mix_VolumeMusic(-1), 51);

	sound::mute_sound(true);
	EXPECT_EQ(Mix_VolumeMusic(-1), 0);
	// Volumes set while muted are remembered but not heard. Once the mute ends they apply: 128 *
	// 1.0 * 1.0 * 0.5 = 64.
	sound::set_music_volume(1.0f);
	sound::set_engine_music_volume(1.0f);
	EXPECT_EQ(Mix_VolumeMusic(-1), 0);
	// A sound asked for while muted is dropped, not put off, so the flushes after the mute ends
	// must start nothing.
	sound::play_sound("beep.wav");
	EXPECT_EQ(sound::play_looped_sound("beep.wav"), -1);
	sound::mute_sound(false);
	EXPECT_EQ(Mix_VolumeMusic(-1), 64);
	for(int frame = 0; frame != 20; ++frame) {
		sound::flush_sound_cache();
	}
	EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundTest, ANewTrackCrossFadesAndAnInterruptingTuneResumesTheTrack)
{
	sound::play_music("a.wav");
	// Asking again for the track already playing must change nothing: it goes on fading in rather
	// than starting a cross-fade with itself.
	sound::play_music("a.wav");
	EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
	// A fade-out cut into a fade-in is as short as the fade-in was.
	ASSERT_TRUE(flush_until([] { return Mix_FadingMusic() == MIX_NO_FADING; }));
	// The old track stays the current one until its fade-out is over. Only then does a flush start
	// the new one, fading in.
	sound::play_music("b.wav");
	EXPECT_EQ(sound::current_music(), "a.wav");
	EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
	const Uint32 start = SDL_GetTicks();
	ASSERT_TRUE(flush_until([] { return sound::current_music() == "b.wav"; }));
	EXPECT_GE(SDL_GetTicks() - start, 400u);
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);

	// An interrupting tune cuts in without a fade. When it runs out, flushing brings back the
	// track it replaced, with a fade-in.
	sound::play_music_interrupt("tune.wav");
	EXPECT_EQ(sound::current_music(), "tune.wav");
	EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
	EXPECT_TRUE(Mix_PlayingMusic());
	ASSERT_TRUE(flush_until([] { return sound::current_music() == "b.wav"; }));
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
}

TEST_F(SoundTest, AMissingTrackIsReportedAndTheTrackPlaysOn)
{
	sound::play_music("a.wav");
	testing::internal::CaptureStderr();
	sound::play_music("nope.wav");
	// The missing file is noticed before the playing track is touched, so a.wav is still fading in
	// and not out.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "FILE NOT FOUND: nope.wav\n");
	EXPECT_EQ(sound::current_music(), "a.wav");
	EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
}

// A read that hangs (a file system that does not answer, say) holds its
// loader; shutdown waits for it only so long, collects the loader that
// finished, and what the late one loads reaches neither this mixer nor the
// next one's cache.
TEST_F(SoundTest, ShutdownGivesUpOnALoaderWhoseReadHangs)
{
	// Shared with the hook, because the held loader may still use the flags after a failed check
	// has ended this test.
	const auto released = std::make_shared<std::atomic<bool>>(false);
	const auto late_done = std::make_shared<std::atomic<bool>>(false);
	sound::loader_read_hook() = [released, late_done](const std::string &path) {
		if(path.find("hangs.wav") == std::string::npos) {
			return;
		}
		while(!*released) {
			SDL_Delay(5);
		}
		*late_done = true;
	};
	write_wav(dir_.path() + "/sounds/hangs.wav", 200);
	sound::preload_sound("hangs.wav");
	sound::preload_sound("beep.wav");
	// Cleared so that later loads run without it, among them the reload of hangs.wav in the next
	// session.
	sound::loader_read_hook() = nullptr;
	// Time for beep.wav to finish loading, so that the report at shutdown names hangs.wav alone.
	SDL_Delay(50);

	testing::internal::CaptureStderr();
	const Uint32 start = SDL_GetTicks();
	sound::sound_shutdown();
	const Uint32 took = SDL_GetTicks() - start;
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "SOUND LOAD ABANDONED AT SHUTDOWN: hangs.wav\n");
	// The 20 ms allow for clocks that round differently. The upper bound shows that shutdown did
	// not wait for the loader to be released.
	EXPECT_GE(took + 20, sound::LOADER_SHUTDOWN_WAIT_MS);
	EXPECT_LT(took, sound::LOADER_SHUTDOWN_WAIT_MS + 1000);

	// The next session loads the sound afresh while the late loader ends.
	sound::sound_init();
	*released = true;
	// Waits at most 200 * 5 ms, one second, for the released loader to leave the hook.
	for(int i = 0; i != 200 && !*late_done; ++i) {
		SDL_Delay(5);
	}
	EXPECT_TRUE(*late_done);
	// The abandoned loader was detached; once it has let go it is waited for,
	// as a thread must be.
	threading::join_detached_threads();
	// A new request must load and play normally, with exactly one sound heard, although the late
	// loader was working on the same file.
	sound::play_sound("hangs.wav");
	EXPECT_TRUE(flush_until([] { return Mix_Playing(-1) == 1; }));
}

// Does without the fixture because the first call must come before any mixer is opened. The
// preference is process-wide, so it is switched back at the end.
TEST(SoundSilentTest, NothingPlaysWithoutSoundOrBeforeTheMixerOpens)
{
	EXPECT_EQ(sound::play_sound_internal("beep.wav", 0, nullptr, 1.0f), -1);
	preferences::set_no_sound(true);
	sound::sound_init();
	EXPECT_FALSE(sound::sound_ok());
	EXPECT_EQ(sound::play_looped_sound("beep.wav"), -1);
	sound::sound_shutdown();
	preferences::set_no_sound(false);
}
} // namespace
