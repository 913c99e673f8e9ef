// Boarding and leaving vehicles.
//
// A vehicle carries its driver outside the level: the driver is neither
// processed nor drawn by the level while it drives, the vehicle keeps it at
// its passenger point. The player is the exception, because the level's
// player must stay a player object: the player drives a player copy of the
// vehicle, which stands in the level for both until the player leaves.

#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"

#include <memory>

bool custom_object::is_vacant_vehicle() const
{
	return type_->is_vehicle() && !driver_;
}

void custom_object::board_vehicle(level_view &lvl, entity_ptr passenger)
{
	if(!passenger) {
		return;
	}
	// The level may hold the last reference to this vehicle.
	const entity_ptr keep(this);
	passenger->boarded_vehicle();
	if(player_info *rider = passenger->is_human()) {
		playable_custom_object *copy = new playable_custom_object(*this);
		const entity_ptr player(copy);
		copy->driver_ = passenger;
		lvl.add_player(player);
		copy->is_human()->swap_objects_destroyed(*rider);
		lvl.remove_character(keep);
		return;
	}
	driver_ = passenger;
	lvl.remove_character(passenger);
}

void custom_object::unboard_vehicle(level_view &lvl)
{
	if(!driver_) {
		return;
	}
	const entity_ptr keep(this);
	const entity_ptr driver = driver_;
	if(velocity_x_ > 100) {
		driver->set_face_right(false);
	} else if(velocity_x_ < -100) {
		driver->set_face_right(true);
	}
	player_info *vehicle_player = is_human();
	player_info *rider = driver->is_human();
	// Only a player hands the level's player role back; any other driver of
	// a player object simply steps out.
	if(vehicle_player && rider) {
		custom_object *left_behind = new custom_object(*this);
		const entity_ptr vehicle(left_behind);
		left_behind->driver_.reset();
		lvl.add_character(vehicle);
		lvl.add_player(driver);
		driver->unboarded_vehicle();
		vehicle_player->swap_objects_destroyed(*rider);
		return;
	}
	lvl.add_character(driver);
	driver->unboarded_vehicle();
	driver_.reset();
}
