/*
 * Links vertex and fragment shaders into GL programs, keeps them by name, and moves script values
 * into their uniforms and attributes. load_shaders parses a JSON document, compiles the shaders
 * and hands them to add_program, which links through init; a successful link rebuilds the tables
 * in which the setters look names up. GL writes uniforms to the current program only, so
 * set_uniform queues names while another program is current, and set_deferred_uniforms applies
 * them later. Attribute arrays are recorded as they are enabled, so that
 * disable_vertex_attrib_arrays can switch them off after drawing. Linking and setting need a
 * current GL context.
 */
#include "graphics/program.hpp"

#include <GL/glew.h>

#include <boost/regex.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "graphics/attribute_arrays.hpp"
#include "graphics/shader_commands.hpp"
#include "graphics/shader_functions.hpp"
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
std::map<std::string, program_ptr> &program_registry()
{
	// Built on the first call, so code that runs during static initialisation finds a constructed
	// map.
	static std::map<std::string, program_ptr> registry;
	return registry;
}

std::string info_log(GLuint object)
{
	// GL counts the terminating null in the length: 0 means no log and 1 an empty one, and both
	// give an empty string.
	GLint length = 0;
	glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
	if(length <= 1) {
		return std::string();
	}
	std::vector<char> log(length);
	glGetProgramInfoLog(object, length, nullptr, log.data());
	return std::string(log.data());
}
} // namespace

program::program() {}

program::program(const std::string &name, const shader &vs, const shader &fs)
{
	init(name, vs, fs);
}

// The GL objects outlive the record: a relinked program's old object is
// deleted by link, a dropped one's never.
program::~program() {}

void program::init(const std::string &name, const shader &vs, const shader &fs)
{
	// The attribute mapping is not touched here, so a program relinked under the same name keeps
	// the mapping it had.
	name_ = name;
	vs_ = vs;
	fs_ = fs;
	ASSERT_MSG(link(), "Error linking program: ", name_);
}

bool program::link()
{
	// The old object goes first, so the value of get() may change with a link and must not be kept
	// across one.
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
		// The clear colour belongs to the context, not to the program: each successful link leaves
		// it at opaque black for later clears.
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		// Nothing of the old link may be applied to the new one.
		uniforms_to_update_.clear();
		// A new link may give a variable another location, type or size, so both tables are read
		// again before anything is set.
		return query_uniforms() && query_attributes();
	}
	// The log belongs to the program object and has to be read before the object is deleted.
	const std::string log = info_log(object_);
	if(!log.empty()) {
		std::cerr << "Error linking object: " << log << std::endl;
	}
	glDeleteProgram(object_);
	// Zero marks the record as having no object, so the next link does not delete the same one
	// twice.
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
	// GL's longest length already counts the null; the extra byte keeps the buffer non-empty when
	// a program has no active variables and the length is 0.
	std::vector<char> buffer(longest + 1, 0);
	for(GLint index = 0; index < count; ++index) {
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		get_active(object, index, GLsizei(buffer.size()), &length, &size, &type, buffer.data());
		// The key is the name exactly as GL reports it. An array uniform may be listed with its
		// first index, as in "lights[0]", and then has to be set under that name.
		const std::string name(buffer.data(), length);
		const GLint location = locate(object, name.c_str());
		// GL gives no location to built-in names beginning with gl_, so a shader in which one is
		// active stops here.
		ASSERT_MSG(location >= 0, "Unable to determine the location of the ", what, ": ", name);
		active_variable &entry = table[name];
		entry.name = name;
		entry.type = type;
		entry.num_elements = size;
		entry.location = location;
		entry.last_value = variant();
	}
}
} // namespace

bool program::query_uniforms()
{
	// GLEW defines the GL names as macros over function pointers, so they are wrapped in lambdas
	// that read the pointer at each call. Problems show as assertions inside query_variables; the
	// result is true whenever it returns.
	query_variables(
	    object_, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH,
	    [](GLuint p, GLuint i, GLsizei n, GLsizei *l, GLint *s, GLenum *t, char *b) {
		    glGetActiveUniform(p, i, n, l, s, t, b);
	    },
	    [](GLuint p, const char *name) { return glGetUniformLocation(p, name); }, "uniform", uniforms_);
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
	// GL ignores a uniform write to location -1, so a caller may pass the result on unchecked when
	// the shader has dropped the uniform.
	const auto found = uniforms_.find(name);
	return found == uniforms_.end() ? -1 : found->second.location;
}

