/*
 * Loads heads-up displays from documents, caches them by name and runs their formulas. A display
 * keeps its state in a custom_object shared with its includes; process runs on_load once and
 * on_process every second cycle, draw evaluates on_draw or replays its last result, and gui_event
 * feeds mouse events to button handlers. Formulas read the display through five slots. The
 * handlers come from the object's "buttons" variable as on_load leaves it, so they exist only
 * after the first process call.
 */
#include "object_functions/gui_algorithm.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/function_symbol_table.hpp"
#include "graphics/raster.hpp"
#include "object_functions/gui_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/json_file.hpp"

namespace
{
const char *const OBJECT_TYPE = "dummy_gui_object";

// The values index both SLOT_NAMES and the definition's entries_, so the two lists must keep the
// same order.
enum GUI_SLOT { SLOT_LEVEL, SLOT_OBJECT, SLOT_CYCLE, SLOT_SCREEN_WIDTH, SLOT_SCREEN_HEIGHT, NUM_SLOTS };
const char *const SLOT_NAMES[NUM_SLOTS] = {"level", "object", "cycle", "screen_width", "screen_height"};

class gui_algorithm_definition : public game_logic::formula_callable_definition
{
public:
	gui_algorithm_definition() : object_type_(custom_object_type::get(OBJECT_TYPE))
	{
		for(int n = 0; n != NUM_SLOTS; ++n) {
			entries_.emplace_back(SLOT_NAMES[n]);
			slots_[SLOT_NAMES[n]] = n;
		}
		// Gives formulas the member definitions behind "object". It must follow the loop, because
		// the entry does not exist before it.
		entries_[SLOT_OBJECT].type_definition = &object_type_->callable_definition();
	}
	int get_slot(const std::string &key) const override
	{
		const auto i = slots_.find(key);
		return i == slots_.end() ? -1 : i->second;
	}
	entry *get_entry(int slot) override { return slot < 0 || slot >= NUM_SLOTS ? nullptr : &entries_[slot]; }
	const entry *get_entry(int slot) const override
	{
		return slot < 0 || slot >= NUM_SLOTS ? nullptr : &entries_[slot];
	}
	int num_slots() const override { return NUM_SLOTS; }

private:
	// Keeps the type whose definition the "object" entry points into.
	const_custom_object_type_ptr object_type_;
	std::vector<entry> entries_;
	std::map<std::string, int> slots_;
};

// Display names become file names: only plain relative names under the
// display directory are accepted.
bool valid_gui_name(const std::string &name)
{
	if(name.empty() || name[0] == '/' || name.find("..") != std::string::npos) {
		return false;
	}
	return std::all_of(name.begin(), name.end(), [](char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
		       c == '/' || c == '-';
	});
}

// Chosen once, at the first display looked up.
std::string document_path(const std::string &name)
{
	static const std::string dir = preferences::load_compiled() ? "data/compiled/gui/" : "data/gui/";
	return dir + name + ".cfg";
}

// Names whose construction is under way, to refuse inclusion cycles.
std::vector<std::string> &displays_being_built()
{
	static std::vector<std::string> names;
	return names;
}

// Keeps a name on the construction stack for exactly the lifetime of the guard. Removing the last
// name is right because nested constructions finish before the one that started them, also when an
// exception unwinds them.
struct build_guard {
	explicit build_guard(const std::string &name) { displays_being_built().push_back(name); }
	~build_guard() { displays_being_built().pop_back(); }
};

boost::intrusive_ptr<custom_object> new_gui_object()
{
	return boost::intrusive_ptr<custom_object>(new custom_object(OBJECT_TYPE, 0, 0, true));
}

game_logic::const_formula_ptr optional_formula(const variant &text, game_logic::function_symbol_table *symbols)
{
	return game_logic::make_optional_formula(text, symbols, get_gui_algorithm_definition());
}
} // namespace

// Built on the first call, which is also when the dummy object's type is looked up.
const game_logic::formula_callable_definition *get_gui_algorithm_definition()
{
	static const gui_algorithm_definition def;
	return &def;
}

namespace
{
std::map<std::string, gui_algorithm_ptr> &cached_displays()
{
	static std::map<std::string, gui_algorithm_ptr> cache;
	return cache;
}
} // namespace

void gui_algorithm::clear_cache()
{
	cached_displays().clear();
}

// A lookup miss inserts a null pointer, which counts as absent on the next call. Creating a
// display calls this method again for its includes; references into a std::map survive those
// insertions.
gui_algorithm_ptr gui_algorithm::get(const std::string &name)
{
	std::map<std::string, gui_algorithm_ptr> &cache = cached_displays();
	gui_algorithm_ptr &entry = cache[name];
	if(!entry) {
		// Assigned only once creation succeeded: a failure leaves no entry.
		gui_algorithm_ptr created = create(name);
		cache[name] = created;
		return created;
	}
	return entry;
}

