/*
 * Builds the key of a segment's variable and reads it as an int, giving 0 when the level's
 * variables are not a map at all.
 */
#include "editor/segment_difficulty.hpp"

#include "level/level.hpp"
#include "values/variant.hpp"

std::string segment_difficulty_key(int segment)
{
	return "segment_difficulty_start_" + std::to_string(segment);
}

int segment_start_difficulty(const level &lvl, int segment)
{
	const variant &vars = lvl.vars();
	if(!vars.is_map()) {
		return 0;
	}
	const variant &value = vars[segment_difficulty_key(segment)];
	if(value.is_int() || value.is_decimal() || value.is_bool()) {
		return value.as_int();
	}
	return 0;
}
