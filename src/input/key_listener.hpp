#pragma once
// Listeners that turn keys into numbered actions. One key with one exact
// modifier state has at most one action; an action may have many keys.

#include <map>
#include <vector>

#include <SDL.h>

#include "input/input.hpp"

namespace input
{
// The modifier bit of a modifier key (SDLK_NUMLOCK .. SDLK_MODE); 0 for
// every other key and for the modifier keys without a bit of their own.
int modifier_bit_of_key(int sym);

class key_listener : public listener
{
public:
	// Binds the key with exactly its modifier state, or, with
	// all_modifier_sides, with every left/right variant of the Shift, Alt,
	// Ctrl and Meta modifiers it holds (Ctrl+Shift is stored nine times).
	virtual void bind_key(int action, const SDL_keysym &key, bool all_modifier_sides);
	virtual void bind_key(int action, const SDLKey &key, const SDLMod &modifiers, bool all_modifier_sides);
	// True when a binding was removed.
	virtual bool unbind_action(int action);
	virtual bool unbind_key(const SDL_keysym &key);
	virtual void on_action_down(int action) = 0;
	virtual void on_action_up(int action) = 0;

	// A key-down fires the action bound to the exact modifier state; a
	// key-up releases every action of the key, whatever is held then.
	bool process_event(const SDL_Event &event, bool claimed) override;

	// Key symbol to modifier state to action.
	const std::map<int, std::map<int, int>> &bindings() const { return bindings_; }

private:
	std::map<int, std::map<int, int>> bindings_;
	void drop_empty_keys();
};

// Also records which actions are held.
class key_down_listener : public key_listener
{
public:
	using key_listener::bind_key;
	void bind_key(int action, const SDL_keysym &key, bool all_modifier_sides) override;
	bool unbind_action(int action) override;
	bool unbind_key(const SDL_keysym &key) override;
	// The action must be one of this listener's bindings.
	void on_action_down(int action) override;
	void on_action_up(int action) override;
	void reset() override;

	bool held(int action) const { return action >= 0 && action < int(held_.size()) && held_[action]; }

private:
	std::vector<bool> held_;
};
} // namespace input