// Bypasses the cache but still detects inclusion cycles. If a includes b and b includes a, the
// stack holds a and b when a is requested again, and the assertion fails.
gui_algorithm_ptr gui_algorithm::create(const std::string &name)
{
	ASSERT_MSG(valid_gui_name(name), "bad heads-up display name '", name, "'");
	std::vector<std::string> &building = displays_being_built();
	ASSERT_MSG(std::find(building.begin(), building.end(), name) == building.end(), "heads-up display '", name,
	           "' includes itself");
	// Must be in place before the constructor runs, since that is where the includes are fetched.
	const build_guard guard(name);
	return gui_algorithm_ptr(new gui_algorithm(json::parse_from_file(document_path(name))));
}

bool gui_algorithm::document_missing(const std::string &name)
{
	return valid_gui_name(name) && !sys::file_exists(module::map_file(document_path(name)));
}

// Builds in a fixed order: the includes are loaded before set_object, so that the new object
// reaches them too, and the animations before on_draw is compiled. on_process and on_load use the
// ordinary object functions; only on_draw gets the gui commands.
gui_algorithm::gui_algorithm(const variant &node) : lvl_(nullptr), cycle_(0), loaded_(false)
{
	on_process_ = optional_formula(node["on_process"], get_custom_object_functions_symbol_table());
	object_ = new_gui_object();
	const variant includes = node["includes"];
	for(const std::string &name : split(includes.is_null() ? std::string() : includes.as_string(), ',')) {
		includes_.push_back(get(name));
	}
	set_object(object_);
	for(const variant &anim : node["animation"].as_list()) {
		frames_[anim["id"].as_string()] = frame_ptr(new frame(anim));
	}
	if(node.has_key("buttons")) {
		buttons_ = node["buttons"];
	}
	// This table is given the display itself, so frames_ is filled before on_draw is compiled with
	// it.
	gui_command_function_symbol_table symbols(this);
	on_draw_ = optional_formula(node["on_draw"], &symbols);
	on_load_ = optional_formula(node["on_load"], get_custom_object_functions_symbol_table());
}

gui_algorithm::~gui_algorithm() {}

// Passes the object down through all nested includes. Includes obtained from get are shared
// instances, so the latest call decides which object they use.
void gui_algorithm::set_object(boost::intrusive_ptr<custom_object> obj)
{
	object_ = obj;
	for(const gui_algorithm_ptr &inc : includes_) {
		inc->set_object(obj);
	}
}

void gui_algorithm::new_level()
{
	cycle_ = 0;
	loaded_ = false;
	set_object(new_gui_object());
	if(!buttons_.is_null()) {
		// Set after the object was replaced, so the document's buttons land on the new one, where
		// on_load can change them and load reads them back.
		object_->set_value("buttons", buttons_);
	}
}

void gui_algorithm::process(level_view &lvl)
{
	// A borrowed pointer, set first because the formulas below read "level" through it.
	lvl_ = &lvl;
	if(!loaded_) {
		// Set before the call, so an on_load that throws is not run again on the next cycle.
		loaded_ = true;
		load();
	}
	++cycle_;
	// From a fresh start, on_load sees cycle 0, the first call raises it to 1 and skips
	// on_process, and the second raises it to 2 and runs it.
	if(cycle_ % 2 == 0 && on_process_) {
		object_->execute_command(on_process_->execute(*this));
	}
	for(const gui_algorithm_ptr &inc : includes_) {
		inc->process(lvl);
	}
}

// Runs on_load, then turns the object's "buttons" variable into hit rectangles and handlers.
// Without an on_load formula it returns at once and no handler is registered.
void gui_algorithm::load()
{
	if(!on_load_) {
		return;
	}
	object_->execute_command(on_load_->execute(*this));
	const variant buttons = object_->vars()->get_value("buttons");
	if(buttons.is_null()) {
		return;
	}
	button_handlers_.clear();
	static const std::pair<const char *, int> HANDLER_KEYS[] = {
	    {"on_mouse_down", SDL_MOUSEBUTTONDOWN}, {"on_mouse_up", SDL_MOUSEBUTTONUP}, {"on_mouse_move", SDL_MOUSEMOTION}};
	for(const variant &button : buttons.as_list()) {
		const std::string &id = button["id"].as_string();
		const variant hit_rect = button["hit_rect"];
		// Accepts a formula string or a literal list, which is written out as JSON and parsed as a
		// formula. Either way [10, 20, 30, 40] ends up as rect(10, 20, 30, 40). It runs without a
		// context, so it cannot use the display's slots.
		const game_logic::formula rect_formula(hit_rect.is_string() ? hit_rect : variant(hit_rect.write_json()));
		const variant r = rect_formula.execute();
		button_hit_rects_[id] = rect(r[0].as_int(), r[1].as_int(), r[2].as_int(), r[3].as_int());
		for(const auto &key : HANDLER_KEYS) {
			if(!button.has_key(key.first)) {
				continue;
			}
			std::map<int, game_logic::const_formula_ptr> &handlers = button_handlers_[id];
			// When two buttons share an id, the first handler for an event type is kept, whereas
			// the hit rectangle above is taken from the last.
			if(handlers.count(key.second) == 0) {
				handlers[key.second] = optional_formula(button[key.first], get_custom_object_functions_symbol_table());
			}
		}
	}
}

