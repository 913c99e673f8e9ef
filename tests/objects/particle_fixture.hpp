#pragma once
// Particle systems of every kind made straight from their nodes for an owner
// of the fixture type "ghost" (one 32 x 32 frame, cell 2 of
// frames/sheet.png) at (100, 200), and processed directly.

#include <string>

#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "objects/particle_system.hpp"
#include "values/json_parser.hpp"

class ParticleFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		file("data/objects/ghost.cfg",
		     "{id: 'ghost', animation: {id: 'normal', image: 'frames/sheet.png', rect: [0, 16, 15, 31]}}");
		owner_.reset(new custom_object("ghost", 100, 200, true));
	}

public:
	// A system of the kind from the rest of its node, for an owner facing
	// as told (a new owner when it turns).
	particle_system_ptr make(const std::string &type, const std::string &keys, bool face_right = true)
	{
		if(owner_->face_right() != face_right) {
			owner_.reset(new custom_object("ghost", 100, 200, face_right));
		}
		const variant node = json::parse("{id: 'p', type: '" + type + "', " + keys + "}", json::JSON_PARSE_PLAIN);
		return particle_system_factory::create_factory(node)->create(*owner_);
	}
	void run(const particle_system_ptr &p, int n)
	{
		for(int i = 0; i != n; ++i) {
			p->process(*owner_);
		}
	}

	custom_object_ptr owner_;
};