variant program::get_uniform_value(const std::string &name) const
{
	// The answer is the value last stored by set_uniform, not one read back from GL: it may still
	// be queued, or may have been refused with a warning for its shape.
	const auto found = uniforms_.find(name);
	ASSERT_MSG(found != uniforms_.end(), "No uniform found with name: ", name);
	return found->second.last_value;
}

variant program::get_attribute_value(const std::string &name) const
{
	// Null until set_attribute stores something; an array given straight to vertex_attrib_array
	// leaves no value here.
	const auto found = attributes_.find(name);
	ASSERT_MSG(found != attributes_.end(), "No attribute found with name: ", name);
	return found->second.last_value;
}

void program::set_uniform(const std::string &name, const variant &value)
{
	const auto found = uniforms_.find(name);
	if(found == uniforms_.end()) {
		SHADER_WARNING("No uniform found with name: ", name);
		return;
	}
	// Stored before the current program is looked at, because the deferred path carries only the
	// name and takes the value from this table.
	found->second.last_value = value;
	GLint current = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	// glUniform calls act on whichever program is current, so applying now while another one is
	// would write into that program's locations.
	if(GLuint(current) == object_) {
		apply_uniform(found->second, value);
	} else {
		// A name may be queued twice. Setting 0.2 and then 0.7 before the program becomes current
		// leaves two entries, and both apply 0.7.
		uniforms_to_update_.push_back(name);
	}
}

void program::set_deferred_uniforms()
{
	// The caller must have made this program current; nothing here checks it. The queued names are
	// in the table because a link that rebuilds the table empties the queue too.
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
	// The count for one array element, not for the whole uniform; a matrix counts all its cells,
	// so a 3 by 3 matrix has 9.
	int components;
	const char *warning;
};

// Each type listed here needs a case in the switch of apply_list_uniform; without one a value
// would pass the size check and then be dropped silently.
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
	// Null means a type that takes no list. apply_uniform handles the scalars and the 2D sampler
	// before it asks, so for it null means an unsupported type.
	return nullptr;
}

std::vector<GLfloat> floats_of(const variant &value)
{
	std::vector<GLfloat> out;
	for(int i = 0; i != value.num_elements(); ++i) {
		// Script numbers reach GL by way of the decimal type, so whole numbers and fractions are
		// both accepted as elements.
		out.push_back(value[i].as_decimal().as_float());
	}
	return out;
}

std::vector<GLint> ints_of(const variant &value, bool truth)
{
	std::vector<GLint> out;
	for(int i = 0; i != value.num_elements(); ++i) {
		// With truth set each element becomes exactly 0 or 1; otherwise its integer value is kept.
		out.push_back(truth ? GLint(value[i].as_bool()) : GLint(value[i].as_int()));
	}
	return out;
}

