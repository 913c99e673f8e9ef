/*
 * Tests saving a graph of linked objects as documents and reading it back with its links intact.
 * On the way out, a serialization scope gives pointers short identities, and write_objects()
 * collects documents for the objects a value refers to but does not already contain. On the way
 * in, a read scope maps addresses to objects, and a variant made from an address not registered
 * yet stays in a loading state until finish() or the end of the outermost scope settles it. The
 * helpers below play the level reader between these two halves, turning a written reference into
 * text and then into an address.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "core/asserts.hpp"
#include "formula/formula.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant_map_type.hpp"

using game_logic::parse_serialization_identity;
using game_logic::pml_formula_callable_read_scope;
using game_logic::pml_formula_callable_serialization_scope;
using game_logic::serialization_identity;

namespace
{
// A saved object with a name and references to other objects; its document
// holds the references as object values, as a game object's does.
class node : public game_logic::pml_serializable_formula_callable
{
public:
	explicit node(const std::string &name) : name_(name) {}

	std::string name_;
	std::vector<variant> links_;
	// Documents of other objects written inside this one's.
	std::vector<variant> embedded_;

	variant get_value(const std::string &key) const override { return key == "name" ? variant(name_) : variant(); }

	// The "_addr" written here is what ties a document to references to the same node, so both
	// must be produced within the same save. In another save the node may get a different number.
	variant serialize_to_pml() const override
	{
		variant_map_type doc;
		doc[variant("_addr")] = variant(serialization_identity(this));
		doc[variant("name")] = variant(name_);
		// The constructor is handed a pointer to a local copy, so whatever it does with that
		// vector, links_ stays intact and the node can be written again.
		std::vector<variant> links = links_;
		doc[variant("links")] = variant(&links);
		if(!embedded_.empty()) {
			std::vector<variant> embedded = embedded_;
			doc[variant("embedded")] = variant(&embedded);
		}
		return variant(std::move(doc));
	}
};
typedef boost::intrusive_ptr<node> node_ptr;

// Clears the nodes' links when the test ends, so cycles are freed.
struct cycle_breaker {
	std::vector<node_ptr> nodes;
	~cycle_breaker()
	{
		for(const node_ptr &n : nodes) {
			// The nodes vector holds a reference of its own to each node, so clearing one node's
			// links cannot destroy another that this loop has yet to visit.
			n->links_.clear();
		}
	}
};

// A callable that cannot save itself.
class plain_callable : public game_logic::formula_callable
{
	variant get_value(const std::string &) const override { return variant(); }
};

// Uses at(), so a missing key throws instead of yielding a null that a test might accept. The
// result refers into the map and must not outlive it.
const variant &member(const variant &map, const char *key)
{
	return map.as_map().at(variant(key));
}

// Takes the items by value, so that callers can pass a braced list and the constructor still gets
// a pointer to a real vector.
variant list_of(std::vector<variant> items)
{
	return variant(&items);
}

std::vector<std::string> written_names(const variant &result)
{
	std::vector<std::string> names;
	for(const variant &doc : member(result, "character").as_list()) {
		names.push_back(member(doc, "name").as_string());
	}
	return names;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
	std::sort(v.begin(), v.end());
	return v;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// parse the address stays 0 and the test goes on, already marked as failed.
variant::serialized_address address_of(const std::string &identity)
{
	variant::serialized_address address = 0;
	EXPECT_TRUE(parse_serialization_identity(identity, &address)) << identity;
	return address;
}

// What a reader makes of a written reference: the formula text the value
// writers give it, "deserialize('%p')", turned back into an address.
variant reference_read_back(const variant &written)
{
	std::string text;
	written.serialize_to_string(text);
	const std::string prefix = "deserialize('";
	EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
	// The 2 stands for the closing quote and parenthesis. For "deserialize('0x1')", 18 characters
	// with a prefix of 13, this takes 18 - 13 - 2 = 3 characters: "0x1".
	const std::string identity = text.substr(prefix.size(), text.size() - prefix.size() - 2);
	return variant::from_serialized_address(address_of(identity));
}

// Rebuilds an object from its document, as a level reader does.
node_ptr restore(const variant &doc)
{
	node_ptr n(new node(member(doc, "name").as_string()));
	// Registered before the links are read, so a node that links to itself finds its object at
	// once. Links to nodes not read yet come back as loading values for the scope to fill in.
	pml_formula_callable_read_scope::register_object(address_of(member(doc, "_addr").as_string()), n);
	for(const variant &link : member(doc, "links").as_list()) {
		n->links_.push_back(reference_read_back(link));
	}
	return n;
}

// Gives null when the linked callable is not a node, and at() throws when there are too few links,
// so a lost link cannot go unnoticed.
const node *linked(const node_ptr &n, size_t index)
{
	return dynamic_cast<const node *>(n->links_.at(index).as_callable());
}

TEST(SerializationIdentity, TextsAndAddresses)
{
	// The digits are hexadecimal with an optional prefix in either case: "0x1a" is 1 * 16 + 10 =
	// 26. Signs, spaces, stray letters and a prefix without digits are refused.
	const struct {
		const char *text;
		bool valid;
		variant::serialized_address address;
	} cases[] = {
	    {"0x1a", true, 26}, {"1A", true, 26},    {"0XfF", true, 255}, {"", false, 0},     {"0x", false, 0},
	    {"0x1g", false, 0}, {"(nil)", false, 0}, {" 0x1", false, 0},  {"0x1 ", false, 0}, {"-0x1", false, 0},
	};
	for(const auto &c : cases) {
		// Starts at 7, which is none of the expected addresses, to show that a refused text leaves
		// the output untouched.
		variant::serialized_address address = 7;
		EXPECT_EQ(parse_serialization_identity(c.text, &address), c.valid) << c.text;
		EXPECT_EQ(address, c.valid ? c.address : 7u) << c.text;
	}
	// One digit more than an address can hold: with 8 bytes this is a 1 followed by 16 zeros,
	// which needs 65 bits.
	const std::string too_long = "0x1" + std::string(sizeof(variant::serialized_address) * 2, '0');
	variant::serialized_address address = 0;
	EXPECT_FALSE(parse_serialization_identity(too_long, &address));

	node_ptr n(new node("n")), m(new node("m"));
	// With no save open the identity is the pointer's own value, so parsing it gives the address
	// back.
	EXPECT_TRUE(parse_serialization_identity(serialization_identity(n.get()), &address));
	EXPECT_EQ(address, reinterpret_cast<variant::serialized_address>(n.get()));

	// Inside a save: numbers in order of first use, shared by nested scopes,
	// starting again with the next save.
	for(int save = 0; save != 2; ++save) {
		pml_formula_callable_serialization_scope outer;
		// m is asked for before n although n was created first, so the number follows the order of
		// use.
		EXPECT_EQ(serialization_identity(m.get()), "0x1");
		{
			pml_formula_callable_serialization_scope inner;
			EXPECT_EQ(serialization_identity(n.get()), "0x2");
		}
		EXPECT_EQ(serialization_identity(m.get()), "0x1");
	}
}

TEST(SerializationScope, RegistrationNeedsAnOpenScope)
{
	node_ptr n(new node("n"));
	EXPECT_FALSE(pml_formula_callable_serialization_scope::is_active());
	{
		// While this is open, the failed assertion arrives as an exception that the test can
		// catch.
		assert_recover_scope recover;
		try {
			game_logic::register_serialized_object(n);
			ADD_FAILURE() << "registered with no scope open";
		} catch(const validation_failure_exception &e) {
			EXPECT_NE(e.msg.find("ASSERTION FAILED: register_serialized_object() called when there is no "
			                     "pml_formula_callable_serialization_scope"),
			          std::string::npos)
			    << e.msg;
		}
	}
	{
		pml_formula_callable_serialization_scope outer;
		{
			pml_formula_callable_serialization_scope inner;
			game_logic::register_serialized_object(n);
		}
		EXPECT_TRUE(pml_formula_callable_serialization_scope::is_active());
	}
	EXPECT_FALSE(pml_formula_callable_serialization_scope::is_active());
}

TEST(SerializationScope, WritesEachMissingObjectOnce)
{
	pml_formula_callable_serialization_scope scope;
	// A value without references still gives the "character" key, with an empty list.
	EXPECT_EQ(pml_formula_callable_serialization_scope::write_objects(variant(5)).write_json(false),
	          "{\"character\":[]}");

	node_ptr a(new node("a")), b(new node("b"));
	const variant ref_a(a.get());
	// Three references to a, one kept in a map, one behind a plain callable
	// and a map with a non-string "_addr" that names nothing.
	variant_map_type holder;
	holder[variant("x")] = ref_a;
	holder[variant("_addr")] = variant(1);
	game_logic::formula_callable_ptr plain(new plain_callable);
	const variant value = list_of({ref_a, ref_a, variant(std::move(holder)), variant(plain.get())});
	EXPECT_EQ(written_names(pml_formula_callable_serialization_scope::write_objects(value)),
	          std::vector<std::string>{"a"});

	// b's own document is already in the value: only a is missing.
	const variant with_doc = list_of({ref_a, variant(b.get()), b->serialize_to_pml()});
	EXPECT_EQ(written_names(pml_formula_callable_serialization_scope::write_objects(with_doc)),
	          std::vector<std::string>{"a"});
}

TEST(SerializationScope, FollowsReferencesInsideWrittenDocuments)
{
	pml_formula_callable_serialization_scope scope;
	node_ptr a(new node("a")), b(new node("b")), c(new node("c")), d(new node("d"));
	// d is left out because it has no links and so cannot be part of a cycle.
	const cycle_breaker breaker{{a, b, c}};
	// a -> b -> c -> a is a cycle; d is reachable only through c.
	a->links_ = {variant(b.get())};
	b->links_ = {variant(c.get())};
	c->links_ = {variant(a.get()), variant(d.get()), variant(d.get())};
	// The value names only a. Its document leads to b, b's to c, and c's to a again and to d
	// twice, so the walk has to go through the documents it has just produced and stop at objects
	// already written.
	const variant result = pml_formula_callable_serialization_scope::write_objects(list_of({variant(a.get())}));
	EXPECT_EQ(sorted(written_names(result)), (std::vector<std::string>{"a", "b", "c", "d"}));

	// A document embedded in another one is not written again.
	node_ptr e(new node("e")), f(new node("f"));
	// f is also named directly in the list below, yet only e is expected, since e's document
	// already brings f's with it.
	e->embedded_ = {f->serialize_to_pml()};
	const variant embedded =
	    pml_formula_callable_serialization_scope::write_objects(list_of({variant(e.get()), variant(f.get())}));
	EXPECT_EQ(written_names(embedded), std::vector<std::string>{"e"});
}

TEST(ReadScope, CyclicGraphRoundTripsWithItsIdentities)
{
	node_ptr a(new node("a")), b(new node("b")), c(new node("c"));
	const cycle_breaker breaker{{a, b, c}};
	a->links_ = {variant(b.get()), variant(c.get())};
	b->links_ = {variant(a.get()), variant(c.get())};
	c->links_ = {variant(c.get())};
	// References become text while the save is open, as the level writer
	// turns them: identities are numbers of one save.
	pml_formula_callable_serialization_scope save;
	// docs has to be a copy, because member() refers into a temporary result that is gone at the
	// end of this statement.
	std::vector<variant> docs =
	    member(pml_formula_callable_serialization_scope::write_objects(list_of({variant(a.get())})), "character")
	        .as_list();
	GTEST_ASSERT_EQ(docs.size(), 3u);

	// Read in both orders, so references meet objects not read yet.
	for(bool reversed : {false, true}) {
		if(reversed) {
			// Reverses docs in place, which works because the pass in the original order comes
			// first.
			std::reverse(docs.begin(), docs.end());
		}
		std::map<std::string, node_ptr> by_name;
		// Declared outside the read scope, so the links are cleared only after the scope has
		// filled them in and the checks have run.
		cycle_breaker restored;
		{
			pml_formula_callable_read_scope scope;
			for(const variant &doc : docs) {
				by_name[member(doc, "name").as_string()] = restore(doc);
				restored.nodes.push_back(by_name[member(doc, "name").as_string()]);
			}
			// finish() returns the identities that matched no object, so an empty result means
			// that the links all found their targets.
			EXPECT_TRUE(scope.finish().empty());
		}
		// operator[] adds a null pointer for a name that was not restored, which the next line
		// catches before anything is dereferenced. Later insertions into a std::map leave these
		// references valid.
		const node_ptr &a2 = by_name["a"], &b2 = by_name["b"], &c2 = by_name["c"];
		GTEST_ASSERT_TRUE(a2 && b2 && c2);
		EXPECT_NE(a2.get(), a.get());
		EXPECT_EQ(linked(a2, 0), b2.get());
		EXPECT_EQ(linked(a2, 1), c2.get());
		EXPECT_EQ(linked(b2, 0), a2.get());
		EXPECT_EQ(linked(b2, 1), c2.get());
		EXPECT_EQ(linked(c2, 0), c2.get());
	}
}

TEST(ReadScope, PendingKnownAndUnresolvedReferences)
{
	node_ptr x(new node("x")), y(new node("y"));
	std::vector<variant> refs;
	std::vector<std::string> unresolved;
	// Captured because the reference to 0x30, which is never registered, makes the scope print an
	// error.
	testing::internal::CaptureStderr();
	{
		pml_formula_callable_read_scope scope;
		pml_formula_callable_read_scope::register_object(0x10, x);
		refs.push_back(variant::from_serialized_address(0x10));
		// refs may reallocate as it grows, so pending variants get moved or copied before they are
		// resolved and must still be filled in.
		refs.push_back(variant::from_serialized_address(0x20));
		refs.push_back(variant::from_serialized_address(0x30));
		EXPECT_TRUE(refs[0].is_callable());
		EXPECT_TRUE(refs[1].is_callable_loading());

		// Asked for with no entry: known, with no object, until registered.
		EXPECT_FALSE(pml_formula_callable_read_scope::get_object(0x40));
		// Starts as 3 to show that a known address without an object overwrites the output with
		// null and still reports success.
		variant out(3);
		EXPECT_TRUE(pml_formula_callable_read_scope::try_load_object(0x40, &out));
		EXPECT_TRUE(out.is_null());
		EXPECT_FALSE(pml_formula_callable_read_scope::try_load_object(0x50, &out));
		EXPECT_TRUE(out.is_null());
		// get_object() has left an entry for 0x40, so this is a plain null at once, unlike 0x20,
		// which had no entry and gave a loading value.
		refs.push_back(variant::from_serialized_address(0x40));
		EXPECT_TRUE(refs[3].is_null());
		pml_formula_callable_read_scope::register_object(0x40, y);
		EXPECT_EQ(pml_formula_callable_read_scope::get_object(0x40), y);

		pml_formula_callable_read_scope::register_object(0x20, y);
		unresolved = scope.finish();
	}
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(refs[0].as_callable(), x.get());
	EXPECT_EQ(refs[1].as_callable(), y.get());
	EXPECT_TRUE(refs[2].is_null());
	// No save is open here, so the identity is the pointer's text. Building the expected text with
	// the same function avoids relying on how the platform prints pointers.
	EXPECT_EQ(unresolved, std::vector<std::string>{serialization_identity(reinterpret_cast<void *>(0x30))});
	EXPECT_NE(err.find("ERROR: object reference '" + unresolved.at(0) + "' names no object"), std::string::npos) << err;
	// The registry does not outlive the scope.
	variant out;
	EXPECT_FALSE(pml_formula_callable_read_scope::try_load_object(0x10, &out));
}

TEST(ReadScope, DelayedFormulasSeeResolvedReferences)
{
	node_ptr x(new node("x"));
	game_logic::map_formula_callable_ptr vars(new game_logic::map_formula_callable);
	variant delayed;
	{
		pml_formula_callable_read_scope scope;
		vars->add("obj", variant::from_serialized_address(0x10));
		// The formula reads a member of obj, which is still loading here, so it must not run until
		// the scope has put x in its place. Its result is then x's name.
		delayed = variant::create_delayed(std::make_shared<game_logic::formula>(variant("obj.name")), vars.get());
		pml_formula_callable_read_scope::register_object(0x10, x);
	}
	EXPECT_EQ(delayed, variant("x"));
	EXPECT_EQ(vars->values().at("obj").as_callable(), x.get());
}

TEST(ReadScope, IdentitiesUseTheWholeAddress)
{
	if(sizeof(variant::serialized_address) < 8) {
		GTEST_SKIP() << "addresses are 32 bits here";
	}
	// high is 0x10000001000, whose lower 32 bits equal low, so a registry that kept only those
	// bits would mix up x and y. The cast comes before the shift because a plain int is too narrow
	// to be shifted by 40 bits.
	const variant::serialized_address low = 0x1000, high = low | (variant::serialized_address(1) << 40);
	node_ptr x(new node("x")), y(new node("y"));
	pml_formula_callable_read_scope scope;
	const variant early = variant::from_serialized_address(high);
	pml_formula_callable_read_scope::register_object(low, x);
	pml_formula_callable_read_scope::register_object(high, y);
	EXPECT_EQ(variant::from_serialized_address(low).as_callable(), x.get());
	EXPECT_EQ(variant::from_serialized_address(high).as_callable(), y.get());
	EXPECT_TRUE(scope.finish().empty());
	// Checked while the scope is still open: finish() itself fills in pending references.
	EXPECT_EQ(early.as_callable(), y.get());
}

TEST(ReadScope, OnlyTheOutermostScopeResolves)
{
	node_ptr x(new node("x"));
	variant ref;
	{
		pml_formula_callable_read_scope outer;
		ref = variant::from_serialized_address(0x10);
		{
			pml_formula_callable_read_scope inner;
		}
		// Closing the inner scope must not turn the reference into null, because the outer load
		// may still register its object, as the next line does.
		EXPECT_TRUE(ref.is_callable_loading());
		pml_formula_callable_read_scope::register_object(0x10, x);
	}
	EXPECT_EQ(ref.as_callable(), x.get());
}

TEST(ReadScope, AbandonedLoadLeavesNothingPending)
{
	node_ptr x(new node("x"));
	variant ref;
	try {
		pml_formula_callable_read_scope scope;
		pml_formula_callable_read_scope::register_object(0x10, x);
		ref = variant::from_serialized_address(0x20);
		// Leaves without calling finish(), so the scope's destructor has to settle the pending
		// reference and empty the registry while the exception unwinds.
		throw std::runtime_error("bad document");
	} catch(const std::runtime_error &) {
	}
	EXPECT_TRUE(ref.is_null());
	variant out;
	EXPECT_FALSE(pml_formula_callable_read_scope::try_load_object(0x10, &out));
}
} // namespace
