#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "formula/expression_nodes.hpp"
#include "formula/flat_commands.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/profiler.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_commands.hpp"
#include "objects/object_events.hpp"
#include "objects/object_type_fixture.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

using object_type_fixture::failure_of;
using object_type_fixture::STAND;

namespace
{
// Fails like a script command that meets bad data.
class failing_command : public game_logic::command_callable
{
public:
	explicit failing_command(bool type_error) : type_error_(type_error) {}
	void execute(game_logic::formula_callable &) const override
	{
		if(type_error_) {
			throw type_error("wrong kind");
		}
		ASSERT_MSG(false, "bad command");
	}

private:
	bool type_error_;
};

game_logic::const_formula_ptr compile(const std::string &text)
{
	return std::make_shared<game_logic::formula>(variant(text));
}

variant empty_list()
{
	std::vector<variant> none;
	return variant(&none);
}

// A command that raises an event on the object it runs against.
class event_raising_command : public game_logic::command_callable
{
public:
	explicit event_raising_command(const char *event) : event_(event) {}
	void execute(game_logic::formula_callable &target) const override
	{
		static_cast<custom_object &>(target).handle_event(event_);
	}

private:
	const char *event_;
};

// Gives the object a new handler for "hit" that logs `entry`.
class handler_replacing_command : public game_logic::command_callable
{
public:
	explicit handler_replacing_command(const char *entry) : entry_(entry) {}
	void execute(game_logic::formula_callable &target) const override
	{
		static_cast<custom_object &>(target).set_event_handler(object_event_id_from_name("hit"),
		                                                       compile(std::string("add(log, ['") + entry_ + "'])"));
	}

private:
	const char *entry_;
};

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

class CustomObjectGl : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		custom_object::clear_last_event_error();
		file("data/objects/t.cfg", "{id: 't', hitpoints: 3, zorder: 7, solid_dimensions: ['player', '~enemy'], "
		                           "animation: [" +
		                               std::string(STAND) +
		                               ", {id: 'normal', image: 'frames/sheet.png', velocity_x: 200, accel_y: 5}]}");
		type_file("data/objects/plain.cfg", "plain");
	}

	// An object of type t whose vars hold the log and the command values the
	// handlers below return.
	custom_object_ptr make(const std::string &type = "t")
	{
		custom_object_ptr obj(new custom_object(type, 10, 20, true));
		game_logic::formula_variable_storage &vars = *obj->vars();
		vars.add("log", empty_list());
		vars.add("swallow", variant(new swallow_object_command_callable));
		vars.add("bad", variant(new failing_command(false)));
		vars.add("wrong", variant(new failing_command(true)));
		return obj;
	}
	void on(custom_object &obj, const std::string &event, const std::string &handler)
	{
		obj.set_event_handler(object_event_id_from_name(event), compile(handler));
	}
	static std::vector<std::string> log_of(const custom_object &obj)
	{
		return obj.vars()->get_value("log").as_list_string();
	}
};
} // namespace

TEST_F(CustomObjectGl, MadeFromATypeId)
{
	const custom_object_ptr left(new custom_object("t", 10, 20, false));
	EXPECT_TRUE(std::regex_match(left->label(), std::regex("_[0-9a-f]+"))) << left->label();
	EXPECT_EQ(left->hitpoints(), 3);
	EXPECT_EQ(left->max_hitpoints(), 3);
	EXPECT_EQ(left->sound_volume(), 128);
	EXPECT_EQ(left->time_in_frame_delta(), 1);
	EXPECT_EQ(left->zorder(), 7);
	EXPECT_FALSE(left->face_right());
	EXPECT_EQ(left->x(), 10);
	EXPECT_EQ(left->frame_name(), "normal");
	EXPECT_EQ(left->velocity_x(), -200);
	EXPECT_EQ(left->accel_y(), 5);
	EXPECT_EQ(left->solid_dimensions(), custom_object_type::get("t")->solid_dimensions());
	EXPECT_EQ(left->weak_solid_dimensions(),
	          left->solid_dimensions() | custom_object_type::get("t")->weak_solid_dimensions());
	EXPECT_EQ(custom_object("t", 0, 0, true).velocity_x(), 200);

	// Without a "normal" animation the default frame stands in.
	const custom_object_ptr plain(new custom_object("plain", 0, 0, true));
	EXPECT_EQ(&plain->current_frame(), &plain->default_frame());
	EXPECT_EQ(plain->velocity_x(), 0);

	EXPECT_TRUE(
	    contains(failure_of([] { custom_object("t.none", 0, 0, true); }), "UNRECOGNIZED OBJECT TYPE: 't.none'"));
}

