#pragma once
// Heads-up displays in a scratch game folder: the object type
// "dummy_gui_object", display documents under data/gui/ and an empty level.
// Displays are cached for the whole process, so every test names its own.

#include <string>

#include "object_functions/gui_algorithm.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/fixture_level.hpp"

class GuiFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		type_file("data/objects/dummy_gui_object.cfg", "dummy_gui_object");
	}

	gui_algorithm_ptr hud(const std::string &name, const std::string &doc)
	{
		file("data/gui/" + name + ".cfg", doc);
		return gui_algorithm::get(name);
	}

	// On the heap, as scripts may hold the level.
	boost::intrusive_ptr<test_support::fixture_level> level_ptr_{new test_support::fixture_level(rect(0, 0, 800, 600))};
	test_support::fixture_level &level_ = *level_ptr_;
};
