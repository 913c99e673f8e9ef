/*
 * Each call builds a new label that shares only the stored colour and size with the others.
 */
#include "gui/label_maker.hpp"

namespace gui
{
label_ptr label_maker::make(const std::string &text) const
{
	return label_ptr(new label(text, color_, size_));
}

label_ptr label_maker::make(const std::string &text, const std::string &tooltip) const
{
	const label_ptr result = make(text);
	result->set_tooltip(tooltip, 18);
	return result;
}
} // namespace gui