TEST_F(CustomObjectGl, BothRegistriesFollowLifeAndCopies)
{
	custom_object *raw;
	{
		const custom_object_ptr obj = make();
		raw = obj.get();
		const entity_ptr copy = obj->backup();
		EXPECT_EQ(all_custom_objects().count(raw), 1u);
		EXPECT_EQ(custom_objects_of_type("t").size(), 2u);
		EXPECT_EQ(custom_objects_of_type("t").count(static_cast<custom_object *>(copy.get())), 1u);
	}
	EXPECT_EQ(all_custom_objects().count(raw), 0u);
	EXPECT_TRUE(custom_objects_of_type("t").empty());

	// A failing construction leaves nothing behind.
	failure_of([] { custom_object("nothing", 0, 0, true); });
	for(const char *node : {"{type: 't', current_frame: 'jump'}", "{type: 't', vars: 'many'}"}) {
		EXPECT_NE(failure_of([&] { entity::create_from_variant(json::parse(node, json::JSON_PARSE_PLAIN)); }), "")
		    << node;
	}
	EXPECT_TRUE(all_custom_objects().empty());
	EXPECT_TRUE(custom_objects_of_type("t").empty());
}

// The registries against a set of the live objects, over objects and copies
// made and freed in a scrambled order.
TEST_F(CustomObjectGl, RegistriesHoldExactlyTheLiveObjects)
{
	std::vector<entity_ptr> live;
	std::set<custom_object *> model, gone;
	const auto check = [&](const char *what) {
		const std::vector<custom_object *> expected(model.begin(), model.end());
		EXPECT_EQ(all_custom_objects().in_address_order(), expected) << what;
		EXPECT_EQ(custom_objects_of_type("t").in_address_order(), expected) << what;
		EXPECT_EQ(all_custom_objects().size(), model.size()) << what;
		for(custom_object *obj : gone) {
			EXPECT_EQ(all_custom_objects().count(obj) + custom_objects_of_type("t").count(obj), 0u) << what;
		}
	};
	for(int i = 0; i != 24; ++i) {
		live.push_back(i % 3 == 2 ? live[i / 2]->backup() : entity_ptr(make()));
		model.insert(live.back()->as_custom_object());
	}
	check("made");
	for(size_t step = 0; !live.empty(); ++step) {
		const size_t at = (step * 7) % live.size();
		custom_object *const obj = live[at]->as_custom_object();
		live.erase(live.begin() + at);
		model.erase(obj);
		gone.insert(obj);
		check("freed");
		if(step % 5 == 0) {
			live.push_back(make());
			model.insert(live.back()->as_custom_object());
			gone.erase(live.back()->as_custom_object());
			check("made again");
		}
	}
}

// An object starts with its type's variable names, shared; one that takes
// a name of its own no longer shares, and the others do not see the name.
TEST_F(CustomObjectGl, VariablesOfOneTypeShareTheirNames)
{
	file("data/objects/v.cfg", "{id: 'v', vars: {a: 1, b: [2]}, tmp: {c: 3}, animation: [" + std::string(STAND) + "]}");
	const custom_object_ptr first(new custom_object("v", 0, 0, true)), second(new custom_object("v", 0, 0, true));
	EXPECT_TRUE(first->vars()->shares_names_with(*second->vars()));
	EXPECT_TRUE(first->vars()->shares_names_with(first->type()->initial_vars()));
	first->vars()->set_value("d", variant(4));
	EXPECT_FALSE(first->vars()->shares_names_with(*second->vars()));
	EXPECT_EQ(first->vars()->write().write_json(false), "{\"a\":1,\"b\":[2],\"d\":4}");
	EXPECT_EQ(second->vars()->write().write_json(false), "{\"a\":1,\"b\":[2]}");
	EXPECT_EQ(second->type()->initial_vars().write().write_json(false), "{\"a\":1,\"b\":[2]}");
	EXPECT_EQ(second->get_value("tmp").as_callable()->get_value("c"), variant(3));
}

