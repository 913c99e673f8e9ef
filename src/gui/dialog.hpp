#pragma once
// The container widget: a rectangle holding child widgets, drawn over an
// optional darkened or framed background, handing its children events in
// its own coordinates, and able to run modally with its own event loop until
// it is closed. Dialogs nest: a dialog added to another is drawn, processed
// and fed events like any child. Scripts build them from dialog documents
// (the formula functions dialog and show_modal). Main thread only.

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "functions/dialog_services.hpp"
#include "gui/widget.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
// The widget base is not virtual: a virtual base would be built by the most
// derived class, and a derived dialog would silently lose the document's
// widget keys and its environment. The listener stays one (both bases
// derive from it virtually).
class dialog : public widget, public virtual input::listener_container, public dialog_services::modal_dialog
{
public:
	enum MOVE_DIRECTION { MOVE_DOWN, MOVE_RIGHT };

	dialog(int x, int y, int w, int h);
	// The widget keys, then "padding", "background_frame",
	// "background_draw", "clear_background_alpha", "cursor", "on_quit"
	// (needs the context) and "children" (widget documents built by the
	// widget factory with the same context; placed ones keep their place,
	// the others go to the add position; a type the factory does not build
	// fails). The context
	// (may be null) is the environment and is kept alive while the dialog
	// lives. A null document is an empty one.
	dialog(const variant &document, game_logic::formula_callable *context);
	~dialog() override;

	// The path of a dialog file under "data/dialog/" in the modules (the
	// top module's "abbreviation:name" first, then the bare name). A name
	// that no module has fails an assertion.
	static std::string get_dialog_file(const std::string &name);

	// Places the widget at (x, y), keeps it (children stay sorted by
	// zorder), registers it for events and moves the add position past it.
	dialog &add_widget(widget_ptr w, int x, int y, MOVE_DIRECTION dir = MOVE_DOWN);
	dialog &add_widget(widget_ptr w, MOVE_DIRECTION dir = MOVE_DOWN);
	void remove_widget(widget_ptr w);
	void replace_widget(widget_ptr old_widget, widget_ptr new_widget);
	void clear();
	const std::vector<widget_ptr> &children() const { return children_; }

	// The document the dialog was built from and its context.
	const variant &document() const { return document_; }
	const game_logic::formula_callable *context() const { return context_.get(); }

	void set_padding(int padding) { padding_ = padding; }
	int padding() const { return padding_; }
	void set_clear_bg_amount(int amount) { clear_bg_ = amount; }
	void set_background_frame(const std::string &name) { background_frame_ = name; }
	// Drawn after the darkening, under the frame and the children; the
	// document's "background_draw": "last_scene" sets the game's last scene.
	void set_draw_background_fn(boost::function<void()> f) { draw_background_fn_ = f; }
	void set_on_quit(boost::function<void()> f) { on_quit_ = f; }
	int add_x() const { return add_x_; }
	int add_y() const { return add_y_; }

	// Runs until the dialog is closed (Return, close), cancelled (Escape,
	// cancel) or the program is asked to quit, which counts as cancelled and
	// stays queued for the loop underneath. At most one frame per 20 ms.
	// Without video nothing can be shown: the dialog reports that and counts
	// as cancelled.
	void show_modal() override;
	bool cancelled() const override { return cancelled_; }
	bool opened() const { return opened_; }
	void show();
	void close() { opened_ = false; }
	void cancel()
	{
		cancelled_ = true;
		opened_ = false;
	}
	void prepare_draw();
	void complete_draw();
	// Runs the "on_quit" formula against the environment.
	void quit_delegate();

	bool process_event(const SDL_Event &event, bool claimed) override;
	// "children"; the widget's keys otherwise.
	variant get_value(const std::string &key) const override;
	// "show_modal" true runs the modal loop first; every key then goes to
	// the widget.
	void set_value(const std::string &key, const variant &value) override;
	// The first child (depth first) with the id, else this dialog when it
	// has it.
	widget_ptr get_widget_by_id(const std::string &id) override;
	bool has_focus() const override;

protected:
	bool handle_event(const SDL_Event &event, bool claimed) override;
	// The children get a copy of the event in this dialog's coordinates.
	virtual bool handle_event_children(const SDL_Event &event, bool claimed);
	void handle_draw() const override;
	virtual void handle_draw_children() const;
	void handle_process() override;

private:
	std::vector<widget_ptr> children_;
	bool opened_ = false;
	bool cancelled_ = false;
	int clear_bg_ = 196;
	boost::function<void()> on_quit_;
	game_logic::const_formula_ptr quit_formula_;
	int padding_ = 10;
	int add_x_ = 0, add_y_ = 0;
	int last_draw_ = -1;
	std::string background_frame_;
	boost::function<void()> draw_background_fn_;
	variant document_;
	game_logic::callable_ref context_;
};

// Forgets the index of dialog files; the next lookup builds it again.
void reset_dialog_paths();
} // namespace gui
