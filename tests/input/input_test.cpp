/*
 * Checks how input events reach listeners: through a container that hands them round, through a
 * pump that takes them from SDL's queue, and in the key and click listeners that turn them into
 * actions. Results are compared as strings: a recorder appends a short mark per call, so the order
 * of marks is the order of calls. Container tests pass events in by hand; pump tests push them
 * into the real queue, under a fixture that starts video with the dummy driver if it is not
 * running. A log must outlive its recorders, which write to it even when destroyed.
 */
#include "input/input.hpp"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "input/key_listener.hpp"
#include "input/mouse_listener.hpp"

namespace
{
// Writes "name:claimed" for every event it is handed (and "name:reset"),
// claims when told to, and runs an optional action on each event.
struct recorder : input::listener {
	recorder(std::string name, std::string *log, bool claims = false) : name(std::move(name)), log(log), claims(claims)
	{
	}
	~recorder() override { *log += name + ":gone "; }
	bool process_event(const SDL_Event &, bool claimed) override
	{
		*log += name + ":" + (claimed ? "1 " : "0 ");
		// The action runs once, on the next event only. It is moved to a local copy and cleared
		// first, so whatever the closure captured, such as a reference to another listener, is
		// released when this block ends, not when the recorder dies.
		if(on_event) {
			auto action = on_event;
			on_event = nullptr;
			action();
		}
		return claims;
	}
	void reset() override { *log += name + ":reset "; }
	std::string name;
	std::string *log;
	bool claims;
	std::function<void()> on_event;
};

SDL_Event event_of_type(Uint8 type)
{
	SDL_Event e = {};
	e.type = type;
	return e;
}

struct container_case {
	const char *what;
	// Registers and dispatches; returns what the container answered to the
	// last event.
	std::function<bool(input::listener_container &, std::string &)> run;
	const char *log;
	bool result;
};

TEST(InputListenerContainer, DispatchOrderClaimsAndChangesDuringDispatch)
{
	const SDL_Event e = event_of_type(SDL_KEYDOWN);
	const container_case cases[] = {
	    {"last registered first, the claim accumulates",
	     [&](input::listener_container &c, std::string &log) {
		     c.register_listener(new recorder("A", &log));
		     c.register_listener(new recorder("B", &log, true));
		     c.register_listener(new recorder("C", &log));
		     // B's claim reaches A as 1 and remains the answer even though A itself returns false.
		     // A claim informs the later listeners but does not stop the dispatch.
		     return c.process_event(e, false);
	     },
	     "C:0 B:0 A:1 ", true},
	    {"nobody claims",
	     [&](input::listener_container &c, std::string &log) {
		     c.register_listener(new recorder("A", &log));
		     return c.process_event(e, false);
	     },
	     "A:0 ", false},
	    {"added during a dispatch: not asked now, first asked next",
	     [&](input::listener_container &c, std::string &log) {
		     c.register_listener(new recorder("A", &log));
		     auto *cl = new recorder("C", &log);
		     c.register_listener(cl);
		     // The mark "|" shows when D was added: A is still asked after it in the same pass, D
		     // is not. On the second pass D leads, being the last registered.
		     cl->on_event = [&] {
			     c.register_listener(new recorder("D", &log));
			     log += "| ";
		     };
		     c.process_event(e, false);
		     log += "/ ";
		     return c.process_event(e, false);
	     },
	     "C:0 | A:0 / D:0 C:0 A:0 ", false},
	    {"removed during a dispatch: still asked and alive now, gone next",
	     [&](input::listener_container &c, std::string &log) {
		     input::listener_ptr b(new recorder("B", &log));
		     c.register_listener(b);
		     auto *cl = new recorder("C", &log);
		     c.register_listener(cl);
		     // The closure holds its own reference to B and the local one is dropped below. Once
		     // the action has run, only the container can keep B alive until its turn. "B:gone"
		     // before the slash shows that it lets go by the end of that dispatch.
		     cl->on_event = [&c, b] { c.deregister_listener(b); };
		     b.reset();
		     c.process_event(e, false);
		     log += "/ ";
		     return c.process_event(e, false);
	     },
	     "C:0 B:0 B:gone / C:0 ", false},
	    {"added then removed in one dispatch: never asked",
	     [&](input::listener_container &c, std::string &log) {
		     auto *cl = new recorder("C", &log);
		     c.register_listener(cl);
		     cl->on_event = [&] {
			     // The last local reference to D ends with this action. The log must show D
			     // destroyed before the slash and without a "D:0", so the container may neither
			     // ask it nor keep it beyond the dispatch.
			     input::listener_ptr d(new recorder("D", &log));
			     c.register_listener(d);
			     c.deregister_listener(d);
		     };
		     c.process_event(e, false);
		     log += "/ ";
		     return c.process_event(e, false);
	     },
	     "C:0 D:gone / C:0 ", false},
	    {"removed then added again in one dispatch: stays, once",
	     [&](input::listener_container &c, std::string &log) {
		     input::listener_ptr b(new recorder("B", &log));
		     c.register_listener(b);
		     auto *cl = new recorder("C", &log);
		     c.register_listener(cl);
		     // The two changes must cancel out: B is asked once in this pass and once in the next.
		     // A lost re-registration would drop the second "B:0", a duplicate entry would double
		     // it.
		     cl->on_event = [&c, b] {
			     c.deregister_listener(b);
			     c.register_listener(b);
		     };
		     c.process_event(e, false);
		     log += "/ ";
		     return c.process_event(e, false);
	     },
	     "C:0 B:0 / C:0 B:0 ", false},
	    {"registered twice: asked twice; one removal leaves one",
	     [&](input::listener_container &c, std::string &log) {
		     input::listener_ptr a(new recorder("A", &log));
		     c.register_listener(a);
		     c.register_listener(a);
		     c.process_event(e, false);
		     c.deregister_listener(a);
		     log += "/ ";
		     return c.process_event(e, false);
	     },
	     "A:0 A:0 / A:0 ", false},
	    {"reset: first registered first",
	     [&](input::listener_container &c, std::string &log) {
		     // Reset runs in registration order, the opposite of event dispatch. No event is sent
		     // here, so the false returned is only a filler for the result column.
		     c.register_listener(new recorder("A", &log));
		     c.register_listener(new recorder("B", &log));
		     c.reset();
		     return false;
	     },
	     "A:reset B:reset ", false},
	};
	for(const container_case &t : cases) {
		SCOPED_TRACE(t.what);
		std::string log;
		bool result;
		{
			// The container dies at the end of this block while the log still exists, so the
			// "gone" marks of the listeners it held land behind the "#" and are cut off below.
			input::listener_container c;
			result = t.run(c, log);
			// Nothing of the destruction: the log ends with the dispatches.
			log += "#";
		}
		const std::string dispatched = log.substr(0, log.find('#'));
		EXPECT_EQ(dispatched, t.log);
		EXPECT_EQ(result, t.result);
	}
}

TEST(InputListenerContainer, DepthComesDownWhenAListenerThrows)
{
	struct thrower : input::listener {
		bool process_event(const SDL_Event &, bool) override { throw 1; }
	};
	std::string log;
	input::listener_container c;
	c.register_listener(new thrower);
	EXPECT_THROW(c.process_event(event_of_type(SDL_KEYDOWN), false), int);
	// Not dispatching any more: a registration takes effect at once.
	c.register_listener(new recorder("A", &log, true));
	// A was registered last, so it is asked first and logs "A:0 " before the thrower ends the
	// pass; its claim does not spare the thrower. If the container still believed it was
	// dispatching, A would have been held back and the log would be empty.
	EXPECT_THROW(c.process_event(event_of_type(SDL_KEYDOWN), false), int);
	EXPECT_EQ(log, "A:0 ");
}

// The event queue, without a display.
class InputPump : public ::testing::Test
{
protected:
	// A window an earlier suite of this process opened stays, with its
	// queue emptied; otherwise video starts here without a display and
	// stops again afterwards.
	void SetUp() override
	{
		owns_video_ = SDL_WasInit(SDL_INIT_VIDEO) == 0;
		if(owns_video_) {
			const char *driver = getenv("SDL_VIDEODRIVER");
			// An empty string stands for "was not set", and TearDown then removes the variable
			// instead of restoring it.
			saved_driver_ = driver ? driver : "";
			setenv("SDL_VIDEODRIVER", "dummy", 1);
			GTEST_ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		}
		SDL_Event e;
		while(SDL_PollEvent(&e)) {
		}
	}
	void TearDown() override
	{
		if(owns_video_) {
			// SDL_Quit shuts down all of SDL, so it runs only when this fixture started video; a
			// window opened by an earlier suite survives.
			SDL_Quit();
			if(saved_driver_.empty()) {
				unsetenv("SDL_VIDEODRIVER");
			} else {
				setenv("SDL_VIDEODRIVER", saved_driver_.c_str(), 1);
			}
		}
	}
	bool owns_video_ = false;
	std::string saved_driver_;