// Fields few objects set live in a record made when first needed: an object
// with them, its copy and its reloaded save read them as set; an object
// without them reads and saves none.
TEST_F(CustomObjectGl, RarelySetFieldsSurviveCopiesAndSaves)
{
	const auto plain_value = [](const char *text) { return json::parse(text, json::JSON_PARSE_PLAIN); };
	const std::vector<std::pair<const char *, const char *>> fields{{"alpha", "100"},
	                                                                {"draw_area", "[0, 0, 8, 6]"},
	                                                                {"scale", "2"},
	                                                                {"activation_area", "[1, 2, 30, 40]"},
	                                                                {"clip_area", "[3, 4, 50, 60]"},
	                                                                {"platform_offsets", "[1, 3]"},
	                                                                {"platform_area", "[0, 0, 9, 4]"}};
	const auto reads = [&](const entity &e) {
		std::string out;
		for(const auto &field : fields) {
			out += std::string(field.first) + "=" + e.get_value(field.first).write_json(false) + " ";
		}
		const custom_object &obj = *const_cast<entity &>(e).as_custom_object();
		return out + std::to_string(obj.min_difficulty()) + "," + std::to_string(obj.max_difficulty());
	};
	const custom_object_ptr plain(new custom_object("t", 10, 20, true)), obj(new custom_object("t", 10, 20, true));
	for(const auto &field : fields) {
		obj->set_value(field.first, plain_value(field.second));
	}
	obj->set_min_difficulty(1);
	obj->set_max_difficulty(3);
	const std::string set = reads(*obj);
	// The draw area is written, not read: the saves below show it.
	for(const auto &field : fields) {
		if(std::string(field.first) != "draw_area") {
			EXPECT_NE(obj->get_value(field.first), plain->get_value(field.first)) << field.first;
		}
	}

	// A copy takes all but the platform area, and its own copies of them.
	const entity_ptr copy = obj->backup();
	std::string expected = set;
	expected.replace(expected.find("platform_area="), std::string("platform_area=[0,0,9,4]").size(),
	                 "platform_area=null");
	EXPECT_EQ(reads(*copy), expected);
	copy->set_value("alpha", variant(20));
	copy->set_value("clip_area", variant());
	EXPECT_EQ(reads(*obj), set);

	// Saved and read back; an object without them saves none of their keys.
	for(const custom_object_ptr &o : {obj, plain}) {
		const variant doc = o->write();
		const entity_ptr loaded = entity::create_from_variant(doc);
		EXPECT_EQ(reads(*loaded), reads(*o));
		EXPECT_EQ(loaded->write().write_json(false), doc.write_json(false));
	}
	for(const char *key : {"draw_area", "draw_scale", "activation_area", "clip_area", "platform_area",
	                       "platform_offsets", "draw_color", "min_difficulty", "max_difficulty"}) {
		EXPECT_FALSE(plain->write().has_key(key)) << key;
		EXPECT_TRUE(obj->write().has_key(key)) << key;
	}
}

TEST_F(CustomObjectGl, CopiesOwnTheirVariablesAndStartWithoutQueuedCommands)
{
	const custom_object_ptr obj = make();
	obj->vars()->add("n", variant(1));
	on(*obj, "hit", "add(log, ['hit'])");
	EXPECT_TRUE(obj->handle_event_delay(object_event_id_from_name("hit")));

	const entity_ptr backup = obj->backup();
	custom_object &copy = static_cast<custom_object &>(*backup);
	EXPECT_EQ(copy.label(), obj->label());
	EXPECT_NE(obj->clone()->label(), obj->label());
	copy.vars()->add("n", variant(2));
	EXPECT_EQ(obj->vars()->get_value("n"), variant(1));

	copy.resolve_delayed_events();
	EXPECT_TRUE(log_of(copy).empty());
	obj->resolve_delayed_events();
	EXPECT_EQ(log_of(*obj), std::vector<std::string>{"hit"});
	// The copy shares the handler itself.
	EXPECT_EQ(copy.get_event_handler(object_event_id_from_name("hit")),
	          obj->get_event_handler(object_event_id_from_name("hit")));
}