// A list uniform: the value must hold whole elements, at least one and at
// most as many as the uniform declares; GL gets the number supplied.
void apply_list_uniform(const active_variable &u, const uniform_shape &shape, const variant &value)
{
	const int supplied = value.num_elements();
	const int elements = supplied / shape.components;
	// For a vec3 array of four, 6 numbers give 6 / 3 = 2 elements and fill the first two, leaving
	// the others as they were. 7 numbers leave a remainder and 15 make five elements; both warn
	// and GL keeps its old value.
	if(supplied % shape.components != 0 || elements < 1 || elements > u.num_elements ||
	   (u.num_elements == 1 && supplied != shape.components)) {
		SHADER_WARNING(shape.warning);
		return;
	}
	// The vectors made in these calls are temporaries that live until the end of the statement,
	// long enough because glUniform copies the data before it returns.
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
	// GLSL booleans have no upload call of their own; GL takes them through the integer calls and
	// turns zero into false and anything else into true.
	case GL_BOOL_VEC2:
		glUniform2iv(u.location, elements, ints_of(value, true).data());
		break;
	case GL_BOOL_VEC3:
		glUniform3iv(u.location, elements, ints_of(value, true).data());
		break;
	case GL_BOOL_VEC4:
		glUniform4iv(u.location, elements, ints_of(value, true).data());
		break;
	// GL_FALSE means no transposing, so the list runs down the columns: for a 2 by 2 matrix the
	// numbers 1, 2, 3, 4 make a first column of 1, 2 and a second of 3, 4.
	case GL_FLOAT_MAT2:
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

void program::apply_uniform(const active_variable &u, const variant &value)
{
	// Works on the current program, which must be the one that u came from; set_uniform and
	// set_deferred_uniforms arrange for that.
	switch(u.type) {
	case GL_INT:
	// A sampler's value is the number of a texture unit, not the name of a texture object.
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

void program::set_attribute(const std::string &name, const variant &value)
{
	const auto found = attributes_.find(name);
	ASSERT_MSG(found != attributes_.end(), "No attribute found with name: ", name, ", prog: ", object_);
	active_variable &attribute = found->second;
	// Refused before the value is stored, so get_attribute_value still gives the earlier one after
	// this warning.
	if(attribute.type != GL_FLOAT && attribute.type != GL_FLOAT_VEC2 && attribute.type != GL_FLOAT_VEC3 &&
	   attribute.type != GL_FLOAT_VEC4) {
		SHADER_WARNING("Attribute type must be float not: ", attribute.type);
		return;
	}
	attribute.last_value = value;
	if(value.is_callable()) {
		// -1 stands for an unknown number of vertices, as in vertex_attrib_array;
		// point_at_typed_array sets the GL pointer and can replace it with the real count.
		int vertices = -1;
		ASSERT_MSG(point_at_typed_array(attribute.location, value, vertices),
		           "Couldn't convert to float_array or short_array type: ", name);
		enabled_attribs_.push_back(attribute.location);
		// The array object is handed over with the location because GL holds only a raw pointer
		// into its data, which must still exist when the draw reads it.
		enable_attribute_array(attribute.location, vertices, value);
		return;
	}
	// A plain number sets a one-component constant; so does a list of one.
	if(value.is_numeric()) {
		// GL fills the components not given with 0, 0 and 1, so the number 5 on a vec4 attribute
		// is read as (5, 0, 0, 1). A constant is used only while no array is enabled at the
		// location.
		glVertexAttrib1f(attribute.location, value.as_decimal().as_float());
		return;
	}
	const int n = value.num_elements();
	// The count is taken before the kind of value is known; the assertion makes sure that the
	// indexing below is into a list.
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
		disable_attribute_array(attribute.location);
		break;
	// Reached by an empty value and by more than four elements, since an attribute location holds
	// at most four components.
	default:
		ASSERT_MSG(false, "Unrecognised attribute type: ", int(value.type()), " : ", name, " : ",
		           attribute.num_elements, ",", n);
	}
}

void program::vertex_attrib_array(int location, int count, unsigned int type, unsigned char normalised, int stride,
                                  const void *pointer, int vertices)
{
	// With no array buffer bound GL stores only the pointer, so the memory must stay valid until
	// drawing is done. The null variant below holds nothing alive: that is left to the caller,
	// unlike in set_attribute.
	glVertexAttribPointer(location, count, type, normalised, stride, pointer);
	enabled_attribs_.push_back(location);
	enable_attribute_array(location, vertices, variant());
}

void program::disable_vertex_attrib_arrays()
{
	// A location enabled twice is listed twice and gets disabled once for each entry.
	for(int location : enabled_attribs_) {
		disable_attribute_array(location);
	}
	enabled_attribs_.clear();
}

int program::mapped_attribute(const char *role) const
{
	// Goes from role to attribute name to location: with a mapping of "vertex" to "a_position",
	// the role "vertex" gives the location of a_position. Having no mapping, or lacking the role,
	// is an assertion, not a skipped array.
	ASSERT_MSG(attributes_mapping_.is_map() && attributes_mapping_.has_key(role), "No attribute mapping found for: '",
	           role, "', program: ", name_);
	const variant &attribute = attributes_mapping_[role];
	ASSERT_MSG(attribute.is_string(), "Expected ", role, " attribute to be string.");
	return get_attribute(attribute.as_string());
}

void program::vertex_array(int count, unsigned int type, unsigned char normalised, int stride, const void *pointer)
{
	// No vertex count is passed here or in the two functions below, so it stays at -1, unknown.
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
	// Replaces the whole mapping without looking at it; a wrong shape or an inactive name shows
	// only when a mapped array is used.
	attributes_mapping_ = mapping;
}

variant program::write() const
{
	// The shaders are written by name, without their source, so reading the result back needs the
	// definitions they came from.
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
	return execute_shader_commands(*this, command);
}

game_logic::formula_ptr program::create_formula(const variant &text)
{
	return shader_formula(text);
}

// A script's assignment is accepted and dropped without a warning, and reading any key gives null.
void program::set_value(const std::string &, const variant &) {}

variant program::get_value(const std::string &) const
{
	return variant();
}

program_ptr program::find_program(const std::string &name)
{
	const auto found = program_registry().find(name);
	ASSERT_MSG(found != program_registry().end(), "Shader program \"", name, "\" not found.");
	return found->second;
}

std::map<std::string, program_ptr> &program::get_programs()
{
	// This is the live registry, not a copy: changes made through the reference change what
	// find_program sees.
	return program_registry();
}

void program::add_program(const std::string &name, const shader &vs, const shader &fs, const variant &mapping)
{
	// Indexing creates a null entry for a new name, and that is how a first registration is told
	// from a relink below.
	program_ptr &entry = program_registry()[name];
	if(entry) {
		// Relinking inside the existing object means that everyone holding a pointer to it draws
		// with the new shaders without another lookup.
		entry->init(name, vs, fs);
	} else {
		entry.reset(new program(name, vs, fs));
	}
	// A null mapping leaves the earlier one in force instead of clearing it.
	if(!mapping.is_null()) {
		entry->set_fixed_attributes(mapping);
	}
}

void program::clear_programs()
{
	// Drops only the registry's references; a program that is still held elsewhere lives on, but
	// can no longer be found by name.
	program_registry().clear();
}

namespace
{
// GLSL source text, as opposed to the name of a file holding it.
bool is_shader_source(const std::string &text)
{
	// "void main()" matches with any white space between the words, while "blur.frag" does not and
	// is taken as a file name. Source text without a main function would be looked up as a file
	// too.
	static const boost::regex MAIN("void\\s+main");
	return boost::regex_search(text, MAIN);
}

std::string shader_code(const std::string &text)
{
	return is_shader_source(text) ? text : sys::read_file(module::map_file("data/" + text));
}

const variant &shader_text(const variant &shaders, const char *kind, const std::string &name)
{
	// Both levels are checked, first the kind and then the name, so a misspelt shader is reported
	// with its name and kind.
	ASSERT_MSG(shaders.has_key(kind) && shaders[kind].has_key(name), "No key \"", name, "\" found under \"", kind,
	           "\" attribute.");
	return shaders[kind][name];
}
} // namespace

void program::load_shaders(const std::string &text)
{
	// The document has "shaders", with maps "vertex" and "fragment" from name to source or file,
	// and "programs", a list of entries that refer to those names.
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
		// Compiled afresh for each entry, even when two programs name the same shader.
		shader vs, fs;
		vs.init(GL_VERTEX_SHADER, vertex_name, vertex_code);
		fs.init(GL_FRAGMENT_SHADER, fragment_name, fragment_code);
		const std::string name = entry["name"].as_string();
		// Entries are handled in order, so a later one with a name already used relinks the
		// earlier program. "attributes" is not among the required keys.
		add_program(name, vs, fs, entry["attributes"]);
		const auto found = program_registry().find(name);
		ASSERT_MSG(found != program_registry().end() && found->second,
		           "Error! Something bad happened adding the shader.");
		std::cerr << "Loaded shader program: \"" << name << "\"(" << found->second->get() << ") from file. ("
		          << vertex_name << ", " << fragment_name << ")." << std::endl;
	}
}

} // namespace gles2
