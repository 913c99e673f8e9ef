#pragma once
// Stamps out labels in one colour and size.

#include <string>

#include <SDL.h>

#include "gui/label.hpp"

namespace gui
{
class label_maker
{
public:
	label_maker(const SDL_Color &color, int size) : color_(color), size_(size) {}

	label_ptr make(const std::string &text) const;
	// With a tooltip in font size 18.
	label_ptr make(const std::string &text, const std::string &tooltip) const;

private:
	SDL_Color color_;
	int size_;
};
} // namespace gui
