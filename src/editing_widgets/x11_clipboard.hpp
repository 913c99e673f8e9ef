#pragma once
// Plain text copied and pasted with other programs through the X selections:
// CLIPBOARD for explicit copy and paste, the primary selection for the mouse
// (select to copy, middle button to paste).
//
// The program window owns a selection by keeping the text itself and
// answering other clients' conversion requests, which reach it among the
// SDL events (handle_system_event). A paste from another client asks the
// owner and waits a short, bounded time for the answer. Without a window
// (no video) the texts are kept in this process and nothing goes to X.
//
// Every X error raised during a clipboard operation (a requestor's window
// that is gone, for one) is written to standard error and the program goes
// on. Main thread only: the one that runs the SDL event loop.
//
// The script functions' clipboard (object_functions_services' copy and
// paste) is this one: the program's start-up gives it them.

#include <string>

#include <SDL.h>

// Lets X events reach the program as SDL window-manager events. Every text
// editor calls it.
void init_clipboard();

// Offers the text on the primary selection (mouse_selection) or on
// CLIPBOARD. An empty text changes nothing; so does a text larger than the
// X server's largest request, which is refused with a message.
void copy_to_clipboard(const std::string &text, bool mouse_selection);

// Gives up both selections: this program's texts are dropped and, with a
// window, X is told it owns neither; the next paste asks the server.
void release_selections();

// This program's own text for the selection when it has one, without any X
// traffic; otherwise the owner's answer as UTF8_STRING, COMPOUND_TEXT, TEXT
// or STRING, the first that comes; "" when none does. Long answers, sent in
// one property or incrementally, are read to their end.
std::string paste_from_clipboard(bool mouse_selection);

// Answers the selection traffic addressed to this program: true for a
// SelectionClear or SelectionRequest event, false for every other event.
bool handle_system_event(const SDL_Event &event);

// Always true here: there is a primary selection.
bool clipboard_has_mouse_area();

// Holds the X display against SDL's own event handling for as long as it
// lives; nested locks only count their depth. The outermost one takes
// SDL's display lock and the clipboard's X error handler, and gives both
// back after a round trip that brings in the errors of its requests.
class x11_display_lock
{
public:
	x11_display_lock();
	~x11_display_lock();
	x11_display_lock(const x11_display_lock &) = delete;
	x11_display_lock &operator=(const x11_display_lock &) = delete;

	// How many times SDL's display lock has been taken since start-up.
	static unsigned long times_taken();
};
