/*
 * Builds the pause menu, runs it modally and turns the way it ended into a result. Each closing
 * button and the quit handler go through end_pause_dialog, which stores a value through the
 * caller's pointer and closes the dialog. The sliders act on the volumes directly and leave the
 * result alone. The layout is one column, or two on low screens, with sizes worked out to match
 * the widgets added later.
 */
#include "ingame/pause_game_dialog.hpp"

#include "audio/sound.hpp"
#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/button.hpp"
#include "gui/dialog.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/slider.hpp"
#include "gui/widget.hpp"
#include "ingame/controls_dialog.hpp"
#include "ingame/draw_last_scene.hpp"

#include <string>

namespace
{
const char *const FONT = "door_label";
const int FONT_SIZE = 2;
const int SLIDER_WIDTH = 200;
const int BUTTON_WIDTH = 232, BUTTON_HEIGHT = 50;
const int MARGIN = 40;
// The second column of the low-screen layout: 40 + 232 + 20.
const int SECOND_COLUMN = MARGIN + BUTTON_WIDTH + 20;

// The handlers keep this result pointer, so what it points to has to live as long as the dialog
// can call them.
void end_pause_dialog(gui::dialog *d, PAUSE_GAME_RESULT *result, PAUSE_GAME_RESULT value)
{
	*result = value;
	d->close();
}

gui::widget_ptr text(const std::string &s)
{
	return new gui::graphical_font_label(translate(s), FONT, FONT_SIZE);
}

gui::widget_ptr menu_button(const std::string &s, boost::function<void()> onclick,
                            gui::button::BUTTON_STYLE style = gui::button::BUTTON_STYLE_NORMAL)
{
	gui::widget_ptr b = new gui::button(text(s), onclick, style, gui::button::BUTTON_SIZE_DOUBLE_RESOLUTION);
	b->set_dim(BUTTON_WIDTH, BUTTON_HEIGHT);
	return b;
}
} // namespace

boost::intrusive_ptr<gui::dialog> make_pause_game_dialog(PAUSE_GAME_RESULT *result)
{
	const gui::widget_ptr music_label = text("Music Volume:");
	// The slider starts at the volume now in force, and its callback applies each new value
	// without a confirming step.
	const gui::widget_ptr music_slider = new gui::slider(
	    SLIDER_WIDTH, [](double v) { sound::set_music_volume(float(v)); }, sound::get_music_volume());
	const gui::widget_ptr sound_label = text("Sound Volume:");
	const gui::widget_ptr sound_slider = new gui::slider(
	    SLIDER_WIDTH, [](double v) { sound::set_sound_volume(float(v)); }, sound::get_sound_volume());

	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	const bool two_columns = vh < 600;
	const int rows = music_label->height() + music_slider->height();
	// One column is 40 + 232 + 40 = 312 wide; two are 40 + 232 + 20 + 232 + 40 = 564.
	const int w = two_columns ? 564 : 312;
	// One column holds two volume groups of rows + 4 + 36, four buttons of 50 with three gaps of
	// 20, and 80 of margins: 2 * rows + 420. Two columns need one group, two buttons with one gap
	// and the margins: rows + 240. A change to a padding or button size below has to be carried
	// over here.
	const int h = two_columns ? rows + 240 : 2 * (rows + 210);
	// Clearing the lowest bit makes the corner even: with vw 1366, 683 - 156 = 527 becomes 526.
	const boost::intrusive_ptr<gui::dialog> d(new gui::dialog((vw / 2 - w / 2) & ~1, (vh / 2 - h / 2) & ~1, w, h));
	d->set_padding(20);
	d->set_background_frame("empty_window");
	d->set_draw_background_fn(draw_last_scene);

	// The handlers capture this raw pointer because the dialog keeps the widgets that hold them: a
	// counted pointer would form a cycle and the dialog would never be freed.
	gui::dialog *const dp = d.get();
	const gui::widget_ptr resume = menu_button("Resume", [=] { end_pause_dialog(dp, result, PAUSE_GAME_RESUME); });
	// Opens on top of this menu and stores no result, so the pause menu is still there afterwards.
	const gui::widget_ptr controls = menu_button("Controls...", show_controls_dialog);
	const gui::widget_ptr titlescreen =
	    menu_button("Return to Titlescreen", [=] { end_pause_dialog(dp, result, PAUSE_GAME_TITLESCREEN); });
	const gui::widget_ptr exit_game = menu_button(
	    "Exit Game", [=] { end_pause_dialog(dp, result, PAUSE_GAME_EXIT); }, gui::button::BUTTON_STYLE_DEFAULT);

	// The padding in force when a widget goes in is the gap below it.
	d->set_padding(4);
	// An explicit position starts a column; widgets added without one follow below it.
	d->add_widget(music_label, MARGIN, MARGIN);
	d->set_padding(36);
	d->add_widget(music_slider);
	if(!two_columns) {
		d->set_padding(4);
		d->add_widget(sound_label);
		d->set_padding(36);
		d->add_widget(sound_slider);
		d->set_padding(20);
		d->add_widget(resume).add_widget(controls).add_widget(titlescreen).add_widget(exit_game);
	} else {
		d->set_padding(20);
		d->add_widget(resume).add_widget(controls);
		d->set_padding(4);
		// Back to the top margin, so the sound group stands level with the music group.
		d->add_widget(sound_label, SECOND_COLUMN, MARGIN);
		d->set_padding(36);
		d->add_widget(sound_slider);
		d->set_padding(20);
		d->add_widget(titlescreen).add_widget(exit_game);
	}
	// Closing the window gives the same result as the exit button.
	d->set_on_quit([=] { end_pause_dialog(dp, result, PAUSE_GAME_EXIT); });
	return d;
}

PAUSE_GAME_RESULT show_pause_game_dialog()
{
	// The value that stands when the dialog ends without a handler having stored one.
	PAUSE_GAME_RESULT result = PAUSE_GAME_EXIT;
	// Declared after result and so destroyed before it, which keeps the stored pointer valid for
	// the dialog's whole life.
	const boost::intrusive_ptr<gui::dialog> d = make_pause_game_dialog(&result);
	d->show_modal();
	// A cancelled menu with nothing else chosen means resume; a stored titlescreen choice is kept.
	if(d->cancelled() && result == PAUSE_GAME_EXIT) {
		result = PAUSE_GAME_RESUME;
	}
	return result;
}
