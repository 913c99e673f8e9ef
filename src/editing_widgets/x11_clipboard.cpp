#include "editing_widgets/x11_clipboard.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <initializer_list>
#include <iostream>
#include <string>

namespace
{
// The atoms of the clipboard, interned together in this order.
enum atom_index { CLIPBOARD, TEXT, COMPOUND_TEXT, UTF8_STRING, PASTE_PROPERTY, TARGETS, INCR, ATOM_COUNT };
const char *ATOM_NAMES[ATOM_COUNT] = {"CLIPBOARD",     "TEXT",    "COMPOUND_TEXT", "UTF8_STRING",
                                      "PELMORA_PASTE", "TARGETS", "INCR"};

// A paste waits for each answer (and each piece of an incremental one) for
// at most this many passes of this many microseconds.
const int WAIT_PASSES = 15;
const useconds_t PASS_MICROSECONDS = 10000;
// The length of one read of a property, in four-byte units.
const long PROPERTY_READ_UNITS = 16383;

struct x11_clipboard_state {
	SDL_SysWMinfo info;
	// Whether the last fetch of the window information gave an X window.
	bool have_window = false;
	Atom atoms[ATOM_COUNT] = {};
	bool atoms_interned = false;
	int depth = 0;
	unsigned long times_taken = 0;
	XErrorHandler previous_handler = nullptr;
	// The window whose property changes this program watches (for
	// incremental answers), once it has been asked for them.
	Window watched_window = 0;

