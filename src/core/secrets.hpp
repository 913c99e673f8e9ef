#pragma once
// Texts that must never reach a log: the player's password and the like.
// Every error report passes through redact_secrets before it is printed or
// handed to a catcher, so a secret that ends up inside a failing value's
// text is shown as "(password hidden)" instead.

#include <string>

// Registers a secret; an empty text is ignored. A later registration under
// the same slot replaces the earlier one.
void set_secret(const std::string &slot, const std::string &text);

// The text with every registered secret replaced.
std::string redact_secrets(std::string text);
