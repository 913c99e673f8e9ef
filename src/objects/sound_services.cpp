/*
 * Gives play_sound an empty body, so every call returns without effect.
 */
#include "objects/sound_services.hpp"

void play_sound(const std::string &, const void *, float) {}