	Display *display() const { return info.info.x11.display; }
	Window window() const { return info.info.x11.window; }
	Atom atom(atom_index i) const { return atoms[i]; }
};

// Made on first use and never freed.
x11_clipboard_state &state()
{
	static x11_clipboard_state *const s = new x11_clipboard_state;
	return *s;
}

// The texts this program offers; empty when it does not own the selection.
std::string &clipboard_text()
{
	static std::string text;
	return text;
}

std::string &primary_text()
{
	static std::string text;
	return text;
}

std::string &own_text(bool mouse_selection)
{
	return mouse_selection ? primary_text() : clipboard_text();
}

// Another client's mistake, or a window that went away, must not end the
// program (Xlib's own handler exits): the error is written and ignored.
int log_x_error(Display *display, XErrorEvent *error)
{
	char text[256] = "";
	XGetErrorText(display, error->error_code, text, sizeof(text));
	std::cerr << "Clipboard: X error ignored: " << text << " (request " << int(error->request_code) << ", resource 0x"
	          << std::hex << error->resourceid << std::dec << ")" << std::endl;
	return 0;
}

// The most bytes one ChangeProperty request can carry.
unsigned long largest_property_bytes(Display *display)
{
	// The request's fixed part is six units, one more in a big request.
	long units = XExtendedMaxRequestSize(display);
	long header = 7;
	if(units == 0) {
		units = XMaxRequestSize(display);
		header = 6;
	}
	return units > header ? static_cast<unsigned long>(units - header) * 4 : 0;
}

// The selection traffic a paste waits for.
struct awaited {
	Window window;
	int type;
	Atom a, b, c; // SelectionNotify: selection, target, the paste property
};

Bool is_awaited(Display *, XEvent *event, XPointer arg)
{
	const awaited &w = *reinterpret_cast<const awaited *>(arg);
	if(event->type != w.type || event->xany.window != w.window) {
		return False;
	}
	if(w.type == SelectionNotify) {
		const XSelectionEvent &s = event->xselection;
		return s.selection == w.a && s.target == w.b && (s.property == None || s.property == w.c);
	}
	const XPropertyEvent &p = event->xproperty;
	return p.atom == w.a && p.state == PropertyNewValue;
}

// Takes the first event that `what` describes, waiting the passes out; the
// other events stay in the queue for SDL.
bool wait_for(awaited what, XEvent *event)
{
	Display *const display = state().display();
	for(int pass = 0; pass != WAIT_PASSES; ++pass) {
		if(XCheckIfEvent(display, event, is_awaited, reinterpret_cast<XPointer>(&what))) {
			return true;
		}
		usleep(PASS_MICROSECONDS);
	}
	return false;
}

// Drops the new-value notes of the paste property that are already here.
void drop_property_notes()
{
	const x11_clipboard_state &s = state();
	awaited what = {s.window(), PropertyNotify, s.atom(PASTE_PROPERTY), 0, 0};
	XEvent event;
	while(XCheckIfEvent(s.display(), &event, is_awaited, reinterpret_cast<XPointer>(&what))) {
	}
}

// Reads the whole paste property of the window, piece by piece, and
// deletes it; its type in `type`. False when there is no such property.
bool read_paste_property(Atom *type, std::string *out)
{
	const x11_clipboard_state &s = state();
	out->clear();
	long offset = 0;
	for(;;) {
		Atom actual = None;
		int format = 0;
		unsigned long items = 0, after = 0;
		unsigned char *data = nullptr;
		const int status =
		    XGetWindowProperty(s.display(), s.window(), s.atom(PASTE_PROPERTY), offset, PROPERTY_READ_UNITS, True,
		                       AnyPropertyType, &actual, &format, &items, &after, &data);
		if(data && format == 8) {
			out->append(reinterpret_cast<const char *>(data), items);
		}
		if(data) {
			XFree(data);
		}
		*type = actual;
		if(status != Success || actual == None) {
			return false;
		}
		if(after == 0) {
			return true;
		}
		const long read_units = static_cast<long>(items) * format / 32;
		if(read_units == 0) {
			return false;
		}
		offset += read_units;
	}
}

// The pieces of an incremental answer, each written by the owner after the
// last was read and deleted, up to the empty one that ends it.
bool read_incrementally(Atom target, std::string *out)
{
	const x11_clipboard_state &s = state();
	out->clear();
	for(;;) {
		XEvent event;
		if(!wait_for({s.window(), PropertyNotify, s.atom(PASTE_PROPERTY), 0, 0}, &event)) {
			return false;
		}
		Atom type = None;
		std::string piece;
		if(!read_paste_property(&type, &piece)) {
			continue;
		}
		if(type != target) {
			return false;
		}
		if(piece.empty()) {
			return true;
		}
		out->append(piece);
	}
}

// Asks the selection's owner for its text as the target; false when it
// refuses, sends something else or does not answer in time.
bool request_selection_text(Atom selection, Atom target, std::string *out)
{
	x11_clipboard_state &s = state();
	Display *const display = s.display();
	const Window window = s.window();
	if(s.watched_window != window) {
		XWindowAttributes attributes;
		if(XGetWindowAttributes(display, window, &attributes)) {
			XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
		}
		s.watched_window = window;
	}
	const Atom property = s.atom(PASTE_PROPERTY);
	XDeleteProperty(display, window, property);
	XSync(display, False);
	XConvertSelection(display, selection, target, property, window, CurrentTime);
	// The server's own refusal, when nobody owns the selection, is here
	// after the round trip.
	XSync(display, False);

	XEvent event;
	if(!wait_for({window, SelectionNotify, selection, target, property}, &event) || event.xselection.property == None) {
		return false;
	}
	// The owner's notes of its writes so far are old news: only those after
	// the read below tell of the pieces of an incremental answer.
	drop_property_notes();
	Atom type = None;
	std::string data;
	if(!read_paste_property(&type, &data)) {
		return false;
	}
	if(type == s.atom(INCR)) {
		if(!read_incrementally(target, &data)) {
			return false;
		}
	} else if(type != target) {
		return false;
	}
	if(data.empty()) {
		return false;
	}
	*out = data.substr(0, data.find('\0'));
	return true;
}

// Answers another client's request for this program's selection.
void answer_request(const XSelectionRequestEvent &request)
{
	const x11_clipboard_state &s = state();
	Display *const display = s.display();
	if(request.owner != s.window() || (request.selection != XA_PRIMARY && request.selection != s.atom(CLIPBOARD))) {
		return;
	}
	XSelectionEvent answer = {};
	answer.type = SelectionNotify;
	answer.display = display;
	answer.requestor = request.requestor;
	answer.selection = request.selection;
	answer.target = request.target;
	answer.time = request.time;
	answer.property = None;
	// Old clients name no property: the answer goes into the property named
	// like the target, as the conventions of X prescribe.
	const Atom property = request.property == None ? request.target : request.property;
	const std::string &text = own_text(request.selection == XA_PRIMARY);
	if(request.target == s.atom(TARGETS)) {
		const Atom offered[] = {s.atom(TEXT), s.atom(COMPOUND_TEXT), s.atom(UTF8_STRING), s.atom(TARGETS)};
		XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
		                reinterpret_cast<const unsigned char *>(offered), 4);
		answer.property = property;
	} else if((request.target == s.atom(TEXT) || request.target == s.atom(COMPOUND_TEXT) ||
	           request.target == s.atom(UTF8_STRING)) &&
	          !text.empty()) {
		XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
		                reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
		answer.property = property;
	}
	XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&answer));
	XFlush(display);
}
} // namespace

