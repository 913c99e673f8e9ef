/*
 * Keeps a vector of objects and, inside each object, its index in that vector, so filing and
 * unfiling take constant time. Removal fills the gap with the last entry, which is why the order
 * means nothing.
 */
#include "objects/custom_object_registry.hpp"

#include <algorithm>
#include <functional>

#include "objects/custom_object.hpp"

bool custom_object_registry::holds(const custom_object *obj) const
{
	const int place = obj->registry_place(kind_);
	return place >= 0 && std::size_t(place) < objects_.size() && objects_[place] == obj;
}

void custom_object_registry::insert(custom_object *obj)
{
	if(holds(obj)) {
		return;
	}
	obj->set_registry_place(kind_, int(objects_.size()));
	objects_.push_back(obj);
}

void custom_object_registry::erase(custom_object *obj)
{
	if(!holds(obj)) {
		return;
	}
	const int place = obj->registry_place(kind_);
	custom_object *const last = objects_.back();
	objects_[place] = last;
	last->set_registry_place(kind_, place);
	objects_.pop_back();
	// Comes last because obj may itself be the last entry, and then the step above has just
	// written its old place again.
	obj->set_registry_place(kind_, -1);
}

std::size_t custom_object_registry::count(const custom_object *obj) const
{
	return std::find(objects_.begin(), objects_.end(), obj) != objects_.end() ? 1 : 0;
}

std::vector<custom_object *> custom_object_registry::in_address_order() const
{
	std::vector<custom_object *> result = objects_;
	std::sort(result.begin(), result.end(), std::less<custom_object *>());
	return result;
}
