#include "scenery/light.hpp"

light::~light() {}

variant light::get_value(const std::string &) const
{
	return variant();
}
