/*
 * Runs scripted conversations: formula functions turn their arguments into command objects, and
 * executing a command shows boxes through the installed speech_host.
 * speech_dialog_command::execute prepares the game for a modal run and hands its values to
 * run_speech_dialog, which loops frame by frame over the pages and calls itself for nested lists.
 * The transient command pushes a box and returns at once. Two globals tie runs together:
 * speech_dialog_depth tells whether a run is the outermost, and in_skip_sequence keeps fast
 * forward going from one dialog to the next. A host must be installed before a box can be shown.
 */
#include "object_functions/speech_functions.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/fast_forward.hpp"
#include "core/prediction.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "input/controls.hpp"
#include "object_functions/fast_forward.hpp"
#include "object_functions/object_function_table.hpp"
#include "object_functions/speech_host.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/object_events.hpp"
#include "values/formula_callable.hpp"

using game_logic::args_list;
using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

speech_dialog_box::~speech_dialog_box() {}

speech_host::~speech_host() {}

speech_host *&current_speech_host()
{
	static speech_host *host = nullptr;
	return host;
}

speech_host &get_speech_host()
{
	speech_host *host = current_speech_host();
	ASSERT_MSG(host, "speech dialogs are not available: no dialog host is installed");
	return *host;
}

namespace
{
// Sequences being run that have not yet ended or handed over to a chosen
// option; only the outermost fires "begin_dialog".
int speech_dialog_depth = 0;
// Set by skip_sequence_command and read when an outermost dialog ends: while true, fast forward is
// left on, so that a skip carries over into the next dialog.
bool in_skip_sequence = false;

// Lowers the depth once, either when an option's commands take over or
// when the run ends, however it ends.
class depth_share
{
public:
	depth_share() { ++speech_dialog_depth; }
	~depth_share() { release(); }
	depth_share(const depth_share &) = delete;
	depth_share &operator=(const depth_share &) = delete;
	// held_ makes a second call do nothing: a sequence with two choices releases at the first, and
	// neither the second nor the destructor lowers the depth again.
	void release()
	{
		if(held_) {
			held_ = false;
			--speech_dialog_depth;
		}
	}

private:
	bool held_ = true;
};

// The box is on the level's stack while it lives, also when a run leaves
// by an exception.
class pushed_box
{
public:
	// Keeps its own reference to the box, which therefore stays usable after the level has dropped
	// it in the middle of a page.
	pushed_box(speech_host &host, level_view &lvl) : host_(host), lvl_(lvl), box_(host.create_dialog())
	{
		host_.push_dialog(lvl_, box_);
	}
	~pushed_box() { host_.pop_dialog(lvl_, box_); }
	pushed_box(const pushed_box &) = delete;
	pushed_box &operator=(const pushed_box &) = delete;
	speech_dialog_box &operator*() const { return *box_; }
	speech_dialog_box *operator->() const { return box_.get(); }

private:
	speech_host &host_;
	level_view &lvl_;
	speech_dialog_box_ptr box_;
};

bool is_skip_event(const SDL_Event &event)
{
	return (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
	       (event.type >= SDL_USEREVENT && event.type < SDL_NUMEVENTS);
}

// A value met in a sequence that is a command: run at once against the
// level and the executing object.
void run_sequence_command(level_view &lvl, custom_object &obj, game_logic::formula_callable &c)
{
	// The command kinds differ in what execute takes: the level and an entity, the level and a
	// custom object, or the object alone. A callable of none of these kinds is dropped without an
	// error.
	if(const auto *e = dynamic_cast<const entity_command_callable *>(&c)) {
		e->execute(lvl, obj);
	} else if(const auto *o = dynamic_cast<const custom_object_command_callable *>(&c)) {
		o->execute(lvl, obj);
	} else if(const auto *g = dynamic_cast<const game_logic::command_callable *>(&c)) {
		g->execute(obj);
	}
}

struct page {
	std::vector<std::string> text;
	std::vector<std::string> options;
	std::vector<variant> option_commands;
	// Index into options, or -1 when the page names none; a skip then leaves the highlight where
	// it is.
	int default_skip = -1;
};

// Strings are lines; a list makes the line before it an option with those
// commands; "default_skip" marks the next option as the skip's choice.
page read_page(const variant &list)
{
	page p;
	// ["Buy?", "default_skip", "No", [a], "Yes", [b]] gives the text "Buy?", the options "No" and
	// "Yes", and default_skip 0, as no option was stored yet when the marker was read.
	for(const variant &v : list.as_list()) {
		if(v.is_list() && !p.text.empty()) {
			p.options.push_back(p.text.back());
			p.text.pop_back();
			p.option_commands.push_back(v);
			continue;
		}
		// A list before any line is read as a line: the type error.
		const std::string &line = v.as_string();
		if(line == "default_skip") {
			p.default_skip = int(p.options.size());
		} else {
			p.text.push_back(line);
		}
	}
	return p;
}
} // namespace

void speech_dialog_command::execute(level_view &lvl, custom_object &obj) const
{
	// A modal dialog would wait for the player inside a predicted cycle.
	if(prediction::predicting()) {
		return;
	}
	speech_host &host = get_speech_host();
	if(speech_dialog_depth == 0) {
		// A copy that holds references: a handler that adds or removes objects can neither upset
		// the loop nor free an object still to be visited.
		const std::vector<entity_ptr> chars = lvl.chars();
		for(const entity_ptr &e : chars) {
			e->handle_event(OBJECT_EVENT_BEGIN_DIALOG);
		}
	}

	// Undone in reverse order: the controls lock, in_dialog with the end of
	// an outermost skip, then the handler stack.
	struct call_stack_aside {
		// Starts empty, so the first swap parks the running handlers here and gives events fired
		// during the dialog a fresh stack; the second swap puts the old one back.
		std::vector<custom_object::event_call_stack_entry> saved;
		call_stack_aside() { custom_object::swap_event_call_stack(saved); }
		~call_stack_aside() { custom_object::swap_event_call_stack(saved); }
	} stack_aside;
	struct in_dialog_scope {
		speech_host &host;
		level_view &lvl;
		// True when this run starts inside another dialog, for example from a chosen option's
		// commands. The flag then stays set afterwards, and resetting fast forward is left to the
		// outer run.
		bool was_in_dialog;
		in_dialog_scope(speech_host &h, level_view &l) : host(h), lvl(l), was_in_dialog(h.in_dialog(l))
		{
			host.set_in_dialog(lvl, true);
		}
		~in_dialog_scope()
		{
			host.set_in_dialog(lvl, was_in_dialog);
			if(!was_in_dialog && !in_skip_sequence) {
				reset_fast_forward();
			}
		}
	} in_dialog(host, lvl);
	const controls::local_controls_lock lock;

	run_speech_dialog(*this, lvl, obj, args_);
}

void run_speech_dialog(const speech_dialog_command &cmd, level_view &lvl, custom_object &obj,
                       const std::vector<variant> &values)
{
	speech_host &host = get_speech_host();
	depth_share depth;
	// One box serves all pages of this sequence, so a speaker is set once and not again for each
	// page.
	const pushed_box box(host, lvl);

	for(const variant &value : values) {
		if(value.is_callable()) {
			formula_callable *c = value.mutable_callable();
			if(const entity *speaker = dynamic_cast<const entity *>(c)) {
				box->set_speaker_and_flip_side(const_entity_ptr(speaker));
			} else {
				run_sequence_command(lvl, obj, *c);
			}
			continue;
		}
		if(!value.is_list()) {
			continue;
		}
		// A list that starts with an object or a command is a nested sequence, otherwise it is a
		// page. [npc, ["Hi"]] recurses with a new box and a raised depth, ["Hi"] is shown here,
		// and an empty list is shown as a page without text.
		if(value.num_elements() > 0 && value[0].is_callable()) {
			run_speech_dialog(cmd, lvl, obj, value.as_list());
			continue;
		}

		const page p = read_page(value);
		box->set_text(p.text);
		box->set_options(p.options);
		bool done = false;
		while(!done) {
			if(!cmd.paused()) {
				host.process_level(lvl);
				debug_console::process_graph();
			}
			// The events after the one that ends the page are the next
			// page's, or the game's.
			SDL_Event event;
			while(!done && SDL_PollEvent(&event)) {
				// The throw unwinds through the guards here and in execute, which take the box off
				// and restore the depth, the in_dialog flag and the handler stack.
				if(event.type == SDL_QUIT) {
					throw interrupt_game_exception(interrupt_game_exception::PAUSE_GAME_QUIT);
				}
				// A skip does not end the page by itself: it raises fast forward and moves the
				// highlight, and the checks after the event loop decide when the page is over.
				if(is_skip_event(event)) {
					push_fast_forward();
					if(p.default_skip >= 0) {
						box->set_selected_option(p.default_skip);
					}
				} else if(event.type == SDL_KEYDOWN || event.type == SDL_MOUSEMOTION ||
				          event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
					done = box->key_press(event);
				}
			}
			if(!done) {
				done = box->detect_joystick_press();
			}
			// Unpaused, process_level has already run the level's cycle, and the page is also over
			// once the level shows no dialog. Paused, the level stands still, so the box has to be
			// stepped here.
			if(!cmd.paused()) {
				done = done || !host.has_dialog(lvl);
			} else if(!done) {
				done = box->process();
			}
			host.draw_frame(lvl);
		}

		if(!p.options.empty()) {
			// The range test covers a selection without commands: "default_skip" placed after the
			// last of two options gives index 2.
			const int chosen = box->selected_option();
			if(chosen >= 0 && chosen < int(p.options.size())) {
				// The chosen commands run as if outside the sequence.
				depth.release();
				// In an outermost sequence the depth is now 0, so a speech_dialog among these
				// commands sends "begin_dialog" again, although in_dialog is still set.
				obj.execute_command(p.option_commands[size_t(chosen)]);
			}
			box->set_options(std::vector<std::string>());
		}
	}
}

// Stands apart from the sequences: it leaves the depth and in_dialog alone, sends no
// "begin_dialog" and does not step the level while it waits. Events other than a quit go straight
// to the box, Escape included, with no skip handling.
int run_option_dialog(level_view &lvl, const std::string &text, const std::vector<std::string> &options)
{
	speech_host &host = get_speech_host();
	const controls::local_controls_lock lock;
	const pushed_box box(host, lvl);
	box->set_text(std::vector<std::string>(1, text));
	box->set_options(options);
	bool done = false;
	while(!done) {
		// Keys typed after the choice are left for whoever reads next.
		SDL_Event event;
		while(!done && SDL_PollEvent(&event)) {
			if(event.type == SDL_QUIT) {
				throw interrupt_game_exception(interrupt_game_exception::PAUSE_GAME_QUIT);
			}
			done = box->key_press(event);
		}
		if(!done) {
			done = box->process() || box->detect_joystick_press();
		}
		host.draw_frame(lvl);
	}
	return box->selected_option();
}

void transient_speech_dialog_command::execute(level_view &lvl, custom_object &obj) const
{
	speech_host &host = get_speech_host();
	const speech_dialog_box_ptr box = host.create_dialog();
	box->set_speaker(speaker_ ? const_entity_ptr(speaker_) : const_entity_ptr(&obj), false);
	box->set_text(text_);
	box->set_expiry(duration_);
	// Nothing here waits for the box or pops it: it stays on the level's stack, and the expiry set
	// above limits its time.
	host.push_dialog(lvl, box);
}

void skip_sequence_command::execute(level_view &, custom_object &) const
{
	// Being global, the flag spans separate commands and stays set until an end command is
	// executed. That command also drops the fast forward which dialogs inside the sequence left
	// on.
	in_skip_sequence = begin_;
	if(!begin_) {
		reset_fast_forward();
	}
}

namespace
{
// The arguments are evaluated when the function is called, before a box is shown. Text computed
// for a later page thus reflects the state before the sequence, while commands among the values
// act when their turn comes.
std::vector<variant> evaluate_all(const args_list &args, const formula_callable &variables)
{
	std::vector<variant> values;
	values.reserve(args.size());
	for(const auto &a : args) {
		values.push_back(a->evaluate(variables));
	}
	return values;
}

variant speech_dialog_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new speech_dialog_command(evaluate_all(f.args(), variables), false));
}

