// The editor with the real code panel: opened on an object type's document,
// an edit is applied to the running game by the editor's own frame step.
#include "editor_dialogs/panel_setup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../editor/editor_fixture.hpp"
#include "code_panel_fixture.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor_dialogs/code_editor_dialog.hpp"

namespace
{
class EditorCodePanelGl : public EditorFixture
{
protected:
	void SetUp() override
	{
		EditorFixture::SetUp();
		with_text_font();
		load_panel_gui();
		// The factory table outlives a test and this one swaps its code entry, so the entry found
		// here is kept for TearDown to put back.
		saved_ = editor_panels::get_factories().code;
		// The text editor reads its time from now_, so time stands still until the test moves it
		// on. The lambda holds this fixture's pointer, which is why TearDown clears it.
		gui::text_editor_widget::ticks_source() = [this]() { return now_; };
	}
	void TearDown() override
	{
		gui::text_editor_widget::ticks_source() = nullptr;
		editor_panels::get_factories().code = saved_;
		EditorFixture::TearDown();
	}

	std::function<editor_panels::code_panel_ptr(editor &, const rect &)> saved_;
	unsigned now_ = 700000;
};

TEST_F(EditorCodePanelGl, AnEditTakesEffectWithinTheEditorsFrames)
{
	editor_dialogs::install_panels();
	level_file("code_room.cfg");
	editor *e = open("code_room.cfg");
	GTEST_ASSERT_TRUE(e);
	const editor_panels::code_panel_ptr panel = editor_panels::get_factories().code(*e, rect(580, 30, 620, 670));
	auto *dialog = dynamic_cast<code_editor_dialog *>(panel.get());
	GTEST_ASSERT_TRUE(dialog);
	e->set_code_panel(panel);
	const std::string path = *custom_object_type::get_object_path("hero.cfg");
	testing::internal::CaptureStderr();
	panel->load_file(path, true);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(panel->has_keyboard_focus());

	const std::string text = dialog->editor_widget()->text();
	const std::string::size_type at = text.find("collide_w: 10");
	GTEST_ASSERT_NE(at, std::string::npos);
	// The searched text "collide_w: 10" is 13 characters long, so at + 13 resumes right behind the
	// old value.
	dialog->editor_widget()->set_text(text.substr(0, at) + "collide_w: 12" + text.substr(at + 13), false);
	const unsigned changed = now_;
	std::string log;
	// Each pass moves the clock by 20 and runs one editor frame, so the edit has at most 300 / 20
	// = 15 frames to reach "Ok".
	while(dialog->error_label()->text() != "Ok" && now_ < changed + 300) {
		now_ += 20;
		testing::internal::CaptureStderr();
		e->process();
		log += testing::internal::GetCapturedStderr();
	}
	EXPECT_EQ(dialog->error_label()->text(), "Ok") << log;
	EXPECT_NE(log.find("RELOAD OBJECT: hero -> " + path), std::string::npos) << log;
	// The width is read from the loaded type, which shows that the edit got past the text box.
	EXPECT_EQ(custom_object_type::get("hero")->default_frame().collide_rect().w(), 12);
	e->set_code_panel(nullptr);
}
} // namespace
