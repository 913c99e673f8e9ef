#include "gui/dialog.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "../graphics/gl_window.hpp"
#include "../graphics/image_dir.hpp"
#include "core/asserts.hpp"
#include "gui/framed_gui_element.hpp"
#include "support/failure_message.hpp"
#include "support/sdl_events.hpp"
#include "test_widget.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using widget_test::doc;

// Writes its name into a shared log when asked for an event or drawn, and
// claims the events it is told to.
struct named_widget : gui::widget {
	named_widget(const std::string &name, std::string *log, int w = 0, int h = 0, int zorder = 0) : name(name), log(log)
	{
		set_dim(w, h);
		set_zorder(zorder);
		set_id(name);
	}
	void handle_draw() const override { *log += "draw " + name + " "; }
	bool handle_event(const SDL_Event &e, bool claimed) override
	{
		*log += name + " ";
		return claimed || (claims_key != 0 && e.type == SDL_KEYDOWN && e.key.keysym.sym == claims_key);
	}
	std::string name;
	std::string *log;
	SDLKey claims_key = SDLKey(0);
};

using test_support::drain_found_quit;
constexpr auto key = &test_support::key_event;
constexpr auto push = &test_support::push_event;

SDL_Event click(int x, int y)
{
	SDL_Event e = {};
	e.type = SDL_MOUSEBUTTONDOWN;
	e.button.x = Uint16(x);
	e.button.y = Uint16(y);
	e.button.button = SDL_BUTTON_LEFT;
	return e;
}

TEST(Dialog, AddPositions)
{
	std::string log;
	const struct {
		gui::dialog::MOVE_DIRECTION dir;
		const char *places;
	} cases[] = {{gui::dialog::MOVE_DOWN, "0,0 0,40 0,80 "}, {gui::dialog::MOVE_RIGHT, "0,0 60,0 120,0 "}};
	for(const auto &t : cases) {
		boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, 400, 400));
		std::string places;
		for(int i = 0; i != 3; ++i) {
			gui::widget_ptr w(new named_widget("w", &log, 50, 30));
			d->add_widget(w, t.dir);
			places += std::to_string(w->x()) + "," + std::to_string(w->y()) + " ";
		}
		EXPECT_EQ(places, t.places);
	}
	// The cursor of a document is the first add position.
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(doc(R"({"cursor": [20, 30], "padding": 5})"), nullptr));
	gui::widget_ptr w(new named_widget("w", &log, 50, 30));
	d->add_widget(w);
	EXPECT_EQ(std::to_string(w->x()) + "," + std::to_string(w->y()), "20,30");
	EXPECT_EQ(d->add_y(), 65);
	// A centred child at 100 of width 50 is aligned again where it is added.
	gui::widget_ptr centred(
	    new widget_test::test_widget(doc(R"({"x": 100, "width": 50, "align_h": "center"})"), nullptr));
	EXPECT_EQ(centred->x(), 75);
	d->add_widget(centred, centred->x(), centred->y());
	EXPECT_EQ(centred->x(), 50);
}