variant paused_speech_dialog_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new speech_dialog_command(evaluate_all(f.args(), variables), true));
}

variant transient_speech_dialog_function(const function_expression &f, const formula_callable &variables)
{
	// Speaker and duration are running settings for the lists after them: (npc, ["A"], 50, ["B"])
	// lets npc say A for 100 cycles and B for 50.
	entity_ptr speaker;
	int duration = 100;
	std::vector<variant> commands;
	for(const auto &a : f.args()) {
		const variant v = a->evaluate(variables);
		// A callable that is no game object falls through to the assertion, as a bare string does.
		entity *e = v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
		if(e) {
			speaker.reset(e);
		} else if(v.is_int()) {
			duration = v.as_int();
		} else if(v.is_list()) {
			std::vector<std::string> text;
			for(const variant &line : v.as_list()) {
				text.push_back(line.as_string());
			}
			commands.push_back(variant(new transient_speech_dialog_command(speaker, std::move(text), duration)));
		} else {
			ASSERT_MSG(false, "UNRECOGNIZED ARGUMENT to transient_speech_dialog: ", v.to_debug_string());
		}
	}
	// Pushed last page first, so that the first page ends on top.
	std::reverse(commands.begin(), commands.end());
	return variant(&commands);
}

variant begin_skip_dialog_sequence_function(const function_expression &, const formula_callable &)
{
	return variant(new skip_sequence_command(true));
}

