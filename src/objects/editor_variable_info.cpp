#include "objects/editor_variable_info.hpp"

#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "values/variant_utils.hpp"

bool editor_variables_of(const entity &e, std::vector<editor_variable_info> &out)
{
	const const_custom_object_type_ptr type = e.type();
	if(!type || !type->editor_info().is_map()) {
		return false;
	}
	for(const variant &node : variant_as_node_list(type->editor_info()["var"])) {
		if(!node.is_map()) {
			continue;
		}
		editor_variable_info info;
		info.name = node["name"].as_string_or_default();
		info.type = node["type"].as_string_or_default();
		out.push_back(info);
	}
	return true;
}
