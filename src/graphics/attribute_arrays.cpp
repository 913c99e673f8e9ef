#include "graphics/attribute_arrays.hpp"

#include <GL/glew.h>

#include <map>
#include <utility>

#include "core/asserts.hpp"
#include "formula/array_callable.hpp"

namespace gles2
{
namespace
{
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

// Points GL at a typed array's values, which a script write may have moved.
template <typename Array> bool point_at(int location, const variant &data, GLenum type, int &vertices)
{
	const Array *array = dynamic_cast<const Array *>(data.as_callable());
	if(!array) {
		return false;
	}
	const int components = array->num_elements();
	ASSERT_MSG(components >= 1 && components <= 4, "An attribute array has 1 to 4 values per vertex, not ", components);
	glVertexAttribPointer(location, array->num_elements(), type, GL_FALSE, 0, array->values().data());
	vertices = int(array->values().size()) / components;
	return true;
}

} // namespace

void enable_attribute_array(int location, int vertices, const variant &data)
{
	glEnableVertexAttribArray(location);
	enabled_arrays()[location] = attribute_array{vertices, data};
}

void disable_attribute_array(int location)
{
	glDisableVertexAttribArray(location);
	enabled_arrays().erase(location);
}

bool point_at_typed_array(int location, const variant &data, int &vertices)
{
	return point_at<game_logic::float_array_callable>(location, data, GL_FLOAT, vertices) ||
	       point_at<game_logic::short_array_callable>(location, data, GL_SHORT, vertices);
}

int known_vertex_limit()
{
	int limit = -1;
	for(auto &array : enabled_arrays()) {
		if(!array.second.data.is_null()) {
			point_at_typed_array(array.first, array.second.data, array.second.vertices);
		}
		if(array.second.vertices >= 0 && (limit < 0 || array.second.vertices < limit)) {
			limit = array.second.vertices;
		}
	}
	return limit;
}
} // namespace gles2
