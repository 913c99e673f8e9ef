#include "editor/editor_script.hpp"

#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/filesystem.hpp"
#include "core/geometry.hpp"
#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "core/thread.hpp"
#include "editor/editor.hpp"
#include "formula/formula.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "formula/function_table.hpp"
#include "level/level.hpp"
#include "objects/custom_object.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

namespace editor_script
{
namespace
{
const char *const SCRIPTS_FILE = "data/editor/scripts.cfg";

// The layer of the first tileset of that type; 0 when there is none.
int get_tile_zorder(const std::string &tile_type)
{
	for(const editor::tileset &ts : editor::all_tilesets()) {
		if(ts.type == tile_type) {
			return ts.zorder;
		}
	}
	return 0;
}

// What a script returns: commands only the editor runs, inside the run's
// one undo step. The game's own command execution never sees them.
class editor_command : public game_logic::formula_callable
{
public:
	variant get_value(const std::string &) const override { return variant(); }
	virtual void execute(editor &e) const = 0;
};

class add_tile_rect_command : public editor_command
{
public:
	add_tile_rect_command(const std::string &tile_id, int x1, int y1, int x2, int y2)
	    : tile_id_(tile_id), x1_(x1), y1_(y1), x2_(x2), y2_(y2)
	{
	}
	// The layer of the first tileset placing the id, else layer 0.
	void execute(editor &e) const override { e.add_tile_rect(get_tile_zorder(tile_id_), tile_id_, x1_, y1_, x2_, y2_); }

protected:
	std::string tile_id_;
	int x1_, y1_, x2_, y2_;
};

// Clears the rectangle on the layer found from the id, whatever it holds.
class remove_tile_rect_command : public add_tile_rect_command
{
public:
	using add_tile_rect_command::add_tile_rect_command;
	void execute(editor &e) const override { e.add_tile_rect(get_tile_zorder(tile_id_), "", x1_, y1_, x2_, y2_); }
};

// Goes through the editor's own object command: a labelled copy in every
// level, told "editor_added", taken back with the run's step.
class add_object_command : public editor_command
{
public:
	add_object_command(const std::string &type, int x, int y, bool face_right)
	    : type_(type), x_(x), y_(y), face_right_(face_right)
	{
	}
	void execute(editor &e) const override
	{
		const entity_ptr obj(new custom_object(type_, x_, y_, face_right_));
		obj->set_random_label();
		e.add_object(obj);
	}

private:
	std::string type_;
	int x_, y_;
	bool face_right_;
};

class debug_command : public editor_command
{
public:
	explicit debug_command(const std::string &text) : text_(text) {}
	void execute(editor &) const override { debug_console::add_message(text_); }

private:
	std::string text_;
};

// One tile cell: x is its column, y its row.
class tile_callable : public game_logic::formula_callable
{
public:
	tile_callable(const editor &e, int x, int y) : editor_(e), x_(x), y_(y) {}
	variant get_value(const std::string &key) const override
	{
		if(key == "x") {
			return variant(x_);
		} else if(key == "y") {
			return variant(y_);
		} else if(key == "tiles") {
			// The level as it is now: commands run only after the script.
			std::map<int, std::vector<std::string>> layers;
			editor_.get_level().get_all_tile_rect(x_ * 32, y_ * 32, x_ * 32, y_ * 32, layers);
			std::vector<variant> ids;
			for(const auto &layer : layers) {
				for(const std::string &id : layer.second) {
					ids.push_back(variant(id));
				}
			}
			return variant(&ids);
		} else if(key == "up") {
			return variant(new tile_callable(editor_, x_, y_ - 1));
		} else if(key == "down") {
			return variant(new tile_callable(editor_, x_, y_ + 1));
		} else if(key == "left") {
			return variant(new tile_callable(editor_, x_ - 1, y_));
		} else if(key == "right") {
			return variant(new tile_callable(editor_, x_ + 1, y_));
		}
		return variant();
	}

private:
	const editor &editor_;
	int x_, y_;
};

// What a script is evaluated against.
class editor_command_callable : public game_logic::formula_callable
{
public:
	explicit editor_command_callable(const editor &e) : editor_(e) {}
	variant get_value(const std::string &key) const override
	{
		if(key != "cells") {
			return variant();
		}
		std::vector<variant> cells;
		if(!editor_.get_selection().empty()) {
			for(const point &p : editor_.get_selection()) {
				cells.push_back(variant(new tile_callable(editor_, p.x, p.y)));
			}
			return variant(&cells);
		}
		// The cells over the boundaries; a negative edge rounds toward zero.
		const rect &b = editor_.get_level().boundaries();
		for(int y = b.y() - b.y() % 32; y < b.y() + b.h(); y += 32) {
			for(int x = b.x() - b.x() % 32; x < b.x() + b.w(); x += 32) {
				cells.push_back(variant(new tile_callable(editor_, x / 32, y / 32)));
			}
		}
		return variant(&cells);
	}

private:
	const editor &editor_;
};

// Every function runs at each evaluation, never once at parse time: debug
// writes as it runs, and the others' failures belong to the run.

// Tile coordinates become level pixels; missing far corners are the near.
template <bool Add>
variant tiles_function(const game_logic::function_expression &f, const game_logic::formula_callable &variables)
{
	game_logic::fail_if_static_context();
	const std::string id = f.args()[0]->evaluate(variables).as_string();
	const int x = f.args()[1]->evaluate(variables).as_int();
	const int y = f.args()[2]->evaluate(variables).as_int();
	const int x2 = f.args().size() > 3 ? f.args()[3]->evaluate(variables).as_int() : x;
	const int y2 = f.args().size() > 4 ? f.args()[4]->evaluate(variables).as_int() : y;
	if(Add) {
		return variant(new add_tile_rect_command(id, x * 32, y * 32, x2 * 32, y2 * 32));
	}
	return variant(new remove_tile_rect_command(id, x * 32, y * 32, x2 * 32, y2 * 32));
}

variant add_object_function(const game_logic::function_expression &f, const game_logic::formula_callable &variables)
{
	game_logic::fail_if_static_context();
	const std::string type = f.args()[0]->evaluate(variables).as_string();
	const int x = f.args()[1]->evaluate(variables).as_int();
	const int y = f.args()[2]->evaluate(variables).as_int();
	const bool face_right = f.args()[3]->evaluate(variables).as_bool();
	return variant(new add_object_command(type, x, y, face_right));
}

// Written at once, while the script is evaluated; shown when it runs.
variant debug_function(const game_logic::function_expression &f, const game_logic::formula_callable &variables)
{
	game_logic::fail_if_static_context();
	std::string text;
	for(const game_logic::expression_ptr &arg : f.args()) {
		text += (text.empty() ? "" : " ") + arg->evaluate(variables).to_debug_string();
	}
	std::cerr << "DEBUG FUNCTION: " << text << "\n";
	return variant(new debug_command(text));
}

const game_logic::function_table_entry editor_table[] = {
    {"remove_tiles", 3, 5, game_logic::plain_function<tiles_function<false>>, nullptr},
    {"add_tiles", 3, 5, game_logic::plain_function<tiles_function<true>>, nullptr},
    {"add_object", 4, 4, game_logic::plain_function<add_object_function>, nullptr},
    {"debug", 1, -1, game_logic::plain_function<debug_function>, nullptr},
};

// The four editor functions before the built-in ones, which stay.
class editor_command_function_symbol_table : public game_logic::function_symbol_table
{
public:
	game_logic::expression_ptr create_function(const std::string &name, const game_logic::args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override
	{
		if(game_logic::expression_ptr node = game_logic::create_table_function(editor_table, name, args)) {
			return node;
		}
		return function_symbol_table::create_function(name, args, def);
	}
};

struct loaded_scripts {
	bool read = false;
	std::vector<std::string> ids;
	// An id given twice runs its later script.
	std::map<std::string, game_logic::const_formula_ptr> formulas;
	editor_command_function_symbol_table functions;
};

loaded_scripts &scripts()
{
	static loaded_scripts loaded;
	return loaded;
}

// Reads the document once. A script that does not parse is reported with
// its id and the error's position and left out; the others load. A
// document that cannot be read is reported and read again next time.
void load_scripts()
{
	loaded_scripts &s = scripts();
	if(s.read || !sys::file_exists(module::map_file(SCRIPTS_FILE))) {
		return;
	}
	variant doc;
	try {
		const assert_recover_scope recover;
		doc = json::parse_from_file(SCRIPTS_FILE);
	} catch(...) {
		std::cerr << "ERROR READING " << SCRIPTS_FILE << ": " << threading::current_exception_text() << "\n";
		return;
	}
	s.read = true;
	if(!doc.is_map()) {
		return;
	}
	const variant list = doc["script"];
	if(!list.is_list()) {
		return;
	}
	for(const variant &entry : list.as_list()) {
		std::string id;
		try {
			const assert_recover_scope recover;
			id = entry["id"].as_string();
			game_logic::const_formula_ptr f(new game_logic::formula(entry["script"], &s.functions));
			s.ids.push_back(id);
			s.formulas[id] = f;
		} catch(...) {
			std::cerr << "ERROR IN EDITOR SCRIPT '" << id << "' OF " << SCRIPTS_FILE
			          << ", LEFT OUT: " << threading::current_exception_text() << "\n";
		}
	}
}

// Lists run their elements in order, nested ones flattened; values that
// are not editor commands are skipped.
void execute_commands(const variant &commands, editor &e)
{
	if(commands.is_list()) {
		for(const variant &c : commands.as_list()) {
			execute_commands(c, e);
		}
		return;
	}
	if(commands.is_callable()) {
		if(const editor_command *c = dynamic_cast<const editor_command *>(commands.as_callable())) {
			c->execute(e);
		}
	}
}
} // namespace

std::vector<std::string> list_scripts()
{
	load_scripts();
	return scripts().ids;
}

void forget_scripts()
{
	loaded_scripts &s = scripts();
	s.read = false;
	s.ids.clear();
	s.formulas.clear();
}

void run(const std::string &id, editor &e)
{
	load_scripts();
	const auto found = scripts().formulas.find(id);
	if(found == scripts().formulas.end() || !found->second) {
		return;
	}
	// Failures throw to the caller instead of ending the program.
	const assert_recover_scope recover;
	const boost::intrusive_ptr<editor_command_callable> env(new editor_command_callable(e));
	const variant result = found->second->execute(*env);
	e.begin_command_group();
	try {
		execute_commands(result, e);
	} catch(...) {
		// What ran stays, as one step; the group's freeze of the tile
		// rebuilds ends with it.
		e.end_command_group();
		throw;
	}
	e.end_command_group();
}
} // namespace editor_script
