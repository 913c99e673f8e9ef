#pragma once
// A set of live objects in which each object keeps its own place, so that
// filing and unfiling an object (which every copy of the rewind history
// does) costs no search and no block of its own.
//
// An object can be in two registries at once, one of each kind: the one of
// every object and the one of its type. Game thread only.

#include <cstddef>
#include <vector>

class custom_object;

class custom_object_registry
{
public:
	// Which of an object's two places the registry uses.
	enum kind { EVERY_OBJECT, ONE_TYPE };

	explicit custom_object_registry(kind k = ONE_TYPE) : kind_(k) {}
	custom_object_registry(const custom_object_registry &) = delete;
	custom_object_registry &operator=(const custom_object_registry &) = delete;

	// Filing an object that is filed here, or unfiling one that is not,
	// changes nothing.
	void insert(custom_object *obj);
	void erase(custom_object *obj);

	std::size_t size() const { return objects_.size(); }
	bool empty() const { return objects_.empty(); }
	// 1 when the object is filed here, else 0; it looks for the address
	// alone, so a freed object may be asked about.
	std::size_t count(const custom_object *obj) const;
	// The objects by ascending address.
	std::vector<custom_object *> in_address_order() const;

private:
	bool holds(const custom_object *obj) const;

	kind kind_;
	// In no order; an object's place is its index here.
	std::vector<custom_object *> objects_;
};
