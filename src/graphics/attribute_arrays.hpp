#pragma once
// The vertex attribute arrays enabled through programs. Enabled arrays are
// state of the GL context, not of a program, so their records are kept by
// location for the whole shader layer: how many vertices each can supply
// (-1 when unknown) and, for a script's typed array, the array itself, kept
// alive while GL may read it.

#include "values/variant.hpp"

namespace gles2
{
// Enables the array at the location and records what it holds; `data` is a
// script's typed array or null.
void enable_attribute_array(int location, int vertices, const variant &data);
void disable_attribute_array(int location);

// Points GL at the values of a typed array (float_array_callable,
// short_array_callable), which a script write may have moved, and sets
// `vertices` to how many it holds; false for anything else.
bool point_at_typed_array(int location, const variant &data, int &vertices);

// The vertices every attribute array enabled through a program can supply,
// or -1 when no enabled array knows its size. Draw commands check against it.
int known_vertex_limit();
} // namespace gles2
