#include "input/input.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>

#include <SDL.h>
#include <SDL_syswm.h>

#include "values/variant.hpp"

namespace input
{
namespace
{
// Puts the event at the head of the window's queue, before the events
// waiting there, which keep their order. A window-manager event points at
// its message in SDL's own ring, which the events put back overwrite: the
// messages are copied out first (SDL copies them in again).
void push_in_front(SDL_Event event)
{
	const int MOST_QUEUED = 128;
	std::vector<SDL_Event> waiting(MOST_QUEUED);
	const int n = std::max(0, SDL_PeepEvents(waiting.data(), MOST_QUEUED, SDL_GETEVENT, SDL_ALLEVENTS));
	waiting.resize(size_t(n));
	std::vector<SDL_SysWMmsg> messages(waiting.size());
	for(size_t i = 0; i != waiting.size(); ++i) {
		if(waiting[i].type == SDL_SYSWMEVENT && waiting[i].syswm.msg) {
			messages[i] = *waiting[i].syswm.msg;
			waiting[i].syswm.msg = &messages[i];
		}
	}
	SDL_PushEvent(&event);
	for(SDL_Event &e : waiting) {
		SDL_PushEvent(&e);
	}
}

template <typename T> bool erase_first(std::vector<T *> &v, const T *item)
{
	const auto it = std::find(v.begin(), v.end(), item);
	if(it == v.end()) {
		return false;
	}
	v.erase(it);
	return true;
}
} // namespace

// Counts one running dispatch; the depth comes down even when a listener
// throws.
struct dispatch_scope {
	explicit dispatch_scope(listener_container &c) : c_(c) { ++c_.dispatch_depth_; }
	~dispatch_scope() { --c_.dispatch_depth_; }
	listener_container &c_;
};

listener::~listener() {}

void listener::reset() {}

variant listener::get_value(const std::string &) const
{
	return variant();
}

listener_container::~listener_container() {}

bool listener_container::process_event(const SDL_Event &event, bool claimed)
{
	{
		const dispatch_scope scope(*this);
		for(std::size_t i = listeners_.size(); i-- > 0;) {
			claimed = listeners_[i]->process_event(event, claimed) || claimed;
		}
	}
	if(dispatch_depth_ == 0) {
		apply_pending();
	}
	return claimed;
}

void listener_container::apply_pending()
{
	for(listener *l : pending_removals_) {
		erase_first(listeners_, l);
	}
	pending_removals_.clear();
	listeners_.insert(listeners_.end(), pending_additions_.begin(), pending_additions_.end());
	pending_additions_.clear();
	// Last: dropping a reference may destroy a listener, which may in turn
	// deregister from this container.
	std::vector<listener_ptr> released;
	released.swap(released_while_dispatching_);
}

void listener_container::reset()
{
	for(listener *l : listeners_) {
		l->reset();
	}
}

void listener_container::register_listener(listener_ptr l)
{
	kept_.push_back(l);
	register_listener_internal(l.get());
}

void listener_container::register_listener_internal(listener *l)
{
	if(dispatch_depth_ == 0) {
		listeners_.push_back(l);
	} else if(!erase_first(pending_removals_, l)) {
		pending_additions_.push_back(l);
	}
}

void listener_container::deregister_listener(listener_ptr l)
{
	if(dispatch_depth_ == 0) {
		erase_first(listeners_, l.get());
	} else {
		if(!erase_first(pending_additions_, l.get())) {
			pending_removals_.push_back(l.get());
		}
		released_while_dispatching_.push_back(l);
	}
	const auto it = std::find(kept_.begin(), kept_.end(), l);
	if(it != kept_.end()) {
		kept_.erase(it);
	}
}

pump::pump() {}

pump::~pump()
{
	SDL_Event event = {};
	event.type = SDL_USEREVENT;
	event.user.type = SDL_USEREVENT;
	event.user.code = RESET_REQUEST_CODE;
	event.user.data1 = nullptr;
	event.user.data2 = nullptr;
	// Ahead of the events this pump left: the loop underneath forgets what
	// was half done before it takes them.
	push_in_front(event);
}

bool pump::process(const std::function<bool()> &wanted)
{
	SDL_Event event;
	while(!quit_) {
		if((wanted && !wanted()) || !SDL_PollEvent(&event)) {
			return true;
		}
		if(event.type == SDL_QUIT) {
			quit_ = true;
			SDL_PushEvent(&event);
			process_event(event, true);
		} else if(event.type == SDL_USEREVENT && event.user.code == RESET_REQUEST_CODE) {
			reset();
		} else {
			process_event(event, false);
		}
	}
	return false;
}
int held_mouse_buttons()
{
	return mouse_button_state() ? mouse_button_state()() : int(SDL_GetMouseState(nullptr, nullptr));
}

std::function<int()> &mouse_button_state()
{
	static std::function<int()> state;
	return state;
}
} // namespace input