TEST(Dialog, DocumentKeys)
{
	const auto failure = [](const std::string &document) {
		return test_support::assertion_text(test_support::failure_of(
		    [&] { boost::intrusive_ptr<gui::dialog> d(new gui::dialog(doc(document), nullptr)); }, "no failure"));
	};
	const struct {
		const char *document;
		const char *message;
	} failures[] = {
	    {R"({"cursor": [1]})", "Two values must be supplied to the cursor attribute\n"},
	    {R"({"cursor": 5})", "Dialog \"cursor\" must be a list of two integers, found 5\n"},
	    {R"({"cursor": [1, "a"]})",
	     "Dialog \"cursor\" must be a list of two integers, found [1,\"a\"] at  1 (column 3)\n"},
	    {R"({"on_quit": "1"})", "You must specify a callable environment\n"},
	    // Children come from the widget factory; its failures are the dialog's.
	    {R"({"children": [5]})", "TYPE ERROR: widget must be specified by a map\n"},
	    {R"({"children": [{"type": "dialog"}, {"type": "no_such_widget"}]})",
	     "Unknown widget type 'no_such_widget' for \"children\" at  1 (column 35)\n"},
	    {R"({"children": [], "rect": [1, 2, 3, 4], "padding": 3})", "no failure"},
	};
	for(const auto &t : failures) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(failure(t.document), t.message) << t.document;
		testing::internal::GetCapturedStderr();
	}
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(doc(R"({"rect": [1, 2, 3, 4], "padding": 3})"), nullptr));
	EXPECT_EQ(d->padding(), 3);
	// Placed children keep their place, the others go to the add position
	// below the last (padding 10).
	testing::internal::CaptureStderr();
	boost::intrusive_ptr<gui::dialog> parent(new gui::dialog(
	    doc(R"({"children": [{"type": "dialog", "id": "a", "x": 30, "y": 40}, {"type": "dialog", "id": "b"}]})"),
	    nullptr));
	testing::internal::GetCapturedStderr();
	GTEST_ASSERT_EQ(parent->children().size(), 2u);
	EXPECT_EQ(parent->get_widget_by_id("a")->x(), 30);
	EXPECT_EQ(parent->get_widget_by_id("a")->y(), 40);
	EXPECT_EQ(parent->get_widget_by_id("b")->get_value("draw_area").to_debug_string(), "[30, 50, 0, 0]");
	// A single map is one child.
	testing::internal::CaptureStderr();
	boost::intrusive_ptr<gui::dialog> single(new gui::dialog(doc(R"({"children": {"type": "dialog"}})"), nullptr));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(single->children().size(), 1u);
	EXPECT_EQ(d->get_value("draw_area").to_debug_string(), "[1, 2, 3, 4]");
	// A null document is an empty one.
	boost::intrusive_ptr<gui::dialog> empty(new gui::dialog(variant(), nullptr));
	EXPECT_EQ(empty->padding(), 10);
}

TEST(Dialog, ChildrenSortedByZorderAskedLastRegisteredFirst)
{
	std::string log;
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, 100, 100));
	for(int z : {2, 0, 1}) {
		d->add_widget(new named_widget(std::to_string(z), &log, 10, 10, z));
	}
	std::string order;
	for(const gui::widget_ptr &w : d->children()) {
		order += w->id() + " ";
	}
	EXPECT_EQ(order, "0 1 2 ");
	d->process_event(key(SDLK_a), false);
	EXPECT_EQ(log, "1 0 2 ");
	EXPECT_EQ(d->get_value("children").num_elements(), 3);
	// Nested dialogs are searched depth first.
	boost::intrusive_ptr<gui::dialog> outer(new gui::dialog(0, 0, 200, 200));
	outer->add_widget(d);
	EXPECT_EQ(outer->get_widget_by_id("1")->id(), "1");
	EXPECT_EQ(outer->get_widget_by_id("none"), nullptr);
	d->remove_widget(d->children()[0]);
	EXPECT_EQ(d->children().size(), 2u);
	d->clear();
	EXPECT_TRUE(d->children().empty());
	log.clear();
	d->process_event(key(SDLK_a), false);
	EXPECT_EQ(log, "");
}

TEST(Dialog, KeysAndClicks)
{
	std::string log;
	const struct {
		const char *what;
		SDL_Event event;
		bool child_claims_return;
		bool claimed, opened, cancelled;
	} cases[] = {
	    {"Return closes", key(SDLK_RETURN), false, true, false, false},
	    {"Escape cancels", key(SDLK_ESCAPE), false, true, false, true},
	    {"a child that takes Return keeps it open", key(SDLK_RETURN), true, true, true, false},
	    {"another key", key(SDLK_a), false, false, true, false},
	    {"a click inside is claimed", click(50, 50), false, true, true, false},
	    {"a click on the left edge is not", click(10, 50), false, false, true, false},
	    {"a click on the top edge is not", click(50, 10), false, false, true, false},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		boost::intrusive_ptr<gui::dialog> d(new gui::dialog(10, 10, 100, 100));
		boost::intrusive_ptr<named_widget> child(new named_widget("c", &log, 5, 5));
		if(t.child_claims_return) {
			child->claims_key = SDLK_RETURN;
		}
		d->add_widget(child);
		d->show();
		EXPECT_EQ(d->process_event(t.event, false), t.claimed);
		EXPECT_EQ(d->opened(), t.opened);
		EXPECT_EQ(d->cancelled(), t.cancelled);
	}
}

using environment = widget_test::recording_environment;

