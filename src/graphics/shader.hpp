#pragma once
// One compiled GLSL shader, and the last shader error text.

#include <string>

namespace gles2
{
// GL_VERTEX_SHADER and GL_FRAGMENT_SHADER, without the GL headers.
constexpr unsigned int VERTEX_SHADER = 0x8B31;
constexpr unsigned int FRAGMENT_SHADER = 0x8B30;

// One compiled shader; a plain record copied into the program using it.
class shader
{
public:
	shader() = default;
	// Stores type and name and compiles; a failure is the assertion
	// "Error compiling shader for <name>" (after GL's log on stderr).
	void init(unsigned int type, const std::string &name, const std::string &code);
	// Deletes any earlier object and compiles anew; false on failure.
	bool compile(const std::string &code);

	unsigned int type() const { return type_; }
	unsigned int get() const { return id_; }
	const std::string &name() const { return name_; }

private:
	unsigned int type_ = 0;
	unsigned int id_ = 0;
	std::string name_;
};

// The last shader error text; an empty text stores "UNKNOWN SHADER ERROR".
void set_shader_error(const std::string &text);
// Returns the stored text and empties it.
std::string get_shader_error();
} // namespace gles2
