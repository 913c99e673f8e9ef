// custom_object_type: a type built from its merged document (its frames,
// dimensions, nested types and script bindings).

#include "objects/custom_object_type.hpp"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_constants.hpp"
#include "objects/collision_utils.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "values/formula_callable.hpp"
#include "values/type_error.hpp"

namespace
{
// Every bit set, so it overlaps any mask that is not empty.
const unsigned int ALL_DIMENSIONS = 0xFFFFFFFFu;

// Ids are folded into 32 bits: ids 1 and 33 both give the mask 2 and count as the same dimension.
unsigned int dimension_bit(const std::string &name)
{
	return 1u << (get_solid_dimension_id(name) % 32);
}

// A dimension list: plain names into `strong`, "~" names into `weak`; a
// strong dimension is also weak.
void read_dimensions(const variant &names, unsigned int &strong, unsigned int &weak)
{
	// Both masks are overwritten, so an empty list clears the defaults that stood in them.
	strong = weak = 0;
	for(const std::string &name : names.as_list_string()) {
		if(!name.empty() && name[0] == '~') {
			// The "~" is cut off before the lookup, so "~a" and "a" name the same bit.
			weak |= dimension_bit(name.substr(1));
		} else {
			strong |= dimension_bit(name);
		}
	}
	// With "a" as id 1 and "b" as id 2, the list "a", "~b" gives strong 2 and weak 6.
	weak |= strong;
}
} // namespace

custom_object_type::custom_object_type(variant node, const custom_object_type *base_type,
                                       const custom_object_type *old_type)
    : custom_object_type(node, base_type, old_type, "")
{
}

// A nested type gets its owner's id in front: prefix "door" and id "key" give "door.key". Some
// defaults come from other members: static_object_ falls back to use_image_for_collisions_, and
// has_feet_ is false for a static object. Members are initialised in the order the class declares
// them, so those three must stay declared in that order.
custom_object_type::custom_object_type(variant node, const custom_object_type *base_type,
                                       const custom_object_type *old_type, const std::string &id_prefix)
    : id_(id_prefix.empty() ? node["id"].as_string() : id_prefix + "." + node["id"].as_string()),
      hitpoints_(node["hitpoints"].as_int(1)), timer_frequency_(node["timer_frequency"].as_int(-1)),
      zorder_(node["zorder"].as_int(0)), zsub_order_(node["zsub_order"].as_int(0)),
      is_human_(node["is_human"].as_bool(false)),
      goes_inactive_only_when_standing_(node["goes_inactive_only_when_standing"].as_bool(false)),
      dies_on_inactive_(node["dies_on_inactive"].as_bool(false)), always_active_(node["always_active"].as_bool(false)),
      body_harmful_(node["body_harmful"].as_bool(true)), body_passthrough_(node["body_passthrough"].as_bool(false)),
      ignore_collide_(node["ignore_collide"].as_bool(false)),
      object_level_collisions_(node["object_level_collisions"].as_bool(false)),
      surface_friction_(node["surface_friction"].as_int(100)), surface_traction_(node["surface_traction"].as_int(100)),
      friction_(node["friction"].as_int(0)), traction_(node["traction"].as_int(1000)),
      traction_in_air_(node["traction_in_air"].as_int(0)), traction_in_water_(node["traction_in_water"].as_int(0)),
      mass_(0), respawns_(node["respawns"].as_bool(true)),
      affected_by_currents_(node["affected_by_currents"].as_bool(false)), is_vehicle_(node["vehicle"].as_bool(false)),
      passenger_x_(node["passenger_x"].as_int(0)), passenger_y_(node["passenger_y"].as_int(0)),
      feet_width_(node["feet_width"].as_int(0)),
      use_image_for_collisions_(node["use_image_for_collisions"].as_bool(false)),
      static_object_(node["static_object"].as_bool(use_image_for_collisions_)),
      collides_with_level_(node["collides_with_level"].as_bool(true)),
      has_feet_(node["has_feet"].as_bool(true) && !static_object_),
      use_absolute_screen_coordinates_(node["use_absolute_screen_coordinates"].as_bool(false)),
      adjust_feet_on_animation_change_(node["adjust_feet_on_animation_change"].as_bool(true)),
      teleport_offset_x_(node["teleport_offset_x"].as_int(0)), teleport_offset_y_(node["teleport_offset_y"].as_int(0)),
      no_move_to_standing_(node["no_move_to_standing"].as_bool()),
      reverse_global_vertical_zordering_(node["reverse_global_vertical_zordering"].as_bool(false)),
      serializable_(node["serializable"].as_bool(true)), solid_(solid_info::create(node)),
      platform_(solid_info::create_platform(node)), solid_platform_(node["solid_platform"].as_bool(false)),
      has_solid_(false), solid_dimensions_(0), collide_dimensions_(0), weak_solid_dimensions_(0),
      weak_collide_dimensions_(ALL_DIMENSIONS), activation_border_(0), editor_force_standing_(false),
      hidden_in_game_(false)
{
	// Runs before the explicit lists are read, because those replace these masks rather than add
	// to them.
	read_dimension_defaults(node);
	read_editor_settings(node);
	// Every formula of the type compiles with its constants in force.
	const game_logic::constants_scope constants(node["consts"]);
	if(!node["solid_dimensions"].is_null()) {
		read_dimensions(node["solid_dimensions"], solid_dimensions_, weak_solid_dimensions_);
	}
	if(!node["collide_dimensions"].is_null()) {
		read_dimensions(node["collide_dimensions"], collide_dimensions_, weak_collide_dimensions_);
	}
	read_frames(node);
	read_children_and_particles(node);
	// Only a type built without a base builds nested types. This is also the only use of old_type,
	// which matters when a type is reloaded.
	if(base_type == nullptr) {
		read_nested_types(node, old_type);
	}
	const variant &px = node["parallax_scale_x"];
	const variant &py = node["parallax_scale_y"];
	// One scale is enough to create the pair, and the other becomes 1000: an x of 500 alone gives
	// (500, 1000). With neither, the pointer stays null.
	if(!px.is_null() || !py.is_null()) {
		parallax_scale_millis_ = std::make_shared<const std::pair<int, int>>(px.as_int(1000), py.as_int(1000));
	}
	// A variation whose constants are those of its base compiles to the
	// same formulas, so it shares them.
	init_script_bindings(node, base_type, base_type != nullptr && constants.same_as_enclosing());
}

