// The animation creator over an 800 x 600 window, in a scratch game folder
// whose top module lies at "modules/m/"; its modal runs, choosers and
// prompts are answered by events queued before the run.
#include "editor_dialogs/animation_creator_dialog.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../gui/text_widget_fixture.hpp"
#include "code_panel_fixture.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "graphics/bitmap_font.hpp"
#include "gui/button.hpp"
#include "gui/checkbox.hpp"
#include "gui/grid.hpp"
#include "gui/gui_services.hpp"
#include "gui/label.hpp"
#include "support/sdl_events.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"

namespace
{
using editor_dialogs::animation_creator_dialog;
typedef boost::intrusive_ptr<animation_creator_dialog> creator_ptr;

const int W = 800, H = 600;

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

std::string json_of(const std::vector<variant> &list)
{
	std::vector<variant> copy = list;
	return variant(&copy).write_json(false);
}

class AnimationCreatorGl : public code_panel_fixture
{
protected:
	void SetUp() override
	{
		code_panel_fixture::SetUp();
		GTEST_ASSERT_TRUE(gl_window::set_mode(W, H));
		module::loaded_modules().front().base_path[0] = "modules/m/";
		gui_section::get(
		    json::parse(R"({"id": "dropdown_button", "rect": [16, 16, 27, 23], "image": "images/gui_64x64.png"})"));
		framed_gui_element::init(json::parse(R"({"framed_gui_element": [{"id": "empty_window",
			"rect": [0, 0, 63, 63], "corner_height": 8, "image": "images/gui_64x64.png"}]})"));
		graphical_font::init(json::parse("{font: [{id: 'door_label', texture: 'font_sheet.png', kerning: 0, "
		                                 "chars: [{chars: 'b', rect: [0, 0, 7, 7]}]}]}"));
		test_support::drain_found_quit();
		old_scene_hook_ = gui_services::instance().draw_last_scene;
		gui_services::instance().draw_last_scene = [this] { frame(); };
	}
	void TearDown() override
	{
		gui_services::instance().draw_last_scene = old_scene_hook_;
		test_support::drain_found_quit();
		code_panel_fixture::TearDown();
	}

	creator_ptr creator(const std::string &animations = "null")
	{
		return creator_ptr(new animation_creator_dialog(0, 0, W, H, doc(animations)));
	}

	// The grids of the dialog, in order: destination, list, editor, buttons.
	static const gui::grid &grid(const gui::dialog &d, int index)
	{
		int seen = 0;
		for(const gui::widget_ptr &w : d.children()) {
			if(const gui::grid *g = dynamic_cast<const gui::grid *>(w.get())) {
				// The editor grid is drawn last (zorder 1) but built third.
				if(seen++ == (index == 2 ? 3 : index == 3 ? 2 : index)) {
					return *g;
				}
			}
		}
		throw std::runtime_error("no such grid");
	}
	static std::string text_of(const gui::widget_ptr &w)
	{
		if(const gui::label *l = dynamic_cast<const gui::label *>(w.get())) {
			return l->text();
		}
		if(const gui::button *b = dynamic_cast<const gui::button *>(w.get())) {
			return text_of(b->label());
		}
		return "";
	}
	// The list's rows after the header, "id|image|area" each, joined by " / ".
	static std::string list_rows(const gui::dialog &d)
	{
		const std::vector<gui::widget_ptr> &cells = grid(d, 1).cells();
		std::string out;
		for(size_t i = 3; i + 2 < cells.size(); i += 3) {
			out += (out.empty() ? "" : " / ") + text_of(cells[i]) + "|" + text_of(cells[i + 1]) + "|" +
			       text_of(cells[i + 2]);
		}
		return out;
	}
	// The keys of the editor's value rows, joined by blanks.
	static std::string value_rows(const gui::dialog &d)
	{
		const std::vector<gui::widget_ptr> &cells = grid(d, 2).cells();
		std::string out;
		for(size_t i = 6; i + 2 < cells.size(); i += 3) {
			out += (out.empty() ? "" : " ") + text_of(cells[i]);
		}
		return out;
	}
	// The text editor (column 1) or slider (column 2) of a value row.
	template <typename T> static boost::intrusive_ptr<T> row_cell(const gui::dialog &d, const std::string &key, int col)
	{
		const std::vector<gui::widget_ptr> &cells = grid(d, 2).cells();
		for(size_t i = 6; i + 2 < cells.size(); i += 3) {
			if(text_of(cells[i]) == key) {
				return boost::intrusive_ptr<T>(dynamic_cast<T *>(cells[i + size_t(col)].get()));
			}
		}
		return nullptr;
	}
	static gui::text_editor_widget_ptr row_editor(const gui::dialog &d, const std::string &key)
	{
		return row_cell<gui::text_editor_widget>(d, key, 1);
	}
	static gui::slider_ptr row_slider(const gui::dialog &d, const std::string &key)
	{
		return row_cell<gui::slider>(d, key, 2);
	}
	static gui::dropdown_widget *id_box(const gui::dialog &d)
	{
		return dynamic_cast<gui::dropdown_widget *>(grid(d, 2).cells().at(1).get());
	}

	// The middle of the widget whose text is given, in a dialog at (dx, dy),
	// searched through its grids.
	static bool centre_of(const gui::dialog &d, const std::string &text, int *x, int *y, int dx = 0, int dy = 0)
	{
		for(const gui::widget_ptr &w : d.children()) {
			const gui::grid *g = dynamic_cast<const gui::grid *>(w.get());
			for(const gui::widget_ptr &cell : g ? g->cells() : std::vector<gui::widget_ptr>{w}) {
				if(cell && text_of(cell) == text) {
					*x = dx + (g ? g->x() : 0) + cell->x() + cell->width() / 2;
					*y = dy + (g ? g->y() : 0) + cell->y() + cell->height() / 2;
					return true;
				}
			}
		}
		return false;
	}
	static void push_click(int x, int y)
	{
		test_support::push_event(text_widget_fixture::press(x, y));
		test_support::push_event(text_widget_fixture::release(x, y));
	}
	static void push_click_on(const gui::dialog &d, const std::string &text)
	{
		int x = 0, y = 0;
		ASSERT_TRUE(centre_of(d, text, &x, &y)) << text;
		push_click(x, y);
	}
	static void push_key(SDLKey sym, char c = 0)
	{
		SDL_Event e = test_support::key_event(sym);
		e.key.keysym.unicode = Uint16(c);
		test_support::push_event(e);
	}
	// A chooser's answer: the path typed into its editor (after `erase`
	// backspaces) and confirmed, a press beside it, and Enter for "OK".
	static void push_chooser_answer(const std::string &path, double at, int erase = 0)
	{
		for(int i = 0; i != erase; ++i) {
			push_key(SDLK_BACKSPACE);
		}
		for(char c : path) {
			push_key(SDLKey(c), c);
		}
		push_key(SDLK_RETURN);
		push_click(int(W * at) + 5, int(H * at) + 5);
		push_key(SDLK_RETURN);
	}
	// A press on a button of the prompt of that message that the dialog
	// opens next.
	static void push_prompt_answer(const std::string &message, const std::vector<std::string> &buttons,
	                               const std::string &answer)
	{
		int choice = -1;
		const boost::intrusive_ptr<gui::dialog> p =
		    animation_creator_dialog::make_prompt(message, buttons, W, H, &choice);
		int x = 0, y = 0;
		ASSERT_TRUE(centre_of(*p, answer, &x, &y, p->x(), p->y())) << answer;
		push_click(x, y);
	}
	// Runs the dialog as a user would: each frame of whichever dialog is up
	// (the creator, a chooser or a prompt) queues the events of the next
	// step, so that each dialog sees only its own. A run that outlives its
	// steps is ended by a quit request.
	typedef std::vector<std::function<void()>> steps;
	void run(animation_creator_dialog &d, const steps &s)
	{
		play(d, s, [&d] { d.show_modal(); });
	}
	// The same for an operation of the dialog that opens choosers or prompts.
	void play(animation_creator_dialog &d, const steps &s, const std::function<void()> &operation)
	{
		steps_ = s;
		next_ = 0;
		idle_ = 0;
		d.set_draw_background_fn([this] { frame(); });
		testing::internal::CaptureStderr();
		operation();
		log_ = testing::internal::GetCapturedStderr();
		test_support::drain_found_quit();
		EXPECT_EQ(next_, steps_.size()) << log_;
		EXPECT_LT(idle_, IDLE_FRAMES) << "the run outlived its steps";
	}
	void frame()
	{
		if(next_ < steps_.size()) {
			steps_[next_++]();
		} else if(++idle_ == IDLE_FRAMES) {
			test_support::push_event(test_support::quit_event());
		}
	}
	static std::function<void()> click_on(const gui::dialog &d, const std::string &text)
	{
		return [&d, text] { push_click_on(d, text); };
	}
	static std::function<void()> key(SDLKey sym)
	{
		return [sym] { push_key(sym); };
	}
	static std::function<void()> chooser_answer(const std::string &path, double at, int erase = 0)
	{
		return [path, at, erase] { push_chooser_answer(path, at, erase); };
	}
	static std::function<void()> prompt_answer(const std::string &message, const std::vector<std::string> &buttons,
	                                           const std::string &answer)
	{
		return [=] { push_prompt_answer(message, buttons, answer); };
	}
	static constexpr int IDLE_FRAMES = 100;
	test_support::temp_dir outside_;
	std::string log_;
	steps steps_;
	size_t next_ = 0;
	int idle_ = 0;
	std::function<void()> old_scene_hook_;
};

