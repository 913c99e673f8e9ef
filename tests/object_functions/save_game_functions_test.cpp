/*
 * Runs the save, load, slot, end-game and achievement script commands on a fixture level and
 * checks what they leave behind: files in the preferences directory, a portal on the level,
 * records on a scene host. Commands go through run_quietly, which applies them and returns their
 * standard error, while value only evaluates a formula. The name of the current save file is
 * shared state that the slot commands change, so SetUp resets it before each test. Where a command
 * asks the player for a slot, the key events that answer it must be queued on the host first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound.hpp"
#include "core/filesystem.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "object_functions/save_game_functions.hpp"
#include "speech_fixture.hpp"
#include "support/achievements_document.hpp"
#include "support/recording_scene_host.hpp"
#include "support/uploaded_stats.hpp"
#include "support/wav_file.hpp"
#include "values/json_file.hpp"

using speech_fixture::key_event;

class SaveGameFunctionsGl : public SpeechFixture
{
protected:
	void SetUp() override
	{
		SpeechFixture::SetUp();
		testing::internal::CaptureStderr();
		// The name outlives a single test, so a slot chosen by one test would otherwise decide
		// which file the next one writes. The capture keeps whatever the call prints out of the
		// test log.
		preferences::set_save_file_name("save.cfg");
		testing::internal::GetCapturedStderr();
	}

	std::string user(const std::string &name) const { return preferences::user_data_path() + name; }
	void save_file(const std::string &name, const std::string &text) { file(user(name), text); }
	// Evaluates without applying the result as a command. This is enough for queries, and for
	// commands whose bad arguments already fail during evaluation.
	variant value(const std::string &text) { return object_function_test::compile(text)->execute(*me_); }
	// The commands' standard error.
	std::string run_quietly(const std::string &text)
	{
		// GoogleTest allows one standard error capture at a time, so this must not be called while
		// another capture is open.
		testing::internal::CaptureStderr();
		run(text);
		return testing::internal::GetCapturedStderr();
	}
	// The save file now current, as a name in the preferences directory.
	static std::string current_save()
	{
		testing::internal::CaptureStderr();
		const std::string path = preferences::save_file_path();
		testing::internal::GetCapturedStderr();
		// With no slash in the path, rfind gives npos, and npos + 1 wraps to 0, so the whole
		// string is returned.
		return path.substr(path.rfind('/') + 1);
	}
};

TEST_F(SaveGameFunctionsGl, SaveWritesTheLevelAndACheckpointOnlyThePlayer)
{
	add_player();
	const entity_ptr player = level_->player();
	// A checkpoint is kept on the player only. No file appears, so can_load_game still answers 0
	// until a real save is made.
	run_quietly("checkpoint_game()");
	EXPECT_TRUE(player->saved_checkpoint());
	EXPECT_FALSE(sys::file_exists(user("save.cfg")));
	EXPECT_EQ(value("can_load_game()"), variant(0));

	run_quietly("save_game()");
	EXPECT_EQ(value("can_load_game()"), variant(1));
	const variant doc = json::parse_from_resolved_file(user("save.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(doc[std::string("id")], variant("fixture.cfg"));
}

TEST_F(SaveGameFunctionsGl, PredictedCyclesSaveNothing)
{
	add_player();
	{
		// Prediction lasts as long as this object, which the inner braces end. The same command
		// then writes the file, which shows that the scope alone held it back.
		const prediction::scope predicting;
		run_quietly("save_game()");
	}
	EXPECT_FALSE(sys::file_exists(user("save.cfg")));
	run_quietly("save_game()");
	EXPECT_TRUE(sys::file_exists(user("save.cfg")));
}

TEST_F(SaveGameFunctionsGl, ASaveWithoutAPlayerAndTheTrackPlaying)
{
	// Has to be set before sound_init opens the device. The dummy driver needs no audio hardware,
	// and the last argument overwrites a value already in the environment.
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	preferences::set_no_sound(false);
	preferences::set_no_music(false);
	std::filesystem::create_directories("music");
	test_support::write_wav("music/tune.wav", 1000);
	sound::sound_init();
	ASSERT_TRUE(sound::sound_ok());
	sound::play_music("tune.wav");
	ASSERT_EQ(sound::current_music(), "tune.wav");

	// No player was added in this test, so the save has to work from the level alone and still
	// record the playing track.
	run_quietly("save_game()");
	const variant doc = json::parse_from_resolved_file(user("save.cfg"), json::JSON_PARSE_PLAIN);
	EXPECT_EQ(doc[std::string("music")], variant("tune.wav"));
	sound::sound_shutdown();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(SaveGameFunctionsGl, AFailedSaveIsReported)
{
	// The save's folder is a file: nothing can be written there, not even
	// by root.
	save_file("blocker", "kept");
	// Captured apart from the save, so that the message looked for below can only come from
	// save_game itself.
	testing::internal::CaptureStderr();
	preferences::set_save_file_name("blocker/save.cfg");
	testing::internal::GetCapturedStderr();
	const std::string err = run_quietly("save_game()");
	EXPECT_NE(err.find("Could not save the game to " + user("blocker/save.cfg")), std::string::npos) << err;
	// The file standing in the folder's place must keep its content when the save fails.
	EXPECT_EQ(sys::read_file(user("blocker")), "kept");
}

TEST_F(SaveGameFunctionsGl, SlotsAndTheirDocuments)
{
	EXPECT_EQ(value("available_save_slots()").to_debug_string(), "[]");
	// Read as plain data: the preprocessor's directives stay text.
	save_file("save3.cfg", "{title: '@eval 1 + 2'}");
	// Slots count from 0 here: save.cfg is 0 and save3.cfg is 2. The same numbering holds for
	// get_save_document.
	EXPECT_EQ(value("available_save_slots()").to_debug_string(), "[2]");
	EXPECT_EQ(value("get_save_document(2)")[std::string("title")], variant("@eval 1 + 2"));
	testing::internal::CaptureStderr();
	// A missing file and, below, a document cut off in the middle both give null instead of a
	// failure, so scripts can test for null.
	EXPECT_TRUE(value("get_save_document(0)").is_null());
	save_file("save.cfg", "{title: ");
	EXPECT_TRUE(value("get_save_document(0)").is_null());
	testing::internal::GetCapturedStderr();
}

TEST_F(SaveGameFunctionsGl, SetSaveSlot)
{
	// Here slots count from 1, and 1 means save.cfg without a number. A fraction is cut off, so
	// 2.7 selects save2.cfg. The cases build on one another: the last one leaves save2.cfg
	// current, which the checks after the loop rely on.
	const struct {
		const char *formula;
		const char *current;
	} cases[] = {
	    {"set_save_slot(1)", "save.cfg"},
	    {"set_save_slot(4)", "save4.cfg"},
	    {"set_save_slot(2.7)", "save2.cfg"},
	};
	for(const auto &c : cases) {
		EXPECT_NE(run_quietly(c.formula).find("setting save slot: "), std::string::npos);
		EXPECT_EQ(current_save(), c.current) << c.formula;
	}
	// The range is 1 to 4. The error comes up while the formula is evaluated, so no command is
	// applied and the current file does not change.
	for(const char *bad : {"set_save_slot(0)", "set_save_slot(5)"}) {
		EXPECT_NE(object_function_test::failure_of([&] { value(bad); }).find("Invalid slot specified: "),
		          std::string::npos)
		    << bad;
	}
	// No save on disk: no question, the current file stays.
	run_quietly("set_save_slot()");
	// An argument of -1 behaves like a missing one here: neither shows a list.
	run_quietly("set_save_slot(-1)");
	EXPECT_TRUE(host_.frames.empty());
	EXPECT_EQ(current_save(), "save2.cfg");

	save_file("save.cfg", "{title: 'First'}");
	save_file("save3.cfg", "{title: 3}");
	// Return alone takes the first entry. The key from get_keycode(0) steps back from it and wraps
	// round to the last of the four, so save4.cfg becomes current although it does not exist yet.
	host_.queue({{key_event('x'), key_event(controls::get_keycode(0)), key_event(SDLK_RETURN)}});
	run_quietly("set_save_slot()");
	ASSERT_FALSE(host_.frames.empty());
	EXPECT_EQ(host_.frames[0].lines, std::vector<std::string>{"Select save slot to use."});
	// A title that is no text counts as an unreadable save.
	EXPECT_EQ(host_.frames[0].options,
	          (std::vector<std::string>{"Slot 1: First", "Slot 2: (empty)", "Slot 3: (empty)", "Slot 4: (empty)"}));
	EXPECT_EQ(current_save(), "save4.cfg");
}

TEST_F(SaveGameFunctionsGl, LoadGame)
{
	// No save at all: reported, and no portal to a missing file.
	const std::string err = run_quietly("load_game()");
	EXPECT_NE(err.find("There is no saved game to load"), std::string::npos) << err;
	EXPECT_EQ(level_->get_portal(), nullptr);

	save_file("save.cfg", "{title: 'First'}");
	run_quietly("load_game('fade')");
	// With save.cfg as the only save there is nothing to choose, so the portal is set without a
	// question.
	EXPECT_TRUE(host_.frames.empty());
	const level::portal *p = level_->get_portal();
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->level_dest, "save.cfg");
	EXPECT_EQ(p->transition, "fade");
	EXPECT_TRUE(p->saved_game);
	EXPECT_TRUE(p->dest_starting_pos);
	EXPECT_FALSE(p->automatic);

	// A slot given and present is loaded directly.
	save_file("save2.cfg", "{title: 'Second'}");
	// The slot argument counts from 0, so 1 is save2.cfg, the file that set_save_slot calls 2.
	run_quietly("load_game('', 1)");
	p = level_->get_portal();
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->level_dest, "save2.cfg");
	EXPECT_EQ(current_save(), "save2.cfg");
	EXPECT_TRUE(host_.frames.empty());
}

TEST_F(SaveGameFunctionsGl, LoadGameAsksWhichSave)
{
	save_file("save3.cfg", "{title: 'Third'}");
	// The key from get_keycode(1) moves one entry down, to the second line. That line stands for
	// save3.cfg, so the chosen position must be mapped back to its file; used directly as a slot
	// it would give save2.cfg.
	host_.queue({{key_event('x'), key_event(controls::get_keycode(1)), key_event(SDLK_RETURN)}});
	// The given slot is missing: the list is shown, numbered along it.
	run_quietly("load_game('', 1)");
	ASSERT_FALSE(host_.frames.empty());
	EXPECT_EQ(host_.frames[0].lines, std::vector<std::string>{"Select save slot to load."});
	EXPECT_EQ(host_.frames[0].options, (std::vector<std::string>{"Slot 1: Tarnwick", "Slot 2: Third"}));
	const level::portal *p = level_->get_portal();
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->level_dest, "save3.cfg");
	EXPECT_EQ(current_save(), "save3.cfg");

	// Picking the missing first file takes no portal.
	host_.frames.clear();
	// Return without a movement key takes the first entry, which stands for save.cfg even though
	// that file is absent.
	host_.queue({{key_event('x'), key_event(SDLK_RETURN)}});
	run_quietly("load_game()");
	EXPECT_EQ(level_->get_portal(), nullptr);
}

TEST_F(SaveGameFunctionsGl, EndGameAndAchievements)
{
	EXPECT_FALSE(level_->end_game());
	run("end_game()");
	EXPECT_TRUE(level_->end_game());

	test_support::install_achievements_document();
	test_support::recording_scene_host host;
	add_player();
	// Three calls, one expected upload: the repeat is already attained and the last name is not in
	// the installed document.
	const std::vector<variant> uploads = test_support::uploaded_documents(1, [&] {
		run("achievement('speech_test_gem')");
		run("achievement('speech_test_gem')");
		run("achievement('speech_test_undefined')");
	});
	EXPECT_EQ(host.achievements, std::vector<std::string>{"speech_test_gem"});

	// Only the newly attained, defined one is recorded, where the player is.
	GTEST_ASSERT_EQ(uploads.size(), 1u);
	const std::vector<variant> records = test_support::level_records(uploads[0], level_->id(), "achievement");
	GTEST_ASSERT_EQ(records.size(), 1u);
	const point mid = level_->player()->midpoint();
	// The whole text is compared, so an additional field in the record fails the test too. Keys
	// are expected in alphabetical order.
	EXPECT_EQ(records[0].write_json(false), "{\"achievement\":\"speech_test_gem\",\"type\":\"achievement\",\"x\":" +
	                                            std::to_string(mid.x) + ",\"y\":" + std::to_string(mid.y) + "}");
}
