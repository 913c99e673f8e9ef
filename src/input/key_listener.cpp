/*
 * Turns key events into actions through a table from key, then modifier mask, to action number. A
 * press must match both and goes to on_action_down; a release matches the key alone and goes to
 * on_action_up for every action bound to it. key_down_listener builds on this to remember which
 * actions are held.
 */
#include "input/key_listener.hpp"

#include "core/asserts.hpp"

#include <iterator>
#include <utility>

namespace input
{
namespace
{
// Left and right bits of each modifier pair, in the order they are expanded.
const int MODIFIER_PAIRS[4][2] = {
    {KMOD_LSHIFT, KMOD_RSHIFT}, {KMOD_LALT, KMOD_RALT}, {KMOD_LCTRL, KMOD_RCTRL}, {KMOD_LMETA, KMOD_RMETA}};

// Takes the first pair present in the mask and not yet expanded, and recurses with left only,
// right only and both; with no pair left it binds. Shift plus Ctrl thus gives 3 * 3 = 9 bindings.
// The variants still carry bits of the pair, so without its mark in expanded the recursion would
// not end.
void bind_every_side(key_listener &l, int action, SDL_keysym key, unsigned expanded)
{
	for(unsigned pair = 0; pair != 4; ++pair) {
		const int left = MODIFIER_PAIRS[pair][0], right = MODIFIER_PAIRS[pair][1];
		if((expanded & (1u << pair)) || !(key.mod & (left | right))) {
			continue;
		}
		for(int subset = 1; subset <= 3; ++subset) {
			SDL_keysym variant_key = key;
			variant_key.mod =
			    SDLMod((key.mod & ~(left | right)) | ((subset & 1) ? left : 0) | ((subset & 2) ? right : 0));
			bind_every_side(l, action, variant_key, expanded | (1u << pair));
		}
		return;
	}
	l.bind_key(action, key, false);
}
} // namespace

int modifier_bit_of_key(int sym)
{
	// Indexed by distance from SDLK_NUMLOCK, in the order of SDL's key codes; 0 marks keys given
	// no modifier bit.
	static const int bits[] = {KMOD_NUM,  KMOD_CAPS, 0,          KMOD_RSHIFT, KMOD_LSHIFT, KMOD_RCTRL, KMOD_LCTRL,
	                           KMOD_RALT, KMOD_LALT, KMOD_RMETA, KMOD_LMETA,  0,           0,          KMOD_MODE};
	return sym >= SDLK_NUMLOCK && sym <= SDLK_MODE ? bits[sym - SDLK_NUMLOCK] : 0;
}

void key_listener::bind_key(int action, const SDL_keysym &key, bool all_modifier_sides)
{
	if(all_modifier_sides) {
		bind_every_side(*this, action, key, 0);
		return;
	}
	unbind_key(key);
	bindings_[key.sym][key.mod] = action;
}

void key_listener::bind_key(int action, const SDLKey &key, const SDLMod &modifiers, bool all_modifier_sides)
{
	SDL_keysym k = {};
	k.sym = key;
	k.mod = modifiers;
	bind_key(action, k, all_modifier_sides);
}

// process_event claims the release of any key in the table, so a key left without actions has to
// go.
void key_listener::drop_empty_keys()
{
	for(auto it = bindings_.begin(); it != bindings_.end();) {
		it = it->second.empty() ? bindings_.erase(it) : std::next(it);
	}
}

bool key_listener::unbind_action(int action)
{
	bool removed = false;
	for(auto &key : bindings_) {
		for(auto it = key.second.begin(); it != key.second.end();) {
			if(it->second == action) {
				it = key.second.erase(it);
				removed = true;
			} else {
				++it;
			}
		}
	}
	drop_empty_keys();
	return removed;
}

bool key_listener::unbind_key(const SDL_keysym &key)
{
	bool removed = false;
	const auto k = bindings_.find(key.sym);
	if(k != bindings_.end()) {
		removed = k->second.erase(key.mod) != 0;
	}
	drop_empty_keys();
	return removed;
}

bool key_listener::process_event(const SDL_Event &event, bool claimed)
{
	if(event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
		return claimed;
	}
	if(claimed) {
		// Another listener took the key, perhaps its release, so held actions are dropped rather
		// than left stuck down.
		reset();
		return claimed;
	}
	const auto k = bindings_.find(event.key.keysym.sym);
	if(event.type == SDL_KEYDOWN) {
		if(k == bindings_.end()) {
			return false;
		}
		const auto m = k->second.find(event.key.keysym.mod);
		if(m == k->second.end()) {
			return false;
		}
		on_action_down(m->second);
		return true;
	}
	if(k == bindings_.end()) {
		return false;
	}
	// Copied: a handler may change the bindings.
	const std::map<int, int> actions = k->second;
	// The modifiers may be let go first: after Ctrl+S, a release of S with mask 0 must still end
	// the action.
	for(const auto &m : actions) {
		on_action_up(m.second);
	}
	return true;
}

void key_down_listener::bind_key(int action, const SDL_keysym &key, bool all_modifier_sides)
{
	key_listener::bind_key(action, key, all_modifier_sides);
	if(action < 0) {
		return;
	}
	// held_ is indexed by action number: action 5 needs six entries.
	if(action >= int(held_.size())) {
		held_.resize(action + 1, false);
	}
	held_[action] = false;
}

bool key_down_listener::unbind_action(int action)
{
	if(action >= 0 && action < int(held_.size())) {
		held_[action] = false;
	}
	return key_listener::unbind_action(action);
}

bool key_down_listener::unbind_key(const SDL_keysym &key)
{
	// Looked up before the base class erases the entry, which links the key to its action.
	const auto k = bindings().find(key.sym);
	if(k != bindings().end()) {
		const auto m = k->second.find(key.mod);
		if(m != k->second.end() && m->second >= 0 && m->second < int(held_.size())) {
			held_[m->second] = false;
		}
	}
	return key_listener::unbind_key(key);
}

void key_down_listener::on_action_down(int action)
{
	ASSERT_INDEX_INTO_VECTOR(action, held_);
	held_[action] = true;
}

void key_down_listener::on_action_up(int action)
{
	ASSERT_INDEX_INTO_VECTOR(action, held_);
	held_[action] = false;
}

void key_down_listener::reset()
{
	// Keeps the size, which the index checks in on_action_down and on_action_up rely on.
	held_.assign(held_.size(), false);
}
} // namespace input