TEST_F(AnimationCreatorGl, ConstructionAndTheRowsShown)
{
	const struct {
		const char *animations;
		size_t count;
		int selected;
		const char *id_text;
		const char *rows;
		const char *values;
	} cases[] = {
	    {"null", 0, -1, "id", "", "duration frames frames_per_row pad"},
	    {"[{id: 'walk', image: 'w.png', rect: [1, 2, 10, 20], frames: 4, scale: 3}, {id: 'jump', x: 1, y: 2, w: 3, h: "
	     "4}]",
	     2, 0, "walk", "walk|w.png|rect(1, 2, 11, 21) / jump||rect(1, 2, 4, 6)", "frames"},
	    {"{id: 'one', image: 'one.png'}", 1, -1, "id", "one|one.png|rect(0, 0, 0, 0)",
	     "duration frames frames_per_row pad"},
	    {"{id: 'one'}", 0, -1, "id", "", "duration frames frames_per_row pad"},
	    // Values of the wrong kind show as missing.
	    {"[{id: 3, image: [1], x: 'a', y: 2, w: 3, h: 4, rect: 'r'}, {}]", 2, 0, "normal",
	     "<missing>||rect(0, 0, 0, 0) / <missing>||rect(0, 0, 0, 0)", ""},
	};
	for(const auto &c : cases) {
		const creator_ptr d = creator(c.animations);
		EXPECT_EQ(d->get_animations().size(), c.count) << c.animations;
		EXPECT_EQ(d->selected_index(), c.selected) << c.animations;
		EXPECT_EQ(id_box(*d)->get_editor()->text(), c.id_text) << c.animations;
		EXPECT_EQ(list_rows(*d), c.rows) << c.animations;
		EXPECT_EQ(value_rows(*d), c.values) << c.animations;
		EXPECT_FALSE(d->changed()) << c.animations;
	}
	const creator_ptr d = creator();
	EXPECT_EQ(id_box(*d)->items(), animation_creator_dialog::common_animation_ids());
	EXPECT_EQ(animation_creator_dialog::common_animation_ids().size(), 32u);
	EXPECT_EQ(d->current_animation()["id"].as_string(), "id");
	EXPECT_EQ(d->destination_dir(), "modules/m/images");
	EXPECT_EQ(text_of(grid(*d, 0).cells().at(1)), "modules/m/images");
	EXPECT_EQ(text_of(grid(*d, 0).cells().at(3)), "Images will be copied to the destination directory");

	d->toggle_simplified_options();
	EXPECT_EQ(value_rows(*d), "accel_x accel_y blur damage duration feet_x feet_y frames frames_per_row pad rotate "
	                          "scale velocity_x velocity_y");
	// An unset velocity or acceleration shows an empty box, and an emptied
	// box leaves it unset; other values read an empty box as 0.
	for(const char *key : {"accel_x", "accel_y", "velocity_x", "velocity_y"}) {
		EXPECT_EQ(row_editor(*d, key)->text(), "") << key;
		row_editor(*d, key)->set_text("3");
		EXPECT_EQ(d->current_animation()[key].as_int(), 3) << key;
		row_editor(*d, key)->set_text("");
		EXPECT_EQ(d->current_animation()[key].as_int(), INT_MIN) << key;
	}
	row_editor(*d, "pad")->set_text("");
	EXPECT_EQ(d->current_animation()["pad"].as_int(), 0);

	// Selecting a row adds the missing defaults; the header row is no row.
	const creator_ptr two = creator("[{id: 'a', image: 'a.png', frames: 4}, {id: 'b', image: 'b.png'}]");
	two->select_animation(0);
	EXPECT_EQ(two->selected_index(), 0);
	two->select_animation(2);
	EXPECT_EQ(two->selected_index(), 1);
	EXPECT_EQ(value_rows(*two), "duration frames frames_per_row pad");
	EXPECT_EQ(two->current_animation()["velocity_x"].as_int(), INT_MIN);
	EXPECT_EQ(two->get_animations()[1].write_json(false), "{\"id\":\"b\",\"image\":\"b.png\"}");
}

