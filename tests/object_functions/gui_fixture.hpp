#pragma once
// Heads-up displays in a scratch game folder: the object type
// "dummy_gui_object", display documents under data/gui/ and an empty level.
// Displays are cached for the whole process, so every test names its own.

#include <string>

#include "object_functions/gui_algorithm.hpp"
#include "objects/bitmap_level.hpp"
#include "objects/object_type_fixture.hpp"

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

	bitmap_level level_{rect(0, 0, 800, 600)};
};
