/*
 * Maps kind names to the makers that build their factories.
 */
#include "objects/particle_system.hpp"

#include <map>
#include <utility>

#include "core/asserts.hpp"

namespace
{
std::map<std::string, particle_system_factory::maker> &kinds()
{
	// Created on first use, so a static initialiser in another file can already register a kind.
	static std::map<std::string, particle_system_factory::maker> registered;
	return registered;
}
} // namespace

particle_system::~particle_system() {}

particle_system_factory::~particle_system_factory() {}

const_particle_system_factory_ptr particle_system_factory::create_factory(const variant &node)
{
	const std::string &type = node["type"].as_string();
	// Uses find() because operator[] would add an empty maker for an unknown type.
	const auto i = kinds().find(type);
	ASSERT_MSG(i != kinds().end(), "Unrecognized particle system type: ", type);
	return i->second(node);
}

void particle_system_factory::register_kind(const std::string &type, maker make)
{
	kinds()[type] = std::move(make);
}
