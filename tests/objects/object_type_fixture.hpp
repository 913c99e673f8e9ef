#pragma once
// A game folder for tests that load object types by id: a scratch working
// directory (the core module) holding the fixture images, one more module
// "mymod" (abbreviation "mm") on top of the stack, an empty type registry
// and the test window that frames need for their textures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/font.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/custom_object_type.hpp"
#include "support/failure_message.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"

namespace object_type_fixture
{
// A 32 x 32 frame of the fixture sheet.
const char *const STAND = "{id: 'stand', image: 'frames/sheet.png', collide_x: 0, collide_w: 10, collide_h: 20}";

using test_support::failure_of;

} // namespace object_type_fixture

class ObjectTypeFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		module::module_record mod;
		mod.name = "mymod";
		mod.abbreviation = "mm";
		mod.base_path[0] = "modules/mymod/";
		mod.base_path[1] = "user/mymod/";
		module::loaded_modules().assign(1, module::core_module());
		module::loaded_modules().insert(module::loaded_modules().begin(), mod);
		custom_object_type::invalidate_all_objects();
	}
	void TearDown() override
	{
		custom_object_type::invalidate_all_objects();
		// Texts put in place of the test's documents (edits applied by the
		// editor, reloads) go with its game folder.
		json::clear_file_contents();
		module::loaded_modules().assign(1, module::core_module());
	}

	void file(const std::string &path, const std::string &text) { ASSERT_TRUE(sys::write_file(path, text)); }
	// The engine's TrueType font in the game folder, started once for the
	// program (fonts opened stay open), for objects' vector texts.
	void with_text_font()
	{
		std::filesystem::copy_file(std::string(TARNWICK_TEST_DATA) + "/../../UbuntuMono-R.ttf", "UbuntuMono-R.ttf",
		                           std::filesystem::copy_options::overwrite_existing);
		static font::manager ttf;
	}
	// The document of a type with one animation; `keys` are added to it.
	void type_file(const std::string &path, const std::string &id, const std::string &keys = "")
	{
		file(path, "{id: '" + id + "', animation: [" + object_type_fixture::STAND + "]" + (keys.empty() ? "" : ", ") +
		               keys + "}");
	}

	// The font "default" with the solid red glyph "A" of font_sheet.png (8 x
	// 10 image pixels) and the hidden type "sign" (a 32 x 32 frame), so that
	// only an object's text shows.
	void sign_with_default_font()
	{
		graphical_font::init(json::parse(
		    "{font: [{id: 'default', texture: 'font_sheet.png', chars: [{chars: 'A', rect: [0, 0, 7, 9]}]}]}",
		    json::JSON_PARSE_PLAIN));
		file("data/objects/sign.cfg", "{id: 'sign', hidden_in_game: true, animation: [{id: 'normal', image: "
		                              "'frames/sheet.png', rect: [0, 16, 15, 31]}]}");
	}

	scoped_image_dir images_;
};
