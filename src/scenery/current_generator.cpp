/*
 * Gives current sources a script lookup that ignores the key.
 */
#include "scenery/current_generator.hpp"

#include "values/variant.hpp"

current_generator::~current_generator() {}

variant current_generator::get_value(const std::string &) const
{
	return variant();
}