TEST_F(AnimationCreatorGl, ValuesFromBoxesSlidersAndThePreview)
{
	const creator_ptr d = creator();
	// From base 5: fully right, fully left, the middle; shown while dragged
	// and stored on release.
	const struct {
		double position;
		int value;
	} drags[] = {{1.0, 105}, {0.0, -95}, {0.5, 5}, {0.6, 9}};
	for(const auto &c : drags) {
		d->set_integer_value("pad", 5);
		EXPECT_EQ(d->slider_base_values().at("pad"), 5);
		const gui::text_editor_widget_ptr e = row_editor(*d, "pad");
		const gui::slider_ptr s = row_slider(*d, "pad");
		ASSERT_TRUE(e && s);
		d->on_value_slider_move("pad", e, c.position);
		EXPECT_EQ(e->text(), std::to_string(c.value)) << c.position;
		EXPECT_TRUE(d->dragging_slider());
		// Typing while the slider drags is ignored.
		e->set_text("7");
		EXPECT_EQ(d->current_animation()["pad"].as_int(), c.value) << c.position;
		d->on_value_slider_drag_end("pad", s, e, c.position);
		EXPECT_FALSE(d->dragging_slider());
		EXPECT_EQ(d->current_animation()["pad"].as_int(), c.value) << c.position;
		EXPECT_EQ(d->slider_base_values().at("pad"), c.value);
		EXPECT_EQ(row_editor(*d, "pad")->text(), std::to_string(c.value));
		EXPECT_EQ(row_slider(*d, "pad")->position(), 0.5);
	}

	// A drag by the mouse through the dialog: the release rebuilds the rows
	// while the slider's own event is still being handled.
	{
		d->set_integer_value("pad", 5);
		const gui::grid &rows = grid(*d, 2);
		const gui::slider_ptr s = row_slider(*d, "pad");
		const int sx = rows.x() + s->x() + s->width() / 2, sy = rows.y() + s->y() + s->height() / 2;
		d->process_event(text_widget_fixture::press(sx, sy), false);
		d->process_event(widget_test::motion(sx + 400, sy), false);
		EXPECT_EQ(row_editor(*d, "pad")->text(), "105");
		d->process_event(text_widget_fixture::release(sx + 400, sy), false);
		EXPECT_EQ(d->current_animation()["pad"].as_int(), 105);
		EXPECT_FALSE(d->dragging_slider());
		EXPECT_NE(row_slider(*d, "pad"), s) << "rebuilt";
	}

	// Typed text: stored as it changes; Tab (or Enter) also makes it the base.
	const struct {
		const char *text;
		int value;
	} typed[] = {{"12", 12}, {"12abc", 12}, {"  -3x", -3}, {"abc", 0}, {"99999999999", INT_MAX}};
	for(const auto &c : typed) {
		const gui::text_editor_widget_ptr e = row_editor(*d, "duration");
		e->set_text(c.text);
		EXPECT_EQ(d->current_animation()["duration"].as_int(), c.value) << c.text;
		e->set_focus(true);
		EXPECT_TRUE(e->process_event(test_support::key_event(SDLK_TAB), false));
		EXPECT_EQ(d->slider_base_values().at("duration"), c.value) << c.text;
		EXPECT_EQ(row_editor(*d, "duration")->text(), std::to_string(c.value)) << c.text;
	}

	// Reports of the preview.
	d->on_preview_rect_change(rect());
	EXPECT_EQ(d->current_animation()["rect"].write_json(false), "[0,0,-1,-1]");
	d->on_preview_solid_move(2, 3);
	EXPECT_FALSE(d->current_animation().has_key("solid_area"));
	for(const char *area : {"[1, 2, 3]", "[1, 2, 'a', 4]"}) {
		const creator_ptr other = creator(std::string("[{image: 'x.png', solid_area: ") + area + "}]");
		other->on_preview_solid_move(2, 3);
		EXPECT_FALSE(other->changed()) << area;
	}
	const creator_ptr solid = creator("[{image: 'x.png', solid_area: [1, 2, 10, 20]}]");
	solid->on_preview_solid_move(2, 3);
	EXPECT_EQ(solid->current_animation()["solid_area"].write_json(false), "[3,5,12,23]");
	EXPECT_TRUE(solid->changed());

	// The identifier box.
	id_box(*d)->get_editor()->set_text("walk");
	EXPECT_EQ(d->current_animation()["id"].as_string(), "walk");
}

