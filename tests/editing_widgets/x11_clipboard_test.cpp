#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "../graphics/gl_window.hpp"
#include "editing_widgets/x11_clipboard.hpp"
#include "support/system_tools.hpp"

// After GoogleTest: Xlib's macros (None among them) are names there.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char **environ;

namespace
{
using clock_type = std::chrono::steady_clock;

// Every wait on another client ends within this.
const std::chrono::seconds PATIENCE(5);

// The engine's X display and window.
SDL_SysWMinfo engine_window()
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	EXPECT_GT(SDL_GetWMInfo(&info), 0);
	return info;
}

// Hands every pending SDL event to the clipboard, as a text editor does;
// the number of events it claimed.
int pump()
{
	int claimed = 0;
	SDL_Event event;
	while(SDL_PollEvent(&event)) {
		claimed += handle_system_event(event) ? 1 : 0;
	}
	return claimed;
}

// The engine's connection sees everything the server sent it so far.
void pump_after_round_trip()
{
	XSync(engine_window().info.x11.display, False);
	pump();
}

// A child process on /dev/null with its standard output in a pipe (or on
// /dev/null too).
pid_t spawn(const std::vector<std::string> &args, int *output)
{
	std::vector<char *> argv;
	for(const std::string &a : args) {
		argv.push_back(const_cast<char *>(a.c_str()));
	}
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	int pipe_ends[2] = {-1, -1};
	if(output && pipe(pipe_ends) == 0) {
		posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
		posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
		posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
	} else {
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	}
	pid_t pid = -1;
	const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	EXPECT_EQ(error, 0) << args[0];
	if(output) {
		close(pipe_ends[1]);
		fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
		*output = pipe_ends[0];
	}
	return error == 0 ? pid : -1;
}

struct run_result {
	int status = -1; // the exit status; -1 when killed at the deadline
	std::string out;
};

// Runs xclip with the arguments while the engine answers its requests.
run_result xclip(std::vector<std::string> args)
{
	args.insert(args.begin(), "xclip");
	run_result result;
	int out = -1;
	const pid_t pid = spawn(args, &out);
	if(pid < 0) {
		return result;
	}
	const auto deadline = clock_type::now() + PATIENCE;
	char buffer[65536];
	for(;;) {
		pump();
		ssize_t n;
		while((n = read(out, buffer, sizeof(buffer))) > 0) {
			result.out.append(buffer, size_t(n));
		}
		int status = 0;
		if(waitpid(pid, &status, WNOHANG) == pid) {
			while((n = read(out, buffer, sizeof(buffer))) > 0) {
				result.out.append(buffer, size_t(n));
			}
			result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			break;
		}
		if(clock_type::now() > deadline) {
			ADD_FAILURE() << "xclip did not finish in time";
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			break;
		}
		usleep(1000);
	}
	close(out);
	return result;
}

// A second client of the display: the test's own, and what it sees.
class test_client
{
public:
	test_client() : display_(XOpenDisplay(nullptr)) {}
	~test_client()
	{
		if(display_) {
			XCloseDisplay(display_);
		}
	}
	Display *display() const { return display_; }
	Atom atom(const char *name) const { return XInternAtom(display_, name, False); }
	Window owner(Atom selection) const { return XGetSelectionOwner(display_, selection); }
	Window make_window() const
	{
		const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
		XSync(display_, False);
		return w;
	}

private:
	Display *display_;
};

// xclip offering a text on a selection until it goes.
class xclip_owner
{
public:
	// Offered as the target only, when one is given.
	xclip_owner(const test_client &client, const char *selection, const std::string &text, const char *target = "")
	    : file_(text),
	      pid_(spawn(
	          *target ? std::vector<std::string>{"xclip", "-quiet", "-selection", selection, "-t", target, file_.path()}
	                  : std::vector<std::string>{"xclip", "-quiet", "-selection", selection, file_.path()},
	          nullptr))
	{
		const Atom atom = std::string(selection) == "primary" ? XA_PRIMARY : client.atom("CLIPBOARD");
		const Window engine = engine_window().info.x11.window;
		const auto deadline = clock_type::now() + PATIENCE;
		Window owner;
		while((owner = client.owner(atom)) == None || owner == engine) {
			if(clock_type::now() > deadline) {
				ADD_FAILURE() << "xclip did not take the selection";
				break;
			}
			usleep(2000);
		}
		// The engine's notice that it lost the selection, if it had it.
		pump_after_round_trip();
	}
	~xclip_owner()
	{
		if(pid_ > 0) {
			kill(pid_, SIGTERM);
			waitpid(pid_, nullptr, 0);
		}
	}

private:
	test_support::temp_file file_;
	pid_t pid_;
};

class ClipboardGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		init_clipboard();
		GTEST_ASSERT_NE(client_.display(), nullptr);
		// Nobody owns either selection, and the engine knows it.
		for(const Atom selection : {Atom(XA_PRIMARY), client_.atom("CLIPBOARD")}) {
			XSetSelectionOwner(client_.display(), selection, None, CurrentTime);
		}
		XSync(client_.display(), False);
		pump_after_round_trip();
	}

	// The selection named as xclip names it.
	static std::vector<std::string> out_args(bool primary, std::vector<std::string> more = {})
	{
		std::vector<std::string> args = {"-o"};
		if(!primary) {
			args.insert(args.end(), {"-selection", "clipboard"});
		}
		args.insert(args.end(), more.begin(), more.end());
		return args;
	}

	test_client client_;
};

std::string long_text(size_t size = 100 * 1024)
{
	std::string text;
	while(text.size() < size) {
		text += "line " + std::to_string(text.size()) + " of a long text, ü\n";
	}
	return text;
}

TEST_F(ClipboardGl, OtherClientsReadTheEnginesSelections)
{
	for(const bool primary : {false, true}) {
		SCOPED_TRACE(primary ? "primary" : "clipboard");
		const std::string text = primary ? "selected with the mouse" : "copied, ü";
		copy_to_clipboard(text, primary);
		EXPECT_EQ(xclip(out_args(primary)).out, text);
		const run_result targets = xclip(out_args(primary, {"-t", "TARGETS"}));
		EXPECT_EQ(targets.status, 0);
		EXPECT_EQ(targets.out, "TEXT\nCOMPOUND_TEXT\nUTF8_STRING\nTARGETS\n");
		// STRING is refused.
		const run_result string = xclip(out_args(primary, {"-t", "STRING"}));
		EXPECT_NE(string.status, 0);
		EXPECT_EQ(string.out, "");
	}
	// More than one read of a property holds.
	const std::string text = long_text();
	copy_to_clipboard(text, false);
	EXPECT_EQ(xclip(out_args(false)).out, text);
}

TEST_F(ClipboardGl, PastesAskTheOwnerUnlessTheEngineIsIt)
{
	{
		const xclip_owner owner(client_, "clipboard", "foo");
		EXPECT_EQ(paste_from_clipboard(false), "foo");
	}
	{
		const xclip_owner owner(client_, "primary", "from the mouse");
		EXPECT_EQ(paste_from_clipboard(true), "from the mouse");
	}
	// The engine's own text: no request at all.
	copy_to_clipboard("mine", false);
	Display *const display = engine_window().info.x11.display;
	const unsigned long request = NextRequest(display), locks = x11_display_lock::times_taken();
	EXPECT_EQ(paste_from_clipboard(false), "mine");
	EXPECT_EQ(NextRequest(display), request);
	EXPECT_EQ(x11_display_lock::times_taken(), locks);
	// Taken away by another client: the next paste asks the server.
	const xclip_owner owner(client_, "clipboard", "theirs");
	EXPECT_EQ(paste_from_clipboard(false), "theirs");
}

TEST_F(ClipboardGl, LongAnswersAreReadToTheirEnd)
{
	// xclip answers 100 KB in one property, read in two, and 4 MB
	// incrementally.
	for(const size_t size : {100 * 1024, 4 * 1024 * 1024}) {
		SCOPED_TRACE(size);
		const std::string text = long_text(size);
		const xclip_owner owner(client_, "clipboard", text, "UTF8_STRING");
		EXPECT_EQ(paste_from_clipboard(false), text);
	}
}

TEST_F(ClipboardGl, WithoutAnOwnerEveryTargetFailsAtOnce)
{
	const auto start = clock_type::now();
	EXPECT_EQ(paste_from_clipboard(false), "");
	EXPECT_EQ(paste_from_clipboard(true), "");
	// One target waiting its passes out would take 150 ms.
	EXPECT_LT(clock_type::now() - start, std::chrono::milliseconds(120));
}

