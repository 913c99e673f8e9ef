/*
 * Ties a registered GL program to formulas read from a document. Configuring looks the program up,
 * parses the "create" and "draw" texts, loads the variables and runs the create formulas;
 * prepare_draw later runs the draw formulas. Executing a formula yields a command value, which
 * takes effect when it is passed to execute_command on this object. The program has to be
 * registered before configuring, and the GL calls need a current context.
 */
#include "graphics/shader_program.hpp"

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "graphics/shader_commands.hpp"
#include "graphics/shader_functions.hpp"
#include "values/variant_utils.hpp"

namespace gles2
{
shader_program::shader_program() : vars_(new game_logic::formula_variable_storage) {}

shader_program::shader_program(const std::string &program_name) : shader_program()
{
	name_ = program_name;
	program_object_ = program::find_program(program_name);
}

shader_program::shader_program(const variant &node, game_logic::formula_callable *parent) : shader_program()
{
	parent_ = parent;
	configure(node, parent);
}

shader_program::~shader_program() {}

void shader_program::read_formulas(const variant &node, const char *key, std::vector<std::string> &names,
                                   std::vector<game_logic::formula_ptr> &formulas)
{
	// A missing key is allowed and leaves both vectors as they were.
	if(!node.has_key(key)) {
		return;
	}
	const variant value = node[key];
	// With "create": ["a", "b"] the texts come from the keys "a" and "b" of the same node, and
	// names[i] belongs to formulas[i]. A plain string adds a formula without a name, which is how
	// write_formulas tells the two forms apart.
	if(value.is_list()) {
		for(int i = 0; i != value.num_elements(); ++i) {
			const std::string name = value[i].as_string();
			names.push_back(name);
			ASSERT_MSG(node.has_key(name), "No attribute found with name: ", name);
			formulas.push_back(create_formula(node[name]));
		}
	} else if(value.is_string()) {
		formulas.push_back(create_formula(value));
	} else {
		ASSERT_MSG(false, key, " must be string or list");
	}
}

void shader_program::configure(const variant &node, game_logic::formula_callable *parent)
{
	ASSERT_MSG(node.is_map(), "shader attribute must be a map.");
	name_ = node["program"].as_string();
	program_object_ = program::find_program(name_);
	zorder_ = node["zorder"].as_int(-1);
	read_formulas(node, "create", create_commands_, create_formulas_);
	read_formulas(node, "draw", draw_commands_, draw_formulas_);
	// The variables are loaded before init, because init runs the create formulas and these can
	// read them.
	vars_->read(node["vars"]);
	init(parent);
}

void shader_program::run_formulas(const std::vector<game_logic::formula_ptr> &formulas)
{
	for(const game_logic::formula_ptr &f : formulas) {
		execute_command(f->execute(*this));
	}
}

void shader_program::init(game_logic::formula_callable *parent)
{
	ASSERT_MSG(!name_.empty(), "Configure not run, before calling init");
	parent_ = parent;
	GLint previous = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
	glUseProgram(program_object_->get());
	// The caller's program comes back even when a formula fails.
	struct restore_program {
		GLint id;
		~restore_program() { glUseProgram(id); }
	} restore{previous};
	run_formulas(create_formulas_);
}

void shader_program::prepare_draw()
{
	const program_ptr p = shader();
	glUseProgram(p->get());
	// Uniforms queued while another program was current must reach GL before a draw formula can
	// issue a draw. The program stays current on return, unlike after init.
	p->set_deferred_uniforms();
	run_formulas(draw_formulas_);
}

program_ptr shader_program::shader() const
{
	ASSERT_MSG(program_object_, "null shader program");
	return program_object_;
}

void shader_program::clear()
{
	// From here on shader() and init assert until a program is configured again; vars_, zorder_
	// and parent_ keep their values.
	program_object_.reset();
	name_.clear();
	create_commands_.clear();
	draw_commands_.clear();
	create_formulas_.clear();
	draw_formulas_.clear();
}

namespace
{
// "draw" or "create" as written: one text alone, or the names with each
// name's own key holding its text.
void write_formulas(variant_map_builder &out, const char *key, const std::vector<std::string> &names,
                    const std::vector<game_logic::formula_ptr> &formulas)
{
	if(names.empty() && formulas.size() == 1) {
		out.add(key, formulas.front()->str_var());
		return;
	}
	// With neither names nor formulas both sizes are 0 and nothing is written.
	ASSERT_MSG(names.size() == formulas.size(), "commands and formulas not same size");
	for(size_t i = 0; i != names.size(); ++i) {
		out.add(key, variant(names[i]));
		out.add(names[i], formulas[i]->str_var());
	}
}
} // namespace

variant shader_program::write() const
{
	variant_map_builder out;
	out.add("program", variant(name_));
	write_formulas(out, "draw", draw_commands_, draw_formulas_);
	write_formulas(out, "create", create_commands_, create_formulas_);
	out.add("vars", vars_->write());
	// configure falls back to -1, so leaving that value out reads back the same.
	if(zorder_ != -1) {
		out.add("zorder", variant(zorder_));
	}
	return out.build();
}

bool shader_program::execute_command(const variant &command)
{
	return execute_shader_commands(*this, command);
}

game_logic::formula_ptr shader_program::create_formula(const variant &text)
{
	return shader_formula(text);
}

void shader_program::set_value(const std::string &key, const variant &value)
{
	shader()->set_value(key, value);
}

variant shader_program::get_value(const std::string &key) const
{
	if(key == "vars") {
		return variant(vars_.get());
	} else if(key == "parent" || key == "object") {
		ASSERT_MSG(parent_ != nullptr, "Tried to request parent, when value is null");
		return variant(parent_);
	}
	return shader()->get_value(key);
}
} // namespace gles2
