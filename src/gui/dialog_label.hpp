#pragma once
// A label that reveals its text a number of bytes at a time ("progress")
// while keeping the size of the whole text, so that the layout around it
// stays still as the text appears. Nothing advances the progress but its
// owner or a script.

#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

#include <string>

namespace gui
{
class dialog_label : public label
{
public:
	// Shows nothing until the progress is raised.
	dialog_label(const std::string &text, const SDL_Color &color, int size);
	dialog_label(const variant &document, game_logic::formula_callable *environment);

	// The number of bytes shown; the whole text from its length in bytes on.
	void set_progress(int progress);
	int progress() const { return progress_; }

	// "progress"; the label's otherwise.
	variant get_value(const std::string &key) const override;
	// "progress", then every key to the label.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void rebuild_texture() override;

private:
	int progress_ = 0;
};
} // namespace gui