// A solid area or image collision fills the masks and sets has_solid_. A platform alone fills the
// same masks but leaves has_solid_ false. With neither, the type still collides in all dimensions
// but is strongly solid in none. weak_collide_dimensions_ is already full from the constructor.
void custom_object_type::read_dimension_defaults(const variant &node)
{
	if(solid_ || use_image_for_collisions_) {
		has_solid_ = true;
		solid_dimensions_ = collide_dimensions_ = weak_solid_dimensions_ = ALL_DIMENSIONS;
	} else if(platform_) {
		solid_dimensions_ = collide_dimensions_ = weak_solid_dimensions_ = ALL_DIMENSIONS;
	} else {
		collide_dimensions_ = ALL_DIMENSIONS;
		weak_solid_dimensions_ = node["has_platform"].as_bool(false) ? ALL_DIMENSIONS : 0;
	}
}

void custom_object_type::read_editor_settings(const variant &node)
{
	activation_border_ = node["activation_border"].as_int(100);
	editor_force_standing_ = node["editor_force_standing"].as_bool(false);
	hidden_in_game_ = node["hidden_in_game"].as_bool(false);
	if(!node["platform_offsets"].is_null()) {
		platform_offsets_ = node["platform_offsets"].as_list_int();
	}
	if(!node["editor_info"].is_null()) {
		editor_info_ = std::make_shared<const editor_entity_info>(node["editor_info"]);
	}
	if(!node["preload_sounds"].is_null()) {
		for(const std::string &sound : split(node["preload_sounds"].as_string())) {
			sound::preload_sound(sound);
		}
	}
}

