#pragma once
// The animation creator: builds an object type's list of animations from
// image files. For now it only hands back the list it was given.

#include <vector>

#include "gui/dialog.hpp"
#include "values/variant.hpp"

namespace editor_dialogs
{
class animation_creator_dialog : public gui::dialog
{
public:
	// Given the position, the size and the animations (a list, one map or
	// null).
	animation_creator_dialog(int x, int y, int w, int h, const variant &animations);
	~animation_creator_dialog() override;

	// The animations, for the caller to take after the modal run.
	const std::vector<variant> &get_animations() const { return animations_; }

private:
	std::vector<variant> animations_;
};
} // namespace editor_dialogs
