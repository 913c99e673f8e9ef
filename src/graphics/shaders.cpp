/*
 * Compiles and links GLSL programs, keeps them in a registry by name and lets formulas draw with
 * them. load_shaders parses a JSON document, compiles a vertex and a fragment shader for each
 * entry and registers the linked program; a shader_program then finds it by name and runs formulas
 * against it. The drawing, binding and blending functions return command objects, and GL is called
 * when execute_commands runs those. The registry, the record of enabled attribute arrays and the
 * error text are shared by the whole layer without locking, and GL work needs a current context.
 */
#include "graphics/shaders.hpp"

#include <GL/glew.h>

#include <boost/regex.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "functions/array_callable.hpp"
#include "graphics/texture.hpp"
#include "values/json_parser.hpp"
#include "values/variant_utils.hpp"

// A warning: the text an assertion would carry, on standard error, and the
// operation goes on without its effect.
#define SHADER_WARNING(...)                                                                                            \
	do {                                                                                                               \
		std::ostringstream shader_warning_;                                                                            \
		shader_warning_ << TARNWICK_LOCATION " ASSERTION FAILED: ";                                                    \
		assert_detail::stream_parts(shader_warning_, __VA_ARGS__);                                                     \
		std::cerr << shader_warning_.str() << "\n";                                                                    \
	} while(0)

