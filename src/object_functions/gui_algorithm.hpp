#pragma once
// A heads-up display: a document of formulas ("data/gui/<name>.cfg") that
// updates its state every second cycle, draws through the commands of its
// on_draw formula (replayed on the cycles between), and handles the mouse
// events of the buttons it declares. One shared instance per name; displays
// may include others, which are processed and drawn after them. Main thread
// only.

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_callable_definition.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

class level_view;
class gui_algorithm;
typedef boost::intrusive_ptr<gui_algorithm> gui_algorithm_ptr;

class gui_algorithm : public game_logic::formula_callable
{
public:
	// The cached display, created on first use. Names are
	// [A-Za-z0-9_./-]+ without ".." or a leading "/"; anything else, or a
	// display that includes itself, fails an assertion naming it. A failed
	// creation stores nothing, so the next call tries again.
	static gui_algorithm_ptr get(const std::string &name);
	static gui_algorithm_ptr create(const std::string &name);
	// Forgets every cached display (those still held live on), so the next
	// get reads its document afresh from the module stack of that time.
	static void clear_cache();
	// True when the name is valid and the module stack has no document for
	// it (a bad name is left to get, which refuses it).
	static bool document_missing(const std::string &name);

	explicit gui_algorithm(const variant &node);
	~gui_algorithm() override;

	// Back to cycle 0, not loaded, with a fresh object shared by the
	// included displays.
	void new_level();
	void process(level_view &lvl);
	void draw(const level_view &lvl);
	// True when a button handler swallowed the mouse event.
	bool gui_event(level_view &lvl, const SDL_Event &event);

	// The animation of that id, or null.
	const_frame_ptr get_frame(const std::string &id) const;

	variant get_value(const std::string &key) const override;
	variant get_value_by_slot(int slot) const override;

private:
	void set_object(boost::intrusive_ptr<custom_object> obj);
	void load();
	void execute_gui_commands(const variant &commands) const;

	const level_view *lvl_;
	game_logic::const_formula_ptr on_draw_, on_process_, on_load_;
	int cycle_;
	bool loaded_;
	std::map<std::string, frame_ptr> frames_;
	boost::intrusive_ptr<custom_object> object_;
	variant draw_result_;
	variant buttons_;
	std::map<std::string, std::map<int, game_logic::const_formula_ptr>> button_handlers_;
	std::map<std::string, rect> button_hit_rects_;
	std::vector<gui_algorithm_ptr> includes_;
};

// The slots of the five names displays answer: "level", "object", "cycle",
// "screen_width", "screen_height".
const game_logic::formula_callable_definition *get_gui_algorithm_definition();
