#pragma once
// The variables of an object that the level editor shows, as far as the
// level needs them: their names and the kind of value each holds ("x", "y",
// "level", "label", "text", "boolean", "enum", "points", "decimal"). They
// come from the "var" list of the type's "editor_info".

#include <string>
#include <vector>

class entity;

struct editor_variable_info {
	std::string name;
	std::string type;
};

// The editor variables of e's type, in their order; false, leaving out
// untouched, when the type has no editor information.
bool editor_variables_of(const entity &e, std::vector<editor_variable_info> &out);