variant end_skip_dialog_sequence_function(const function_expression &, const formula_callable &)
{
	std::cerr << "ENDDIALOG\n";
	return variant(new skip_sequence_command(false));
}

// The two numbers are the least and the most arguments, with -1 for no upper limit.
const function_table_entry speech_table[] = {
    {"speech_dialog", 1, -1, plain_function<speech_dialog_function>,
     "speech_dialog(...): schedules a sequence of speech dialogs to be shown modally. Arguments may "
     "include a list of strings, which contain text. An integer which sets the duration of the "
     "dialog. An object which sets the speaker. A string by itself indicates an option that should "
     "be shown for the player to select from. A string should be followed by a list of commands "
     "that will be executed should the player choose that option."},
    {"paused_speech_dialog", 1, -1, plain_function<paused_speech_dialog_function>,
     "paused_speech_dialog(...): like speech_dialog(), except the game is paused while the dialog "
     "is displayed."},
    {"transient_speech_dialog", 1, -1, plain_function<transient_speech_dialog_function>,
     "transient_speech_dialog(...): schedules a sequence of speech dialogs to be shown. Arguments "
     "may include a list of strings, which contain text. An integer which sets the duration of the "
     "dialog. An object which sets the speaker."},
    {"begin_skip_dialog_sequence", 0, 0, plain_function<begin_skip_dialog_sequence_function>,
     "begin_skip_dialog_sequence(): command that will cause everything up until the next time "
     "end_skip_dialog_sequence() is called to be considered a single storyline sequence. If the "
     "player selects to skip the sequence between now and then everything up until the call to "
     "end_skip_dialog_sequence() will be skipped."},
    {"end_skip_dialog_sequence", 0, 0, plain_function<end_skip_dialog_sequence_function>,
     "end_skip_dialog_sequence(): ends the sequence begun with begin_skip_dialog_sequence()."},
};
const int speech_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, speech_table);
} // namespace
