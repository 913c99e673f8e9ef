/*
 * Builds a dialog around one static table of key buttons, indexed by control number. Making the
 * dialog refills the table from the current bindings, the notice scans it whenever it draws, and
 * the Back handler copies its keys to the controls. The table is shared, so making a second dialog
 * changes what the Back button of an earlier one stores.
 */
#include "ingame/controls_dialog.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/button.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/widget.hpp"
#include "ingame/draw_last_scene.hpp"
#include "input/controls.hpp"

namespace
{
const char *const FONT = "door_label";
const int FONT_SIZE = 2;
const int KEY_WIDTH = 70, KEY_HEIGHT = 60;
const int BACK_WIDTH = 230, BACK_HEIGHT = 60;

std::vector<gui::key_button_ptr> &buttons()
{
	static std::vector<gui::key_button_ptr> table;
	return table;
}

gui::widget_ptr text(const std::string &s)
{
	return new gui::graphical_font_label(translate(s), FONT, FONT_SIZE);
}

// Shown while two controls share a key: the binding is allowed, but it is
// rarely meant.
class shared_key_notice : public gui::widget
{
public:
	explicit shared_key_notice(gui::widget_ptr label) : label_(std::move(label))
	{
		set_dim(label_->width(), label_->height());
	}

	// The label is held here and not added to the dialog, so it has to be moved along with the
	// notice.
	void set_loc(int x, int y) override
	{
		widget::set_loc(x, y);
		label_->set_loc(x, y);
	}

private:
	void handle_draw() const override
	{
		std::set<SDLKey> keys;
		for(const gui::key_button_ptr &b : buttons()) {
			// insert yields false for a key already in the set, so the first repeat draws the
			// label once and ends the scan.
			if(!keys.insert(b->get_key()).second) {
				label_->draw();
				return;
			}
		}
	}

	gui::widget_ptr label_;
};
} // namespace

const std::vector<gui::key_button_ptr> &controls_dialog_buttons()
{
	return buttons();
}

boost::intrusive_ptr<gui::dialog> make_controls_dialog()
{
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	const bool low = vh < 481;
	const boost::intrusive_ptr<gui::dialog> d(new gui::dialog(200, low ? 10 : 60, vw - 400, low ? vh - 20 : vh - 120));
	d->set_background_frame("empty_window");
	d->set_draw_background_fn(draw_last_scene);

	std::vector<gui::key_button_ptr> &table = buttons();
	// Without this the buttons of an earlier dialog would keep the low indices, and Back would
	// store their keys.
	table.clear();
	for(int i = 0; i < controls::NUM_CONTROLS; ++i) {
		table.emplace_back(new gui::key_button(controls::get_keycode(i), 1));
		table.back()->set_dim(KEY_WIDTH, KEY_HEIGHT);
	}
	const gui::widget_ptr directions = text("Directions"), jump = text("Jump"), grab = text("Grab"),
	                      attack = text("Attack");
	// A plain pointer, because the dialog holds the button and the button its handler: a counted
	// pointer in the handler would close a cycle and keep the dialog from being freed.
	gui::dialog *const dp = d.get();
	const gui::widget_ptr back(new gui::button(
	    text("Back"),
	    [dp] {
		    for(int i = 0; i < controls::NUM_CONTROLS; ++i) {
			    controls::set_keycode(i, buttons()[i]->get_key());
		    }
		    dp->close();
	    },
	    gui::button::BUTTON_STYLE_DEFAULT, gui::button::BUTTON_SIZE_DOUBLE_RESOLUTION));
	back->set_dim(BACK_WIDTH, BACK_HEIGHT);

	const int w = d->width(), h = d->height(), p = d->padding();
	const int bw = table[controls::CONTROL_UP]->width(), bh = table[controls::CONTROL_UP]->height();
	const int lh = directions->height();
	// Three columns of width bw with gaps of p, centred as a whole: with w 624, bw 70 and p 10,
	// left is 312 - 105 - 10 = 197 and centre is 277, which is 197 + 70 + 10.
	const int left = static_cast<int>(w / 2 - 1.5 * bw - p);
	const int centre = w / 2 - bw / 2;
	const int y0 = (h - 4 * bh - 2 * lh - 7 * p) / 2;
	const int y1 = y0 + lh + 2 * bh + 5 * p;
	using gui::dialog;
	d->add_widget(directions, left, y0, dialog::MOVE_DOWN);
	d->add_widget(table[controls::CONTROL_UP], centre, y0 + lh + p, dialog::MOVE_DOWN);
	d->add_widget(table[controls::CONTROL_LEFT], left, y0 + lh + bh + 2 * p, dialog::MOVE_RIGHT);
	// Added without coordinates, so its place follows from the widget before it: left, down and
	// right must be added in this order.
	d->add_widget(table[controls::CONTROL_DOWN], dialog::MOVE_RIGHT);
	d->add_widget(table[controls::CONTROL_RIGHT], dialog::MOVE_DOWN);
	d->add_widget(jump, left, y1, dialog::MOVE_DOWN);
	d->add_widget(table[controls::CONTROL_JUMP], dialog::MOVE_DOWN);
	d->add_widget(grab, centre, y1, dialog::MOVE_DOWN);
	d->add_widget(table[controls::CONTROL_GRAB], dialog::MOVE_DOWN);
	d->add_widget(attack, w / 2 + bw / 2 + p, y1, dialog::MOVE_DOWN);
	d->add_widget(table[controls::CONTROL_ATTACK], dialog::MOVE_DOWN);
	const int back_y = y1 + jump->height() + table[controls::CONTROL_JUMP]->height() + 3 * p;
	d->add_widget(back, w / 2 - BACK_WIDTH / 2, back_y, dialog::MOVE_DOWN);
	const gui::widget_ptr notice(new shared_key_notice(text("Keys shared")));
	// A notice wider than the dialog would get a negative x; the padding is the least it can have.
	d->add_widget(notice, std::max(p, w / 2 - notice->width() / 2), back_y + BACK_HEIGHT + p / 2, dialog::MOVE_DOWN);
	return d;
}

void show_controls_dialog()
{
	make_controls_dialog()->show_modal();
}