TEST(Dialog, QuitHandlerAndScriptFields)
{
	boost::intrusive_ptr<environment> env(new environment);
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(doc(R"({"on_quit": "'bye'"})"), env.get()));
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	d->process_event(quit, false);
	EXPECT_EQ(env->commands, "'bye' ");
	boost::intrusive_ptr<gui::dialog> lonely(new gui::dialog(0, 0, 10, 10));
	lonely->set_on_quit([&] { lonely->quit_delegate(); });
	testing::internal::CaptureStderr();
	lonely->process_event(quit, false);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "dialog::quit_delegate() called without environment!\n");
	// "show_modal" false only reaches the widget, which ignores it.
	d->set_value("show_modal", variant::from_bool(false));
	EXPECT_FALSE(d->opened());
	d->set_value("xy", doc("[5, 6]"));
	EXPECT_EQ(d->get_value("draw_area").to_debug_string(), "[5, 6, 0, 0]");
}

TEST(DialogGl, DrawOrderAndBackground)
{
	gl_window::ensure();
	std::string log;
	const struct {
		const char *document;
		// Of a white screen at (20, 20) after drawing, the red channel.
		int red;
	} cases[] = {
	    {R"({"rect": [10, 10, 50, 50], "clear_background_alpha": 0})", 255},
	    {R"({"rect": [10, 10, 50, 50], "clear_background_alpha": 300})", 211},
	    {R"({"rect": [10, 10, 50, 50]})", 59},
	    // Black at 204 under a frame that is all transparent.
	    {R"({"rect": [10, 10, 50, 50], "clear_background_alpha": 0, "background_frame": "clear"})", 51},
	};
	const scoped_image_dir images;
	framed_gui_element::init(doc(R"({"framed_gui_element": [{"id": "clear", "rect": [0, 0, 0, 0], "corner_height": 0,
	                                    "image": "images/rgba_5x3.png"}]})"));
	for(const auto &t : cases) {
		SCOPED_TRACE(t.document);
		boost::intrusive_ptr<gui::dialog> d(new gui::dialog(doc(t.document), nullptr));
		for(int z : {2, 0, 1}) {
			d->add_widget(new named_widget(std::to_string(z), &log, 10, 10, z));
		}
		d->set_draw_background_fn([&] { log += "background "; });
		log.clear();
		gl_window::clear_frame();
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glClearColor(0, 0, 0, 1);
		d->draw();
		EXPECT_EQ(log, "background draw 0 draw 1 draw 2 ");
		const uint32_t pixel = gl_window::read_screen()[20 + 20 * gl_window::WIDTH];
		EXPECT_NEAR(int(pixel & 0xff), t.red, 1);
	}
}

TEST(DialogGl, ModalLoop)
{
	gl_window::ensure();
	drain_found_quit();
	std::string log;
	const struct {
		const char *what;
		std::vector<SDL_Event> events;
		bool child_claims_return;
		bool cancelled;
	} cases[] = {
	    {"Return closes", {key(SDLK_a), key(SDLK_RETURN)}, false, false},
	    {"Keypad Enter closes", {key(SDLK_KP_ENTER)}, false, false},
	    {"Escape cancels", {key(SDLK_ESCAPE)}, false, true},
	    // Escape ends it: the Return did not.
	    {"a Return claimed by a child does not close", {key(SDLK_RETURN), key(SDLK_ESCAPE)}, true, true},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, 100, 100));
		boost::intrusive_ptr<named_widget> child(new named_widget("c", &log, 5, 5));
		if(t.child_claims_return) {
			child->claims_key = SDLK_RETURN;
		}
		d->add_widget(child);
		for(const SDL_Event &e : t.events) {
			push(e);
		}
		log.clear();
		d->show_modal();
		EXPECT_FALSE(d->opened());
		EXPECT_EQ(d->cancelled(), t.cancelled);
		EXPECT_FALSE(drain_found_quit());
	}

	// A request to quit runs "on_quit", ends the loop as cancelled and stays
	// queued for the loop underneath.
	boost::intrusive_ptr<environment> env(new environment);
	boost::intrusive_ptr<gui::dialog> quitting(new gui::dialog(doc(R"({"on_quit": "'bye'"})"), env.get()));
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	push(quit);
	quitting->show_modal();
	EXPECT_EQ(env->commands, "'bye' ");
	EXPECT_TRUE(quitting->cancelled());
	EXPECT_TRUE(drain_found_quit());
}

