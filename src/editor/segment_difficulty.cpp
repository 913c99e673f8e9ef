#include "editor/segment_difficulty.hpp"

#include "level/level.hpp"

namespace segment_difficulty
{
std::string key(int segment)
{
	return "segment_difficulty_start_" + std::to_string(segment);
}

int start_of(const level &lvl, int segment)
{
	const variant &value = lvl.vars()[key(segment)];
	if(value.is_int() || value.is_decimal() || value.is_bool()) {
		return value.as_int();
	}
	return 0;
}
} // namespace segment_difficulty
