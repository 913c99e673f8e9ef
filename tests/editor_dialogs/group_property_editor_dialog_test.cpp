/*
 * Follows the grouping panel from empty to offering its button and back. set_group() decides
 * whether the button exists, while the clicks act on the level's selection and the editor's
 * history, so the test sets up both the group and the selection. Groups are counted in each level
 * of the editor's list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_dialogs/group_property_editor_dialog.hpp"
#include "gui/button.hpp"
#include "panel_fixture.hpp"

using editor_dialogs::group_property_editor_dialog;

namespace
{
int count_of(const std::string &text, const std::string &part)
{
	int n = 0;
	// Searching on from at + 1 counts overlapping matches too: "aa" is found twice in "aaa".
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		++n;
	}
	return n;
}
} // namespace

class GroupPanelGl : public PanelFixture
{
};

TEST_F(GroupPanelGl, TheButtonIsOfferedForObjectsAndEachClickIsOneGroupingStep)
{
	editor *e = opened("grouping.cfg");
	level &shown = e->get_level();
	shown.editor_clear_selection();

	testing::internal::CaptureStderr();
	boost::intrusive_ptr<group_property_editor_dialog> panel = editor_dialogs::make_group_property_editor_dialog(*e);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(panel->children().empty());
	EXPECT_EQ(panel->width(), 160);
	EXPECT_EQ(panel->height(), 440);

	const std::vector<entity_ptr> both = {shown.get_entity_by_label("hero"), shown.get_entity_by_label("box")};
	testing::internal::CaptureStderr();
	panel->set_group(both);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(count_of(err, "ADD BUTTON\n"), 1) << err;
	ASSERT_EQ(panel->children().size(), 1u);
	const gui::button &b = dynamic_cast<const gui::button &>(*panel->children()[0]);
	EXPECT_EQ(b.x(), 10);
	EXPECT_EQ(b.y(), 10);

	// Two clicks, two new groups in every level, two steps of the history.
	for(const entity_ptr &o : both) {
		shown.editor_select_object(o);
	}
	std::vector<size_t> groups;
	for(const level_ptr &l : e->get_level_list()) {
		groups.push_back(l->groups().size());
	}
	const unsigned before = e->history_position();
	for(int n = 0; n != 2; ++n) {
		// The button's position is relative to the panel, so the panel's own corner is added to
		// reach its middle on the screen.
		click(*panel, panel->x() + b.x() + b.width() / 2, panel->y() + b.y() + b.height() / 2);
	}
	for(size_t n = 0; n != groups.size(); ++n) {
		EXPECT_EQ(e->get_level_list()[n]->groups().size(), groups[n] + 2) << n;
	}
	EXPECT_NE(e->history_position(), before);
	e->undo_command();
	e->undo_command();
	// Two undos lead back exactly to the start only if each click added a single step.
	EXPECT_EQ(e->history_position(), before);

	panel->set_group({});
	EXPECT_TRUE(panel->children().empty());
}
