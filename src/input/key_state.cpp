/*
 * Every read goes through keys(), which picks SDL's array or the text-fed buffer, so the release
 * latch, the bounds test and the mute work alike on both.
 */
#include "input/key_state.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/string_utils.hpp"

key_state::key_state() : use_buffer_(false), enabled_(true), wait_for_release_(false), key_count_(0)
{
	sdl_keys_ = SDL_GetKeyState(&key_count_);
	std::memset(buffer_, 0, sizeof(buffer_));
}

bool key_state::operator[](int key)
{
	const Uint8 *k = keys();
	if(wait_for_release_) {
		int up = 0;
		for(int i = 0; i != key_count_; ++i) {
			up += k[i] == 0;
		}
		// The whole array is counted, so one key still held, even one the caller never asks about,
		// keeps the latch on.
		if(up == key_count_) {
			wait_for_release_ = false;
		}
		return false;
	}
	if(key < 0 || key >= key_count_) {
		return false;
	}
	return (key == SDLK_ESCAPE || enabled_) && k[key] != 0;
}

void key_state::write_keys(std::string &out) const
{
	const Uint8 *k = keys();
	for(int i = 0; i != key_count_; ++i) {
		if(k[i]) {
			if(!out.empty()) {
				out += ",";
			}
			out += std::to_string(i);
		}
	}
}

void key_state::read_keys(const std::string &in)
{
	use_buffer_ = true;
	// The buffer has 512 entries; without this cut a larger SDL key count would carry later reads
	// past its end.
	if(key_count_ > BUFFER_SIZE) {
		key_count_ = BUFFER_SIZE;
	}
	std::memset(buffer_, 0, sizeof(buffer_));
	for(const std::string &item : split(in, ',', REMOVE_EMPTY | STRIP_SPACES)) {
		const long key = std::strtol(item.c_str(), nullptr, 10);
		if(key >= 0 && key < key_count_) {
			buffer_[key] = 1;
		}
	}
}