// tmp and the tags are made when first asked for: an object reads, copies
// and saves them as if it had made them with itself, and keeps the tags of
// the type it was made of when its type changes.
TEST_F(CustomObjectGl, TmpAndTagsMadeWhenFirstAskedFor)
{
	file("data/objects/tagged.cfg",
	     "{id: 'tagged', vars: {shared: 'from vars'}, tags: 'enemy', animation: [" + std::string(STAND) + "]}");
	file("data/objects/untagged.cfg", "{id: 'untagged', animation: [" + std::string(STAND) + "]}");
	const custom_object_ptr obj(new custom_object("tagged", 0, 0, true));
	EXPECT_EQ(obj->get_value("shared"), variant("from vars"));
	EXPECT_FALSE(obj->write().has_key("tags"));

	const entity_ptr backup = obj->backup();
	const variant tmp = obj->get_value("tmp");
	ASSERT_NE(tmp.as_callable(), nullptr);
	EXPECT_EQ(obj->get_value("tmp").as_callable(), tmp.as_callable());
	tmp.mutable_callable()->set_value("shared", variant("from tmp"));
	EXPECT_EQ(obj->get_value("shared"), variant("from tmp"));
	EXPECT_EQ(backup->get_value("shared"), variant("from vars"));
	EXPECT_NE(backup->get_value("tmp").as_callable(), tmp.as_callable());

	obj->set_value("type", variant("untagged"));
	EXPECT_EQ(obj->get_value("tags").as_callable()->get_value("enemy"), variant(1));
	EXPECT_EQ(obj->get_value("shared"), variant("from tmp"));
	const custom_object_ptr plain(new custom_object("untagged", 0, 0, true));
	EXPECT_TRUE(plain->get_value("tags").as_callable()->get_value("enemy").is_null());
}

TEST_F(CustomObjectGl, SavedNodesComeBackThroughCreateFromVariant)
{
	const custom_object_ptr obj = make();
	obj->set_label("hero");
	obj->set_pos(-3, 40);
	on(*obj, "process", "add(log, ['p'])");
	const variant node = obj->write();
	EXPECT_EQ(node["type"], variant("t"));

	const entity_ptr loaded = entity::create_from_variant(node);
	custom_object &back = static_cast<custom_object &>(*loaded);
	EXPECT_EQ(back.type(), obj->type());
	EXPECT_EQ(back.label(), "hero");
	EXPECT_EQ(back.x(), -3);
	EXPECT_EQ(back.y(), 40);
	EXPECT_TRUE(back.face_right());
	ASSERT_TRUE(back.get_event_handler(OBJECT_EVENT_PROCESS));
	EXPECT_EQ(back.get_event_handler(OBJECT_EVENT_PROCESS)->str(), "add(log, ['p'])");

	const entity_ptr bare = entity::create_from_variant(json::parse("{type: 'plain', x: 5}", json::JSON_PARSE_PLAIN));
	EXPECT_FALSE(bare->face_right());
	EXPECT_EQ(bare->group(), -1);
	EXPECT_TRUE(std::regex_match(bare->label(), std::regex("_[0-9a-f]+")));
}

TEST_F(CustomObjectGl, DispatchOrderAnyAndSwallow)
{
	const custom_object_ptr obj = make();
	on(*obj, "any", "add(log, ['any:' + arg.event])");
	on(*obj, "timer", "add(log, ['timer'])");
	EXPECT_TRUE(obj->handle_event(OBJECT_EVENT_TIMER));
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"any:timer", "timer"}));

	// Event 0 itself does not recurse; a name never seen gets an id and finds
	// no handler, after "any" has run.
	obj->vars()->add("log", empty_list());
	EXPECT_TRUE(obj->handle_event(OBJECT_EVENT_ANY, nullptr));
	EXPECT_FALSE(obj->handle_event("never_seen_before_event"));
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"any:null", "any:never_seen_before_event"}));
	EXPECT_GE(object_event_id_from_name("never_seen_before_event"), NUM_OBJECT_BUILTIN_EVENT_IDS);

	// The context is the handler's "arg", and its names read as fields.
	const custom_object_ptr other = make();
	on(*other, "hit", "add(log, [arg.who, who])");
	const boost::intrusive_ptr<game_logic::map_formula_callable> ctx(new game_logic::map_formula_callable);
	ctx->add("who", variant("me"));
	EXPECT_TRUE(other->handle_event("hit", ctx.get()));
	EXPECT_EQ(log_of(*other), (std::vector<std::string>{"me", "me"}));
	EXPECT_TRUE(other->event_arg() == nullptr);
	// "any" runs first with a context of its own; the event's handler still
	// reads the event's.
	on(*other, "any", "add(log, [arg.event])");
	other->vars()->add("log", empty_list());
	EXPECT_TRUE(other->handle_event("hit", ctx.get()));
	EXPECT_EQ(log_of(*other), (std::vector<std::string>{"hit", "me", "me"}));
	EXPECT_TRUE(other->event_arg() == nullptr);

	// A swallow_event() in a list still runs the list's other commands.
	const custom_object_ptr sw = make();
	on(*sw, "hit", "[add(log, ['a']), swallow, add(log, ['b'])]");
	EXPECT_TRUE(sw->handle_event("hit"));
	EXPECT_EQ(log_of(*sw), (std::vector<std::string>{"a", "b"}));
	EXPECT_FALSE(sw->execute_command(sw->vars()->get_value("swallow")));
	EXPECT_TRUE(sw->execute_command(empty_list()));
}