namespace gles2
{
namespace
{
// A function-local static is built on first use, so the registry exists whichever source file asks
// for it first.
std::map<std::string, program_ptr> &program_registry()
{
	static std::map<std::string, program_ptr> registry;
	return registry;
}

std::string &shader_error_text()
{
	static std::string text;
	return text;
}

// What an enabled attribute array holds: how many vertices it can supply
// (-1 when unknown) and, for a script's typed array, the array itself, kept
// alive while GL may read it. Enabled arrays are state of the GL context,
// not of a program, so the record is kept by location for the whole layer.
struct attribute_array {
	int vertices = -1;
	variant data;
};

std::map<int, attribute_array> &enabled_arrays()
{
	static std::map<int, attribute_array> arrays;
	return arrays;
}

// Erasing the record matters as much as the GL call: a stale entry would go on limiting draws
// through known_vertex_limit and would keep a script's array alive.
void disable_array(int location)
{
	glDisableVertexAttribArray(location);
	enabled_arrays().erase(location);
}

// Points GL at a typed array's values, which a script write may have moved.
template <typename Array> bool point_at(int location, const variant &data, GLenum type, int &vertices)
{
	// The pointer form of the cast gives null for another kind of callable, which lets
	// point_at_typed_array try the next array type.
	const Array *array = dynamic_cast<const Array *>(data.as_callable());
	if(!array) {
		return false;
	}
	const int components = array->num_elements();
	ASSERT_MSG(components >= 1 && components <= 4, "An attribute array has 1 to 4 values per vertex, not ", components);
	// Stride 0 means tightly packed vertices. GL keeps the bare address and copies nothing, so the
	// setting is good until the array's storage moves. Twelve values at 2 per vertex give 6
	// vertices; thirteen also give 6, as the division drops the incomplete one.
	glVertexAttribPointer(location, array->num_elements(), type, GL_FALSE, 0, array->values().data());
	vertices = int(array->values().size()) / components;
	return true;
}

bool point_at_typed_array(int location, const variant &data, int &vertices)
{
	// Floats are tried first and shorts if that fails. Shorts are not normalised, so a stored 300
	// reaches the shader as 300.0.
	return point_at<game_logic::float_array_callable>(location, data, GL_FLOAT, vertices) ||
	       point_at<game_logic::short_array_callable>(location, data, GL_SHORT, vertices);
}

// A list runs element by element through the target's own operation (so
// nested lists too); a command runs against the target; anything else is
// ignored. False when any element gave false.
bool execute_commands(game_logic::formula_callable &target, const variant &command)
{
	if(command.is_list()) {
		bool result = true;
		for(int i = 0; i != command.num_elements(); ++i) {
			// Null elements are skipped without counting as failures. A false result does not end
			// the loop, so the commands after it still run.
			if(!command[i].is_null() && !target.execute_command(command[i])) {
				result = false;
			}
		}
		return result;
	}
	if(command.is_callable()) {
		if(const auto *cmd = dynamic_cast<const game_logic::command_callable *>(command.as_callable())) {
			cmd->execute(target);
		}
	}
	return true;
}

game_logic::formula_ptr shader_formula(const variant &text)
{
	return game_logic::formula_ptr(new game_logic::formula(text, &get_shader_symbol_table()));
}

std::string info_log(GLuint object, bool is_program)
{
	GLint length = 0;
	is_program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
	           : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
	// GL counts the terminating null in the length, so 1 stands for an empty log.
	if(length <= 1) {
		return std::string();
	}
	std::vector<char> log(length);
	is_program ? glGetProgramInfoLog(object, length, nullptr, log.data())
	           : glGetShaderInfoLog(object, length, nullptr, log.data());
	return std::string(log.data());
}
} // namespace

void set_shader_error(const std::string &text)
{
	// An empty text is replaced because an empty result from get_shader_error means that no error
	// is waiting.
	shader_error_text() = text.empty() ? "UNKNOWN SHADER ERROR" : text;
}

std::string get_shader_error()
{
	std::string text;
	// The swap hands over the text and empties the store in one step, so an error is reported
	// once.
	text.swap(shader_error_text());
	return text;
}

// Gives the smallest known vertex count among the enabled arrays, or -1 when none is known: counts
// of 6, unknown and 4 give 4. It also points GL at the present storage of each typed array, so a
// draw that calls it first does not read an address the script has since outgrown.
int known_vertex_limit()
{
	int limit = -1;
	for(auto &array : enabled_arrays()) {
		// Arrays set from a raw pointer have null data; there is nothing to refresh, and the count
		// given by their caller stands.
		if(!array.second.data.is_null()) {
			point_at_typed_array(array.first, array.second.data, array.second.vertices);
		}
		if(array.second.vertices >= 0 && (limit < 0 || array.second.vertices < limit)) {
			limit = array.second.vertices;
		}
	}
	return limit;
}

void shader::init(unsigned int type, const std::string &name, const std::string &code)
{
	type_ = type;
	name_ = name;
	id_ = 0;
	// The compilation happens inside the assertion's condition, so the macro has to evaluate that
	// condition in every build. The same holds for link in program::init and for the array set-up
	// in set_attribute.
	ASSERT_MSG(compile(code), "Error compiling shader for ", name_);
}

// Replaces the shader object with one built from the given source. Each return leaves id_ either 0
// or naming a shader that compiled.
bool shader::compile(const std::string &code)
{
	if(id_) {
		glDeleteShader(id_);
		id_ = 0;
	}
	id_ = glCreateShader(type_);
	if(id_ == 0) {
		std::cerr << "Enable to create shader." << std::endl;
		return false;
	}
	// The null length argument below tells GL that the source is null-terminated. GL copies the
	// text during the call, so the pointer need not outlive it.
	const char *source = code.c_str();
	glShaderSource(id_, 1, &source, nullptr);
	glCompileShader(id_);
	GLint compiled = 0;
	glGetShaderiv(id_, GL_COMPILE_STATUS, &compiled);
	if(compiled) {
		return true;
	}
	// The log belongs to the shader object and has to be read before the object is deleted.
	const std::string log = info_log(id_, false);
	if(!log.empty()) {
		std::cerr << "Error compiling shader: " << log << std::endl;
	}
	glDeleteShader(id_);
	id_ = 0;
	return false;
}

program::program() {}

program::program(const std::string &name, const shader &vs, const shader &fs)
{
	init(name, vs, fs);
}

// The GL objects outlive the record: a relinked program's old object is
// deleted by link, a dropped one's never.
program::~program() {}

// Also serves to replace the shaders of a program already in use: the record stays the same
// object, so everyone holding a pointer to it gets the new link.
void program::init(const std::string &name, const shader &vs, const shader &fs)
{
	name_ = name;
	vs_ = vs;
	fs_ = fs;
	ASSERT_MSG(link(), "Error linking program: ", name_);
}

// The old GL object is deleted before the new one is linked, so a failed link leaves object_ at 0
// and does not fall back on the earlier program.
bool program::link()
{
	if(object_) {
		glDeleteProgram(object_);
		object_ = 0;
	}
	object_ = glCreateProgram();
	ASSERT_MSG(object_ != 0, "Unable to create program object.");
	glAttachShader(object_, vs_.get());
	glAttachShader(object_, fs_.get());
	glLinkProgram(object_);
	GLint linked = 0;
	glGetProgramiv(object_, GL_LINK_STATUS, &linked);
	if(linked) {
		// The clear colour is state of the context, not of the program: each successful link sets
		// it to opaque black, whatever it was before.
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		// Nothing of the old link may be applied to the new one.
		uniforms_to_update_.clear();
		// A relink may assign other locations, so both tables are read again. Recorded values
		// start as null, and uniforms have to be set afresh.
		return query_uniforms() && query_attributes();
	}
	const std::string log = info_log(object_, true);
	if(!log.empty()) {
		std::cerr << "Error linking object: " << log << std::endl;
	}
	glDeleteProgram(object_);
	object_ = 0;
	return false;
}

namespace
{
// The active variables of a program, read with GL's uniform or attribute
// queries. The table is rebuilt from scratch: names an earlier link had
// and this one lacks are gone.
template <typename Active, typename Location>
void query_variables(GLuint object, GLenum count_query, GLenum length_query, Active get_active, Location locate,
                     const char *what, std::map<std::string, active_variable> &table)
{
	table.clear();
	GLint count = 0, longest = 0;
	glGetProgramiv(object, count_query, &count);
	glGetProgramiv(object, length_query, &longest);
	// The extra byte keeps the buffer non-empty even when the program has no active variables and
	// the longest name is reported as 0.
	std::vector<char> buffer(longest + 1, 0);
	for(GLint index = 0; index < count; ++index) {
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		get_active(object, index, GLsizei(buffer.size()), &length, &size, &type, buffer.data());
		// The name is kept exactly as GL reports it. If an array comes back as "lights[0]",
		// lookups have to use that spelling.
		const std::string name(buffer.data(), length);
		const GLint location = locate(object, name.c_str());
		// GL has no location for built-in variables with the gl_ prefix, so a program that lists
		// one as active stops here.
		ASSERT_MSG(location >= 0, "Unable to determine the location of the ", what, ": ", name);
		active_variable &entry = table[name];
		entry.name = name;
		entry.type = type;
		// GL counts in elements of the variable's own type: a single vec4 has size 1, not 4.
		// apply_list_uniform relies on this when it limits the length of a value.
		entry.num_elements = size;
		entry.location = location;
		entry.last_value = variant();
	}
}
} // namespace

bool program::query_uniforms()
{
	query_variables(
	    object_, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH,
	    [](GLuint p, GLuint i, GLsizei n, GLsizei *l, GLint *s, GLenum *t, char *b) {
		    glGetActiveUniform(p, i, n, l, s, t, b);
	    },
	    [](GLuint p, const char *name) { return glGetUniformLocation(p, name); }, "uniform", uniforms_);
	// Failure shows as an assertion inside query_variables, not as a false result;
	// query_attributes works the same way.
	return true;
}

bool program::query_attributes()
{
	query_variables(
	    object_, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
	    [](GLuint p, GLuint i, GLsizei n, GLsizei *l, GLint *s, GLenum *t, char *b) {
		    glGetActiveAttrib(p, i, n, l, s, t, b);
	    },
	    [](GLuint p, const char *name) { return glGetAttribLocation(p, name); }, "attribute", attributes_);
	return true;
}

int program::get_attribute(const std::string &name) const
{
	const auto found = attributes_.find(name);
	ASSERT_MSG(found != attributes_.end(), "Attribute \"", name, "\" not found in list.");
	return found->second.location;
}

int program::get_uniform(const std::string &name) const
{
	const auto found = uniforms_.find(name);
	// A missing uniform gives -1, a location that glUniform calls silently ignore. get_attribute
	// asserts instead, since an attribute array cannot be set up without a real location.
	return found == uniforms_.end() ? -1 : found->second.location;
}

variant program::get_uniform_value(const std::string &name) const
{
	const auto found = uniforms_.find(name);
	ASSERT_MSG(found != uniforms_.end(), "No uniform found with name: ", name);
	return found->second.last_value;
}

variant program::get_attribute_value(const std::string &name) const
{
	const auto found = attributes_.find(name);
	ASSERT_MSG(found != attributes_.end(), "No attribute found with name: ", name);
	return found->second.last_value;
}

void program::set_uniform(const std::string &name, const variant &value)
{
	const auto found = uniforms_.find(name);
	if(found == uniforms_.end()) {
		// GLSL compilers remove uniforms that do not affect the output, so a name that appears in
		// the source can be absent from the table. That is why this warns and returns where
		// set_attribute asserts.
		SHADER_WARNING("No uniform found with name: ", name);
		return;
	}
	// The value is recorded first because the queue holds names alone. Setting 1 and then 2 while
	// another program is current queues the name twice, and set_deferred_uniforms then sends 2
	// both times.
	found->second.last_value = value;
	GLint current = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	// glUniform calls act on whichever program is current, so sending the value now would write
	// into another program's uniforms if this one is not.
	if(GLuint(current) == object_) {
		apply_uniform(found->second, value);
	} else {
		uniforms_to_update_.push_back(name);
	}
}

// The program must already be current, as prepare_draw arranges. Names in the queue are still in
// the table because link empties the queue whenever it rebuilds the table.
void program::set_deferred_uniforms()
{
	for(const std::string &name : uniforms_to_update_) {
		const auto found = uniforms_.find(name);
		ASSERT_MSG(found != uniforms_.end(), "No uniform found with name: ", name);
		apply_uniform(found->second, found->second.last_value);
	}
	uniforms_to_update_.clear();
}

namespace
{
// The components of a uniform of each list type, and the warning for a
// value of another size.
struct uniform_shape {
	GLenum type;
	int components;
	const char *warning;
};

// Each row needs a matching case in the switch of apply_list_uniform; without one, a value would
// pass the size check and never be sent. For a matrix the count covers all its cells, so a 3 by 3
// matrix has 9.
const uniform_shape UNIFORM_SHAPES[] = {
    {GL_FLOAT_VEC2, 2, "Must be two(2) elements in vector."},
    {GL_FLOAT_VEC3, 3, "Must be three(3) elements in vector."},
    {GL_FLOAT_VEC4, 4, "Must be four(4) elements in vector."},
    {GL_INT_VEC2, 2, "Must be two(2) elements in vec."},
    {GL_INT_VEC3, 3, "Must be three(3) elements in vec."},
    {GL_INT_VEC4, 4, "Must be four(4) elements in vec."},
    {GL_BOOL_VEC2, 2, "Must be two(2) elements in vec."},
    {GL_BOOL_VEC3, 3, "Must be three(3) elements in vec."},
    {GL_BOOL_VEC4, 4, "Must be four(4) elements in vec."},
    {GL_FLOAT_MAT2, 4, "Must be four(4) elements in matrix."},
    {GL_FLOAT_MAT3, 9, "Must be nine(9) elements in matrix."},
    {GL_FLOAT_MAT4, 16, "Must be sixteen(16) elements in matrix."},
};

const uniform_shape *shape_of(GLenum type)
{
	for(const uniform_shape &shape : UNIFORM_SHAPES) {
		if(shape.type == type) {
			return &shape;
		}
	}
	return nullptr;
}

std::vector<GLfloat> floats_of(const variant &value)
{
	std::vector<GLfloat> out;
	for(int i = 0; i != value.num_elements(); ++i) {
		out.push_back(value[i].as_decimal().as_float());
	}
	return out;
}

// With truth set, each element goes through as_bool and becomes 0 or 1, the form in which the bool
// vectors are sent; otherwise as_int supplies the number.
std::vector<GLint> ints_of(const variant &value, bool truth)
{
	std::vector<GLint> out;
	for(int i = 0; i != value.num_elements(); ++i) {
		out.push_back(truth ? GLint(value[i].as_bool()) : GLint(value[i].as_int()));
	}
	return out;
}

// A list uniform: the value must hold whole elements, at least one and at
// most as many as the uniform declares; GL gets the number supplied.
void apply_list_uniform(const active_variable &u, const uniform_shape &shape, const variant &value)
{
	// For an array of 4 vec3, a value of 6 numbers gives 2 elements and is sent as 2. Seven
	// numbers leave a remainder of 1, and fifteen give 5 elements, more than the 4 declared, so
	// both are refused with a warning.
	const int supplied = value.num_elements();
	const int elements = supplied / shape.components;
	if(supplied % shape.components != 0 || elements < 1 || elements > u.num_elements ||
	   (u.num_elements == 1 && supplied != shape.components)) {
		SHADER_WARNING(shape.warning);
		return;
	}
	// The vectors made by floats_of and ints_of are temporaries that live until the end of their
	// statement, which is long enough for GL to copy the values.
	switch(u.type) {
	case GL_FLOAT_VEC2:
		glUniform2fv(u.location, elements, floats_of(value).data());
		break;
	case GL_FLOAT_VEC3:
		glUniform3fv(u.location, elements, floats_of(value).data());
		break;
	case GL_FLOAT_VEC4:
		glUniform4fv(u.location, elements, floats_of(value).data());
		break;
	case GL_INT_VEC2:
		glUniform2iv(u.location, elements, ints_of(value, false).data());
		break;
	case GL_INT_VEC3:
		glUniform3iv(u.location, elements, ints_of(value, false).data());
		break;
	case GL_INT_VEC4:
		glUniform4iv(u.location, elements, ints_of(value, false).data());
		break;
	case GL_BOOL_VEC2:
		glUniform2iv(u.location, elements, ints_of(value, true).data());
		break;
	case GL_BOOL_VEC3:
		glUniform3iv(u.location, elements, ints_of(value, true).data());
		break;
	case GL_BOOL_VEC4:
		glUniform4iv(u.location, elements, ints_of(value, true).data());
		break;
	case GL_FLOAT_MAT2:
		// GL_FALSE means no transposing, so matrices are given column by column: the values 1, 2,
		// 3, 4 put 1 and 2 in the first column.
		glUniformMatrix2fv(u.location, elements, GL_FALSE, floats_of(value).data());
		break;
	case GL_FLOAT_MAT3:
		glUniformMatrix3fv(u.location, elements, GL_FALSE, floats_of(value).data());
		break;
	case GL_FLOAT_MAT4:
		glUniformMatrix4fv(u.location, elements, GL_FALSE, floats_of(value).data());
		break;
	}
}
} // namespace

// Sends one value to GL, and needs this program to be current. Single numbers are handled
// directly; vectors and matrices go by the shape table, and a type found in neither place gives a
// warning and leaves GL unchanged.
void program::apply_uniform(const active_variable &u, const variant &value)
{
	switch(u.type) {
	case GL_INT:
	// A sampler takes the number of a texture unit, not a texture's GL name. For a texture bound
	// with bind_texture(id, 2) the value is 2.
	case GL_SAMPLER_2D:
		glUniform1i(u.location, value.as_int());
		return;
	case GL_BOOL:
		glUniform1i(u.location, value.as_bool() ? 1 : 0);
		return;
	case GL_FLOAT:
		glUniform1f(u.location, value.as_decimal().as_float());
		return;
	}
	if(const uniform_shape *shape = shape_of(u.type)) {
		apply_list_uniform(u, *shape, value);
	} else {
		SHADER_WARNING("Unhandled uniform type: ", u.type);
	}
}

// Accepts a typed array, giving one value per vertex, or a number or list of up to four numbers,
// giving one constant for all vertices. The kind of value decides which GL call is made.
void program::set_attribute(const std::string &name, const variant &value)
{
	const auto found = attributes_.find(name);
	ASSERT_MSG(found != attributes_.end(), "No attribute found with name: ", name, ", prog: ", object_);
	active_variable &attribute = found->second;
	// The calls below feed floating-point attributes. Other types leave with a warning before
	// last_value changes, so get_attribute_value still gives the earlier value.
	if(attribute.type != GL_FLOAT && attribute.type != GL_FLOAT_VEC2 && attribute.type != GL_FLOAT_VEC3 &&
	   attribute.type != GL_FLOAT_VEC4) {
		SHADER_WARNING("Attribute type must be float not: ", attribute.type);
		return;
	}
	attribute.last_value = value;
	if(value.is_callable()) {
		int vertices = -1;
		ASSERT_MSG(point_at_typed_array(attribute.location, value, vertices),
		           "Couldn't convert to float_array or short_array type: ", name);
		glEnableVertexAttribArray(attribute.location);
		// The location is listed here so that this program can disable it later. The record
		// written next is shared and keyed by location, so it replaces whatever array was noted
		// there before and lets go of that array's data.
		enabled_attribs_.push_back(attribute.location);
		enabled_arrays()[attribute.location] = attribute_array{vertices, value};
		return;
	}
	// A plain number sets a one-component constant; so does a list of one.
	if(value.is_numeric()) {
		// GL fills the components not given with 0, 0 and 1, so a 5 sent to a vec4 attribute
		// arrives as (5, 0, 0, 1).
		glVertexAttrib1f(attribute.location, value.as_decimal().as_float());
		return;
	}
	const int n = value.num_elements();
	if(n >= 1 && n <= 4) {
		ASSERT_MSG(value.is_list(), "Value not list");
	}
	switch(n) {
	case 1:
		glVertexAttrib1f(attribute.location, value[0].as_decimal().as_float());
		break;
	case 2:
		glVertexAttrib2f(attribute.location, value[0].as_decimal().as_float(), value[1].as_decimal().as_float());
		break;
	case 3:
		glVertexAttrib3f(attribute.location, value[0].as_decimal().as_float(), value[1].as_decimal().as_float(),
		                 value[2].as_decimal().as_float());
		break;
	case 4:
		glVertexAttrib4f(attribute.location, value[0].as_decimal().as_float(), value[1].as_decimal().as_float(),
		                 value[2].as_decimal().as_float(), value[3].as_decimal().as_float());
		// The constant takes over from any array; the location stays listed.
		disable_array(attribute.location);
		break;
	default:
		ASSERT_MSG(false, "Unrecognised attribute type: ", int(value.type()), " : ", name, " : ",
		           attribute.num_elements, ",", n);
	}
}

// Sets up an array whose memory belongs to the caller. A client pointer is not copied, so the data
// must stay in place until the draws using it are done or the array is disabled. A vertices value
// of -1 means unknown and puts no limit on draws.
void program::vertex_attrib_array(int location, int count, unsigned int type, unsigned char normalised, int stride,
                                  const void *pointer, int vertices)
{
	glVertexAttribPointer(location, count, type, normalised, stride, pointer);
	glEnableVertexAttribArray(location);
	enabled_attribs_.push_back(location);
	enabled_arrays()[location] = attribute_array{vertices, variant()};
}

// Undoes the arrays enabled through this program, which would otherwise stay enabled for the next
// program drawn. A location can be listed twice; disabling it again changes nothing.
void program::disable_vertex_attrib_arrays()
{
	for(int location : enabled_attribs_) {
		disable_array(location);
	}
	enabled_attribs_.clear();
}

// Turns a fixed role into the location of this program's own attribute. With the mapping
// {"vertex": "a_position"}, the role "vertex" leads to get_attribute("a_position"). A mapping must
// have been set first, and both a missing role and an unknown attribute assert.
int program::mapped_attribute(const char *role) const
{
	ASSERT_MSG(attributes_mapping_.is_map() && attributes_mapping_.has_key(role), "No attribute mapping found for: '",
	           role, "', program: ", name_);
	const variant &attribute = attributes_mapping_[role];
	ASSERT_MSG(attribute.is_string(), "Expected ", role, " attribute to be string.");
	return get_attribute(attribute.as_string());
}

void program::vertex_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer)
{
	vertex_attrib_array(mapped_attribute("vertex"), count, type, normalised, stride, pointer);
}