// Frames with the same id gather in one list, from which get_frame picks at random. has_solid_ can
// only be switched on here, so a single solid frame is enough to mark the whole type as solid.
void custom_object_type::read_frames(const variant &node)
{
	for(const variant &anim : node["animation"].as_list()) {
		frame_ptr f;
		try {
			f = std::make_shared<frame>(anim);
		} catch(const frame::error &) {
			ASSERT_MSG(false, "ERROR LOADING FRAME IN OBJECT '", id_, "'");
		}
		if(use_image_for_collisions_) {
			f->set_image_as_solid();
		}
		if(f->solid()) {
			has_solid_ = true;
		}
		std::vector<frame_ptr> &list = frames_[anim["id"].as_string()];
		list.push_back(f);
		// The count includes the entry already pushed: 3 adds two more, while 0 and 1 add none.
		// The entries share one frame object and only weight the random pick, so beside one plain
		// frame of the same id this one comes up three times in four.
		for(int n = anim["duplicates"].as_int(0); n > 1; --n) {
			list.push_back(f);
		}
		// The first frame in document order, whatever its id. get_frame falls back on it and the
		// default mass is taken from it.
		if(!default_frame_) {
			default_frame_ = f;
		}
	}
	// From here on default_frame_ is not null; the mass below and get_frame dereference it without
	// a test.
	ASSERT_MSG(default_frame_, "OBJECT ", id_, " NO ANIMATIONS FOR OBJECT: ", node.write_json(true), "'");

	std::vector<variant> ids;
	for(const auto &p : frames_) {
		ids.push_back(variant(p.first));
	}
	available_frames_ = variant(&ids);
	// A mass that is given wins, even 0. Otherwise it is the area of the first frame's collision
	// size: 20 by 30 gives 600.
	if(!node["mass"].is_null()) {
		mass_ = node["mass"].as_int();
	} else {
		mass_ = default_frame_->collide_w() * default_frame_->collide_h();
	}
}

// Children and particle systems are kept as document nodes under their ids; when an id occurs
// twice, the later node replaces the earlier one.
void custom_object_type::read_children_and_particles(const variant &node)
{
	for(const variant &child : node["child"].as_list()) {
		children_[child["child_id"].as_string()] = child;
	}
	next_animation_formula_ = game_logic::make_optional_formula(node["next_animation"], object_function_symbols());

	// All nodes are gathered before any factory is built, so for a repeated id only the last node
	// is built.
	for(const variant &ps : node["particle_system"].as_list()) {
		particle_factories_[ps["id"].as_string()] = ps;
	}
	// Built now, so that a bad node fails the type as it loads.
	for(const auto &ps : particle_factories_) {
		particle_system_factory_for(ps.first);
	}
}

// On a reload, a nested type whose merged document is unchanged is taken over from the old type,
// so pointers to it keep referring to the current type. The map key is the plain id, while the
// type's own id carries the owner's prefix: "key" holds "door.key".
void custom_object_type::read_nested_types(const variant &node, const custom_object_type *old_type)
{
	for(const variant &entry : node["object_type"].as_list()) {
		const variant merged = merge_prototype(entry);
		const std::string &own_id = entry["id"].as_string();
		const_custom_object_type_ptr sub;
		// A match needs an old nested type that kept its document. One built without an old_type
		// and without variations has a null node_, so the first reload builds it again, and that
		// copy keeps its document for later reloads.
		if(old_type != nullptr) {
			const auto old = old_type->sub_objects_.find(own_id);
			if(old != old_type->sub_objects_.end() && old->second->node_ == merged) {
				sub = old->second;
			}
		}
		if(!sub) {
			// Neither base nor old type is passed on, so types nested deeper are built anew along
			// with it.
			const custom_object_type_ptr fresh(new custom_object_type(merged, nullptr, nullptr, id_));
			// Kept so that the next reload can tell whether it changed.
			if(old_type != nullptr && fresh->node_.is_null()) {
				fresh->node_ = merged;
			}
			sub = fresh;
		}
		sub_objects_[own_id] = sub;
	}
}

namespace
{
// The names of a "vars" or "tmp" map become known to formulas as the
// fields of the built-in field of that name.
void read_variables(const variant &values, custom_object_callable &def, const char *field, const char *missing,
                    std::map<std::string, variant> &out)
{
	if(values.is_null()) {
		return;
	}
	std::vector<std::string> names;
	for(const auto &item : values.as_map()) {
		names.push_back(item.first.as_string());
		out[names.back()] = item.second;
	}
	// An empty map leaves the built-in entry untouched.
	if(names.empty()) {
		return;
	}
	game_logic::formula_callable_definition::entry *entry = def.get_entry(def.get_slot(field));
	ASSERT_MSG(entry, missing);
	// owned_definition keeps the definition alive and type_definition is a plain pointer into it,
	// so the two must be changed together.
	entry->owned_definition = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	entry->type_definition = entry->owned_definition.get();
}
} // namespace