// A handler's commands are all made before the first one runs, and a
// command that raises another event inside them loses none of the rest.
TEST_F(CustomObjectGl, HandlerCommandsAreMadeFirstAndSurviveNestedEvents)
{
	const custom_object_ptr obj = make();
	obj->vars()->add("fire_event", variant(new event_raising_command("echo")));
	on(*obj, "hit", "[add(log, ['a']), set(seen, size(log)), fire_event, add(log, ['b'])]");
	on(*obj, "echo", "[add(log, ['echo1']), fire_again, add(log, ['echo2'])]");
	on(*obj, "again", "[add(log, ['x']), add(log, ['y'])]");
	obj->vars()->add("fire_again", variant(new event_raising_command("again")));
	for(int round = 0; round != 2; ++round) {
		obj->vars()->add("log", empty_list());
		EXPECT_TRUE(obj->handle_event("hit"));
		EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"a", "echo1", "x", "y", "echo2", "b"}));
		EXPECT_EQ(obj->vars()->get_value("seen"), variant(0));
	}
}

// The member commands of a type's handler list (vars.n, self.velocity_x) run in
// their places without being made: each handler runs as the same commands
// made one by one in lists of their own do, failures included.
TEST_F(CustomObjectGl, HandlerMemberCommandsRunAsMadeCommandsDo)
{
	const struct {
		std::vector<std::string> elements;
		bool fails;
	} cases[] = {
	    {{"add(vars.n, 1)", "set(vars.m, vars.n)", "add(self.velocity_x, vars.n)",
	      "set(vars.log, vars.log + [vars.m])"},
	     false},
	    {{"add(vars.n, 2)", "set(self.velocity_y, vars.n)", "add(vars.n, vars.n)", "add(self.velocity_x, 'no number')",
	      "add(vars.m, 1)"},
	     true},
	    {{"add(vars.n, 1)", "vars.log[5]", "add(vars.m, 1)"}, true},
	};
	for(const auto &c : cases) {
		std::string direct, wrapped;
		for(const std::string &element : c.elements) {
			direct += (direct.empty() ? "" : ", ") + element;
			wrapped += (wrapped.empty() ? "[" : ", [") + element + "]";
		}
		type_file("data/objects/k.cfg", "k",
		          "vars: {n: 1, m: 0, log: []}, on_direct: \"[" + direct + "]\", on_wrapped: \"[" + wrapped + "]\"");
		custom_object_type::invalidate_all_objects();
		std::string outcome[2];
		for(int made = 0; made != 2; ++made) {
			const custom_object_ptr obj(new custom_object("k", 10, 20, true));
			for(int round = 0; round != 2; ++round) {
				custom_object::clear_last_event_error();
				EXPECT_TRUE(obj->handle_event(made ? "wrapped" : "direct"));
				const std::string *error = custom_object::last_event_error();
				EXPECT_EQ(error != nullptr, c.fails) << direct;
				// Their first lines: the lines after show the handler's own text.
				outcome[made] += (error ? error->substr(0, error->find('\n')) : "") + " " +
				                 obj->vars()->get_value("n").to_debug_string() + " " +
				                 obj->vars()->get_value("m").to_debug_string() + " " +
				                 obj->vars()->get_value("log").to_debug_string() + " " +
				                 std::to_string(obj->velocity_x()) + " " + std::to_string(obj->velocity_y()) + ";";
			}
		}
		EXPECT_EQ(outcome[0], outcome[1]) << direct;
	}
	custom_object::clear_last_event_error();
}