	static void push(Uint8 type, int code = 0)
	{
		SDL_Event e = {};
		e.type = type;
		// SDL_Event is a union, so the code is written only for user events; in another type the
		// same bytes would belong to other fields.
		if(type == SDL_USEREVENT) {
			e.user.code = code;
		}
		SDL_PushEvent(&e);
	}
	// The types (and user codes) left in the queue, drained.
	static std::string queued()
	{
		// Reading empties the queue. A second call therefore reports only what was pushed in
		// between, which lets a test tell leftovers from what the pump's destructor adds.
		std::string out;
		SDL_Event e;
		while(SDL_PollEvent(&e)) {
			out += std::to_string(e.type);
			if(e.type == SDL_USEREVENT) {
				out += "/" + std::to_string(e.user.code);
			}
			out += " ";
		}
		return out;
	}
};

TEST_F(InputPump, QuitResetRequestsAndDestruction)
{
	struct pump_case {
		const char *what;
		std::vector<std::pair<Uint8, int>> events;
		// process() results of two calls.
		bool first, second;
		const char *log;
		const char *left_in_queue;
	};
	// In the quit row the key-down (2) comes out ahead of the quit (12), although it was pushed
	// second: the quit was taken, shown to A and put back at the end. The second process() returns
	// false without dispatching the key-down, since the log holds just one mark.
	const pump_case cases[] = {
	    {"plain events dispatched unclaimed", {{SDL_KEYDOWN, 0}, {SDL_MOUSEMOTION, 0}}, true, true, "A:0 A:0 ", ""},
	    {"quit: seen claimed, false twice, still queued",
	     {{SDL_QUIT, 0}, {SDL_KEYDOWN, 0}},
	     false,
	     false,
	     "A:1 ",
	     "2 12 "},
	    {"reset request: listeners reset, not dispatched",
	     {{SDL_USEREVENT, 2}, {SDL_KEYDOWN, 0}},
	     true,
	     true,
	     "A:reset A:0 ",
	     ""},
	    {"other user codes are dispatched", {{SDL_USEREVENT, 7}}, true, true, "A:0 ", ""},
	};
	for(const pump_case &t : cases) {
		SCOPED_TRACE(t.what);
		std::string log;
		recorder a("A", &log);
		// The recorder lives on the stack, so it holds one reference of its own: a balanced add
		// and release by others can never bring the count to zero and delete it.
		a.add_ref();
		bool first, second;
		{
			input::pump p;
			p.register_listener_internal(&a);
			for(const auto &ev : t.events) {
				push(ev.first, ev.second);
			}
			first = p.process();
			second = p.process();
			EXPECT_EQ(log, t.log);
			EXPECT_EQ(queued(), t.left_in_queue);
		}
		EXPECT_EQ(first, t.first);
		EXPECT_EQ(second, t.second);
		// The destroyed pump leaves exactly one reset request.
		EXPECT_EQ(queued(), "24/2 ");
		EXPECT_EQ(a.refcount(), 1) << "the pump took no reference";
	}
}

// A pump asked to take events only while its listener wants them leaves
// the rest queued, in order; its end puts the reset request ahead of them.
TEST_F(InputPump, StopsWhenTheListenerIsDoneAndResetsFirst)
{
	std::string log;
	recorder a("A", &log);
	a.add_ref();
	bool open = true;
	a.on_event = [&open] { open = false; };
	{
		input::pump p;
		p.register_listener_internal(&a);
		push(SDL_KEYDOWN);
		push(SDL_MOUSEMOTION);
		push(SDL_KEYUP);
		// The key-down clears the flag, so the predicate stops the pump with the motion (4) and
		// key-up (3) still waiting. Stopping this way returns true; only a quit gives false.
		EXPECT_TRUE(p.process([&open] { return open; }));
		EXPECT_EQ(log, "A:0 ");
	}
	EXPECT_EQ(queued(), "24/2 4 3 ");
}

struct key_recorder : input::key_down_listener {
	void on_action_down(int action) override
	{
		log += "down" + std::to_string(action) + " ";
		// Forwarding to the base class keeps its own handling at work, so the recording adds to
		// the listener's behaviour instead of replacing it.
		key_down_listener::on_action_down(action);
	}
	void on_action_up(int action) override
	{
		log += "up" + std::to_string(action) + " ";
		key_down_listener::on_action_up(action);
	}
	std::string log;
};

SDL_Event key_event(Uint8 type, SDLKey sym, int mod)
{
	SDL_Event e = {};
	e.type = type;
	e.key.type = type;
	e.key.keysym.sym = sym;
	e.key.keysym.mod = SDLMod(mod);
	return e;
}

TEST(InputKeyListener, ModifierSidesAndRelease)
{
	struct key_case {
		const char *what;
		int bound_mod;
		bool all_sides;
		int pressed_mod;
		const char *log;
	};
	// Binding one modifier for all sides stores three states: left, right and both. A key-down
	// must equal one of them exactly, so an extra NUM LOCK bit defeats it. A key-up ignores
	// modifiers and releases once per stored state, hence three "up1", or one for an exact
	// binding, even if no key-down was taken.
	const key_case cases[] = {
	    {"Shift, all sides: left", KMOD_LSHIFT, true, KMOD_LSHIFT, "down1 up1 up1 up1 "},
	    {"Shift, all sides: right", KMOD_LSHIFT, true, KMOD_RSHIFT, "down1 up1 up1 up1 "},
	    {"Shift, all sides: both", KMOD_LSHIFT, true, KMOD_LSHIFT | KMOD_RSHIFT, "down1 up1 up1 up1 "},
	    {"Shift, all sides: without Shift the key-down is not taken", KMOD_LSHIFT, true, KMOD_NONE, "up1 up1 up1 "},
	    {"Shift, all sides: NUM LOCK on does not match", KMOD_LSHIFT, true, KMOD_LSHIFT | KMOD_NUM, "up1 up1 up1 "},
	    {"exact: the other side does not match", KMOD_LCTRL, false, KMOD_RCTRL, "up1 "},
	};
	for(const key_case &t : cases) {
		SCOPED_TRACE(t.what);
		key_recorder l;
		l.bind_key(1, SDLK_a, SDLMod(t.bound_mod), t.all_sides);
		l.process_event(key_event(SDL_KEYDOWN, SDLK_a, t.pressed_mod), false);
		// Released with no modifier held: every stored state of the key
		// releases its action.
		l.process_event(key_event(SDL_KEYUP, SDLK_a, KMOD_NONE), false);
		EXPECT_EQ(l.log, t.log);
		EXPECT_FALSE(l.held(1));
	}
	key_recorder l;
	l.bind_key(2, SDLK_x, SDLMod(KMOD_LCTRL | KMOD_LSHIFT), true);
	// Two modifiers with three states each give 3 * 3 = 9 stored combinations; right Ctrl with
	// left Shift, pressed next, is one of them.
	EXPECT_EQ(l.bindings().at(SDLK_x).size(), 9u);
	EXPECT_TRUE(l.process_event(key_event(SDL_KEYDOWN, SDLK_x, KMOD_RCTRL | KMOD_LSHIFT), false));
	EXPECT_TRUE(l.held(2));
	// A claimed key event drops what is held.
	l.process_event(key_event(SDL_KEYUP, SDLK_y, KMOD_NONE), true);
	EXPECT_FALSE(l.held(2));
	// One call removes all nine combinations and leaves no empty entry for the key, so a second
	// call finds nothing and returns false.
	EXPECT_TRUE(l.unbind_action(2));
	EXPECT_TRUE(l.bindings().empty());
	EXPECT_FALSE(l.unbind_action(2));
}

TEST_F(InputPump, ClickCountsWithinTheInterval)
{
	struct clicks : input::mouse_click_listener_base {
		explicit clicks(Uint32 interval) : mouse_click_listener_base(interval)
		{
			set_buttons(SDL_BUTTON(SDL_BUTTON_LEFT), SDL_BUTTON(SDL_BUTTON_LEFT));
		}
		void on_click(int, int, int count, Uint8, Uint8, int) override { log += std::to_string(count) + " "; }
		std::string log;
	};
	const auto button = [](Uint8 type) {
		SDL_Event e = {};
		e.type = type;
		e.button.type = type;
		e.button.button = SDL_BUTTON_LEFT;
		e.button.x = 5;
		e.button.y = 5;
		return e;
	};
	const struct {
		Uint32 interval;
		// Three clicks on one spot fall well within 60000, so the count climbs; with an interval
		// of 0 no click continues the one before and each counts as 1.
		const char *log;
	} cases[] = {{60000, "1 2 3 "}, {0, "1 1 1 "}};
	for(const auto &t : cases) {
		clicks c(t.interval);
		for(int i = 0; i != 3; ++i) {
			// The press is claimed and the release is not, though both belong to the same click.
			EXPECT_TRUE(c.process_event(button(SDL_MOUSEBUTTONDOWN), false));
			EXPECT_FALSE(c.process_event(button(SDL_MOUSEBUTTONUP), false));
		}
		EXPECT_EQ(c.log, t.log);
	}
}
} // namespace
