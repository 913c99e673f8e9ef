#pragma once
// particle_system: a visual effect of many small moving marks that belongs to
// one game object, and the factories that make them.
//
// An object type holds one factory per particle system node of its document;
// objects make systems from those factories, each under a key of their own,
// step them once a cycle and draw them after themselves. A factory outlives
// every system made from it (the type that holds it outlives its objects),
// so a system may keep a pointer into its factory.
//
// The kind of a node is chosen by its "type" among the kinds registered with
// particle_system_factory::register_kind. Main thread only.

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <memory>
#include <string>

#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class entity;
class rect;

class particle_system : public game_logic::formula_callable
{
public:
	~particle_system() override;

	// Asked by the owner after every process(); true removes the system.
	virtual bool is_destroyed() const { return false; }
	// Whether the owner stores the system when it is saved.
	virtual bool should_save() const { return true; }
	// One cycle; the owner's position, facing and frame are read through it.
	virtual void process(const entity &owner) = 0;
	// The whole system, in level pixels; `area` is the visible part.
	virtual void draw(const rect &area, const entity &owner) const = 0;

	// The name of the factory the system was made from; the owner sets it
	// right after creation.
	const std::string &type() const { return type_; }
	void set_type(const std::string &type) { type_ = type; }

private:
	std::string type_;
};

typedef boost::intrusive_ptr<particle_system> particle_system_ptr;

class particle_system_factory;
typedef std::shared_ptr<const particle_system_factory> const_particle_system_factory_ptr;

class particle_system_factory
{
public:
	// Builds the factory of one kind from the whole particle system node.
	typedef std::function<const_particle_system_factory_ptr(const variant &node)> maker;

	virtual ~particle_system_factory();

	// A new system for the owner.
	virtual particle_system_ptr create(const entity &owner) const = 0;

	// The factory of the kind named by node["type"] (a string; any other
	// value raises the value type error). An unregistered kind fails an
	// assertion "Unrecognized particle system type: <type>".
	static const_particle_system_factory_ptr create_factory(const variant &node);

	// Makes `type` a kind; a later registration of the same name replaces
	// the earlier one.
	static void register_kind(const std::string &type, maker make);
};