// The nodes of a handler's tree that a run may count: lists, the arguments
// of built-ins and the holder of a member read.
void collect_nodes(const game_logic::formula_expression &node, std::vector<const game_logic::formula_expression *> &out)
{
	out.push_back(&node);
	std::vector<const game_logic::formula_expression *> children;
	if(const auto *list = dynamic_cast<const game_logic::nodes::list_expression *>(&node)) {
		for(const auto &item : list->items()) {
			children.push_back(item.get());
		}
	} else if(const auto *call = dynamic_cast<const game_logic::function_expression *>(&node)) {
		for(const auto &arg : call->args()) {
			children.push_back(arg.get());
		}
	} else if(const auto *dot = dynamic_cast<const game_logic::nodes::dot_expression *>(&node)) {
		children.push_back(dot->left().get());
	}
	for(const auto *child : children) {
		collect_nodes(*child, out);
	}
}

// Handler lists of plain commands (assignments of constants and object
// fields, ifs on a field) run in a flatter form: they end as the general
// way ends them, field by field and failure by failure, and count every
// node as it counts them. The general way runs where the clock check falls
// due within the list.
TEST_F(CustomObjectGl, PlainCommandListsRunAsTheGeneralWayRunsThem)
{
	const struct {
		const char *handler;
		bool flat;
	} cases[] = {
	    {"[add(vars.n, 1), if(is_standing, set(velocity_y, -600))]", true},
	    {"[set(vars.m, 5), add(vars.n, 2), if(velocity_x, set(velocity_y, 3), add(velocity_y, 4)), "
	     "if(velocity_y, add(vars.m, velocity_y))]",
	     true},
	    {"[add(velocity_x, 5), set(hitpoints, 7), set(vars.log, vars), add(vars.m, x)]", true},
	    // The int fast path does not hold: the general addition decides.
	    {"[add(vars.n, 'text'), add(vars.m, 1)]", true},
	    {"[set(vars.n, 'text'), add(vars.n, 1), add(vars.m, 1)]", true},
	    {"[add(vars.n, 1), add(hitpoints, 'no number'), add(vars.m, 1)]", true},
	    // Not plain: a member read as a value, an operator, a list in a branch.
	    {"[add(vars.n, vars.m), set(vars.m, 1)]", false},
	    {"[add(vars.n, 1 + velocity_x)]", false},
	    {"[if(is_standing, [set(vars.n, 1)])]", false},
	};
	for(const auto &c : cases) {
		type_file("data/objects/k.cfg", "k", std::string("vars: {n: 1, m: 0, log: []}, on_hit: \"") + c.handler + "\"");
		custom_object_type::invalidate_all_objects();
		std::string outcome[2];
		std::vector<int> counts[2];
		for(int general = 0; general != 2; ++general) {
			const custom_object_ptr obj(new custom_object("k", 10, 20, true));
			const game_logic::formula &handler =
			    *obj->type()->event_handlers()[size_t(object_event_id_from_name("hit"))];
			EXPECT_EQ(handler.flat() != nullptr, c.flat) << c.handler;
			std::vector<const game_logic::formula_expression *> nodes;
			collect_nodes(*handler.expr(), nodes);
			std::vector<int> before;
			for(const auto *node : nodes) {
				before.push_back(node->evaluation_count());
			}
			for(int round = 0; round != 2; ++round) {
				custom_object::clear_last_event_error();
				if(general) {
					game_logic::formula_detail::steps_until_clock_check = 2;
				}
				EXPECT_TRUE(obj->handle_event("hit"));
				const std::string *error = custom_object::last_event_error();
				outcome[general] += (error ? error->substr(0, error->find('\n')) : "") + " " +
				                    obj->vars()->get_value("n").to_debug_string() + " " +
				                    obj->vars()->get_value("m").to_debug_string() + " " +
				                    std::to_string(obj->vars()->get_value("log").is_callable()) + " " +
				                    std::to_string(obj->velocity_x()) + " " + std::to_string(obj->velocity_y()) + " " +
				                    std::to_string(obj->x()) + " " + std::to_string(obj->hitpoints()) + ";";
			}
			for(size_t i = 0; i != nodes.size(); ++i) {
				counts[general].push_back(nodes[i]->evaluation_count() - before[i]);
			}
		}
		EXPECT_EQ(outcome[0], outcome[1]) << c.handler;
		EXPECT_EQ(counts[0], counts[1]) << c.handler;
	}
	custom_object::clear_last_event_error();
}