x11_display_lock::x11_display_lock()
{
	x11_clipboard_state &s = state();
	if(++s.depth != 1) {
		return;
	}
	SDL_VERSION(&s.info.version);
	s.have_window = SDL_GetWMInfo(&s.info) > 0 && s.info.subsystem == SDL_SYSWM_X11 && s.display() && s.window() != 0 &&
	                s.info.info.x11.lock_func;
	if(!s.have_window) {
		return;
	}
	s.info.info.x11.lock_func();
	++s.times_taken;
	s.previous_handler = XSetErrorHandler(log_x_error);
	if(!s.atoms_interned) {
		XInternAtoms(s.display(), const_cast<char **>(ATOM_NAMES), ATOM_COUNT, False, s.atoms);
		s.atoms_interned = true;
	}
}

x11_display_lock::~x11_display_lock()
{
	x11_clipboard_state &s = state();
	if(--s.depth != 0 || !s.have_window) {
		return;
	}
	// The errors of this operation's requests arrive under its handler.
	XSync(s.display(), False);
	XSetErrorHandler(s.previous_handler);
	s.info.info.x11.unlock_func();
}

unsigned long x11_display_lock::times_taken()
{
	return state().times_taken;
}

void init_clipboard()
{
	// Setting a state empties SDL's whole event queue: only the first
	// editor may, so that input queued while a dialog rebuilds its editors
	// is not lost.
	if(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != SDL_ENABLE) {
		SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
	}
}

void copy_to_clipboard(const std::string &text, bool mouse_selection)
{
	if(text.empty()) {
		return;
	}
	x11_display_lock lock;
	const x11_clipboard_state &s = state();
	if(s.have_window) {
		const unsigned long largest = largest_property_bytes(s.display());
		if(text.size() > largest) {
			std::cerr << "Clipboard: a text of " << text.size() << " bytes is more than the X server takes in one "
			          << "request (" << largest << " bytes); nothing was copied" << std::endl;
			return;
		}
	}
	own_text(mouse_selection) = text;
	if(s.have_window) {
		XSetSelectionOwner(s.display(), mouse_selection ? XA_PRIMARY : s.atom(CLIPBOARD), s.window(), CurrentTime);
	}
}

void release_selections()
{
	for(const bool mouse_selection : {false, true}) {
		std::string &text = own_text(mouse_selection);
		if(text.empty()) {
			continue;
		}
		text.clear();
		x11_display_lock lock;
		const x11_clipboard_state &s = state();
		if(s.have_window) {
			XSetSelectionOwner(s.display(), mouse_selection ? XA_PRIMARY : s.atom(CLIPBOARD), None, CurrentTime);
		}
	}
}

std::string paste_from_clipboard(bool mouse_selection)
{
	const std::string &own = own_text(mouse_selection);
	if(!own.empty()) {
		return own;
	}
	x11_display_lock lock;
	const x11_clipboard_state &s = state();
	if(!s.have_window) {
		return std::string();
	}
	const Atom selection = mouse_selection ? XA_PRIMARY : s.atom(CLIPBOARD);
	for(const Atom target : {s.atom(UTF8_STRING), s.atom(COMPOUND_TEXT), s.atom(TEXT), Atom(XA_STRING)}) {
		std::string text;
		if(request_selection_text(selection, target, &text)) {
			return text;
		}
	}
	return std::string();
}

bool handle_system_event(const SDL_Event &event)
{
	if(event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
		return false;
	}
	const XEvent &x = event.syswm.msg->event.xevent;
	if(x.type != SelectionClear && x.type != SelectionRequest) {
		return false;
	}
	x11_display_lock lock;
	const x11_clipboard_state &s = state();
	if(!s.have_window) {
		return true;
	}
	if(x.type == SelectionClear) {
		if(x.xselectionclear.selection == s.atom(CLIPBOARD)) {
			clipboard_text().clear();
		} else if(x.xselectionclear.selection == XA_PRIMARY) {
			primary_text().clear();
		}
	} else {
		answer_request(x.xselectionrequest);
	}
	return true;
}

bool clipboard_has_mouse_area()
{
	return true;
}
