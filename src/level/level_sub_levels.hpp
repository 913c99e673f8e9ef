#pragma once
// A level's sub-levels: the parts of it kept aside, by name. Changed only by
// the level's sub-levels (level/sub_level.cpp).

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>
#include <vector>

#include "objects/entity.hpp"

class level;

// A segment cut from the level, or a level named by its "sub_levels".
struct level_sub_level {
	boost::intrusive_ptr<level> lvl;
	int xbase = 0, ybase = 0;
	int xoffset = 0, yoffset = 0;
	bool active = false;
	std::vector<entity_ptr> objects;
};

struct level_sub_levels {
	// As the document names them.
	std::string text;
	std::map<std::string, level_sub_level> levels;
};
