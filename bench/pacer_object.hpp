#pragma once
// A game object for the cycle benchmarks that turns round when it bumps into
// something.

#include <string>

#include "objects/custom_object.hpp"
#include "objects/object_events.hpp"

class pacer : public custom_object
{
public:
	pacer(const std::string &type, int x, int y, int speed) : custom_object(type, x, y, speed >= 0)
	{
		set_velocity(speed, 0);
	}
	using custom_object::handle_event;
	bool handle_event(int id, const game_logic::formula_callable *context) override
	{
		if(id == OBJECT_EVENT_COLLIDE_SIDE) {
			set_velocity(-velocity_x(), velocity_y());
		}
		return custom_object::handle_event(id, context);
	}
};
