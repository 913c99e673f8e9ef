/*
 * Reloads an object type while a test still holds one of its particle systems, then goes on
 * processing and drawing that system. The object receives a new system from the new factory, and
 * the held one must live on with its old settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/gl_window.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/reload_fixture.hpp"
#include "objects/simple_particle_system.hpp"

// A simple system that a script still holds while its object type is
// reloaded: its factory goes, its particles and their animations stay. Run
// under AddressSanitizer, this shows no particle points into freed memory.
namespace
{
class ParticleReloadGl : public ReloadFixture
{
};

// RATE stands for a number and has to be replaced before the text is written to a file.
const char *const FOUNTAIN = "{id: 'fountain', animation: {id: 'stand', image: 'frames/sheet.png'}, "
                             "particle_system: {id: 's', type: 'simple', spawn_rate: RATE, velocity_y: -1000, "
                             "animation: {id: 'drop', image: 'frames/sheet.png', rect: [0, 0, 7, 7], frames: 2, "
                             "duration: 3}}}";

std::string fountain(int rate)
{
	std::string text = FOUNTAIN;
	// The search is by case, so it passes over "spawn_rate" and finds the placeholder.
	text.replace(text.find("RATE"), 4, std::to_string(rate));
	return text;
}
} // namespace

TEST_F(ParticleReloadGl, HeldSystemOutlivesItsFactory)
{
	file("data/objects/fountain.cfg", fountain(1000));
	const custom_object_ptr obj = make("fountain");
	obj->add_particle_system("s", "s");
	const particle_system_ptr held = obj->particle_systems().at("s");
	// A weak pointer, as a strong one would keep the factory alive and defeat the check after the
	// reload.
	std::weak_ptr<const particle_system_factory> old_factory = obj->type()->particle_system_factory_for("s");
	for(int i = 0; i != 5; ++i) {
		held->process(*obj);
	}

	file("data/objects/fountain.cfg", fountain(2000));
	// Keeps what the reload prints to stderr out of the test's output.
	testing::internal::CaptureStderr();
	custom_object_type::reload_object("fountain");
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(old_factory.expired());
	const particle_system_ptr fresh = obj->particle_systems().at("s");
	EXPECT_NE(fresh, held);
	EXPECT_EQ(fresh->get_value("spawn_rate"), variant(2000));

	for(int i = 0; i != 5; ++i) {
		held->process(*obj);
	}
	const auto &simple = static_cast<const simple_particle_system &>(*held);
	// One particle per process() at the old rate of 1000: five before the reload and five after.
	// At the new rate of 2000 the later five would have added ten.
	ASSERT_EQ(simple.particles().size(), 10u);
	EXPECT_EQ(simple.particles().front().anim->id, "drop");
	// Each frame lasts 3 cycles, so time 4 falls into the second frame, index 1.
	EXPECT_EQ(simple.particles().front().anim->frame_at(4), 1);
	gl_window::clear_frame();
	held->draw(rect(0, 0, 320, 240), *obj);
	// Twelve entries for each of the ten particles, so none was left out of the draw.
	EXPECT_EQ(graphics::global_vertex_array().size(), 10u * 12);
}
