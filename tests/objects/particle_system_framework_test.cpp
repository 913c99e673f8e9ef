/*
 * Follows particle systems from the nodes of an object type through their factories into objects
 * that process, draw, save and restore them. A kind registered by name builds a factory from each
 * node, and the factory makes a system whenever an object adds one by id. The systems report to
 * one shared log, which shows the order of calls that the objects make. That log must be emptied
 * before each test, and the kind registered before a type that uses it is loaded.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "formula/formula.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/raster.hpp"
#include "objects/object_cycle_fixture.hpp"

using object_type_fixture::failure_of;

// Objects with particle systems of a logging kind "logged": each system logs
// its processes and draws under its factory id, ends after "ends_after"
// processes (0: never), is saved unless "saved" is false, and draws an 8 x 8
// square of its "color" at the owner's position.
namespace
{
// The log is shared because the systems are made inside the objects, where a test can't pass one
// in. Being a function's static, it exists from its first use on.
std::vector<std::string> &events()
{
	static std::vector<std::string> log;
	return log;
}

class logged_system : public particle_system
{
public:
	explicit logged_system(const variant &node)
	    : ends_after_(node["ends_after"].as_int(0)), saved_(node["saved"].as_bool(true)),
	      color_(node["color"].as_string_or_default("255,0,0,255"))
	{
	}
	// With ends_after 1 the system counts as ended after its first process(), as 1 >= 1. The test
	// for > 0 comes first since 0 >= 0 would end a system that has not run yet.
	bool is_destroyed() const override { return ends_after_ > 0 && processed_ >= ends_after_; }
	bool should_save() const override { return saved_; }
	void process(const entity &) override
	{
		++processed_;
		events().push_back("process " + type());
	}
	void draw(const rect &, const entity &owner) const override
	{
		events().push_back("draw " + type());
		// The square hangs on the owner's position alone and ignores the view: for an owner at
		// (40, 40) it covers pixels 40 to 47 both ways.
		graphics::draw_rect(rect(owner.x(), owner.y(), 8, 8), color_);
	}
	variant get_value(const std::string &key) const override
	{
		return key == "processed" ? variant(processed_) : variant();
	}

private:
	int ends_after_, processed_ = 0;
	bool saved_;
	graphics::color color_;
};

// Keeps the node, so that each create() reads the settings afresh and the systems share no count.
class logged_factory : public particle_system_factory
{
public:
	explicit logged_factory(const variant &node) : node_(node) {}
	particle_system_ptr create(const entity &) const override { return particle_system_ptr(new logged_system(node_)); }

private:
	variant node_;
};

class ParticleFrameworkGl : public ObjectCycleFixture
{
protected:
	void SetUp() override
	{
		ObjectCycleFixture::SetUp();
		particle_system_factory::register_kind(
		    "logged", [](const variant &node) { return const_particle_system_factory_ptr(new logged_factory(node)); });
		events().clear();
		// Each entry serves one case: b ends at once, n is not saved, and p comes twice with
		// different rates to show which entry counts.
		type_file("data/objects/sparkler.cfg", "sparkler",
		          "particle_system: [{id: 'a', type: 'logged', color: '0,0,255,255'}, {id: 'b', type: 'logged', "
		          "ends_after: 1}, {id: 'c', type: 'logged', color: '0,255,0,255'}, {id: 'n', type: 'logged', "
		          "saved: false}, {id: 'p', type: 'simple', spawn_rate: 250}, {id: 'p', type: 'simple', "
		          "spawn_rate: 500}]");
	}
};

TEST_F(ParticleFrameworkGl, TypesChooseKindsAndIdsWithTheLaterEntryWinning)
{
	// Kinds are matched by case, so "Simple" does not find "simple", and the failure comes on
	// loading the type, before there is an object.
	type_file("data/objects/capital.cfg", "capital", "particle_system: {id: 's', type: 'Simple'}");
	EXPECT_NE(failure_of([] { custom_object_type::get("capital"); }).find("Unrecognized particle system type: Simple"),
	          std::string::npos);

	const auto obj = make("sparkler", 10, 20);
	obj->add_particle_system("p", "p");
	// 500 is the rate of the second entry "p"; 250 would mean that the first had won.
	EXPECT_EQ(game_logic::formula(variant("p.spawn_rate")).execute(*obj), variant(500));
	// Written by a script command and read from the system itself, so the formula works on the
	// live system and not on a copy.
	obj->execute_command(game_logic::formula(variant("set(p.spawn_rate, 7)")).execute(*obj));
	EXPECT_EQ(obj->particle_systems().at("p")->get_value("spawn_rate"), variant(7));
	EXPECT_NE(failure_of([&] {
		          obj->add_particle_system("x", "nope");
	          }).find("Unknown particle system type in sparkler: nope"),
	          std::string::npos);
}

TEST_F(ParticleFrameworkGl, EndedSystemsLeaveBeforeTheDrawAndTheRestDrawAfterTheObjectInKeyOrder)
{
	const auto obj = make("sparkler", 40, 40);
	// Added out of order on purpose: the log below has to follow the keys a, b, c and not the
	// order of adding.
	for(const char *id : {"c", "a", "b"}) {
		obj->add_particle_system(id, id);
	}
	run();
	EXPECT_EQ(events(), (std::vector<std::string>{"process a", "process b", "process c"}));
	// b ended in its first process() and is gone by the end of the same cycle.
	EXPECT_EQ(obj->particle_systems().count("b"), 0u);
	ASSERT_EQ(obj->particle_systems().size(), 2u);

	// Leaves just the draws in the log.
	events().clear();
	gl_window::clear_frame();
	obj->draw(0, 0);
	const std::vector<uint32_t> s = gl_window::read_screen();
	EXPECT_EQ(events(), (std::vector<std::string>{"draw a", "draw c"}));
	// c (green) over a (blue) over the object.
	EXPECT_EQ(s[42 + 42 * gl_window::WIDTH], 0xff00ff00u);
}

TEST_F(ParticleFrameworkGl, SavedKeysAreWrittenJoinedAndReadBack)
{
	const auto obj = make("sparkler", 10, 20);
	obj->add_particle_system("n", "n");
	// The system n is there but not saved, so the key is left out altogether instead of being
	// written empty.
	EXPECT_FALSE(obj->write().has_key("particles"));
	obj->add_particle_system("p", "p");
	obj->add_particle_system("a", "a");
	const variant node = obj->write();
	// Added as n, p, a, but written in key order and still without n.
	EXPECT_EQ(node["particles"], variant("a,p"));

	const custom_object_ptr back(new custom_object(node));
	ASSERT_EQ(back->particle_systems().size(), 2u);
	// type() gives the id of the factory, which shows that the keys read back found their entries
	// in the type.
	EXPECT_EQ(back->particle_systems().at("p")->type(), "p");
	EXPECT_EQ(back->particle_systems().at("a")->type(), "a");
}
} // namespace