TEST_F(AnimationCreatorGl, ThePreviewFollowsTheWorkingAnimation)
{
	const creator_ptr d = creator();
	d->update_preview();
	EXPECT_FALSE(d->preview());
	play(*d, {chooser_answer("images/sheet6.png", 0.1)}, [&] { d->choose_image_file(); });
	EXPECT_EQ(d->image_path(), "images/sheet6.png");
	EXPECT_FALSE(d->preview()) << "not before the next frame";
	d->update_preview();
	ASSERT_TRUE(d->preview());
	EXPECT_EQ(d->preview()->x(), W - int(W * 0.42) - 35);
	// A count the frame refuses: the preview goes, the dialog stays.
	testing::internal::CaptureStderr();
	d->set_integer_value("frames", 0);
	d->update_preview();
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(d->preview());
	d->set_integer_value("frames", 6);
	d->update_preview();
	ASSERT_TRUE(d->preview());
	// The preview's "Reset" reports the empty area.
	d->preview()->reset_rect();
	EXPECT_EQ(d->current_animation()["rect"].write_json(false), "[0,0,-1,-1]");
}

TEST_F(AnimationCreatorGl, ChoosingSavingAndFinishingInTheModalRun)
{
	const std::string source = outside_.path() + "/a/b/walk.png";
	std::filesystem::create_directories(outside_.path() + "/a/b");
	ASSERT_TRUE(sys::write_file(source, sys::read_file("images/sheet6.png")));

	const creator_ptr d = creator();
	id_box(*d)->get_editor()->set_text("walk");
	run(*d,
	    {click_on(*d, "Choose Image File"), chooser_answer(source, 0.1), click_on(*d, "Save"), click_on(*d, "Finish")});
	EXPECT_FALSE(d->cancelled()) << log_;
	EXPECT_EQ(d->image_file_name(), "walk.png");
	EXPECT_EQ(d->relative_image_path(), "walk.png");
	// The stored animation shows the whole image: without an area of its
	// own the type would be invisible.
	EXPECT_EQ(json_of(d->get_animations()), "[{\"id\":\"walk\",\"image\":\"walk.png\",\"rect\":[0,0,39,21]}]");
	EXPECT_EQ(sys::read_file("modules/m/images/walk.png"), sys::read_file(source));
	// The next new animation starts with the image chosen last.
	EXPECT_EQ(d->current_animation()["image"].as_string(), source);
	// An image outside the game folder, which the image layer does not read
	// from there, still shows in the preview.
	testing::internal::CaptureStderr();
	d->update_preview();
	const std::string preview_log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(d->preview()) << preview_log;
	EXPECT_EQ(preview_log.find("failed to load image"), std::string::npos) << preview_log;
	EXPECT_EQ(d->current_animation()["image"].as_string(), source);

	// Enter finishes too.
	const creator_ptr e = creator("[{id: 'a', image: 'a.png'}]");
	run(*e, {key(SDLK_RETURN)});
	EXPECT_FALSE(e->cancelled());
}

