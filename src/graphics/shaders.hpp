#pragma once
// The GLSL shader layer: linked programs with their tables of active uniforms
// and attributes, the registry of programs by name, shader definition
// documents ("data/shaders.cfg"), and shader programs scripted by formulas
// that run when they are set up ("create") and before every draw ("draw").
//
// A program is also a script-visible object: the commands that shader
// formulas return (draw calls, texture binds, blend modes; see
// get_shader_symbol_table) are executed with it. Values passed to GL are
// checked against what the program declares: wrong shapes for uniforms warn
// and leave GL alone; draws never read past the attribute arrays they know.
//
// Everything runs on the thread that owns the GL context. The layer is
// entered only through gles2::init_default_shaders (gles2.hpp).

#include "graphics/attribute_arrays.hpp"
#include "graphics/program.hpp"
#include "graphics/shader.hpp"
#include "graphics/shader_commands.hpp"
#include "graphics/shader_functions.hpp"
#include "graphics/shader_program.hpp"
