/*
 * Registers a particle system kind under a name and checks that a node with exactly that type
 * reaches its factory, while one that differs in case is refused with a message.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/asserts.hpp"
#include "objects/particle_system.hpp"
#include "values/json_parser.hpp"

namespace
{
class marker_factory : public particle_system_factory
{
public:
	explicit marker_factory(const variant &node) : node_(node) {}
	// No system is needed, since the test ends at the factory.
	particle_system_ptr create(const entity &) const override { return particle_system_ptr(); }
	// Public so that the test can compare it with the node passed in.
	variant node_;
};
} // namespace

TEST(ParticleSystemFactory, KindIsChosenByExactTypeName)
{
	particle_system_factory::register_kind(
	    "marker", [](const variant &node) { return const_particle_system_factory_ptr(new marker_factory(node)); });
	const variant node = json::parse("{id: 'a', type: 'marker', rate: 3}", json::JSON_PARSE_PLAIN);
	const const_particle_system_factory_ptr f = particle_system_factory::create_factory(node);
	ASSERT_TRUE(f);
	// The factory sees the whole node.
	EXPECT_EQ(static_cast<const marker_factory &>(*f).node_, node);

	// Has to stand before the call that fails, so that the failure arrives as the exception caught
	// below.
	assert_recover_scope scope;
	try {
		particle_system_factory::create_factory(json::parse("{id: 'a', type: 'Marker'}", json::JSON_PARSE_PLAIN));
		// Without this line a wrongly accepted name would pass unnoticed.
		ADD_FAILURE() << "no failure";
	} catch(const validation_failure_exception &e) {
		EXPECT_NE(e.msg.find("Unrecognized particle system type: Marker"), std::string::npos) << e.msg;
	}
}
