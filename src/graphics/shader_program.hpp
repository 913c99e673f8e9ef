#pragma once
// A registered program used by formulas, set up from a shader document.

#include <string>
#include <vector>

#include "formula/formula_variable_storage.hpp"
#include "graphics/program.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gles2
{
class shader_program;
typedef boost::intrusive_ptr<shader_program> shader_program_ptr;
typedef boost::intrusive_ptr<const shader_program> const_shader_program_ptr;

// A registered program used by formulas: "create" runs at initialisation,
// "draw" before every draw; "vars" are its own variables.
class shader_program : public game_logic::formula_callable
{
public:
	shader_program();
	// Bound to the registered program; no formulas.
	explicit shader_program(const std::string &program_name);
	// Configured from a shader document and initialised.
	shader_program(const variant &node, game_logic::formula_callable *parent = nullptr);
	~shader_program() override;

	void configure(const variant &node, game_logic::formula_callable *parent = nullptr);
	// Stores the parent and runs the create formulas with the program current.
	void init(game_logic::formula_callable *parent);
	// Makes the program current, applies queued uniforms, runs the draw formulas.
	void prepare_draw();
	// The program; null is an assertion.
	program_ptr shader() const;
	void clear();
	variant write() const;

	const std::string &name() const { return name_; }
	int zorder() const { return zorder_; }
	game_logic::formula_callable *parent() const { return parent_; }

	bool execute_command(const variant &command) override;
	game_logic::formula_ptr create_formula(const variant &text) override;
	void set_value(const std::string &key, const variant &value) override;
	variant get_value(const std::string &key) const override;

private:
	// Appends the formulas of "create" or "draw".
	void read_formulas(const variant &node, const char *key, std::vector<std::string> &names,
	                   std::vector<game_logic::formula_ptr> &formulas);
	void run_formulas(const std::vector<game_logic::formula_ptr> &formulas);

	std::string name_;
	program_ptr program_object_;
	game_logic::formula_variable_storage_ptr vars_;
	std::vector<std::string> create_commands_, draw_commands_;
	std::vector<game_logic::formula_ptr> create_formulas_, draw_formulas_;
	int zorder_ = -1;
	game_logic::formula_callable *parent_ = nullptr;
};
} // namespace gles2