// The order matters, since formulas compile against what callable_definition_ holds at that
// moment: variables go in first, then properties, and the functions and event handlers come last.
void custom_object_type::init_script_bindings(const variant &node, const custom_object_type *base_type, bool reuse_base)
{
	game_logic::function_symbol_table *const shared_symbols = object_function_symbols();

	read_variables(node["vars"], callable_definition_, "vars", "CANNOT FIND VARS ENTRY IN OBJECT", variables_);
	read_variables(node["tmp"], callable_definition_, "tmp", "CANNOT FIND TMP ENTRY IN OBJECT", tmp_variables_);
	// Built from the maps that read_variables has just filled, so these two lines must stay after
	// those calls.
	initial_vars_.reset(new game_logic::formula_variable_storage(variables_));
	initial_tmp_vars_.reset(new game_logic::formula_variable_storage(tmp_variables_));

	consts_.reset(new game_logic::map_formula_callable);
	const variant &consts = node["consts"];
	if(!consts.is_null()) {
		for(const auto &item : consts.as_map()) {
			consts_->add(item.first.as_string(), item.second);
		}
	}

	const variant &tags = node["tags"];
	if(!tags.is_null()) {
		for(const std::string &tag : split(tags.as_string())) {
			tags_[tag] = variant(1);
		}
	}

	// The properties take the slots from here on. Each is added to the definition and pushed to
	// slot_properties_ in the same pass, so with 60 slots before them and distinct names, the
	// second property has slot 61 and index 1. Both steps must keep the same order.
	slot_properties_base_ = callable_definition_.num_slots();
	for(const variant &properties : node["properties"].as_list()) {
		for(const auto &item : properties.as_map()) {
			const std::string &name = item.first.as_string();
			const variant &value = item.second;
			// Added before its value is compiled, so the definition a getter sees holds this
			// property and the earlier ones, but not those that follow.
			callable_definition_.add_property(name);
			property_entry &entry = properties_[name];
			// A string is a getter alone, a map may give a getter and a setter, and any other
			// value is stored as a constant.
			if(value.is_string()) {
				entry.getter = game_logic::make_optional_formula(value, shared_symbols, &callable_definition_);
			} else if(value.is_map()) {
				entry.getter = game_logic::make_optional_formula(value["get"], shared_symbols, &callable_definition_);
				entry.setter = game_logic::make_optional_formula(value["set"], shared_symbols, &callable_definition_);
			} else {
				entry.const_value = std::make_shared<const variant>(value);
			}
			variant constant;
			// A getter with a constant result is replaced by that result, so reading the property
			// runs no formula. A setter from the same map stays.
			if(entry.getter && entry.getter->evaluates_to_constant(constant)) {
				entry.getter.reset();
				entry.const_value = std::make_shared<const variant>(constant);
			}
			// Pushed last, so that the slot gets the entry after a constant getter has been
			// replaced.
			slot_properties_.push_back(entry);
		}
	}

	const variant &variations = node["variations"];
	if(!variations.is_null()) {
		if(!variations.is_map()) {
			variations.throw_type_error(variant::VARIANT_TYPE_MAP);
		}
		for(const auto &item : variations.as_map()) {
			variations_[item.first.as_string()] = game_logic::make_optional_formula(item.second, shared_symbols);
		}
		node_ = node;
	}

	// Comes after the property loop, so the registered definition holds every property, and before
	// the functions and handlers compile.
	game_logic::register_callable_definition("object_type", &callable_definition_);

	// The constructor passes reuse_base as true only with a base, so base_type is not null here.
	// If the base has no table of its own, the pointer stays null and get_function_symbols gives
	// the shared one.
	if(reuse_base) {
		function_symbols_ = base_type->function_symbols_;
	} else if(!node["functions"].is_null()) {
		function_symbols_ = std::make_shared<game_logic::function_symbol_table>();
		function_symbols_->set_backup(shared_symbols);
		const variant &functions = node["functions"];
		// A single text is wrapped in a list of one, so both forms take the same loop.
		for(const variant &text : functions.is_list() ? functions.as_list() : std::vector<variant>(1, functions)) {
			// Compiling the definitions enters them into the table.
			game_logic::formula(text, function_symbols_.get());
		}
	}

	// Must follow the choice of function table above, because get_function_symbols returns
	// whatever that left in place.
	init_event_handlers(callable_definition_, node, event_handlers_, get_function_symbols(),
	                    reuse_base ? &base_type->event_handlers_ : nullptr);
}

