/*
 * Runs speech formulas, and the option chooser, against a level whose host feeds scripted keys and
 * records the top box once a frame. Paused and plain speech dialogs, like the chooser, block until
 * they end, so a test queues its input first and checks the frames, the objects and the level
 * after the call. Transient dialogs return at once instead, and their test steps the level itself.
 * Events that a dialog does not consume stay in SDL's queue, where the next reader finds them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_console.hpp"
#include "object_functions/speech_functions.hpp"
#include "speech_fixture.hpp"

using speech_fixture::key_event;

class SpeechFunctionsGl : public SpeechFixture
{
};

TEST_F(SpeechFunctionsGl, TwoSpeakersTakeAlternateSides)
{
	me_->set_value("other", variant(other_.get()));
	// Two keys a page: the first completes it, the second ends it.
	host_.queue({{key_event('x'), key_event('x')}, {key_event('x'), key_event('x')}});
	run("paused_speech_dialog(me, ['Hi'], other, ['Hello'])");
	// One frame a page: the second batch is pushed only once the first frame is recorded, so it
	// meets the second page.
	ASSERT_EQ(host_.frames.size(), 2u);
	EXPECT_EQ(host_.frames[0].lines, std::vector<std::string>{"Hi"});
	EXPECT_EQ(host_.frames[0].speaker, me_.get());
	EXPECT_TRUE(host_.frames[0].left);
	EXPECT_EQ(host_.frames[1].lines, std::vector<std::string>{"Hello"});
	EXPECT_EQ(host_.frames[1].speaker, other_.get());
	EXPECT_FALSE(host_.frames[1].left);
	EXPECT_FALSE(level_->current_speech_dialog());
	EXPECT_FALSE(level_->in_dialog());
	// The outermost sequence told every object it began.
	EXPECT_EQ(me_->count("begin_dialog"), 1);
	EXPECT_EQ(other_->count("begin_dialog"), 1);
}

TEST_F(SpeechFunctionsGl, TheChosenOptionRunsItsCommandsOnTheExecutingObject)
{
	const std::string page = "['Well?', 'Yes', [set(answer, 'yes')], 'No', [set(answer, 'no')]]";
	// Complete the page, move down to No, pick it.
	host_.queue({{key_event('x'), key_event(controls::get_keycode(1)), key_event(SDLK_RETURN)}});
	run("paused_speech_dialog(" + page + ")");
	EXPECT_EQ(answer(), "'no'");
	// All three keys arrive in one batch, so the whole choice is over within a single frame.
	EXPECT_EQ(host_.frames.size(), 1u);

	// Escape skips to the default_skip option and fast-forwards until the
	// outermost dialog ends.
	me_->set_value("answer", variant());
	// The host's record grows from run to run, so it is emptied to make the count below cover this
	// run alone.
	host_.frames.clear();
	host_.queue({{key_event(SDLK_ESCAPE)}});
	// The marker goes before the option it marks: here it follows Yes and its commands, and the
	// skip picks No.
	run("paused_speech_dialog(['Well?', 'Yes', [set(answer, 'yes')], 'default_skip', 'No', [set(answer, 'no')]])");
	EXPECT_EQ(answer(), "'no'");
	EXPECT_EQ(host_.frames.size(), 1u);
	EXPECT_FALSE(is_fast_forwarding());

	// The chosen commands run outside the sequence: a dialog among them
	// begins a new one.
	host_.queue({{key_event('x'), key_event(SDLK_RETURN)}, {key_event('x'), key_event('x')}});
	run("paused_speech_dialog(['Well?', 'Go', [paused_speech_dialog(['Again'])]])");
	// The counts add up over the test: one from each of the two runs above, one from the outer
	// dialog here and one from the dialog among its commands. Nested in the outer sequence, the
	// last would not be told and the count would be 3.
	EXPECT_EQ(me_->count("begin_dialog"), 4);

	// A list before any line is read as a line: the type error.
	EXPECT_NE(object_function_test::failure_of([&] { run("paused_speech_dialog([[1], 'a'])"); }), "no failure");
	// The failed call must not leave a box behind on the level.
	EXPECT_FALSE(level_->current_speech_dialog());
}

TEST_F(SpeechFunctionsGl, OnlyThePausedDialogStopsTheLevel)
{
	add_player();
	const int start = level_->cycle(), chart_start = debug_console::chart_cycle();
	// Two empty batches keep the box open for two more frames, so the dialog lasts three: long
	// enough to tell a stopped level from a running one.
	host_.queue({{}, {}, {key_event('x'), key_event('x')}});
	run("paused_speech_dialog(['ab'])");
	EXPECT_EQ(level_->cycle(), start);
	EXPECT_EQ(me_->count("process"), 0);
	EXPECT_EQ(debug_console::chart_cycle(), chart_start);

	host_.frames.clear();
	host_.queue({{}, {}, {key_event('x'), key_event('x')}});
	run("speech_dialog(['ab'])");
	// The same three frames now each run one cycle of the level, and with it one process event on
	// the object.
	EXPECT_EQ(level_->cycle(), start + 3);
	EXPECT_EQ(me_->count("process"), 3);
	// The debug charts count the cycles the dialog runs.
	EXPECT_EQ(debug_console::chart_cycle(), chart_start + 3);
	// The level typed the box while it ran.
	EXPECT_EQ(host_.frames.size(), 3u);
}

TEST_F(SpeechFunctionsGl, TransientDialogsShowInTurnForTheirDuration)
{
	me_->set_value("other", variant(other_.get()));
	const variant commands =
	    object_function_test::compile("transient_speech_dialog(other, 50, ['one'], ['two'])")->execute(*me_);
	// One command for each list of lines, both with the speaker and duration given ahead of them.
	ASSERT_EQ(commands.num_elements(), 2);
	me_->execute_command(commands);
	// Asks the level for its dialog on each call, since the box on top changes as the level is
	// processed.
	const auto top_lines = [&] {
		const auto top = std::dynamic_pointer_cast<speech_dialog>(level_->current_speech_dialog());
		return top ? top->lines() : std::vector<std::string>{"(none)"};
	};
	EXPECT_EQ(top_lines(), std::vector<std::string>{"one"});
	EXPECT_EQ(std::dynamic_pointer_cast<speech_dialog>(level_->current_speech_dialog())->speaker(), other_.get());
	// With a duration of 50, the first box is still up after 49 cycles; the 50th replaces it with
	// the second, which then gets 50 cycles of its own.
	for(int i = 0; i != 49; ++i) {
		level_->process(last_draw_position());
	}
	EXPECT_EQ(top_lines(), std::vector<std::string>{"one"});
	level_->process(last_draw_position());
	EXPECT_EQ(top_lines(), std::vector<std::string>{"two"});
	for(int i = 0; i != 50; ++i) {
		level_->process(last_draw_position());
	}
	EXPECT_EQ(top_lines(), std::vector<std::string>{"(none)"});

	EXPECT_NE(object_function_test::failure_of([&] {
		          object_function_test::compile("transient_speech_dialog('bare')")->execute(*me_);
	          }).find("UNRECOGNIZED ARGUMENT to transient_speech_dialog: "),
	          std::string::npos);
}

TEST_F(SpeechFunctionsGl, EndOfSkipSequenceIsPrintedWhenParsed)
{
	// Only the parse is inside this capture; executing the formula is captured separately below
	// and must print nothing.
	testing::internal::CaptureStderr();
	const game_logic::formula_ptr f = object_function_test::compile("end_skip_dialog_sequence()");
	const std::string parsed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(parsed, "ENDDIALOG\n");
	push_fast_forward();
	testing::internal::CaptureStderr();
	me_->execute_command(f->execute(*me_));
	// One execution more than there were pushes: the extra one must do no harm and leave
	// fast-forwarding off.
	me_->execute_command(f->execute(*me_));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_FALSE(is_fast_forwarding());
}

TEST_F(SpeechFunctionsGl, AQuitRequestLeavesTheDialogLoops)
{
	SDL_Event quit{};
	quit.type = SDL_QUIT;
	host_.queue({{quit}});
	EXPECT_THROW(run("paused_speech_dialog(['ab'])"), interrupt_game_exception);
	// The exception leaves through the dialog loop, which has to take its box off the level and
	// end the dialog state on the way out.
	EXPECT_FALSE(level_->current_speech_dialog());
	EXPECT_FALSE(level_->in_dialog());

	host_.queue({{quit}});
	EXPECT_THROW(run_option_dialog(*level_, "Which?", {"a", "b"}), interrupt_game_exception);
	EXPECT_FALSE(level_->current_speech_dialog());

	// The first option starts selected, so one step up wraps round from 0 to 2, the last of three.
	host_.queue({{key_event('x'), key_event(controls::get_keycode(0)), key_event(SDLK_SPACE)}});
	EXPECT_EQ(run_option_dialog(*level_, "Which?", {"a", "b", "c"}), 2);
	EXPECT_FALSE(level_->current_speech_dialog());
}

// Keys typed after the key that ends a dialog stay queued for whoever reads
// next (the game, the next dialog).
TEST_F(SpeechFunctionsGl, KeysAfterTheClosingKeyStayQueued)
{
	// Empties SDL's queue and returns the keys found, in order. This also leaves nothing over for
	// the second half of the test.
	const auto left_queued = [] {
		std::string keys;
		SDL_Event e;
		while(SDL_PollEvent(&e)) {
			if(e.type == SDL_KEYDOWN) {
				keys += char(e.key.keysym.sym);
			}
		}
		return keys;
	};
	// The trailing q and w are in the same batch as the closing key, so they are already queued
	// when the dialog ends; a loop that drained the queue before returning would lose them.
	host_.queue({{key_event('x'), key_event(controls::get_keycode(1)), key_event(SDLK_RETURN), key_event('q'),
	              key_event('w')}});
	EXPECT_EQ(run_option_dialog(*level_, "Which?", {"a", "b"}), 1);
	EXPECT_EQ(left_queued(), "qw") << "the chooser";

	host_.queue({{key_event('x'), key_event('x'), key_event('q'), key_event('w')}});
	run("paused_speech_dialog(['ab'])");
	EXPECT_EQ(left_queued(), "qw") << "a page of speech";
}