void gui_algorithm::draw(const level_view &lvl)
{
	lvl_ = &lvl;
	// An even cycle discards the stored commands so that on_draw runs afresh: cycle 2 evaluates
	// and cycle 3 replays the same result. A null result is not stored as such, so on_draw then
	// runs again at the next draw.
	if(cycle_ % 2 == 0) {
		draw_result_ = variant();
	}
	if(draw_result_.is_null() && on_draw_) {
		draw_result_ = on_draw_->execute(*this);
	}
	execute_gui_commands(draw_result_);
	// Restores opaque white, so a colour left by the commands does not tint the includes or
	// whatever is drawn next.
	glColor4ub(255, 255, 255, 255);
	for(const gui_algorithm_ptr &inc : includes_) {
		inc->draw(lvl);
	}
}

// Walks nested lists depth first, so [a, [b, c]] runs a, b, c. Values that are not gui commands
// are skipped silently.
void gui_algorithm::execute_gui_commands(const variant &commands) const
{
	if(commands.is_list()) {
		for(int n = 0; n != commands.num_elements(); ++n) {
			execute_gui_commands(commands[n]);
		}
	} else if(commands.is_callable()) {
		if(const gui_command *cmd = dynamic_cast<const gui_command *>(commands.as_callable())) {
			cmd->execute(*this);
		}
	}
}

// Offers the event to this display's own buttons in document order until one swallows it. Buttons
// are matched to the handlers from load by id.
bool gui_algorithm::gui_event(level_view &, const SDL_Event &event)
{
	if(event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) {
		return false;
	}
	const bool motion = event.type == SDL_MOUSEMOTION;
	const int mouse_x = motion ? event.motion.x : event.button.x;
	const int mouse_y = motion ? event.motion.y : event.button.y;
	// One argument object serves all the buttons; in_hitrect and button_id are overwritten on each
	// turn of the loop.
	boost::intrusive_ptr<game_logic::map_formula_callable> args(new game_logic::map_formula_callable(this));
	args->add("mouse_x", variant(mouse_x));
	args->add("mouse_y", variant(mouse_y));
	args->add("mouse_index", variant(int(motion ? event.motion.which : event.button.which)));
	// Motion events fill a different member of the SDL union, one without a pressed button to
	// report.
	if(!motion) {
		args->add("mouse_button", variant(int(event.button.button)));
	}
	for(const variant &button : buttons_.as_list()) {
		const std::string &id = button["id"].as_string();
		const rect &hit = button_hit_rects_[id];
		// The position does not filter the call: a handler also runs for events outside its
		// rectangle and has to test in_hitrect itself.
		args->add("in_hitrect", variant(point_in_rect(point(mouse_x, mouse_y), hit) ? 1 : 0));
		args->add("button_id", variant(id));
		const auto handlers = button_handlers_.find(id);
		if(handlers == button_handlers_.end()) {
			continue;
		}
		const auto handler = handlers->second.find(event.type);
		// A handler key without a formula runs nothing.
		if(handler == handlers->second.end() || !handler->second) {
			continue;
		}
		// Cleared first, so that the flag tested below can only come from this handler.
		object_->clear_mouse_event_swallowed();
		object_->execute_command(handler->second->execute(*args));
		if(object_->mouse_event_swallowed()) {
			return true;
		}
	}
	return false;
}

const_frame_ptr gui_algorithm::get_frame(const std::string &id) const
{
	const auto i = frames_.find(id);
	return i == frames_.end() ? const_frame_ptr() : i->second;
}

// Resolves names through the same slots as compiled formulas, so both routes give the same value;
// an unknown name is null.
variant gui_algorithm::get_value(const std::string &key) const
{
	for(int n = 0; n != NUM_SLOTS; ++n) {
		if(key == SLOT_NAMES[n]) {
			return get_value_by_slot(n);
		}
	}
	return variant();
}

variant gui_algorithm::get_value_by_slot(int slot) const
{
	switch(slot) {
	case SLOT_LEVEL:
		// Null until the first process or draw has supplied a level, and also when that level has
		// no script object.
		return lvl_ && lvl_->script_object() ? variant(lvl_->script_object()) : variant();
	case SLOT_OBJECT:
		return variant(static_cast<const game_logic::formula_callable *>(object_.get()));
	case SLOT_CYCLE:
		return variant(cycle_);
	case SLOT_SCREEN_WIDTH:
		return variant(graphics::screen_width());
	case SLOT_SCREEN_HEIGHT:
		return variant(graphics::screen_height());
	default:
		return variant();
	}
}
