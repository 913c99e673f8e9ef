#pragma once
// Per-pixel surface formulas: an image rewritten pixel by pixel by a formula
// text before it becomes a texture ("image_formula" of frames and layers).
//
// The formula sees one pixel as r, g, b and a (any name starting with one of
// those letters) and returns the new pixel word, usually built with
// rgba(red, green, blue, alpha), a function only these texts have. It runs
// once per distinct pixel word of an image and never for pixels of the
// transparent key colour (111, 109, 81).
//
// Also here: caches of GL shader objects compiled from "data/shaders/" files
// and of the programs linked from lists of them.

#include <string>
#include <vector>

#include "graphics/surface.hpp"

namespace graphics
{
// The transformed copy of src (RGBA layout), cached by (src object, text);
// src itself for an empty text. src is never changed. A text that does not
// parse, or a result that is no number, raises the formula's error and
// caches nothing. Any thread may call.
surface get_surface_formula(const surface &src, const std::string &formula);

// Rewrites the pixels of s in place; s is 32-bit with packed rows.
void run_formula(surface s, const std::string &formula);

// Drops every cached transformation of src (its image was reloaded).
void forget_surface_formulas(const surface &src);
// The number of cached transformations.
size_t surface_formula_cache_size();

// The program linked from these shader files, cached by the two lists; 0 for
// two empty lists. A link failure is the assertion "LINK ERROR IN SHADER
// PROGRAM: " with GL's log, and is not cached. GL thread only.
unsigned int get_program(const std::vector<std::string> &vertex_shaders,
                         const std::vector<std::string> &fragment_shaders);
// The shader object compiled from "data/shaders/" + name, cached by name and
// type (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). A failed compile keeps its
// object in the cache and is not retried.
unsigned int get_shader(const std::string &name, unsigned int type);
// Returns when the shader compiled; otherwise the assertion "COMPILE ERROR IN
// SHADER <name>: " with GL's log.
void check_shader_compile(const std::string &name, unsigned int shader);
} // namespace graphics
