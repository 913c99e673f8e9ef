#pragma once
// Real objects in a real, current level for the tests of the object
// functions that act on the level: a 640 x 480 fixture level with a floor
// from y 400, made current, and object types written per test.
//
// Every type made by type() has one 40 x 30 frame (80 x 60 drawn pixels, so
// its midpoint is 40, 30 from its corner) that is solid all over, a list
// variable "log" and the handlers it is given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/failure_message.hpp"
#include "support/fixture_level.hpp"
#include "values/type_error.hpp"

namespace object_level_fixture
{
typedef boost::intrusive_ptr<test_support::fixture_level> fixture_level_ptr;

const char *const FRAME = "{id: 'normal', image: 'gui_64x64.png', rect: [0, 0, 39, 29]}";

inline fixture_level_ptr make_level()
{
	fixture_level_ptr lvl(new test_support::fixture_level(rect(0, 0, 640, 480)));
	lvl->set_solid(rect(0, 400, 640, 80), surface_info());
	return lvl;
}

// The list variable "log" of an object, as texts.
inline std::vector<std::string> log_of(const entity &e)
{
	std::vector<std::string> out;
	const variant log = e.vars()->get_value("log");
	for(int n = 0; n < log.num_elements(); ++n) {
		out.push_back(log[size_t(n)].string_cast());
	}
	return out;
}
} // namespace object_level_fixture

class ObjectLevelFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		level_ = object_level_fixture::make_level();
		level_->set_as_current_level();
	}
	void TearDown() override
	{
		level::clear_current_level();
		level_.reset();
		ObjectTypeFixture::TearDown();
	}

	// Writes the type: the 40 x 30 solid frame (or the animations given), the
	// "log" variable, more variables and the keys given.
	void type(const std::string &id, const std::string &keys = "", const std::string &more_vars = "",
	          const std::string &animations = object_level_fixture::FRAME)
	{
		file("data/objects/" + id + ".cfg", "{id: '" + id + "', solid_area: [0, 0, 39, 29], animation: [" + animations +
		                                        "], vars: {log: []" + (more_vars.empty() ? "" : ", ") + more_vars +
		                                        "}" + (keys.empty() ? "" : ", ") + keys + "}");
	}

	// A new object of the type with its corner at (x, y), in the level unless
	// told otherwise.
	custom_object_ptr make(const std::string &type_id, int x, int y, bool add = true)
	{
		custom_object_ptr obj(new custom_object(type_id, x, y, true));
		if(add) {
			level_->add_character(obj);
		}
		return obj;
	}

	static game_logic::formula_ptr compile(const std::string &text)
	{
		return game_logic::formula_ptr(
		    new game_logic::formula(variant(text), get_custom_object_functions_symbol_table()));
	}
	// The formula's value with obj as its context.
	static variant eval(const entity_ptr &obj, const std::string &text) { return compile(text)->execute(*obj); }
	// The formula's value executed as commands on obj, as a handler's is.
	static void run(const entity_ptr &obj, const std::string &text) { obj->execute_command(eval(obj, text)); }

	static std::string failure_of(const std::function<void()> &f) { return test_support::failure_of(f); }

	object_level_fixture::fixture_level_ptr level_;
};