TEST_F(CustomObjectGl, DeadObjectsHearOnlyTheirDie)
{
	const custom_object_ptr obj = make();
	on(*obj, "process", "add(log, ['process'])");
	on(*obj, "die", "[add(log, ['die']), fire_event]");
	on(*obj, "echo", "add(log, ['echo'])");
	obj->vars()->add("fire_event", variant(new event_raising_command("echo")));
	obj->die_silently();
	EXPECT_FALSE(obj->handle_event(OBJECT_EVENT_PROCESS));
	EXPECT_TRUE(obj->handle_event(OBJECT_EVENT_DIE));
	EXPECT_FALSE(obj->handle_event("echo"));
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"die", "echo"}));
}

TEST_F(CustomObjectGl, HandlerErrorsBecomeTheLastEventError)
{
	const struct {
		const char *handler;
		const char *error;
	} cases[] = {
	    {"log[5]", "Runtime error evaluating formula: "},
	    {"[add(log, ['before']), bad, add(log, ['after'])]", "Runtime error executing event commands: "},
	    {"wrong", "Runtime error executing event commands: wrong kind"},
	};
	for(const auto &c : cases) {
		custom_object::clear_last_event_error();
		const custom_object_ptr obj = make();
		on(*obj, "hit", c.handler);
		// Outside any recovery scope: the game goes on.
		EXPECT_FALSE(assert_recover_scope_active());
		const boost::intrusive_ptr<game_logic::map_formula_callable> ctx(new game_logic::map_formula_callable);
		EXPECT_TRUE(obj->handle_event("hit", ctx.get())) << c.handler;
		ASSERT_TRUE(custom_object::last_event_error()) << c.handler;
		EXPECT_EQ(custom_object::last_event_error()->rfind(c.error, 0), 0u) << *custom_object::last_event_error();
		EXPECT_TRUE(custom_object::event_call_stack().empty());
		EXPECT_TRUE(obj->event_arg() == nullptr);
	}
	custom_object::clear_last_event_error();
	EXPECT_EQ(custom_object::last_event_error(), nullptr);
}

TEST_F(CustomObjectGl, DelayedEventsCreateOnceAndTheCounters)
{
	const custom_object_ptr obj = make();
	on(*obj, "create", "add(log, ['create'])");
	EXPECT_TRUE(obj->create_object());
	EXPECT_FALSE(obj->create_object());
	EXPECT_TRUE(obj->created());

	// The call stack holds the running handler while its commands run.
	class peek : public game_logic::command_callable
	{
	public:
		void execute(game_logic::formula_callable &target) const override
		{
			const auto &stack = custom_object::event_call_stack();
			static_cast<custom_object &>(target).vars()->add(
			    "depth", variant(static_cast<int>(stack.size()) * 10 + (stack.back().executing_commands ? 1 : 0)));
		}
	};
	obj->vars()->add("peek", variant(new peek));
	on(*obj, "look", "peek");
	custom_object::handler_run_counter() = 0;
	EXPECT_TRUE(obj->handle_event("look"));
	EXPECT_EQ(obj->vars()->get_value("depth"), variant(11));
	EXPECT_EQ(custom_object::handler_run_counter(), 1);

	// Queued values run at resolve time; a failure ends the run and the
	// queue is emptied either way.
	on(*obj, "hit", "add(log, ['hit'])");
	on(*obj, "boom", "bad");
	const int hit = object_event_id_from_name("hit"), boom = object_event_id_from_name("boom");
	obj->handle_event_delay(hit);
	obj->handle_event_delay(boom);
	obj->handle_event_delay(hit);
	EXPECT_EQ(log_of(*obj), std::vector<std::string>{"create"});
	obj->resolve_delayed_events();
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"create", "hit"}));
	ASSERT_TRUE(custom_object::last_event_error());
	obj->resolve_delayed_events();
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"create", "hit"}));
}

TEST_F(CustomObjectGl, InitLetsTheProfilerNameTypesAndEvents)
{
	const profiler_annotator *before = set_profiler_annotator(nullptr);
	custom_object::init();
	const profiler_annotator *mine = set_profiler_annotator(before);
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->object_type_id(custom_object_type::get("t").get()), "t");
	EXPECT_EQ(mine->object_event_name(OBJECT_EVENT_TIMER), "timer");
}

