/*
 * Compiles GLSL source into a GL shader object and keeps one last error text for the whole
 * process. After compile(), id_ names a compiled shader or is 0, and init() turns a failure into
 * an assertion. The log of a failed compile goes to stderr and not into the stored text.
 */
#include "graphics/shader.hpp"

#include <GL/glew.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/asserts.hpp"

namespace gles2
{
namespace
{
std::string &shader_error_text()
{
	static std::string text;
	return text;
}

std::string info_log(GLuint object)
{
	GLint length = 0;
	glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
	// GL's length counts the closing null character, so 1 still means an empty log.
	if(length <= 1) {
		return std::string();
	}
	std::vector<char> log(length);
	glGetShaderInfoLog(object, length, nullptr, log.data());
	return std::string(log.data());
}
} // namespace

void set_shader_error(const std::string &text)
{
	shader_error_text() = text.empty() ? "UNKNOWN SHADER ERROR" : text;
}

std::string get_shader_error()
{
	std::string text;
	text.swap(shader_error_text());
	return text;
}

void shader::init(unsigned int type, const std::string &name, const std::string &code)
{
	type_ = type;
	name_ = name;
	id_ = 0;
	ASSERT_MSG(compile(code), "Error compiling shader for ", name_);
}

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
	const char *source = code.c_str();
	glShaderSource(id_, 1, &source, nullptr);
	glCompileShader(id_);
	GLint compiled = 0;
	glGetShaderiv(id_, GL_COMPILE_STATUS, &compiled);
	if(compiled) {
		return true;
	}
	// The log belongs to the shader object, so it is read before the delete.
	const std::string log = info_log(id_);
	if(!log.empty()) {
		std::cerr << "Error compiling shader: " << log << std::endl;
	}
	glDeleteShader(id_);
	id_ = 0;
	return false;
}

} // namespace gles2