TEST_F(AnimationCreatorGl, UnstoredChangesAreAskedAbout)
{
	const std::vector<std::string> save_or_discard = {"Save", "Discard"};
	// "New" after an edit: Discard drops it, Escape goes back to it.
	const creator_ptr d = creator("[{id: 'a', image: 'a.png', frames: 2}]");
	d->set_integer_value("frames", 3);
	play(*d, {prompt_answer("Animation has changed.", save_or_discard, "Discard")}, [&] { d->new_animation(); });
	EXPECT_EQ(d->selected_index(), -1);
	EXPECT_FALSE(d->changed());
	EXPECT_EQ(json_of(d->get_animations()), "[{\"frames\":2,\"id\":\"a\",\"image\":\"a.png\"}]");

	d->select_animation(1);
	d->set_integer_value("frames", 3);
	play(*d, {key(SDLK_ESCAPE)}, [&] { d->new_animation(); });
	EXPECT_EQ(d->selected_index(), 0);
	EXPECT_TRUE(d->changed());
	EXPECT_EQ(d->current_animation()["frames"].as_int(), 3);

	// Save stores it (its defaults stripped) before the new one starts.
	play(*d, {prompt_answer("Animation has changed.", save_or_discard, "Save")}, [&] { d->new_animation(); });
	EXPECT_EQ(d->selected_index(), -1);
	EXPECT_EQ(json_of(d->get_animations()), "[{\"frames\":3,\"id\":\"a\",\"image\":\"a.png\"}]");

	// Enter in the prompt stores as "Save" does.
	d->select_animation(1);
	d->set_integer_value("frames", 4);
	play(*d, {key(SDLK_RETURN)}, [&] { d->delete_animation(); });
	EXPECT_EQ(json_of(d->get_animations()), "[{\"frames\":4,\"id\":\"a\",\"image\":\"a.png\"}]");

	// Delete without a selection only starts a new animation.
	d->delete_animation();
	EXPECT_EQ(d->get_animations().size(), 1u);
	d->select_animation(1);
	d->delete_animation();
	EXPECT_TRUE(d->get_animations().empty());

	// Escape in the run: with changes, it asks; "Keep Editing" stays, and
	// Finish's prompt stores.
	const creator_ptr f = creator();
	f->set_integer_value("pad", 2);
	const std::vector<std::string> discard_or_keep = {"Discard", "Keep Editing"};
	run(*f, {key(SDLK_ESCAPE), prompt_answer("Leave and discard the changes?", discard_or_keep, "Keep Editing"),
	         [&] { EXPECT_TRUE(f->opened()); }, key(SDLK_ESCAPE),
	         prompt_answer("Leave and discard the changes?", discard_or_keep, "Discard")});
	EXPECT_TRUE(f->cancelled());
	EXPECT_TRUE(f->changed());
	// Without changes Escape cancels at once.
	const creator_ptr g = creator("[{id: 'a', image: 'a.png'}]");
	run(*g, {key(SDLK_ESCAPE)});
	EXPECT_TRUE(g->cancelled());
}