TEST_F(CustomObjectGl, TheObjectsOwnHandlerComesBeforeTheTypes)
{
	file("data/objects/h.cfg",
	     "{id: 'h', vars: {log: [], n: 4}, tags: 'enemy', animation: [" + std::string(STAND) +
	         "], on_any: \"if(arg.event = 'hit', add(log, ['type any']))\", "
	         "on_hit: \"add(log, ['type'])\", on_kick: \"[swallow_event(), add(log, ['kick'])]\"}");
	const custom_object_ptr obj(new custom_object("h", 0, 0, true));
	EXPECT_EQ(obj->vars()->get_value("n"), variant(4));
	EXPECT_EQ(obj->get_value("tags").as_callable()->get_value("enemy"), variant(1));
	obj->vars()->add("swallow", variant(new swallow_object_command_callable));
	const int hit = object_event_id_from_name("hit");

	EXPECT_TRUE(obj->handle_event(hit));
	on(*obj, "hit", "add(log, ['own'])");
	EXPECT_TRUE(obj->handle_event(hit));
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"type any", "type", "type any", "own", "type"}));

	// A swallowed event keeps the type's handler from running.
	obj->vars()->add("log", empty_list());
	on(*obj, "hit", "[add(log, ['own']), swallow]");
	EXPECT_TRUE(obj->handle_event(hit));
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"type any", "own"}));

	// A delayed dispatch queues the first handler's value only.
	obj->vars()->add("log", empty_list());
	on(*obj, "hit", "add(log, ['own'])");
	EXPECT_TRUE(obj->handle_event_delay(hit));
	obj->resolve_delayed_events();
	EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"type any", "own"}));

	// The type's own swallow_event() is just a value in its list.
	obj->vars()->add("log", empty_list());
	EXPECT_TRUE(obj->handle_event("kick"));
	EXPECT_EQ(log_of(*obj), std::vector<std::string>{"kick"});

	// The copy sees the same type handlers and its own copy of the variables.
	const entity_ptr copy = obj->backup();
	copy->handle_event("kick");
	EXPECT_EQ(log_of(*obj), std::vector<std::string>{"kick"});
	EXPECT_EQ(log_of(static_cast<custom_object &>(*copy)), (std::vector<std::string>{"kick", "kick"}));
}

// An event with no handler of its own still reaches a handler for every
// event, the object's or the type's; with neither, it has no effect at all.
// An "any" handler runs before the event's own and may replace it (or give
// the event its first): the event then runs the handler it has by then.
TEST_F(CustomObjectGl, AnyHandlersThatReplaceTheEventsHandlerRunTheNewOne)
{
	for(bool had_one : {true, false}) {
		const custom_object_ptr obj = make();
		obj->vars()->add("replace", variant(new handler_replacing_command("new")));
		on(*obj, "any", "[add(log, ['any:' + arg.event]), replace]");
		if(had_one) {
			on(*obj, "hit", "add(log, ['old'])");
		}
		EXPECT_TRUE(obj->handle_event("hit")) << had_one;
		EXPECT_EQ(log_of(*obj), (std::vector<std::string>{"any:hit", "new"})) << had_one;
	}
}

TEST_F(CustomObjectGl, EventsWithoutHandlersStillReachAny)
{
	file("data/objects/a.cfg", "{id: 'a', vars: {log: []}, animation: [" + std::string(STAND) +
	                               "], on_any: \"add(log, ['type any:' + arg.event])\"}");
	struct {
		const char *type;
		bool own_any;
		bool own_hit;
		std::vector<std::string> log;
	} cases[] = {
	    {"t", false, false, {}},
	    {"t", true, false, {"any:hit"}},
	    {"a", false, false, {"type any:hit"}},
	    {"a", true, false, {"any:hit", "type any:hit"}},
	    {"t", false, true, {"hit"}},
	    {"a", false, true, {"type any:hit", "hit"}},
	};
	for(const auto &c : cases) {
		const custom_object_ptr obj =
		    std::string(c.type) == "t" ? make() : custom_object_ptr(new custom_object("a", 0, 0, true));
		obj->vars()->add("log", empty_list());
		if(c.own_any) {
			on(*obj, "any", "add(log, ['any:' + arg.event])");
		}
		if(c.own_hit) {
			on(*obj, "hit", "add(log, ['hit'])");
		}
		EXPECT_EQ(obj->handle_event("hit"), c.own_hit) << c.type << c.own_any;
		EXPECT_EQ(log_of(*obj), c.log) << c.type << c.own_any << c.own_hit;
		EXPECT_TRUE(obj->event_arg() == nullptr);
	}
}