TEST_F(ClipboardGl, LaterEditorsKeepTheQueuedInput)
{
	pump();
	SDL_Event key = {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_a;
	GTEST_ASSERT_EQ(SDL_PushEvent(&key), 0);
	init_clipboard();
	SDL_Event out;
	GTEST_ASSERT_EQ(SDL_PollEvent(&out), 1);
	EXPECT_EQ(out.type, SDL_KEYDOWN);
	EXPECT_EQ(out.key.keysym.sym, SDLK_a);
}

TEST_F(ClipboardGl, NestedOperationsTakeTheDisplayLockOnce)
{
	const unsigned long before = x11_display_lock::times_taken();
	{
		const x11_display_lock lock;
		copy_to_clipboard("nested", true);
		EXPECT_EQ(paste_from_clipboard(false), "");
	}
	EXPECT_EQ(x11_display_lock::times_taken(), before + 1);
}

// Answers the test client's request on its window: the property the
// engine's answer names (None when refused), after the engine has pumped.
Atom answer_to(const test_client &client, Window window)
{
	pump_after_round_trip();
	XEvent event;
	const auto deadline = clock_type::now() + PATIENCE;
	while(!XCheckTypedWindowEvent(client.display(), window, SelectionNotify, &event)) {
		if(clock_type::now() > deadline) {
			ADD_FAILURE() << "no answer";
			return None;
		}
		XSync(client.display(), False);
		usleep(1000);
	}
	return event.xselection.property;
}

TEST_F(ClipboardGl, OldAndVanishedRequestorsAreServedSafely)
{
	copy_to_clipboard("for old clients", false);
	const Atom clipboard = client_.atom("CLIPBOARD"), utf8 = client_.atom("UTF8_STRING");
	// No property named: the answer goes into the one named like the target.
	const Window window = client_.make_window();
	XConvertSelection(client_.display(), clipboard, utf8, None, window, CurrentTime);
	XSync(client_.display(), False);
	GTEST_ASSERT_EQ(answer_to(client_, window), utf8);
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *data = nullptr;
	GTEST_ASSERT_EQ(XGetWindowProperty(client_.display(), window, utf8, 0, 1024, True, AnyPropertyType, &type, &format,
	                                   &items, &after, &data),
	                Success);
	EXPECT_EQ(type, utf8);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(data), items), "for old clients");
	XFree(data);

	// A request that names another owner is taken but not answered.
	XEvent request = {};
	request.xselectionrequest.type = SelectionRequest;
	request.xselectionrequest.owner = window;
	request.xselectionrequest.requestor = window;
	request.xselectionrequest.selection = clipboard;
	request.xselectionrequest.target = utf8;
	request.xselectionrequest.property = utf8;
	XSendEvent(client_.display(), engine_window().info.x11.window, False, NoEventMask, &request);
	XSync(client_.display(), False);
	XSync(engine_window().info.x11.display, False);
	EXPECT_EQ(pump(), 1);
	XSync(client_.display(), False);
	EXPECT_FALSE(XCheckTypedWindowEvent(client_.display(), window, SelectionNotify, &request));

	// A request whose window is gone before the engine answers: the X error
	// is written and the engine goes on.
	const Window gone = client_.make_window();
	XConvertSelection(client_.display(), clipboard, utf8, client_.atom("ANSWER"), gone, CurrentTime);
	XDestroyWindow(client_.display(), gone);
	XSync(client_.display(), False);
	testing::internal::CaptureStderr();
	pump_after_round_trip();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("Clipboard: X error ignored: BadWindow"), std::string::npos) << log;
	EXPECT_EQ(xclip(out_args(false)).out, "for old clients");

	// A copy larger than one request can carry is refused.
	const long units = XExtendedMaxRequestSize(client_.display());
	testing::internal::CaptureStderr();
	copy_to_clipboard(std::string(size_t(units ? units : XMaxRequestSize(client_.display())) * 4, 'x'), false);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("nothing was copied"), std::string::npos);
	EXPECT_EQ(paste_from_clipboard(false), "for old clients");
	EXPECT_EQ(xclip(out_args(false)).out, "for old clients");
}
} // namespace