// The type loader finds animations by id: one without an id of its own (the
// placeholder "id", nothing, blanks) is not stored, and its edits stay.
TEST_F(AnimationCreatorGl, AnAnimationNeedsAnIdOfItsOwn)
{
	const std::string source = outside_.path() + "/walk.png";
	ASSERT_TRUE(sys::write_file(source, "bytes"));
	const creator_ptr d = creator();
	play(*d, {chooser_answer(source, 0.1)}, [&] { d->choose_image_file(); });
	for(const char *id : {"id", "", "  "}) {
		id_box(*d)->get_editor()->set_text(id);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(d->save_animation()) << '"' << id << '"';
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(d->message(), "Give the animation an id other than \"id\": the animation is not stored.");
		EXPECT_TRUE(d->get_animations().empty());
		EXPECT_TRUE(d->changed());
		EXPECT_FALSE(sys::file_exists("modules/m/images/walk.png")) << "no copy of the image either";
	}
	id_box(*d)->get_editor()->set_text("walk");
	EXPECT_TRUE(d->save_animation());
	EXPECT_EQ(json_of(d->get_animations()), "[{\"id\":\"walk\",\"image\":\"walk.png\"}]");

	// A listed animation without an id is not stored back either.
	const creator_ptr listed = creator("[{image: 'a.png', frames: 2}]");
	listed->set_integer_value("frames", 3);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(listed->save_animation());
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(json_of(listed->get_animations()), "[{\"frames\":2,\"image\":\"a.png\"}]");
}

