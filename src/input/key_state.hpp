#pragma once
// A reader of the keyboard's state, indexed by SDL key symbol: SDL's live
// key array (what the events polled so far say), or a list of held keys read
// from text. A switch mutes every key but Escape; a latch reads every key as
// up until all keys have been released.

#include <string>

#include <SDL.h>

class key_state
{
public:
	key_state();

	// Whether the key is held. While waiting for release every read is
	// false; the read that finds every key up ends the wait (and is false
	// too). Keys outside the array read as up.
	bool operator[](int key);
	void set_enabled(bool enabled) { enabled_ = enabled; }
	void require_key_release() { wait_for_release_ = true; }

	// Appends the held keys' symbols, separated by ",".
	void write_keys(std::string &out) const;
	// From now on the keys are the ones listed ("32,276"); items that are not
	// key symbols are ignored, a word reads as 0.
	void read_keys(const std::string &in);

private:
	enum { BUFFER_SIZE = 512 };
	const Uint8 *keys() const { return use_buffer_ ? buffer_ : sdl_keys_; }

	Uint8 *sdl_keys_;
	Uint8 buffer_[BUFFER_SIZE];
	bool use_buffer_;
	bool enabled_;
	bool wait_for_release_;
	int key_count_;
};
