#pragma once
// Window events on their way to whatever shows on screen.
//
// Everything that receives events is a listener: it is handed each event
// with a flag saying whether somebody asked before it claimed the event, and
// answers whether it claims it. Every listener is handed every event; a claim
// only tells those asked later that the event is taken. Containers hand
// events to their listeners, the last registered first, and accept listeners
// being added or removed while they dispatch (the change takes effect when
// the outermost dispatch of that container ends). A pump is a container that
// drains the window's event queue; modal loops run one per frame.
//
// Everything here runs on the main thread, which owns the event queue.

#include <functional>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

union SDL_Event;

namespace input
{
class listener : public virtual game_logic::formula_callable
{
public:
	~listener() override;

	// True when this listener claims the event. claimed is true when a
	// listener asked earlier claimed it.
	virtual bool process_event(const SDL_Event &event, bool claimed) = 0;
	// Forgets half-finished input (a drag, a press, held keys).
	virtual void reset();

	// A plain listener shows scripts nothing: null for every name.
	variant get_value(const std::string &key) const override;
};

typedef boost::intrusive_ptr<listener> listener_ptr;

class listener_container : public virtual listener
{
public:
	~listener_container() override;

	bool process_event(const SDL_Event &event, bool claimed) override;
	// Resets the registered listeners, first registered first.
	void reset() override;

	// Keeps one reference per call; registering twice dispatches twice.
	void register_listener(listener_ptr l);
	// Registers without a reference: the caller keeps l alive while it is
	// registered.
	void register_listener_internal(listener *l);
	// Undoes one registration. While dispatching, l is kept alive until the
	// dispatch ends and still receives the current event.
	void deregister_listener(listener_ptr l);

private:
	// Number of process_event calls of this container now running.
	int dispatch_depth_ = 0;
	std::vector<listener_ptr> kept_;
	// Registration order; dispatch walks it from the back.
	std::vector<listener *> listeners_;
	// Changes made while dispatching, applied when the depth returns to 0.
	std::vector<listener *> pending_additions_;
	std::vector<listener *> pending_removals_;
	std::vector<listener_ptr> released_while_dispatching_;

	void apply_pending();
	friend struct dispatch_scope;
};

// The user code of the event that asks the loop polling the queue next to
// reset its listeners (posted by a finished pump).
const int RESET_REQUEST_CODE = 2;

class pump : private listener_container
{
public:
	pump();
	// Posts one reset request, ahead of any events still queued, so that
	// the loop underneath forgets input that was half done when this one
	// took over before it reads them.
	~pump() override;

	// Drains the event queue, or, given `wanted`, takes events only while it
	// answers true (a modal dialog's, while the dialog is open): the events
	// after the one that closed it stay queued for whoever reads next. False
	// once a quit request was seen (then and on every later call, without
	// polling): the request is put back on the queue for the loop underneath.
	bool process(const std::function<bool()> &wanted = nullptr);

	using listener_container::deregister_listener;
	using listener_container::register_listener;
	using listener_container::register_listener_internal;

private:
	bool quit_ = false;
};

// The mouse buttons held now, as SDL_GetMouseState's mask.
int held_mouse_buttons();
// What held_mouse_buttons() answers instead of SDL_GetMouseState, when set:
// tests make up the buttons here.
std::function<int()> &mouse_button_state();
} // namespace input
