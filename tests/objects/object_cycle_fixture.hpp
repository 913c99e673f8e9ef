#pragma once
// Objects on the movement test level for tests of the object cycle: a custom
// object that logs the events it is given (and can run test code as their
// handlers), the level made the current one, and the object types below.
//
// Every frame is cell (0, 16) of frames/sheet.png: 32 x 32 drawn pixels.
// "walker" and "box" have the solid area of drawn columns 4..27 and rows
// 0..31, so their feet are at (x + 16, y + 32): standing on the floor (top
// row 400) means y = 368. The walker's solid narrows to a point towards its
// feet, which lets it climb slopes; the box is a plain rectangle.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "input/controls.hpp"
#include "level/screen_position.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"
#include "objects/object_type_fixture.hpp"
#include "support/collision_level.hpp"
#include "support/fixture_level.hpp"

namespace object_cycle_fixture
{
class logged_object : public custom_object
{
public:
	logged_object(const std::string &type, int x, int y, bool face_right = true) : custom_object(type, x, y, face_right)
	{
	}

	using custom_object::handle_event;
	bool handle_event(int id, const game_logic::formula_callable *context = nullptr) override
	{
		const std::string &name = object_event_name_from_id(id);
		log.push_back(name);
		const auto handler = on.find(name);
		if(handler != on.end()) {
			handler->second(context);
		}
		return custom_object::handle_event(id, context);
	}

	// The logged events with these names, in order.
	std::vector<std::string> events(const std::vector<std::string> &names) const
	{
		std::vector<std::string> out;
		for(const std::string &e : log) {
			for(const std::string &n : names) {
				if(e == n) {
					out.push_back(e);
				}
			}
		}
		return out;
	}
	int count(const std::string &name) const { return static_cast<int>(events({name}).size()); }

	std::vector<std::string> log;
	std::map<std::string, std::function<void(const game_logic::formula_callable *)>> on;
};
typedef boost::intrusive_ptr<logged_object> logged_object_ptr;

const char *const CELL = "image: 'frames/sheet.png', rect: [0, 16, 15, 31]";
} // namespace object_cycle_fixture

class ObjectCycleFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		test_support::build_movement_level(level_);
		level_.set_as_current_level();
		// Viewed from its top-left: the objects near the view run. One local
		// player, as a level starts.
		last_draw_position() = screen_position();
		controls::new_level(0, 1, 0);
		const std::string cell = object_cycle_fixture::CELL;
		file("data/objects/ghost.cfg", "{id: 'ghost', animation: [{id: 'normal', " + cell + "}]}");
		file("data/objects/walker.cfg",
		     "{id: 'walker', solid_area: [2, 0, 13, 15], animation: [{id: 'normal', " + cell + "}]}");
		file("data/objects/box.cfg", "{id: 'box', solid_area: [2, 0, 13, 15], solid_shape: 'rect', "
		                             "animation: [{id: 'normal', " +
		                                 cell + "}]}");
		file("data/objects/lift.cfg",
		     "{id: 'lift', platform_area: [0, 0, 15, 0], animation: [{id: 'normal', " + cell + "}]}");
	}
	void TearDown() override
	{
		level::clear_current_level();
		ObjectTypeFixture::TearDown();
	}

	// A new object of the type, added to the level unless told otherwise.
	object_cycle_fixture::logged_object_ptr make(const std::string &type, int x, int y, bool face_right = true,
	                                             bool add = true)
	{
		object_cycle_fixture::logged_object_ptr obj(new object_cycle_fixture::logged_object(type, x, y, face_right));
		if(add) {
			level_.add_character(obj);
		}
		return obj;
	}

	// Advances the level and processes its objects in order, n times.
	void run(int n = 1)
	{
		for(int i = 0; i != n; ++i) {
			level_.advance_cycle();
			const std::vector<entity_ptr> chars = level_.chars();
			for(const entity_ptr &e : chars) {
				e->process(level_);
			}
		}
	}

	// The level is the current one, which holds it by reference count: it
	// lives on the heap, held here for the whole test.
	const boost::intrusive_ptr<test_support::fixture_level> held_level_{
	    new test_support::fixture_level(rect(0, 0, 640, 480))};
	test_support::fixture_level &level_ = *held_level_;
};
