/*
 * Derives types from the creature document by lists of variation names, and moves live objects
 * from one type built from that document to another. Tests that need a changed document rewrite it
 * through `file` first and load or create the type afterwards, since a type reflects the text it
 * was built from. The update tests then hand the old and new types straight to `update_type`,
 * without a reload, and check what the object keeps, what it takes over and that a refused update
 * leaves it as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/reload_fixture.hpp"

using object_type_fixture::failure_of;
using reload_fixture::rate_of;

namespace
{
class ObjectVariationsGl : public ReloadFixture
{
protected:
	typedef std::vector<std::string> names;
	const std::string creature_path_ = "data/objects/creature.cfg";
};

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}
} // namespace

TEST_F(ObjectVariationsGl, EachListOfNamesGivesItsOwnDerivedType)
{
	const const_custom_object_type_ptr base = custom_object_type::get("creature");
	ASSERT_TRUE(base);
	const const_custom_object_type_ptr big_first = base->get_variation({"big", "plus_one"});
	const const_custom_object_type_ptr plus_first = base->get_variation({"plus_one", "big"});
	// Later variations see the edits of earlier ones; "BIG" is a constant of
	// the base document.
	EXPECT_EQ(big_first->hitpoints(), 5 * 3 + 1);
	// The same two edits the other way round give 18 instead of 16, so the order of the names is
	// part of what tells derived types apart.
	EXPECT_EQ(plus_first->hitpoints(), (5 + 1) * 3);
	// Asking again with an equal list returns the very same type, not an equal copy.
	EXPECT_EQ(base->get_variation({"big", "plus_one"}), big_first);
	EXPECT_EQ(big_first->id(), "creature");

	const const_custom_object_type_ptr plain = base->get_variation({});
	// An empty list also gives a derived type, with the values of the base but distinct from it.
	EXPECT_NE(plain, base);
	EXPECT_EQ(plain->hitpoints(), 5);

	// An edit deep inside the document copy leaves the base and its node alone.
	const variant node_before = base->node();
	// Text taken before "red" is built; a variant kept for comparison might share the data that a
	// stray edit would change.
	const std::string text_before = node_before.write_json();
	const const_custom_object_type_ptr red = base->get_variation({"red"});
	EXPECT_EQ(red->editor_info()->category(), "red");
	EXPECT_EQ(base->editor_info()->category(), "monsters");
	EXPECT_EQ(base->node().write_json(), text_before);
	EXPECT_EQ(base->hitpoints(), 5);

	// One unknown name fails the whole list, although "big" alone can be built.
	EXPECT_TRUE(contains(failure_of([&] {
		                     base->get_variation({"big", "nope"});
	                     }),
	                     "COULD NOT FIND VARIATION nope IN creature"));
	// The failed list is built again on the next request, and fails again.
	EXPECT_TRUE(contains(failure_of([&] { base->get_variation({"big", "nope"}); }), "COULD NOT FIND VARIATION nope"));
	const const_custom_object_type_ptr pebble = custom_object_type::get("pebble");
	// Without variations in the document even the empty list is refused, unlike for the creature
	// above.
	EXPECT_TRUE(contains(failure_of([&] { pebble->get_variation({}); }),
	                     "tried to set variation in object pebble which has no variations"));
}

// The document is edited before the type is first asked for, because the names in
// `load_variations` are built during that load.
TEST_F(ObjectVariationsGl, FirstLoadBuildsTheVariationsTheDocumentNames)
{
	// " big , ,small " names big and small; a name that is not a variation
	// fails the first load, which still caches the type.
	file(creature_path_, edited(sys::read_file(creature_path_), "load_variations: \" big , ,small \"",
	                            "load_variations: \" big , ,nope \""));
	EXPECT_TRUE(
	    contains(failure_of([] { custom_object_type::get("creature"); }), "COULD NOT FIND VARIATION nope IN creature"));
	// The second request finds the cached type and does not try the named variations again; an
	// empty text means nothing failed.
	EXPECT_EQ(failure_of([] { custom_object_type::get("creature"); }), "");
}

TEST_F(ObjectVariationsGl, UpdateTypeKeepsWhatTheGameChanged)
{
	const const_custom_object_type_ptr old_type = custom_object_type::get("creature");
	const custom_object_ptr untouched = make("creature");
	const custom_object_ptr changed = make("creature");
	// The three cases of a changed variable: "hp" stays in the new document with another default,
	// "mood" is dropped from it, and "gained" was in neither.
	changed->vars()->set_value("hp", variant(7));
	changed->vars()->set_value("mood", variant("angry"));
	changed->vars()->set_value("gained", variant(1));
	changed->set_variations({"big"});
	changed->add_particle_system("trail", "sparks");
	untouched->apply_frame("walk");
	// Holding the old system keeps its address from being reused, so the later comparison of
	// pointers can tell a new system from the old one.
	const particle_system_ptr old_trail = changed->particle_systems().at("trail");

	file(creature_path_,
	     edited(edited(sys::read_file(creature_path_), "vars: {hp: 10, mood: \"calm\"}", "vars: {hp: 12, fresh: 1}"),
	            "rate: 1", "rate: 2"));
	const const_custom_object_type_ptr new_type = custom_object_type::create("creature");
	for(const custom_object_ptr &obj : {untouched, changed}) {
		obj->update_type(old_type, new_type);
		EXPECT_EQ(obj->base_type(), new_type);
	}

	// Variables still at the old document's values follow the new one: hp goes from 10 to 12,
	// "mood" disappears and reads as null, "fresh" arrives.
	EXPECT_EQ(untouched->type(), new_type);
	EXPECT_EQ(untouched->vars()->get_value("hp"), variant(12));
	EXPECT_EQ(untouched->vars()->get_value("mood"), variant());
	EXPECT_EQ(untouched->vars()->get_value("fresh"), variant(1));
	EXPECT_EQ(untouched->frame_name(), "walk");
	// The frame keeps its name but must be the new type's own object, not the old type's frame of
	// that name.
	EXPECT_EQ(&untouched->current_frame(), &new_type->get_frame("walk"));

	// Values that differ from the old document win over the new one, so hp stays 7 and not 12, and
	// "mood" survives its removal. Variables new to the document are still added.
	EXPECT_EQ(changed->vars()->get_value("hp"), variant(7));
	EXPECT_EQ(changed->vars()->get_value("mood"), variant("angry"));
	EXPECT_EQ(changed->vars()->get_value("gained"), variant(1));
	EXPECT_EQ(changed->vars()->get_value("fresh"), variant(1));
	// Variations are applied again by name to the new base, so the object's type differs from its
	// base type: 5 * 3 gives 15.
	EXPECT_EQ(changed->type(), new_type->get_variation({"big"}));
	EXPECT_EQ(changed->type()->hitpoints(), 15);
	// Made anew under its key from the new type's factory of that name.
	const particle_system_ptr trail = changed->particle_systems().at("trail");
	EXPECT_NE(trail, old_trail);
	EXPECT_EQ(trail->type(), "sparks");
	EXPECT_EQ(rate_of(trail), 2);
	// Scripts reach a system by its key.
	EXPECT_EQ(changed->get_value("trail").as_callable(), trail.get());

	// Only the object's base type is replaced: a variation type as old type,
	// or the replaced type again, changes nothing.
	const const_custom_object_type_ptr in_use = changed->type();
	changed->update_type(in_use, old_type);
	changed->update_type(old_type, custom_object_type::create("creature"));
	EXPECT_EQ(changed->base_type(), new_type);
	EXPECT_EQ(changed->type(), in_use);
}

TEST_F(ObjectVariationsGl, UpdateTypeThatCannotApplyChangesNothing)
{
	const const_custom_object_type_ptr old_type = custom_object_type::get("creature");
	const custom_object_ptr walker = make("creature");
	walker->apply_frame("walk");
	const custom_object_ptr varied = make("creature");
	varied->set_variations({"hungry"});
	varied->add_particle_system("trail", "sparks");

	// Each rename takes away one name that a live object relies on: a frame, a variation and a
	// particle system. Creating the type still works; the failures come only when an object is to
	// move to it.
	file(creature_path_,
	     edited(edited(edited(sys::read_file(creature_path_), "{id: \"walk\"", "{id: \"run\""), "hungry:", "sated:"),
	            "{id: \"sparks\"", "{id: \"embers\""));
	const const_custom_object_type_ptr new_type = custom_object_type::create("creature");
	const struct {
		custom_object_ptr obj;
		const char *message;
	} cases[] = {
	    {walker, "UNKNOWN FRAME walk IN creature"},
	    {varied, "COULD NOT FIND VARIATION hungry IN creature"},
	};
	// `check_update_type` must report the same obstacle as `update_type`, and neither may leave
	// the object half moved: base type, current type and variables are compared after both calls.
	for(const auto &c : cases) {
		const const_custom_object_type_ptr type_before = c.obj->type();
		const variant vars_before = c.obj->vars()->write();
		EXPECT_TRUE(contains(failure_of([&] { c.obj->check_update_type(new_type); }), c.message)) << c.message;
		EXPECT_TRUE(contains(failure_of([&] { c.obj->update_type(old_type, new_type); }), c.message)) << c.message;
		EXPECT_EQ(c.obj->base_type(), old_type);
		EXPECT_EQ(c.obj->type(), type_before);
		EXPECT_EQ(c.obj->vars()->write(), vars_before);
	}

	// With its variations cleared the object is back on its base type, and the missing particle
	// system is the obstacle left. Before, the missing variation was reported first.
	varied->set_variations({});
	EXPECT_EQ(varied->type(), old_type);
	EXPECT_TRUE(contains(failure_of([&] { varied->update_type(old_type, new_type); }),
	                     "Unknown particle system type in creature: sparks"));
	EXPECT_TRUE(contains(failure_of([&] { varied->add_particle_system("k", "smoke"); }),
	                     "Unknown particle system type in creature: smoke"));
	// Only "trail" is left: the refused update did not drop it, and the refused "smoke" left no
	// entry under "k".
	EXPECT_EQ(varied->particle_systems().size(), 1u);
}
