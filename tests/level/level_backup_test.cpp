/*
 * Drives a level through its cycles and checks that kept snapshots bring an earlier state back: by
 * reverting, by rewinding to a cycle, by tracing an object's past, by handing the state to a
 * second level and by predicting ahead. The fixture supplies a player and a moving object, and
 * play() follows a cycle with a backup. Reverting uses its snapshot up and makes the copies in it
 * the level's objects. After that the tests find objects by label, because the fixture's own
 * pointers still refer to the objects that were live before.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/prediction.hpp"
#include "core/random.hpp"
#include "formula/formula_variable_storage.hpp"
#include "input/controls.hpp"
#include "level/level.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"

using object_cycle_fixture::logged_object_ptr;

namespace
{
// A final newline ends the last line instead of starting an empty one, so "a\nb\n" gives two
// entries and an empty text gives none.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	for(std::string line; std::getline(in, line);) {
		out.push_back(line);
	}
	return out;
}

// Gives null when the value holds a callable that is not an entity.
const entity *entity_in(const variant &v)
{
	return dynamic_cast<const entity *>(v.as_callable());
}

class LevelBackupGl : public ObjectCycleFixture
{
protected:
	void SetUp() override
	{
		ObjectCycleFixture::SetUp();
		const custom_object_ptr base(new custom_object("ghost", 300, 100, true));
		player_ = new playable_custom_object(*base);
		player_->set_label("player");
		// Without a player a cycle just advances the counter and processes no objects, so the
		// mover would stand still.
		level_.add_character(player_);
		mover_ = make("ghost", 100, 50, true, false);
		mover_->set_label("mover");
		level_.add_character(mover_);
		// The motion lets a test tell a restored position from a later one.
		mover_->set_velocity(100, 0);
	}
	void TearDown() override
	{
		// Recorded controls outlive the level, so the cycles a prediction test read in are dropped
		// before the next test.
		controls::new_level(0, 1, 0);
		ObjectCycleFixture::TearDown();
	}

	// The backup follows the cycle, so it carries the number of the state just reached: from cycle
	// 0, play(3) keeps snapshots 1, 2 and 3, the last being the present state.
	void play(int cycles)
	{
		for(int i = 0; i != cycles; ++i) {
			level_.process(last_draw_position());
			level_.backup();
		}
	}
	std::vector<int> backup_cycles() const
	{
		std::vector<int> out;
		for(const level::backup_snapshot_ptr &s : level_.backups()) {
			out.push_back(s->cycle);
		}
		return out;
	}

	entity_ptr player_;
	logged_object_ptr mover_;
};
} // namespace

// A second backup in the same cycle adds nothing, and past 250 snapshots the oldest ones go.
TEST_F(LevelBackupGl, OneSnapshotPerCycleAndAtMostTwoHundredFifty)
{
	// With no snapshot kept, the earliest cycle is the present one.
	EXPECT_EQ(level_.earliest_backup_cycle(), level_.cycle());
	level_.backup();
	level_.backup();
	EXPECT_EQ(backup_cycles(), std::vector<int>{0});
	const level::backup_snapshot &first = *level_.backups().front();
	GTEST_ASSERT_EQ(first.chars.size(), level_.chars().size());
	// The copies stand in the level's order: same labels, different addresses.
	for(size_t i = 0; i != first.chars.size(); ++i) {
		EXPECT_NE(first.chars[i], level_.chars()[i]);
		EXPECT_EQ(first.chars[i]->label(), level_.chars()[i]->label());
	}
	GTEST_ASSERT_EQ(first.players.size(), 1u);
	EXPECT_EQ(first.player, first.players.front());
	EXPECT_EQ(first.player->label(), "player");

	// Uses up the snapshot of cycle 0, so the run below starts with an empty history. Its backups
	// are numbered 1 to 300, and keeping 250 makes 300 - 250 + 1 = 51 the oldest.
	level_.revert_to_backup();
	play(300);
	EXPECT_EQ(level_.backups().size(), 250u);
	EXPECT_EQ(level_.backups().front()->cycle, 51);
	EXPECT_EQ(level_.backups().back()->cycle, 300);
	EXPECT_EQ(level_.earliest_backup_cycle(), 51);
}

// Objects are referred to from variables, groups and the player pointers; after a restore these
// must lead to the copies and not to the objects that were live before.
TEST_F(LevelBackupGl, RestoringMakesTheRemappedCopiesLive)
{
	const logged_object_ptr other = make("ghost", 10, 10);
	other->set_label("other");
	// Never added to the level, so the snapshot can reach it just through the variables of the two
	// objects below.
	const custom_object_ptr outside(new custom_object("ghost", 0, 0, true));
	outside->set_label("outside");
	mover_->vars()->add("other", variant(other.get()));
	mover_->vars()->add("outside", variant(outside.get()));
	other->vars()->add("outside", variant(outside.get()));
	const int group = level_.add_group();
	level_.set_character_group(other, group);
	rng_set_seed(42);
	const int x = mover_->x();
	level_.backup();
	// Seed, cycle and position all move away from the snapshot's values; otherwise the checks
	// after the revert would pass without a restore.
	rng_set_seed(7);
	for(int i = 0; i != 3; ++i) {
		level_.process(last_draw_position());
	}
	GTEST_ASSERT_NE(mover_->x(), x);

	level_.revert_to_backup();
	EXPECT_EQ(rng_get_seed(), 42u);
	EXPECT_EQ(level_.cycle(), 0);
	EXPECT_TRUE(level_.backups().empty());
	const entity_ptr mover = level_.get_entity_by_label("mover"), restored_other = level_.get_entity_by_label("other");
	GTEST_ASSERT_NE(mover, entity_ptr());
	GTEST_ASSERT_NE(restored_other, entity_ptr());
	EXPECT_NE(mover, entity_ptr(mover_));
	EXPECT_EQ(mover->x(), x);
	EXPECT_EQ(entity_in(mover->vars()->get_value("other")), restored_other.get());
	// The object outside the level is copied once for the whole snapshot.
	const entity *outside_copy = entity_in(mover->vars()->get_value("outside"));
	EXPECT_NE(outside_copy, outside.get());
	EXPECT_EQ(entity_in(restored_other->vars()->get_value("outside")), outside_copy);
	EXPECT_NE(level_.player(), player_);
	EXPECT_EQ(level_.player()->label(), "player");
	EXPECT_EQ(level_.script_player(), level_.player());
	GTEST_ASSERT_EQ(level_.groups().size(), size_t(group + 1));
	EXPECT_EQ(level_.groups()[size_t(group)], std::vector<entity_ptr>{restored_other});
}

// Rewinding drops the snapshots newer than the target, restores the target's and uses that one up
// too: from 5 to 3 it passes 5 and 4, restores 3 and leaves 1 and 2.
TEST_F(LevelBackupGl, RewindingStopsAtTheOldestSnapshot)
{
	play(5);
	testing::internal::CaptureStderr();
	level_.reverse_to_cycle(3);
	std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
	// Has to stop the test on a short output, since begin() + 4 is undefined on fewer than four
	// lines. Further lines are allowed.
	GTEST_ASSERT_GE(lines.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
	          (std::vector<std::string>{"REVERSING FROM 5 TO 3...", "REVERSING PAST 5...", "REVERSING PAST 4...",
	                                    "GOT TO CYCLE: 3"}));
	EXPECT_EQ(level_.cycle(), 3);
	EXPECT_EQ(backup_cycles(), (std::vector<int>{1, 2}));

	testing::internal::CaptureStderr();
	// No snapshot is as old as -10, so the rewind passes 2 and settles on 1, which empties the
	// history.
	level_.reverse_to_cycle(-10);
	lines = lines_of(testing::internal::GetCapturedStderr());
	GTEST_ASSERT_GE(lines.size(), 3u);
	EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
	          (std::vector<std::string>{"REVERSING FROM 3 TO -10...", "REVERSING PAST 2...", "GOT TO CYCLE: 1"}));
	EXPECT_EQ(level_.cycle(), 1);
	EXPECT_TRUE(level_.backups().empty());
	EXPECT_EQ(level_.earliest_backup_cycle(), 1);

	testing::internal::CaptureStderr();
	// With no snapshot left, the call returns without a message.
	level_.reverse_to_cycle(0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A trace runs from the newest state to the oldest and leaves the snapshots in place; handing the
// state over gives the other level copies and leaves this one's objects and history alone.
TEST_F(LevelBackupGl, TracingAndHandingTheStateOver)
{
	play(4);
	const std::vector<entity_ptr> trace = level_.trace_past(mover_, 2);
	// The present cycle was already kept: 4, 3, 2.
	GTEST_ASSERT_EQ(trace.size(), 3u);
	for(size_t i = 0; i != trace.size(); ++i) {
		// The mover's own count of the cycles it ran.
		EXPECT_EQ(trace[i]->as_custom_object()->cycle(), 4 - int(i));
	}
	EXPECT_EQ(trace[0]->x(), mover_->x());
	// A limit older than the history gives all that is kept: cycles 4, 3, 2 and 1.
	EXPECT_EQ(level_.trace_past(mover_, -1).size(), 4u);

	test_support::fixture_level other{rect(0, 0, 640, 480)};
	const size_t kept = level_.backups().size();
	level_.transfer_state_to(other);
	EXPECT_EQ(level_.backups().size(), kept);
	EXPECT_EQ(other.cycle(), 4);
	const entity_ptr moved = other.get_entity_by_label("mover");
	GTEST_ASSERT_NE(moved, entity_ptr());
	EXPECT_NE(moved, entity_ptr(mover_));
	EXPECT_EQ(moved->x(), mover_->x());
	EXPECT_EQ(other.player()->label(), "player");
	EXPECT_EQ(level_.get_entity_by_label("mover"), entity_ptr(mover_));
}

// Five cycles of controls are recorded while the level stands at 0, so the prediction has five
// cycles to run. It returns the mover's states newest first, 5 down to 1.
TEST_F(LevelBackupGl, PredictingRunsAheadAndPutsEverythingBack)
{
	controls::new_level(0, 1, 0);
	for(int i = 0; i != 5; ++i) {
		controls::read_local_controls();
	}
	GTEST_ASSERT_EQ(controls::num_local_cycles(), 5);
	std::vector<bool> predicting;
	// Runs inside the predicted cycles, where the flag is set. The vector is captured by
	// reference, so a copy of the handler would still write to the same one.
	mover_->on["process"] = [&predicting](const game_logic::formula_callable *) {
		predicting.push_back(prediction::predicting());
	};
	rng_set_seed(99);
	const int x = mover_->x();

	testing::internal::CaptureStderr();
	const std::vector<entity_ptr> future = level_.predict_future(mover_);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("PREDICT FUTURE: 0/5\n"), std::string::npos) << err;
	EXPECT_NE(err.find("ms TO MOVE FORWARD 5 frames\n"), std::string::npos) << err;
	EXPECT_NE(err.find("ms to TRACE PAST OF 5 FRAMES\n"), std::string::npos) << err;

	GTEST_ASSERT_EQ(future.size(), 5u);
	for(size_t i = 0; i != future.size(); ++i) {
		EXPECT_EQ(future[i]->label(), "mover");
		EXPECT_EQ(future[i]->as_custom_object()->cycle(), 5 - int(i));
	}
	EXPECT_EQ(predicting, std::vector<bool>(5, true));
	EXPECT_FALSE(prediction::predicting());
	EXPECT_EQ(level_.cycle(), 0);
	EXPECT_EQ(rng_get_seed(), 99u);
	EXPECT_TRUE(level_.backups().empty());
	EXPECT_EQ(controls::num_local_cycles(), 5);
	const entity_ptr mover = level_.get_entity_by_label("mover");
	GTEST_ASSERT_NE(mover, entity_ptr());
	EXPECT_EQ(mover->x(), x);
}

TEST_F(LevelBackupGl, PredictionKeepsTheHistoryOutOfItsWay)
{
	play(3);
	// Keeping the pointers lets the comparison at the end show that the very same snapshots are
	// back, not new ones for the same cycles.
	const std::deque<level::backup_snapshot_ptr> before = level_.backups();
	controls::new_level(0, 1, 0);
	// Eight recorded cycles against a level at cycle 3 leave 8 - 3 = 5 to predict.
	for(int i = 0; i != 8; ++i) {
		controls::read_local_controls();
	}
	testing::internal::CaptureStderr();
	const std::vector<entity_ptr> future = level_.predict_future(mover_);
	testing::internal::GetCapturedStderr();
	// Predicted 8, 7, 6, 5, 4, then the history's 3, 2, 1.
	GTEST_ASSERT_EQ(future.size(), 8u);
	EXPECT_EQ(future.front()->as_custom_object()->cycle(), 8);
	EXPECT_EQ(future.back()->as_custom_object()->cycle(), 1);
	EXPECT_EQ(level_.backups(), before);
	EXPECT_EQ(level_.cycle(), 3);
}

// The handler fails in the first predicted cycle, so 0 frames are completed and the trace has a
// single entry. The failure must not leave predict_future, and the cycle and the prediction flag
// must still be put back.
TEST_F(LevelBackupGl, AScriptFailureEndsThePredictionEarly)
{
	controls::new_level(0, 1, 0);
	for(int i = 0; i != 5; ++i) {
		controls::read_local_controls();
	}
	mover_->on["process"] = [](const game_logic::formula_callable *) { ASSERT_MSG(false, "broken"); };
	testing::internal::CaptureStderr();
	const std::vector<entity_ptr> future = level_.predict_future(mover_);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR WHILE PREDICTING FUTURE...\n"), std::string::npos) << err;
	EXPECT_NE(err.find("ms TO MOVE FORWARD 0 frames\n"), std::string::npos) << err;
	EXPECT_EQ(future.size(), 1u);
	EXPECT_EQ(level_.cycle(), 0);
	EXPECT_FALSE(prediction::predicting());
}
