#pragma once
// Named awards that content grants from object scripts. The definitions are
// read from "data/achievements.cfg" on first use; the ids the player has
// attained persist as the sorted, comma-joined registry value
// "achievements". Main thread only.

#include <memory>
#include <string>

#include "values/variant.hpp"

class achievement;
typedef std::shared_ptr<const achievement> achievement_ptr;

class achievement
{
public:
	// The definition of that id; null when "data/achievements.cfg" does not
	// define it or cannot be read (the file is then not read again).
	static achievement_ptr get(const std::string &id);

	// One node of the definitions file; a missing "id", "name" or
	// "description", or a non-numeric "points" or "of_id", raises the type
	// error.
	explicit achievement(const variant &node);

	const std::string &id() const { return id_; }
	const std::string &name() const { return name_; }
	const std::string &description() const { return description_; }
	int points() const { return points_; }
	int of_id() const { return of_id_; }

private:
	std::string id_, name_, description_;
	int points_, of_id_;
};

// True when the id had not been attained before: it is now, and the registry
// holds the new list. Ids need no definition to be attained.
bool attain_achievement(const std::string &id);