void program::texture_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer)
{
	vertex_attrib_array(mapped_attribute("texcoord"), count, type, normalised, stride, pointer);
}

void program::color_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer)
{
	vertex_attrib_array(mapped_attribute("color"), count, type, normalised, stride, pointer);
}

void program::set_fixed_attributes(const variant &mapping)
{
	attributes_mapping_ = mapping;
}

// The shaders are written by name without their source, so the result can be loaded again only
// alongside a shader table that has those names.
variant program::write() const
{
	variant_map_builder out;
	out.add("program", variant(name_));
	out.add("vertex", variant(vs_.name()));
	out.add("fragment", variant(fs_.name()));
	if(!attributes_mapping_.is_null()) {
		out.add("attributes", attributes_mapping_);
	}
	return out.build();
}

bool program::execute_command(const variant &command)
{
	return execute_commands(*this, command);
}

game_logic::formula_ptr program::create_formula(const variant &text)
{
	return shader_formula(text);
}

void program::set_value(const std::string &, const variant &) {}

variant program::get_value(const std::string &) const
{
	return variant();
}

program_ptr program::find_program(const std::string &name)
{
	const auto found = program_registry().find(name);
	// An unknown name is an assertion, not a null result, so programs have to be registered before
	// a shader_program is built on them.
	ASSERT_MSG(found != program_registry().end(), "Shader program \"", name, "\" not found.");
	return found->second;
}