// A child that writes down the keys it is given; on its trigger key it runs
// a dialog of its own, modally, inside the outer dialog's loop.
struct key_log_widget : gui::widget {
	key_log_widget(std::string *log, SDLKey trigger = SDLKey(0)) : log(log), trigger(trigger) {}
	void handle_draw() const override {}
	bool handle_event(const SDL_Event &e, bool claimed) override
	{
		if(e.type != SDL_KEYDOWN) {
			return claimed;
		}
		*log += SDL_GetKeyName(e.key.keysym.sym) + std::string(" ");
		if(e.key.keysym.sym == trigger) {
			boost::intrusive_ptr<gui::dialog> nested(new gui::dialog(0, 0, 50, 50));
			nested->add_widget(new key_log_widget(log));
			*log += "[ ";
			nested->show_modal();
			*log += "] ";
			return true;
		}
		return claimed;
	}
	std::string *log;
	SDLKey trigger;
};

// The keys (by name) and reset requests left in the queue, drained.
std::string left_queued()
{
	std::string out;
	SDL_Event e;
	while(SDL_PollEvent(&e)) {
		if(e.type == SDL_KEYDOWN) {
			out += SDL_GetKeyName(e.key.keysym.sym) + std::string(" ");
		} else if(e.type == SDL_USEREVENT) {
			out += "reset ";
		} else if(e.type == SDL_QUIT) {
			out += "quit ";
		}
	}
	return out;
}

// Events after the one that closes a modal dialog are not taken into it:
// they stay queued, behind the closed loop's reset request, for the loop
// underneath; a dialog opened inside another takes only what it needs. (A
// request to quit ends the queue, so that a loop that took too much still
// ends.)
TEST(DialogGl, EventsAfterTheClosingOneStayQueued)
{
	gl_window::ensure();
	drain_found_quit();
	const struct {
		const char *what;
		std::vector<SDLKey> keys;
		const char *seen;
		const char *left;
	} cases[] = {
	    {"a plain dialog", {SDLK_a, SDLK_RETURN, SDLK_q, SDLK_w}, "a return ", "reset q w quit "},
	    {"a dialog inside another",
	     {SDLK_n, SDLK_b, SDLK_RETURN, SDLK_c, SDLK_ESCAPE, SDLK_q},
	     "n [ b return ] c escape ",
	     "reset q quit "},
	};
	for(const auto &t : cases) {
		SCOPED_TRACE(t.what);
		std::string log;
		boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, 100, 100));
		d->add_widget(new key_log_widget(&log, SDLK_n));
		for(const SDLKey k : t.keys) {
			push(key(k));
		}
		push(test_support::quit_event());
		d->show_modal();
		EXPECT_EQ(log, t.seen);
		EXPECT_EQ(left_queued(), t.left);
	}
}

// A child that notes the tick count of each draw, takes long over one of
// them and ends the loop after the last.
struct timed_widget : gui::widget {
	void handle_draw() const override
	{
		ticks.push_back(int(SDL_GetTicks()));
		if(ticks.size() == 3) {
			SDL_Delay(30);
		}
		if(ticks.size() == 8) {
			push(key(SDLK_ESCAPE));
		}
	}
	mutable std::vector<int> ticks;
};

TEST(DialogGl, ModalFramesArePaced)
{
	gl_window::ensure();
	drain_found_quit();
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(0, 0, 100, 100));
	boost::intrusive_ptr<timed_widget> child(new timed_widget);
	d->add_widget(child);
	d->show_modal();
	const std::vector<int> &t = child->ticks;
	GTEST_ASSERT_GE(t.size(), 8u);
	// The first frame has no earlier one to wait for. The loop starts its
	// frames 20 ms apart; the ticks are taken inside the drawing, a little
	// after each start, so one gap may come out short by however late its
	// first frame was drawn on a busy machine, but the frames never run
	// ahead of the 20 ms steps from the second one on.
	const int late = 5;
	for(size_t i = 2; i != t.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_GE(t[i] - t[1], int(i - 1) * 20 + (i >= 3 ? 10 : 0) - late);
	}
	// After the slow frame (30 ms, drawn after the third tick) the loop
	// still sleeps: at least 1 ms.
	EXPECT_GE(t[3] - t[2], 31);
}
} // namespace
