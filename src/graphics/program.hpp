#pragma once
// A linked GLSL program with its tables of active uniforms and attributes,
// and the registry of programs by name, filled from shader definition
// documents ("data/shaders.cfg").
//
// A program is also a script-visible object: the commands that shader
// formulas return (see shader_commands.hpp) are executed with it. Values
// passed to GL are checked against what the program declares: wrong shapes
// for uniforms warn and leave GL alone.

#include <map>
#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "graphics/shader.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gles2
{

// An active uniform or attribute of a linked program.
struct active_variable {
	std::string name;
	unsigned int type = 0;
	// GL's size: the number of array elements, 1 for a non-array.
	int num_elements = 0;
	int location = -1;
	// The last value set; null after every link.
	variant last_value;
};

class program;
typedef boost::intrusive_ptr<program> program_ptr;
typedef boost::intrusive_ptr<const program> const_program_ptr;

class program : public game_logic::formula_callable
{
public:
	program();
	// Links at once; see init.
	program(const std::string &name, const shader &vs, const shader &fs);
	~program() override;

	// Replaces name and shaders and links; a failure is the assertion
	// "Error linking program: <name>". Every table entry, last value and
	// queued uniform of an earlier link is dropped.
	void init(const std::string &name, const shader &vs, const shader &fs);
	bool link();
	bool query_uniforms();
	bool query_attributes();

	// The attribute's location; a name that is not active is an assertion.
	int get_attribute(const std::string &name) const;
	// The uniform's location, or -1.
	int get_uniform(const std::string &name) const;
	variant get_uniform_value(const std::string &name) const;
	variant get_attribute_value(const std::string &name) const;

	// Stores the value; passes it to GL now when this program is current,
	// else when set_deferred_uniforms runs. An unknown name only warns.
	void set_uniform(const std::string &name, const variant &value);
	void set_deferred_uniforms();
	void apply_uniform(const active_variable &uniform, const variant &value);
	// A float array object (float_array_callable, short_array_callable)
	// becomes the attribute's array and stays alive while enabled; a list of
	// two to four numbers sets a constant.
	void set_attribute(const std::string &name, const variant &value);

	// Enables an attribute array. `vertices` is how many vertices the data
	// holds, when known: draws are refused that would read past it.
	void vertex_attrib_array(int location, int count, unsigned int type, unsigned char normalised, int stride,
	                         const void *pointer, int vertices = -1);
	void disable_vertex_attrib_arrays();

	// The arrays named by the attribute mapping ("vertex", "texcoord", "color").
	virtual void vertex_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer);
	virtual void texture_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer);
	virtual void color_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer);
	virtual void set_fixed_attributes(const variant &mapping);
	// {"program", "vertex", "fragment"[, "attributes"]}.
	virtual variant write() const;

	// Script face: no readable or writable values; commands run against this
	// program; formulas parse with the shader function table.
	bool execute_command(const variant &command) override;
	game_logic::formula_ptr create_formula(const variant &text) override;
	void set_value(const std::string &key, const variant &value) override;
	variant get_value(const std::string &key) const override;

	const std::string &name() const { return name_; }
	unsigned int get() const { return object_; }
	const std::map<std::string, active_variable> &uniforms() const { return uniforms_; }
	const std::map<std::string, active_variable> &attributes() const { return attributes_; }
	const variant &attribute_mapping() const { return attributes_mapping_; }
	const std::vector<int> &enabled_attribute_arrays() const { return enabled_attribs_; }

	// The registry of programs by name.
	static program_ptr find_program(const std::string &name);
	static std::map<std::string, program_ptr> &get_programs();
	// Relinks a program of that name in place (it keeps its class), or
	// registers a new plain program; then gives it a non-null mapping.
	static void add_program(const std::string &name, const shader &vs, const shader &fs, const variant &mapping);
	static void clear_programs();
	// Reads a shader definition document (the text of "data/shaders.cfg").
	static void load_shaders(const std::string &text);

protected:
	// The location named by the mapping's role, for the mapped arrays.
	int mapped_attribute(const char *role) const;

private:
	std::vector<int> enabled_attribs_;
	variant attributes_mapping_;
	std::string name_;
	shader vs_, fs_;
	unsigned int object_ = 0;
	std::map<std::string, active_variable> attributes_, uniforms_;
	std::vector<std::string> uniforms_to_update_;
};
} // namespace gles2
