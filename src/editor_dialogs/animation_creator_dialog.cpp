#include "editor_dialogs/animation_creator_dialog.hpp"

namespace editor_dialogs
{
animation_creator_dialog::animation_creator_dialog(int x, int y, int w, int h, const variant &animations)
    : gui::dialog(x, y, w, h)
{
	if(animations.is_list()) {
		for(const variant &a : animations.as_list()) {
			animations_.push_back(a);
		}
	} else if(animations.is_map()) {
		animations_.push_back(animations);
	}
}

animation_creator_dialog::~animation_creator_dialog() = default;
} // namespace editor_dialogs
