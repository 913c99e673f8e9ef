#pragma once
// The base of every element of the GUI. A widget has a rectangle in its
// container's coordinates, a requested position with an alignment (the
// drawn corner follows from both), visibility, an enabled state with the
// opacity a disabled widget is drawn with, an id, a drawing order, an
// optional tooltip and an optional per-frame handler. It receives events as
// a listener and shows scripts its fields as a callable.
//
// Built in code (plain constructor and setters) or from a widget document;
// subclasses read their own keys after the base's. Containers keep their
// children by widget_ptr and call process and draw once per frame for each.
// Main thread only.

#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "core/reference_counted_object.hpp"
#include "gui/tooltip.hpp"
#include "input/input.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"

class variant;

namespace gui
{
class widget;
typedef boost::intrusive_ptr<widget> widget_ptr;
typedef boost::intrusive_ptr<const widget> const_widget_ptr;

class widget : public virtual input::listener
{
public:
	enum HORIZONTAL_ALIGN { HALIGN_LEFT, HALIGN_CENTER, HALIGN_RIGHT };
	enum VERTICAL_ALIGN { VALIGN_TOP, VALIGN_CENTER, VALIGN_BOTTOM };

	widget();
	// The environment compiles and runs the widget's handler formulas; it is
	// not owned and must outlive the widget. Bad keys fail assertions.
	widget(const variant &document, game_logic::formula_callable *environment);
	// Takes this widget's tooltip off the display when it is there.
	~widget() override;

	// A disabled widget returns claimed and does nothing; otherwise an
	// unclaimed motion shows or hides the tooltip, then handle_event.
	bool process_event(const SDL_Event &event, bool claimed) override;

	// "draw_area", "tooltip", "is_visible", "id"; null for anything else.
	variant get_value(const std::string &key) const override;
	// Sets the requested position (and the drawn one), then aligns.
	virtual void set_loc(int x, int y);
	virtual void set_dim(int w, int h);
	// The script keys of every widget (see the source); others are ignored.
	void set_value(const std::string &key, const variant &value) override;
	// This widget when its id is the given one; containers search children.
	virtual widget_ptr get_widget_by_id(const std::string &id);

	// Draws through handle_draw: nothing when invisible, dimmed to the
	// disabled opacity when disabled.
	void draw() const;
	// Only handle_draw: visibility and the disabled state are not consulted
	// (for composites whose pieces are drawn as parts of themselves).
	void draw_content() const { handle_draw(); }
	// Once per frame.
	void process();
	// Turns a mouse event from window coordinates into coordinates relative
	// to this widget (16-bit, so points left of or above it wrap).
	void normalize_event(SDL_Event *event) const;
	// The tooltip becomes the translation of the text; nothing changes while
	// the same text is on display.
	void set_tooltip(const std::string &text, int font_size = 18);

	virtual bool has_focus() const;
	// Strictly inside on all four edges; 16-bit coordinates of 32768 and
	// more count as negative.
	virtual bool in_widget(int x, int y) const;

	int x() const { return x_; }
	int y() const { return y_; }
	int width() const { return w_; }
	int height() const { return h_; }
	int zorder() const { return zorder_; }
	void set_zorder(int z) { zorder_ = z; }
	const std::string &id() const { return id_; }
	void set_id(const std::string &id) { id_ = id; }
	bool visible() const { return visible_; }
	void set_visible(bool visible) { visible_ = visible; }
	bool disabled() const { return disabled_; }
	void enable(bool enabled = true) { disabled_ = !enabled; }
	unsigned char disabled_opacity() const { return disabled_opacity_; }
	HORIZONTAL_ALIGN halign() const { return halign_; }
	VERTICAL_ALIGN valign() const { return valign_; }
	void set_halign(HORIZONTAL_ALIGN a) { halign_ = a; }
	void set_valign(VERTICAL_ALIGN a) { valign_ = a; }
	const tooltip_item_ptr &tooltip() const { return tooltip_; }
	bool tooltip_shown() const { return tooltip_shown_.on; }
	// Takes the widget's tooltip off the display when it is the one shown,
	// as the pointer leaving it does: for an owner that takes the widget off
	// the screen without destroying it.
	void hide_tooltip();
	game_logic::formula_callable *environment() const { return environment_; }
	// Runs the "on_process" formula against the environment and executes
	// its result there.
	void process_delegate();

protected:
	virtual void handle_draw() const = 0;
	// Returns claimed unchanged.
	virtual bool handle_event(const SDL_Event &event, bool claimed);
	// Runs the per-frame callback when one is set.
	virtual void handle_process();
	// The drawn corner from the requested position, the size and the
	// alignments.
	virtual void recalc_loc();

	void set_on_process(boost::function<void()> f) { on_process_ = f; }
	// A document handler: runs f against a callable that holds `name` =
	// value and falls back to the environment, and executes the result
	// there. Without an environment it writes "<who>() called without
	// environment!" to standard error and does nothing else.
	void run_document_handler(const game_logic::formula_ptr &f, const char *who, const std::string &name,
	                          const variant &value);
	// As above, with several names and values.
	void run_document_handler(const game_logic::formula_ptr &f, const char *who,
	                          const std::vector<std::pair<std::string, variant>> &values);

private:
	void set_requested(int x, int y);

	boost::function<void()> on_process_;
	int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
	int requested_x_ = 0, requested_y_ = 0;
	// Whether this widget's tooltip is the one on display. A copy of a
	// widget (a text editor's undo snapshot) is never on display, so the
	// mark is not copied: the end of a copy leaves the tooltip alone.
	struct display_mark {
		bool on = false;
		display_mark() = default;
		display_mark(const display_mark &) {}
		display_mark &operator=(const display_mark &) { return *this; }
	};
	tooltip_item_ptr tooltip_;
	display_mark tooltip_shown_;
	bool visible_ = true;
	game_logic::formula_callable *environment_ = nullptr;
	game_logic::formula_ptr on_process_formula_;
	int zorder_ = 0;
	std::string id_;
	bool disabled_ = false;
	unsigned char disabled_opacity_ = 127;
	HORIZONTAL_ALIGN halign_ = HALIGN_LEFT;
	VERTICAL_ALIGN valign_ = VALIGN_TOP;
};
} // namespace gui