std::map<std::string, program_ptr> &program::get_programs()
{
	return program_registry();
}

void program::add_program(const std::string &name, const shader &vs, const shader &fs, const variant &mapping)
{
	// Indexing the map creates a null pointer for a new name, which the test below tells from a
	// program already there. An existing one is relinked in place, so shader_program objects that
	// hold it follow to the new link without another lookup.
	program_ptr &entry = program_registry()[name];
	if(entry) {
		entry->init(name, vs, fs);
	} else {
		entry.reset(new program(name, vs, fs));
	}
	// A null mapping leaves the present one alone, so registering a program again without
	// attributes keeps its earlier roles.
	if(!mapping.is_null()) {
		entry->set_fixed_attributes(mapping);
	}
}

void program::clear_programs()
{
	// Drops the registry's own references. A shader_program that already holds its program keeps
	// it, while later lookups by name assert.
	program_registry().clear();
}

namespace
{
using game_logic::args_list;
using game_logic::command_callable;
using game_logic::formula_callable;
using game_logic::function_expression;

// Draws never read past the attribute arrays whose size is known.
void check_vertex_range(const char *what, long long last)
{
	const int limit = known_vertex_limit();
	ASSERT_MSG(limit < 0 || last <= limit, what, " reads vertex ", last - 1, " but the attribute arrays hold ", limit,
	           " vertices");
}

// Carries the evaluated arguments, so the range check and the draw happen when the command runs
// and use the arrays enabled at that moment. The target object plays no part.
class draw_arrays_command : public command_callable
{
public:
	draw_arrays_command(GLenum mode, int first, int count) : mode_(mode), first_(first), count_(count) {}
	void execute(formula_callable &) const override
	{
		// Adding in long long keeps a large first and count from overflowing int before they are
		// compared.
		check_vertex_range("draw_arrays", (long long)first_ + count_);
		glDrawArrays(mode_, first_, count_);
	}

private:
	GLenum mode_;
	int first_, count_;
};

class draw_elements_command : public command_callable
{
public:
	draw_elements_command(GLenum mode, std::vector<GLushort> &&indices) : mode_(mode), indices_(std::move(indices)) {}
	void execute(formula_callable &) const override
	{
		// max_element on an empty vector returns the end iterator, which must not be dereferenced.
		// An empty list needs no check, since a count of 0 draws nothing. For the indices 0, 1, 2,
		// 2, 1, 3 the arrays must hold 3 + 1 = 4 vertices.
		if(!indices_.empty()) {
			check_vertex_range("draw_elements", (long long)*std::max_element(indices_.begin(), indices_.end()) + 1);
		}
		// The element type must match the vector's: GL reads these indices as 16-bit values
		// straight from the command's own storage.
		glDrawElements(mode_, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
	}

private:
	GLenum mode_;
	std::vector<GLushort> indices_;
};

class bind_texture_command : public command_callable
{
public:
	bind_texture_command(GLuint id, int unit) : id_(id), unit_(unit) {}
	void execute(formula_callable &) const override
	{
		// The chosen unit stays active afterwards, so later texture calls that do not select a
		// unit themselves act on it.
		glActiveTexture(GL_TEXTURE0 + unit_);
		glBindTexture(GL_TEXTURE_2D, id_);
	}

private:
	GLuint id_;
	int unit_;
};

class blend_mode_command : public command_callable
{
public:
	blend_mode_command(GLenum source, GLenum destination) : source_(source), destination_(destination) {}
	void execute(formula_callable &) const override
	{
		// Blending and its factors are context state and stay set after the command, so they also
		// affect later draws by other programs until something changes them.
		glEnable(GL_BLEND);
		glBlendFunc(source_, destination_);
	}

private:
	GLenum source_, destination_;
};

// A texture for scripts, which read its GL name as "id".
class texture_callable : public formula_callable
{
public:
	explicit texture_callable(const graphics::texture &tex) : texture_(tex) {}
	variant get_value(const std::string &key) const override
	{
		// The unsigned GL name is handed to scripts as an int, and bind_texture_function casts it
		// back to GLuint, which restores the same name. Any other key gives null.
		return key == "id" ? variant(int(texture_.get_id())) : variant();
	}

private:
	graphics::texture texture_;
};

GLenum get_draw_mode(const std::string &name)
{
	static const std::pair<const char *, GLenum> MODES[] = {
	    {"points", GL_POINTS},
	    {"lines", GL_LINES},
	    {"line_strips", GL_LINE_STRIP},
	    {"line_loop", GL_LINE_LOOP},
	    {"triangles", GL_TRIANGLES},
	    {"triangle_strip", GL_TRIANGLE_STRIP},
	    {"triangle_fan", GL_TRIANGLE_FAN},
	};
	// The comparison is exact, including case, and a name outside the table asserts.
	for(const auto &mode : MODES) {
		if(name == mode.first) {
			return mode.second;
		}
	}
	ASSERT_MSG(false, "Unexpected mode type: ", name);
	return 0;
}

GLenum get_blend_mode(const variant &value)
{
	static const std::pair<const char *, GLenum> FACTORS[] = {
	    {"zero", GL_ZERO},           {"one", GL_ONE},
	    {"src_color", GL_SRC_COLOR}, {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
	    {"src_alpha", GL_SRC_ALPHA}, {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
	    {"dst_alpha", GL_DST_ALPHA}, {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
	};
	if(value.is_string()) {
		for(const auto &factor : FACTORS) {
			if(value.as_string() == factor.first) {
				return factor.second;
			}
		}
		ASSERT_MSG(false, "Unrecognised blend mode (maybe needs adding): ", value.as_string());
	}
	// An integer is taken as the GL constant itself and not looked up in the table. GL_ONE is 1,
	// so the number 1 and the string "one" give the same factor.
	ASSERT_MSG(value.is_int(), "Expected blend mode to be a string or integer");
	return GLenum(value.as_int());
}

// Lets a formula name the primitive or give its GL constant: "triangles" and 4 both yield
// GL_TRIANGLES. An integer is passed on without being compared with the known modes.
GLenum mode_argument(const variant &mode)
{
	if(mode.is_string()) {
		return get_draw_mode(mode.as_string());
	}
	ASSERT_MSG(mode.is_int(), "Unexpected type for mode argument: ", int(mode.type()));
	return GLenum(mode.as_int());
}

class get_mvp_matrix_function : public function_expression
{
public:
	explicit get_mvp_matrix_function(const args_list &args) : function_expression("get_mvp_matrix", args, 0, 0) {}

private:
	variant execute(const formula_callable &) const override
	{
		game_logic::fail_if_static_context();
		std::vector<variant> empty;
		return variant(&empty);
	}
};

// Evaluates its three arguments at once but leaves the draw to the returned command. A variable
// that changes between evaluation and execution therefore does not alter the draw.
class draw_arrays_function : public function_expression
{
public:
	explicit draw_arrays_function(const args_list &args) : function_expression("draw_arrays", args, 3, 3) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		game_logic::fail_if_static_context();
		const GLenum mode = mode_argument(args()[0]->evaluate(variables));
		const int first = args()[1]->evaluate(variables).as_int();
		const int count = args()[2]->evaluate(variables).as_int();
		return variant(new draw_arrays_command(mode, first, count));
	}
};

class draw_elements_function : public function_expression
{
public:
	explicit draw_elements_function(const args_list &args) : function_expression("draw_elements", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		game_logic::fail_if_static_context();
		const GLenum mode = mode_argument(args()[0]->evaluate(variables));
		const variant list = args()[1]->evaluate(variables);
		// The list is copied into the command, so the indices drawn are those present when the
		// formula was evaluated, even if the script changes its list afterwards.
		std::vector<GLushort> indices;
		for(int i = 0; i != list.num_elements(); ++i) {
			indices.push_back(GLushort(list[i].as_int()));
		}
		return variant(new draw_elements_command(mode, std::move(indices)));
	}
};

class bind_texture_function : public function_expression
{
public:
	explicit bind_texture_function(const args_list &args) : function_expression("bind_texture", args, 1, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		// The unit is optional: with an id alone the texture goes to unit 0.
		const int unit = args().size() > 1 ? args()[1]->evaluate(variables).as_int() : 0;
		const int id = args()[0]->evaluate(variables).as_int();
		return variant(new bind_texture_command(GLuint(id), unit));
	}
};

class load_texture_function : public function_expression
{
public:
	explicit load_texture_function(const args_list &args) : function_expression("load_texture", args, 1, 1) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		const std::string name = args()[0]->evaluate(variables).as_string();
		// Unlike the drawing functions, this one does its work during evaluation and returns an
		// object, not a command. A formula reads "id" from it and passes that to bind_texture.
		return variant(new texture_callable(graphics::texture::get(module::map_file(name), 0)));
	}
};

class blend_mode_function : public function_expression
{
public:
	explicit blend_mode_function(const args_list &args) : function_expression("blend_mode", args, 2, 2) {}

private:
	variant execute(const formula_callable &variables) const override
	{
		// Both factors are resolved here, so an unknown name fails when the formula is evaluated
		// and not when the command runs.
		const GLenum source = get_blend_mode(args()[0]->evaluate(variables));
		const GLenum destination = get_blend_mode(args()[1]->evaluate(variables));
		return variant(new blend_mode_command(source, destination));
	}
};

// Maps the names used in formulas to the function classes above. A new shader function needs a
// branch here as well as its class; names not matched go on to the base table.
class shader_symbol_table : public game_logic::function_symbol_table
{
public:
	game_logic::expression_ptr create_function(const std::string &name, const args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override
	{
		if(name == "get_mvp_matrix") {
			return game_logic::expression_ptr(new get_mvp_matrix_function(args));
		} else if(name == "draw_arrays") {
			return game_logic::expression_ptr(new draw_arrays_function(args));
		} else if(name == "draw_elements") {
			return game_logic::expression_ptr(new draw_elements_function(args));
		} else if(name == "bind_texture") {
			return game_logic::expression_ptr(new bind_texture_function(args));
		} else if(name == "load_texture") {
			return game_logic::expression_ptr(new load_texture_function(args));
		} else if(name == "blend_mode") {
			return game_logic::expression_ptr(new blend_mode_function(args));
		}
		return function_symbol_table::create_function(name, args, def);
	}
};
} // namespace

game_logic::function_symbol_table &get_shader_symbol_table()
{
	// Formulas are given this table's address, so it is static and stays at one place until the
	// program exits.
	static shader_symbol_table table;
	return table;
}

namespace
{
// GLSL source text, as opposed to the name of a file holding it.
bool is_shader_source(const std::string &text)
{
	// The pattern accepts any run of white space, line breaks included, between the two words.
	// Being static, it is built once and reused for each text.
	static const boost::regex MAIN("void\\s+main");
	return boost::regex_search(text, MAIN);
}

// A text containing "void main" is used as it stands; anything else is taken as a file name, so
// "basic.vert" is read from "data/basic.vert" after mapping by the module.
std::string shader_code(const std::string &text)
{
	return is_shader_source(text) ? text : sys::read_file(module::map_file("data/" + text));
}

// Looks a shader up by kind and then by name. The result is a reference, so the caller keeps the
// shaders variant alive while using it, as load_shaders does with its local copy.
const variant &shader_text(const variant &shaders, const char *kind, const std::string &name)
{
	ASSERT_MSG(shaders.has_key(kind) && shaders[kind].has_key(name), "No key \"", name, "\" found under \"", kind,
	           "\" attribute.");
	return shaders[kind][name];
}
} // namespace

// Registers the programs in document order. Each failure is an assertion, and programs registered
// before the failing entry stay in the registry.
void program::load_shaders(const std::string &text)
{
	const variant node = json::parse(text);
	ASSERT_MSG(node.is_map() && node.has_key("shaders") && node.has_key("programs"),
	           "shaders.cfg must be a map with \"shaders\" and \"programs\" attributes.");
	const variant shaders = node["shaders"];
	const variant programs = node["programs"];
	for(int i = 0; i < programs.num_elements(); ++i) {
		const variant entry = programs[i];
		ASSERT_MSG(entry.has_key("vertex") && entry.has_key("fragment") && entry.has_key("name"),
		           "Program's must contain \"vertex\", \"fragment\" and \"name\" attributes.");
		const std::string vertex_name = entry["vertex"].as_string();
		const std::string fragment_name = entry["fragment"].as_string();
		const std::string vertex_code = shader_code(shader_text(shaders, "vertex", vertex_name).as_string());
		const std::string fragment_code = shader_code(shader_text(shaders, "fragment", fragment_name).as_string());
		// Every entry compiles its own pair of shader objects, even when two entries name the same
		// shader. The source has been fetched by now, so a missing name or key fails before GL is
		// involved.
		shader vs, fs;
		vs.init(GL_VERTEX_SHADER, vertex_name, vertex_code);
		fs.init(GL_FRAGMENT_SHADER, fragment_name, fragment_code);
		const std::string name = entry["name"].as_string();
		// If an earlier entry or an earlier load used the same name, this relinks that program
		// instead of adding a second one.
		add_program(name, vs, fs, entry["attributes"]);
		const auto found = program_registry().find(name);
		ASSERT_MSG(found != program_registry().end() && found->second,
		           "Error! Something bad happened adding the shader.");
		std::cerr << "Loaded shader program: \"" << name << "\"(" << found->second->get() << ") from file. ("
		          << vertex_name << ", " << fragment_name << ")." << std::endl;
	}
}

shader_program::shader_program() : vars_(new game_logic::formula_variable_storage) {}

shader_program::shader_program(const std::string &program_name) : shader_program()
{
	name_ = program_name;
	program_object_ = program::find_program(program_name);
}

// Configuring inside the constructor calls the virtual create_formula and execute_command. During
// construction these resolve to this class, so a derived class's overrides take no part in parsing
// or in the create formulas.
shader_program::shader_program(const variant &node, game_logic::formula_callable *parent) : shader_program()
{
	parent_ = parent;
	configure(node, parent);
}

shader_program::~shader_program() {}

void shader_program::read_formulas(const variant &node, const char *key, std::vector<std::string> &names,
                                   std::vector<game_logic::formula_ptr> &formulas)
{
	// A document may omit "create" or "draw"; the vectors then gain nothing and the matching run
	// does nothing.
	if(!node.has_key(key)) {
		return;
	}
	const variant value = node[key];
	if(value.is_list()) {
		for(int i = 0; i != value.num_elements(); ++i) {
			const std::string name = value[i].as_string();
			names.push_back(name);
			// Each listed name must also be a key of the same node, because that key holds the
			// formula's text. Pushing one name and one formula per turn keeps the two vectors in
			// step, as write_formulas requires.
			ASSERT_MSG(node.has_key(name), "No attribute found with name: ", name);
			formulas.push_back(create_formula(node[name]));
		}
	} else if(value.is_string()) {
		formulas.push_back(create_formula(value));
	} else {
		ASSERT_MSG(false, key, " must be string or list");
	}
}

// Order matters here: the program must be found and the variables loaded before init, which makes
// the program current and runs the create formulas at once.
void shader_program::configure(const variant &node, game_logic::formula_callable *parent)
{
	ASSERT_MSG(node.is_map(), "shader attribute must be a map.");
	name_ = node["program"].as_string();
	program_object_ = program::find_program(name_);
	zorder_ = node["zorder"].as_int(-1);
	read_formulas(node, "create", create_commands_, create_formulas_);
	read_formulas(node, "draw", draw_commands_, draw_formulas_);
	vars_->read(node["vars"]);
	init(parent);
}

void shader_program::run_formulas(const std::vector<game_logic::formula_ptr> &formulas)
{
	// Each formula's command is executed before the next formula is evaluated, so a later formula
	// sees the effects of an earlier one.
	for(const game_logic::formula_ptr &f : formulas) {
		execute_command(f->execute(*this));
	}
}

void shader_program::init(game_logic::formula_callable *parent)
{
	// A non-empty name stands for a chosen program: configure and the constructor taking a name
	// both set it together with program_object_, which is used unchecked below.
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
	// Going through shader() turns a cleared or never configured object into an assertion before
	// GL is touched.
	const program_ptr p = shader();
	glUseProgram(p->get());
	// With the program now current, the queued uniforms can be sent, and they must be in place
	// before a draw formula issues a draw. Nothing restores the previous program afterwards.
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
	// Releases this object's hold on the program; the registry keeps its own. The emptied name
	// makes init assert until a program is configured again.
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
	// One formula without a name came from a plain string and goes back as one. A list of a single
	// name also has one formula, but its name sends it to the paired form below.
	if(names.empty() && formulas.size() == 1) {
		out.add(key, formulas.front()->str_var());
		return;
	}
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
	// -1 marks a zorder that was not given, and configure supplies the same number when the key is
	// missing.
	if(zorder_ != -1) {
		out.add("zorder", variant(zorder_));
	}
	return out.build();
}

bool shader_program::execute_command(const variant &command)
{
	return execute_commands(*this, command);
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
	// These keys are answered before the program is asked, so they hide anything of the same name
	// there. "object" is another spelling of "parent", and asking for either without a parent
	// asserts.
	if(key == "vars") {
		return variant(vars_.get());
	} else if(key == "parent" || key == "object") {
		ASSERT_MSG(parent_ != nullptr, "Tried to request parent, when value is null");
		return variant(parent_);
	}
	return shader()->get_value(key);
}
} // namespace gles2
