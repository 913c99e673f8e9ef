/*
 * Implements a container that lays out child widgets, passes events to them and can run its own
 * modal loop. Each child is held in children_, which sets the drawing order, and is also
 * registered as a listener, which brings it events; the methods that add or drop children keep the
 * two in step. The modal loop runs while opened_ is true, so handlers end it by clearing that
 * flag, and cancelled_ tells the caller how it ended. Children live in the dialog's coordinates,
 * so events and drawing are both shifted on the way to them.
 */
#include "gui/dialog.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "core/prediction.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "graphics/raster.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_services.hpp"
#include "gui/tooltip.hpp"
#include "gui/widget_factory.hpp"
#include "values/json_parser.hpp"

namespace gui
{
namespace
{
// Lets the constructor read keys from a null document as from an empty map. It returns a
// reference, so the empty map is static and the argument has to outlive the result.
const variant &map_or_empty(const variant &document)
{
	static const variant empty = json::parse("{}", json::JSON_PARSE_PLAIN);
	return document.is_null() ? empty : document;
}

// Filled by the first get_dialog_file() and emptied by reset_dialog_paths(); an empty index means
// "not built yet".
std::map<std::string, std::string> &dialog_paths()
{
	static std::map<std::string, std::string> index;
	return index;
}

std::string position_of(const variant &v)
{
	const variant::debug_info *info = v.get_debug_info();
	return info && info->filename ? " at " + info->message() : std::string();
}

// Used with a stable sort, so children of equal zorder stay in the order they were added and later
// ones are drawn on top.
bool by_zorder(const widget_ptr &a, const widget_ptr &b)
{
	return a->zorder() < b->zorder();
}
} // namespace

dialog::dialog(int x, int y, int w, int h)
{
	set_loc(x, y);
	set_dim(w, h);
}

dialog::dialog(const variant &document, game_logic::formula_callable *context)
    : widget(map_or_empty(document), context), document_(document), context_(context)
{
	const variant &v = map_or_empty(document);
	padding_ = v["padding"].as_int(10);
	if(v.has_key("background_frame")) {
		background_frame_ = v["background_frame"].as_string();
	}
	if(v.has_key("background_draw") && v["background_draw"].as_string() == "last_scene") {
		draw_background_fn_ = gui_services::draw_last_scene_if_filled;
	}
	clear_bg_ = v["clear_background_alpha"].as_int(196);
	// The padding and the cursor are read before the children, since both decide where the
	// unplaced children go.
	if(v.has_key("cursor")) {
		const variant &cursor = v["cursor"];
		ASSERT_MSG(cursor.is_list(), "Dialog \"cursor\" must be a list of two integers, found ",
		           cursor.write_json(false), position_of(cursor));
		ASSERT_MSG(cursor.num_elements() == 2, "Two values must be supplied to the cursor attribute");
		for(int i = 0; i != 2; ++i) {
			ASSERT_MSG(cursor[i].is_int(), "Dialog \"cursor\" must be a list of two integers, found ",
			           cursor.write_json(false), position_of(cursor));
		}
		add_x_ = cursor[0].as_int();
		add_y_ = cursor[1].as_int();
	}
	if(v.has_key("on_quit")) {
		ASSERT_MSG(environment(), "You must specify a callable environment");
		on_quit_ = [this] { quit_delegate(); };
		quit_formula_ = environment()->create_formula(v["on_quit"]);
	}
	for(const variant &child_document : v["children"].as_list()) {
		const widget_ptr child = widget_factory::create_part(child_document, context, "children");
		// A child at exactly (0, 0) counts as unplaced and goes to the add position. A placed
		// child moves that position too, so the next unplaced one follows below it.
		if(child->x() != 0 || child->y() != 0) {
			add_widget(child, child->x(), child->y(), MOVE_DOWN);
		} else {
			add_widget(child, MOVE_DOWN);
		}
	}
}

dialog::~dialog() {}

std::string dialog::get_dialog_file(const std::string &name)
{
	std::map<std::string, std::string> &index = dialog_paths();
	if(index.empty()) {
		module::get_unique_filenames_under_dir("data/dialog/", index);
	}
	const auto found = module::find(index, name);
	ASSERT_MSG(found != index.end(), "DIALOG FILE NOT FOUND: ", name);
	return found->second;
}

void reset_dialog_paths()
{
	dialog_paths().clear();
}

dialog &dialog::add_widget(widget_ptr w, int x, int y, MOVE_DIRECTION dir)
{
	w->set_loc(x, y);
	children_.push_back(w);
	std::stable_sort(children_.begin(), children_.end(), by_zorder);
	register_listener(w);
	// With padding 10, a widget of 50 by 20 at (5, 10) moves the add position to (5, 40) going
	// down, or to (65, 10) going right.
	if(dir == MOVE_DOWN) {
		add_x_ = x;
		add_y_ = y + w->height() + padding_;
	} else if(dir == MOVE_RIGHT) {
		add_x_ = x + w->width() + padding_;
		add_y_ = y;
	}
	return *this;
}

dialog &dialog::add_widget(widget_ptr w, MOVE_DIRECTION dir)
{
	return add_widget(w, add_x_, add_y_, dir);
}

void dialog::remove_widget(widget_ptr w)
{
	deregister_listener(w);
	children_.erase(std::remove(children_.begin(), children_.end(), w), children_.end());
}

void dialog::replace_widget(widget_ptr old_widget, widget_ptr new_widget)
{
	// The new widget takes over the place and size of the old one, while the add position stays
	// put. The sort is repeated because the new zorder may differ.
	const int x = old_widget->x(), y = old_widget->y(), w = old_widget->width(), h = old_widget->height();
	std::replace(children_.begin(), children_.end(), old_widget, new_widget);
	std::stable_sort(children_.begin(), children_.end(), by_zorder);
	new_widget->set_loc(x, y);
	new_widget->set_dim(w, h);
	register_listener(new_widget);
	deregister_listener(old_widget);
}

void dialog::clear()
{
	for(const widget_ptr &w : children_) {
		deregister_listener(w);
	}
	children_.clear();
}

void dialog::show()
{
	opened_ = true;
	set_visible(true);
}

void dialog::show_modal()
{
	// During prediction no loop may block, so the dialog counts as dismissed at once.
	if(prediction::predicting()) {
		cancel();
		return;
	}
	if(SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetVideoSurface() == nullptr) {
		std::cerr << "DIALOG NOT SHOWN: VIDEO IS NOT RUNNING\n";
		cancel();
		return;
	}
	// The dialog lives through its own loop even if a handler drops the
	// last other handle to it.
	const widget_ptr keep(this);
	input::pump pump;
	pump.register_listener_internal(this);
	// Both flags are reset, so a dialog shown a second time does not keep the earlier result.
	opened_ = true;
	cancelled_ = false;
	bool running = true;
	// Events after the one that closes the dialog are left for the loop
	// underneath (or the dialog opened next), not taken into a closed one.
	while(opened_ && (running = pump.process([this] { return opened_; }))) {
		widget::handle_process();
		prepare_draw();
		draw();
		draw_tooltip();
		complete_draw();
	}
	// A handler may have closed the dialog in the same pass that saw the quit request; opened_ is
	// then already false and its result stands.
	if(!running && opened_) {
		// Asked to quit: callers treat the dialog as dismissed.
		cancel();
	}
}

void dialog::prepare_draw()
{
	graphics::prepare_raster();
	// An amount of 0 turns off both this clearing and the darkening in handle_draw(), leaving the
	// earlier picture behind the dialog.
	if(clear_bg_) {
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
}

void dialog::complete_draw()
{
	SDL_GL_SwapBuffers();
	// Sleeps for what is left of the 20 ms: with the last frame at 1000 and the time now 1012 it
	// waits 8 ms. A late frame gives a negative value and still sleeps 1 ms, so the loop yields
	// the processor.
	const int wait = last_draw_ + 20 - int(SDL_GetTicks());
	SDL_Delay(wait > 0 ? wait : 1);
	last_draw_ = int(SDL_GetTicks());
}

void dialog::quit_delegate()
{
	if(!environment() || !quit_formula_) {
		std::cerr << "dialog::quit_delegate() called without environment!" << std::endl;
		return;
	}
	environment()->execute_command(quit_formula_->execute(*environment()));
}

bool dialog::process_event(const SDL_Event &event, bool claimed)
{
	// Runs whether or not the event was claimed, and does not consume it.
	if(event.type == SDL_QUIT && on_quit_) {
		on_quit_();
	}
	return widget::process_event(event, claimed);
}

bool dialog::handle_event(const SDL_Event &event, bool claimed)
{
	// Children go first, so a child that claims Return or Escape keeps the dialog from closing.
	const bool children_claimed = handle_event_children(event, claimed);
	if(claimed || children_claimed) {
		return true;
	}
	if(opened_ && event.type == SDL_KEYDOWN) {
		const int key = event.key.keysym.sym;
		if(key == SDLK_RETURN || key == SDLK_KP_ENTER) {
			opened_ = false;
			cancelled_ = false;
			return true;
		}
		if(key == SDLK_ESCAPE) {
			opened_ = false;
			cancelled_ = true;
			return true;
		}
		return false;
	}
	// Clicks inside the rectangle are claimed even where no child is, so they do not pass to what
	// lies underneath. The test uses the untranslated event, as the dialog's own position is in
	// its parent's coordinates.
	if(event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
		return in_widget(event.button.x, event.button.y);
	}
	return false;
}

bool dialog::handle_event_children(const SDL_Event &event, bool claimed)
{
	// Only a copy is shifted, because handle_event() still needs the original coordinates. The
	// qualified call below goes straight to the registered children; an unqualified one would
	// enter this dialog's own process_event() again.
	SDL_Event copy = event;
	normalize_event(&copy);
	return input::listener_container::process_event(copy, claimed);
}

void dialog::handle_draw() const
{
	// The layers go from back to front: darkening, custom background, frame on its own dark fill,
	// children. Only the low byte of the amount is used as alpha.
	if(clear_bg_) {
		const SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		const SDL_Color black = {0, 0, 0, 255};
		graphics::draw_rect(r, black, static_cast<unsigned char>(clear_bg_ & 0xff));
	}
	if(draw_background_fn_) {
		draw_background_fn_();
	}
	if(!background_frame_.empty()) {
		const SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		const SDL_Color black = {0, 0, 0, 255};
		graphics::draw_rect(r, black, 204);
		framed_gui_element::get(background_frame_)->blit(x(), y(), width(), height(), true);
	}
	handle_draw_children();
}

void dialog::handle_draw_children() const
{
	// Moves the origin to the dialog's corner, so a child at (5, 5) in a dialog at (100, 50)
	// appears at (105, 55). The push and pop keep the shift from leaking to later drawing, and let
	// nested dialogs add theirs.
	glPushMatrix();
	glTranslatef(GLfloat(x()), GLfloat(y()), 0);
	for(const widget_ptr &w : children_) {
		w->draw();
	}
	glPopMatrix();
}

void dialog::handle_process()
{
	widget::handle_process();
	for(const widget_ptr &w : children_) {
		w->process();
	}
}

variant dialog::get_value(const std::string &key) const
{
	if(key == "children") {
		std::vector<variant> children;
		for(const widget_ptr &w : children_) {
			children.push_back(variant(w.get()));
		}
		return variant(&children);
	}
	return widget::get_value(key);
}

void dialog::set_value(const std::string &key, const variant &value)
{
	if(key == "show_modal" && value.as_bool()) {
		show_modal();
	}
	widget::set_value(key, value);
}

widget_ptr dialog::get_widget_by_id(const std::string &id)
{
	for(const widget_ptr &w : children_) {
		if(widget_ptr found = w->get_widget_by_id(id)) {
			return found;
		}
	}
	return widget::get_widget_by_id(id);
}

// The dialog has no focus of its own; it reports that of its children.
bool dialog::has_focus() const
{
	for(const widget_ptr &w : children_) {
		if(w->has_focus()) {
			return true;
		}
	}
	return false;
}

namespace
{
// The dialogs the script functions build and show.
class gui_dialog_factory : public dialog_services::dialog_factory
{
public:
	std::string dialog_file(const std::string &name) const override { return dialog::get_dialog_file(name); }
	dialog_services::modal_dialog *create(const variant &document, game_logic::formula_callable *context) const override
	{
		return new dialog(document, context);
	}
};

// The variable exists for its initializer, which installs the factory at program start. The
// factory is a function static, so the stored pointer stays valid after the lambda returns.
const bool factory_installed = [] {
	static const gui_dialog_factory factory;
	dialog_services::factory() = &factory;
	return true;
}();
} // namespace
} // namespace gui