game_logic::function_symbol_table *custom_object_type::get_function_symbols() const
{
	return function_symbols_ ? function_symbols_.get() : object_function_symbols();
}

// Fills a table indexed by event id from the node's "on_" keys. Slots of events without a handler
// stay null, and the table only reaches the highest id seen, so a reader has to check both the
// size and the pointer.
void init_event_handlers(const game_logic::formula_callable_definition &def, const variant &node,
                         std::vector<game_logic::const_formula_ptr> &handlers,
                         game_logic::function_symbol_table *symbols,
                         const std::vector<game_logic::const_formula_ptr> *base_handlers)
{
	if(!symbols) {
		symbols = object_function_symbols();
	}
	for(const auto &item : node.as_map()) {
		const std::string &key = item.first.as_string();
		// A bare "on_" names no event and is skipped; "on_create" looks up "create".
		if(key.size() <= 3 || key.compare(0, 3, "on_") != 0) {
			continue;
		}
		const size_t id = static_cast<size_t>(object_event_id_from_name(key.substr(3)));
		if(handlers.size() < id + 1) {
			handlers.resize(id + 1);
		}
		const variant &text = item.second;
		// Only the text is compared. The same text can compile differently under other constants,
		// which is why init_script_bindings passes the base's handlers only when the constants
		// match.
		if(base_handlers && id < base_handlers->size() && (*base_handlers)[id] &&
		   (*base_handlers)[id]->str() == text.as_string()) {
			handlers[id] = (*base_handlers)[id];
		} else {
			handlers[id] = game_logic::make_optional_formula(text, symbols, &def);
		}
	}
}

// An unknown animation is an error, except "normal", which any type can answer with its first
// frame.
const frame &custom_object_type::get_frame(const std::string &animation) const
{
	const auto i = frames_.find(animation);
	if(i == frames_.end() || i->second.empty()) {
		ASSERT_MSG(animation == "normal", "UNKNOWN FRAME ", animation, " IN ", id_);
		return *default_frame_;
	}
	const std::vector<frame_ptr> &list = i->second;
	// A list of one returns before the generator is called, so adding a second frame or a
	// duplicate to an animation also changes how many random numbers are drawn.
	if(list.size() == 1) {
		return *list.front();
	}
	return *list[static_cast<size_t>(rng_generate()) % list.size()];
}

// Takes the id without the owner's prefix and returns null when it is unknown, whereas
// get_particle_system_factory asserts.
const_custom_object_type_ptr custom_object_type::get_sub_object(const std::string &id) const
{
	const auto i = sub_objects_.find(id);
	return i == sub_objects_.end() ? const_custom_object_type_ptr() : i->second;
}

const variant &custom_object_type::get_particle_system_factory(const std::string &id) const
{
	const auto i = particle_factories_.find(id);
	ASSERT_MSG(i != particle_factories_.end(), "Unknown particle system type in ", id_, ": ", id);
	return i->second;
}

// Builds a factory on first request and keeps it. The constructor asks for every id once, so later
// calls for known ids find it ready.
const_particle_system_factory_ptr custom_object_type::particle_system_factory_for(const std::string &id) const
{
	// The lookup inserts a null entry for a new id, and the reference lets the result be stored
	// straight into it.
	const_particle_system_factory_ptr &factory = built_particle_factories_[id];
	if(!factory) {
		try {
			factory = particle_system_factory::create_factory(get_particle_system_factory(id));
		} catch(...) {
			// Removes the null entry, so a failed build leaves nothing in the cache. The reference
			// is dangling after this, so the handler must leave without touching it.
			built_particle_factories_.erase(id);
			throw;
		}
	}
	return factory;
}
