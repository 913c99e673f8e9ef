/*
 * Answers formula lookups of a rectangle's position, size and far corner from the stored copy. Any
 * other key gives null, not an error.
 */
#include "values/rect_callable.hpp"

#include "values/variant.hpp"

rect_callable::~rect_callable() {}

variant rect_callable::get_value(const std::string &key) const
{
	if(key.size() == 1) {
		switch(key[0]) {
		case 'x':
			return variant(r_.x());
		case 'y':
			return variant(r_.y());
		case 'w':
			return variant(r_.w());
		case 'h':
			return variant(r_.h());
		default:
			break;
		}
	} else if(key == "x2") {
		return variant(r_.x2());
	} else if(key == "y2") {
		return variant(r_.y2());
	}
	return variant();
}
