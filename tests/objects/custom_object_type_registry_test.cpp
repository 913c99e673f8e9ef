/*
 * Exercises the lookup of object types by id, from files written into a temporary core module and
 * a second module with the prefix "mm". A request finds the file through a table of known paths,
 * merges prototypes, builds the type and caches it under the id without its prefix. Tests
 * therefore write their files before the first request, or reload the table afterwards. The
 * remaining tests cover nested ids, load errors, random frame choice and the command-line
 * utilities.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/random.hpp"
#include "core/test_registry.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/object_type_fixture.hpp"

using object_type_fixture::failure_of;
using object_type_fixture::STAND;

namespace
{
class CustomObjectTypeRegistryGl : public ObjectTypeFixture
{
};

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}
} // namespace

TEST_F(CustomObjectTypeRegistryGl, GetCachesOneTypePerIdWhateverTheModulePrefix)
{
	// The two files share an id and differ in hitpoints, so the number tells which module's copy
	// was loaded.
	type_file("data/objects/x.cfg", "x", "hitpoints: 1");
	type_file("modules/mymod/data/objects/x.cfg", "x", "hitpoints: 2");
	// The file is found by its name at any depth, and the directories do not become part of the
	// id.
	type_file("data/objects/deep/er/sub.cfg", "sub");

	const const_custom_object_type_ptr core_x = custom_object_type::get("core:x");
	ASSERT_TRUE(core_x);
	EXPECT_EQ(core_x->hitpoints(), 1);
	// One entry under "x": the first request chose the core module's copy.
	EXPECT_EQ(custom_object_type::get("x"), core_x);
	EXPECT_EQ(custom_object_type::get("mm:x"), core_x);
	EXPECT_EQ(custom_object_type::get_or_die("x"), core_x);

	// create() loads afresh, here the top module's copy, and caches nothing.
	const const_custom_object_type_ptr fresh = custom_object_type::create("x");
	EXPECT_NE(fresh, core_x);
	EXPECT_EQ(fresh->hitpoints(), 2);
	EXPECT_EQ(custom_object_type::get("x"), core_x);
	// The prefix is ignored here too, so this drops the entry that came from the core copy. The
	// next request has no prefix and picks the top module's copy, with 2 hitpoints.
	custom_object_type::invalidate_object("mm:x");
	EXPECT_EQ(custom_object_type::get("x")->hitpoints(), 2);

	const const_custom_object_type_ptr sub = custom_object_type::get("sub");
	ASSERT_TRUE(sub);
	EXPECT_EQ(sub->id(), "sub");
}

TEST_F(CustomObjectTypeRegistryGl, NestedIdsResolveOneSegmentAtATime)
{
	file("data/objects/a.cfg", "{id: 'a', animation: [" + std::string(STAND) +
	                               "], object_type: [{id: 'b', animation: [" + STAND +
	                               "], object_type: [{id: 'c', animation: [" + STAND + "]}]}]}");
	const const_custom_object_type_ptr b = custom_object_type::get("a.b");
	ASSERT_TRUE(b);
	EXPECT_EQ(b->id(), "a.b");
	// The nested type is the one owned by the loaded "a", not a second build of it.
	EXPECT_EQ(b, custom_object_type::get("a")->get_sub_object("b"));
	const const_custom_object_type_ptr c = custom_object_type::get("a.b.c");
	ASSERT_TRUE(c);
	EXPECT_EQ(c->id(), "a.b.c");

	// The gap is at the end, one level deeper and in the middle; in "a.z.c" the walk has to stop
	// at z. A missing nested type makes get return null, whereas a missing top-level file makes it
	// fail.
	for(const char *missing : {"a.z", "a.b.z", "a.z.c"}) {
		EXPECT_FALSE(custom_object_type::get(missing)) << missing;
		EXPECT_TRUE(contains(failure_of([&] { custom_object_type::get_or_die(missing); }),
		                     "UNRECOGNIZED OBJECT TYPE: '" + std::string(missing) + "'"))
		    << missing;
	}
}

TEST_F(CustomObjectTypeRegistryGl, LoadErrorsAndRetry)
{
	type_file("data/objects/foo.cfg", "bar");
	file("data/objects/broken.cfg", "{id: 'broken', animation: [");
	file("data/objects/noimage.cfg", "{id: 'noimage', animation: [{id: 'stand', image: 'frames/none.png'}]}");
	// Each case fails at a later stage of loading: finding the file, comparing its id with the
	// file name, parsing the text, and building the type with its image. The expected parse
	// message stops before the line number.
	const struct {
		const char *id;
		std::string message;
	} cases[] = {
	    {"nothing", "ASSERTION FAILED: Could not find file for object 'nothing'"},
	    {"foo", "ASSERTION FAILED: IN data/objects/foo.cfg OBJECT ID DOES NOT MATCH FILENAME"},
	    {"broken", "ASSERTION FAILED: Error parsing VOD for custom object 'broken' in 'data/objects/broken.cfg': "
	               "'PARSE ERROR: data/objects/broken.cfg: line "},
	    {"noimage", "ASSERTION FAILED: Error loading object 'noimage': could not load needed image"},
	};
	for(const auto &c : cases) {
		const std::string msg = failure_of([&] { custom_object_type::get(c.id); });
		EXPECT_TRUE(contains(msg, c.message)) << c.id << " gave: " << msg;
	}

	// Nothing was cached: once the document is mended the next get loads it.
	type_file("data/objects/broken.cfg", "broken");
	// The path was already known, so mending the file in place needs no reload of the path table.
	const std::string msg = failure_of([&] { EXPECT_TRUE(custom_object_type::get("broken")); });
	EXPECT_EQ(msg, "");
	// A load that failed leaves no prototype paths behind either.
	EXPECT_EQ(custom_object_type::object_prototype_paths().count("foo"), 0u);
}

TEST_F(CustomObjectTypeRegistryGl, PrototypesComeFromTheModulesAndTheirPathsAreKept)
{
	file("modules/mymod/data/object_prototypes/walker.cfg", "{id: 'walker', prototype: ['thing'], traction: 900}");
	file("data/object_prototypes/thing.cfg", "{id: 'thing', mass: 77}");
	type_file("data/objects/w.cfg", "w", "prototype: ['walker']");
	// The core object names a prototype held by the other module, which in turn names one in the
	// core. Traction 900 comes from the first step and mass 77 from the second.
	const const_custom_object_type_ptr w = custom_object_type::get("w");
	EXPECT_EQ(w->traction(), 900);
	EXPECT_EQ(w->mass(), 77);
	// Paths are listed in the order of the chain, nearest prototype first.
	EXPECT_EQ(custom_object_type::object_prototype_paths().at("w"),
	          (std::vector<std::string>{"modules/mymod/data/object_prototypes/walker.cfg",
	                                    "data/object_prototypes/thing.cfg"}));
}

TEST_F(CustomObjectTypeRegistryGl, FramesParticleSystemsAndTheSeededRandomChoice)
{
	file("data/objects/f.cfg", "{id: 'f', animation: [{id: 'walk', image: 'frames/sheet.png', rect: [0, 0, 7, 7]}, "
	                           "{id: 'walk', image: 'frames/sheet.png', rect: [8, 0, 15, 7]}], particle_system: "
	                           "{id: 'sparks', type: 'simple'}}");
	const const_custom_object_type_ptr f = custom_object_type::get("f");
	// "normal" falls back to the default frame when no animation has that id; another unknown id
	// such as "jump" is an error.
	EXPECT_EQ(&f->get_frame("normal"), &f->default_frame());
	EXPECT_TRUE(contains(failure_of([&] { f->get_frame("jump"); }), "UNKNOWN FRAME jump IN f"));
	EXPECT_EQ(f->get_particle_system_factory("sparks")["type"], variant("simple"));
	EXPECT_TRUE(contains(failure_of([&] { f->get_particle_system_factory("smoke"); }),
	                     "Unknown particle system type in f: smoke"));
	// Ids just outside both ends of the handler list yield a null formula instead of an
	// out-of-range read.
	EXPECT_FALSE(f->get_event_handler(-1));
	EXPECT_FALSE(f->get_event_handler(static_cast<int>(f->event_handlers().size())));
	EXPECT_TRUE(f->get_function_symbols());

	// The choice between the two "walk" frames replays from the same seed.
	auto picks = [&] {
		std::vector<const frame *> v;
		for(int i = 0; i != 32; ++i) {
			v.push_back(&f->get_frame("walk"));
		}
		return v;
	};
	// The seed is set directly before each series, because any other draw in between would shift
	// the sequence.
	rng_set_seed(1234);
	const std::vector<const frame *> first = picks();
	rng_set_seed(1234);
	EXPECT_EQ(picks(), first);
	// Both frames must turn up, or the comparison above would also pass for a choice that never
	// varies.
	EXPECT_EQ(std::set<const frame *>(first.begin(), first.end()).size(), 2u);
}

TEST_F(CustomObjectTypeRegistryGl, AllIdsSeeNewFilesAtOnceGetOnlyAfterAReload)
{
	type_file("data/objects/x.cfg", "x");
	type_file("modules/mymod/data/objects/x.cfg", "x");
	// Ids are listed per file with their module prefix, but both resolve to the single cache entry
	// for "x", hence the equal pointers below.
	EXPECT_EQ(custom_object_type::get_all_ids(), (std::vector<std::string>{"core:x", "mm:x"}));
	const std::vector<const_custom_object_type_ptr> all = custom_object_type::get_all();
	ASSERT_EQ(all.size(), 2u);
	EXPECT_EQ(all[0], all[1]);

	type_file("data/objects/late.cfg", "late");
	// Listing ids looks at the directories each time, while get relies on the path table, which
	// does not know the new file until it is reloaded.
	EXPECT_EQ(custom_object_type::get_all_ids().size(), 3u);
	EXPECT_TRUE(contains(failure_of([] { custom_object_type::get("late"); }), "Could not find file for object 'late'"));
	custom_object_type::reload_file_paths();
	EXPECT_TRUE(custom_object_type::get("late"));
}

TEST_F(CustomObjectTypeRegistryGl, Utilities)
{
	file("data/object_prototypes/base.cfg", "{id: 'base', mass: 5}");
	type_file("data/objects/u.cfg", "u",
	          "prototype: ['base'], object_type: [{id: 'n', animation: [" + std::string(STAND) + "]}]");
	const test::utility_function &definition = test::get_utility_registry().at("object_definition");
	EXPECT_TRUE(test::utility_needs_video("object_definition"));
	EXPECT_TRUE(test::utility_needs_video("test_all_objects"));

	testing::internal::CaptureStdout();
	definition({"u"});
	const std::string out = testing::internal::GetCapturedStdout();
	// The header "OBJECT u", a line break, three dashes and another line break make 13 characters.
	EXPECT_EQ(out.substr(0, 13), "OBJECT u\n---\n");
	// The mass is written only in the prototype, so finding it shows that the merged document is
	// printed.
	EXPECT_TRUE(contains(out, "\"mass\": 5")) << out;
	EXPECT_EQ(out.substr(out.size() - 5), "\n---\n");
	EXPECT_TRUE(contains(failure_of([&] { definition({"u.z"}); }), "NO OBJECT FOUND: u.z"));
	// "u.n" does exist as a nested type, but it has no file of its own to print, so its message
	// differs from that of the unknown "u.z".
	EXPECT_TRUE(contains(failure_of([&] { definition({"u.n"}); }), "NO OBJECT FILE FOUND: u.n"));

	// With only well-formed objects present the utility must finish without failing; the same call
	// is repeated below with a bad file added.
	test::get_utility_registry().at("test_all_objects")({});
	file("data/objects/bad.cfg", "{id: 'other'}");
	// Without the reload the path table would not yet hold the new file.
	custom_object_type::reload_file_paths();
	EXPECT_TRUE(contains(failure_of([] { test::get_utility_registry().at("test_all_objects")({}); }),
	                     "OBJECT ID DOES NOT MATCH FILENAME"));
}