TEST_F(AnimationCreatorGl, CopiesOfTheImage)
{
	const std::string source = outside_.path() + "/walk.png";
	ASSERT_TRUE(sys::write_file(source, "new bytes"));
	const std::string target = "modules/m/images/walk.png";
	const std::vector<std::string> replace_or_keep = {"Replace", "Keep It"};

	// Nothing chosen, or a source that cannot be read: nothing stored.
	const creator_ptr d = creator();
	id_box(*d)->get_editor()->set_text("walk");
	EXPECT_FALSE(d->save_animation());
	EXPECT_EQ(d->message(), "Choose an image file first: the animation is not stored.");
	play(*d, {chooser_answer(source, 0.1)}, [&] { d->choose_image_file(); });
	std::filesystem::remove(source);
	play(*d, {}, [&] { EXPECT_FALSE(d->save_animation()); });
	EXPECT_EQ(d->message(), "Could not read " + source + ": the animation is not stored.");
	EXPECT_TRUE(d->get_animations().empty());
	EXPECT_FALSE(sys::file_exists(target));
	EXPECT_EQ(text_of(grid(*d, 0).cells().at(2)), d->message());

	// A different file at the target: kept unless replaced; the same bytes
	// need no question.
	ASSERT_TRUE(sys::write_file(source, "new bytes"));
	ASSERT_TRUE(sys::write_file(target, "old bytes"));
	play(*d, {prompt_answer("Replace the different walk.png?", replace_or_keep, "Keep It")},
	     [&] { EXPECT_FALSE(d->save_animation()); });
	EXPECT_EQ(d->message(), target + " is kept: the animation is not stored.");
	EXPECT_EQ(sys::read_file(target), "old bytes");
	EXPECT_TRUE(d->changed());
	play(*d, {prompt_answer("Replace the different walk.png?", replace_or_keep, "Replace")},
	     [&] { EXPECT_TRUE(d->save_animation()); });
	EXPECT_EQ(sys::read_file(target), "new bytes");
	EXPECT_EQ(d->message(), "");
	id_box(*d)->get_editor()->set_text("walk");
	EXPECT_TRUE(d->save_animation()) << "the same bytes again: no prompt";
	EXPECT_EQ(json_of(d->get_animations()),
	          "[{\"id\":\"walk\",\"image\":\"walk.png\"},{\"id\":\"walk\",\"image\":\"walk.png\"}]");

	// A target that cannot be written.
	const std::string other = outside_.path() + "/run.png";
	ASSERT_TRUE(sys::write_file(other, "run bytes"));
	std::filesystem::create_directories("modules/m/images/run.png");
	play(*d, {chooser_answer(other, 0.1)}, [&] { d->choose_image_file(); });
	id_box(*d)->get_editor()->set_text("run");
	play(*d, {}, [&] { EXPECT_FALSE(d->save_animation()); });
	EXPECT_EQ(d->message(), "Could not write modules/m/images/run.png: the animation is not stored.");
	EXPECT_EQ(d->get_animations().size(), 2u);

	// Destinations: the working directory itself, another directory.
	play(*d, {chooser_answer("../../..", 0.2, 16)}, [&] { d->set_destination(); });
	EXPECT_EQ(d->destination_dir(), ".");
	EXPECT_EQ(d->relative_image_path(), "../../../run.png");
	play(*d, {chooser_answer("modules", 0.2, 16)}, [&] { d->set_destination(); });
	EXPECT_EQ(d->destination_dir(), "modules");
	EXPECT_EQ(d->relative_image_path(), "../../run.png");
	// A new working animation resets the destination and the path with it.
	play(*d, {prompt_answer("Animation has changed.", {"Save", "Discard"}, "Discard")}, [&] { d->new_animation(); });
	EXPECT_EQ(d->destination_dir(), "modules/m/images");
	EXPECT_EQ(d->relative_image_path(), "run.png");
}
} // namespace
