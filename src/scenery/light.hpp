#pragma once
// light: a light that a game object carries into the darkness of a dark
// level.
//
// An object keeps its lights in a list of handles, steps them once a cycle
// after its own processing and writes each one back as a document of its
// saved node. Scripts see no fields on a light.

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class light;
typedef boost::intrusive_ptr<light> light_ptr;
typedef std::vector<light_ptr> light_list;

class light : public game_logic::formula_callable
{
public:
	~light() override;

	// The light a light document describes: a circle light for "type"
	// "circle", else null (an unknown kind is skipped, not an error).
	static light_ptr create_light(const variant &node);

	// Null for every key.
	variant get_value(const std::string &key) const override;

	// The light's document, which builds the same light again.
	virtual variant write() const = 0;
	// Follows the owning object; called once a cycle after it moved.
	virtual void process() = 0;
};
