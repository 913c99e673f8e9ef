#include "objects/custom_object_type.hpp"

#include <algorithm>

#include <initializer_list>
#include <iostream>
#include <set>
#include <type_traits>

#include <SDL.h>

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/file_watcher.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/random.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "formula/formula.hpp"
#include "formula/formula_constants.hpp"
#include "graphics/surface_cache.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_registry.hpp"
#include "objects/entity.hpp"
#include "objects/object_events.hpp"
#include "objects/object_function_symbols.hpp"
#include "values/error_text.hpp"
#include "values/formula_callable.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_callable.hpp"
#include "values/variant_map_type.hpp"

const char *const custom_object_type::PROTO_MARKER = "%PROTO%";

std::map<std::string, std::string> &custom_object_type::prototype_file_paths()
{
	static std::map<std::string, std::string> paths;
	return paths;
}

namespace
{
const variant &null_value()
{
	static const variant null;
	return null;
}

void set_key(variant_map_type &m, const std::string &key, const variant &value)
{
	m[variant(key)] = value;
}

const variant &get_key(const variant_map_type &m, const std::string &key)
{
	const auto i = m.find(variant(key));
	return i == m.end() ? null_value() : i->second;
}

// "functions" as its list of texts: a string gives one, a list its elements.
void append_functions(const variant &v, std::vector<variant> &out)
{
	if(v.is_string()) {
		out.push_back(v);
	} else if(v.is_list()) {
		for(auto r = v.element_range(); r.first != r.second; ++r.first) {
			out.push_back(*r.first);
		}
	}
}

// The object's animations first, each over the prototype's entry of the same
// id, then the prototype's other animations in the prototype's order.
variant merge_animations(const variant &proto, const variant &obj)
{
	std::vector<variant> res;
	std::vector<std::string> seen;
	const std::vector<variant> proto_anims = proto["animation"].as_list();
	for(const variant &a : obj["animation"].as_list()) {
		const variant &id = a["id"];
		seen.push_back(id.as_string());
		const variant *match = nullptr;
		for(const variant &p : proto_anims) {
			if(p["id"] == id) {
				match = &p;
				break;
			}
		}
		res.push_back(match != nullptr && match->is_map() ? *match + a : a);
	}
	for(const variant &p : proto_anims) {
		if(std::find(seen.begin(), seen.end(), p["id"].as_string()) == seen.end()) {
			res.push_back(p);
		}
	}
	return variant(&res);
}

// Editable variables described on both sides are merged by name, their
// enumerations united; the result is ordered by name.
variant merge_editor_vars(const variant &proto_vars, const variant &obj_vars)
{
	std::map<variant, variant> by_name;
	for(const variant *vars : {&proto_vars, &obj_vars}) {
		for(auto r = vars->element_range(); r.first != r.second; ++r.first) {
			const variant &entry = *r.first;
			const variant &name = entry["name"];
			auto i = by_name.find(name);
			if(i == by_name.end()) {
				by_name.insert(std::make_pair(name, entry));
				continue;
			}
			const variant kept_enum = i->second["enum_values"];
			const variant &new_enum = entry["enum_values"];
			variant merged = i->second + entry;
			if(kept_enum.is_list() && new_enum.is_list()) {
				std::vector<variant> all = kept_enum.as_list();
				for(auto e = new_enum.element_range(); e.first != e.second; ++e.first) {
					if(std::find(all.begin(), all.end(), *e.first) == all.end()) {
						all.push_back(*e.first);
					}
				}
				merged = merged.add_attr(variant("enum_values"), variant(&all));
			}
			i->second = merged;
		}
	}
	std::vector<variant> res;
	for(const auto &p : by_name) {
		res.push_back(p.second);
	}
	return variant(&res);
}

// The object O combined with one merged prototype P.
variant merge_one(const variant &obj, const variant &proto)
{
	const variant animations = merge_animations(proto, obj);
	const std::string &proto_id = proto["id"].as_string();

	variant_map_type res = proto.as_map();
	const variant_map_type &proto_map = proto.as_map();
	for(const auto &item : obj.as_map()) {
		const variant &key = item.first;
		const variant &o = item.second;
		if(o.is_null()) {
			res[key] = variant();
			continue;
		}
		const std::string &k = key.as_string();
		variant p = get_key(res, k);
		if(k.size() > 3 && k.compare(0, 3, "on_") == 0 && p.is_string()) {
			set_key(res, "on_" + proto_id + "_PROTO_" + k.substr(3), p);
		}
		variant value = o;
		if(o.is_string()) {
			const std::string &text = o.as_string();
			const std::string::size_type pos = text.find(custom_object_type::PROTO_MARKER);
			if(pos != std::string::npos) {
				std::string replaced = text;
				replaced.replace(pos, std::char_traits<char>::length(custom_object_type::PROTO_MARKER),
				                 p.is_string() ? p.as_string() : std::string("null"));
				value = variant(replaced);
				if(o.get_debug_info() != nullptr) {
					value.set_debug_info(*o.get_debug_info());
				}
				p = variant();
			}
		}
		res[key] = append_variants(p, value);
	}

	std::vector<variant> functions;
	append_functions(get_key(proto_map, "functions"), functions);
	append_functions(obj["functions"], functions);
	if(!functions.empty()) {
		set_key(res, "functions", variant(&functions));
	}

	set_key(res, "animation", animations);

	for(const char *k : {"tmp", "vars", "consts", "variations"}) {
		set_key(res, k, proto[k] + obj[k]);
	}

	const variant &proto_editor = proto["editor_info"];
	const variant &obj_editor = obj["editor_info"];
	variant editor = proto_editor + obj_editor;
	if(proto_editor.is_map() && obj_editor.is_map() && proto_editor["var"].is_list() && obj_editor["var"].is_list()) {
		editor = editor.add_attr(variant("var"), merge_editor_vars(proto_editor["var"], obj_editor["var"]));
	}
	set_key(res, "editor_info", editor);

	const variant &proto_props = proto["properties"];
	const variant &obj_props = obj["properties"];
	set_key(res, "properties", proto_props + obj_props);
	if(proto_props.is_map() && obj_props.is_map()) {
		// An overridden prototype property stays reachable under
		// "<prototype id>_<name>".
		for(const auto &item : proto_props.as_map()) {
			const variant &mine = obj_props[item.first];
			if(!mine.is_null()) {
				variant props = get_key(res, "properties");
				set_key(res, "properties",
				        props.add_attr(variant(proto_id + "_" + item.first.as_string()), item.second));
			}
		}
	}

	variant result(std::move(res));
	if(obj.get_debug_info() != nullptr) {
		result.set_debug_info(*obj.get_debug_info());
	}
	return result;
}

// `merging` holds the prototype ids whose merge is under way, outermost
// first: meeting one of them again would recurse forever.
variant merge_prototypes(variant node, std::vector<std::string> *proto_paths, std::vector<std::string> &merging)
{
	const variant &protos = node["prototype"];
	if(protos.is_null()) {
		return node;
	}
	const std::map<std::string, std::string> &paths = custom_object_type::prototype_file_paths();
	for(const std::string &id : protos.as_list_string()) {
		ASSERT_MSG(std::find(merging.begin(), merging.end(), id) == merging.end(), "PROTOTYPE '", id,
		           "' LEADS BACK TO ITSELF THROUGH ITS OWN PROTOTYPES");
		const auto path = module::find(paths, id + ".cfg");
		ASSERT_MSG(path != paths.end(), "Could not find file for prototype '", id, "'");

		variant proto = json::parse_from_resolved_file(path->second);
		ASSERT_MSG(proto["id"].as_string() == id, "PROTOTYPE NODE FOR ", id, " DOES NOT SPECIFY AN ACCURATE id FIELD");
		if(proto_paths != nullptr) {
			proto_paths->push_back(path->second);
		}
		merging.push_back(id);
		proto = merge_prototypes(proto, proto_paths, merging);
		merging.pop_back();
		node = merge_one(node, proto);
	}
	return node;
}
} // namespace

variant custom_object_type::merge_prototype(variant node, std::vector<std::string> *proto_paths)
{
	std::vector<std::string> merging;
	return merge_prototypes(node, proto_paths, merging);
}

namespace
{
const unsigned int ALL_DIMENSIONS = 0xFFFFFFFFu;

unsigned int dimension_bit(const std::string &name)
{
	return 1u << (get_solid_dimension_id(name) % 32);
}

// A dimension list: plain names into `strong`, "~" names into `weak`; a
// strong dimension is also weak.
void read_dimensions(const variant &names, unsigned int &strong, unsigned int &weak)
{
	strong = weak = 0;
	for(const std::string &name : names.as_list_string()) {
		if(!name.empty() && name[0] == '~') {
			weak |= dimension_bit(name.substr(1));
		} else {
			strong |= dimension_bit(name);
		}
	}
	weak |= strong;
}
} // namespace

custom_object_type::custom_object_type(variant node, const custom_object_type *base_type,
                                       const custom_object_type *old_type)
    : custom_object_type(node, base_type, old_type, "")
{
}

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
	if(solid_ || use_image_for_collisions_) {
		has_solid_ = true;
		solid_dimensions_ = collide_dimensions_ = weak_solid_dimensions_ = ALL_DIMENSIONS;
	} else if(platform_) {
		solid_dimensions_ = collide_dimensions_ = weak_solid_dimensions_ = ALL_DIMENSIONS;
	} else {
		collide_dimensions_ = ALL_DIMENSIONS;
		weak_solid_dimensions_ = node["has_platform"].as_bool(false) ? ALL_DIMENSIONS : 0;
	}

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

	// Every formula of the type compiles with its constants in force.
	const game_logic::constants_scope constants(node["consts"]);

	if(!node["solid_dimensions"].is_null()) {
		read_dimensions(node["solid_dimensions"], solid_dimensions_, weak_solid_dimensions_);
	}
	if(!node["collide_dimensions"].is_null()) {
		read_dimensions(node["collide_dimensions"], collide_dimensions_, weak_collide_dimensions_);
	}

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
		for(int n = anim["duplicates"].as_int(0); n > 1; --n) {
			list.push_back(f);
		}
		if(!default_frame_) {
			default_frame_ = f;
		}
	}
	ASSERT_MSG(default_frame_, "OBJECT ", id_, " NO ANIMATIONS FOR OBJECT: ", node.write_json(true), "'");

	std::vector<variant> ids;
	for(const auto &p : frames_) {
		ids.push_back(variant(p.first));
	}
	available_frames_ = variant(&ids);
	if(!node["mass"].is_null()) {
		mass_ = node["mass"].as_int();
	} else {
		mass_ = default_frame_->collide_w() * default_frame_->collide_h();
	}

	for(const variant &child : node["child"].as_list()) {
		children_[child["child_id"].as_string()] = child;
	}
	next_animation_formula_ = game_logic::make_optional_formula(node["next_animation"], object_function_symbols());

	for(const variant &ps : node["particle_system"].as_list()) {
		particle_factories_[ps["id"].as_string()] = ps;
	}
	// Built now, so that a bad node fails the type as it loads.
	for(const auto &ps : particle_factories_) {
		particle_system_factory_for(ps.first);
	}

	if(base_type == nullptr) {
		for(const variant &entry : node["object_type"].as_list()) {
			const variant merged = merge_prototype(entry);
			const std::string &own_id = entry["id"].as_string();
			const_custom_object_type_ptr sub;
			if(old_type != nullptr) {
				const auto old = old_type->sub_objects_.find(own_id);
				if(old != old_type->sub_objects_.end() && old->second->node_ == merged) {
					sub = old->second;
				}
			}
			if(!sub) {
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

	const variant &px = node["parallax_scale_x"];
	const variant &py = node["parallax_scale_y"];
	if(!px.is_null() || !py.is_null()) {
		parallax_scale_millis_ = std::make_shared<const std::pair<int, int>>(px.as_int(1000), py.as_int(1000));
	}

	// A variation whose constants are those of its base compiles to the
	// same formulas, so it shares them.
	init_script_bindings(node, base_type, base_type != nullptr && constants.same_as_enclosing());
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
	if(names.empty()) {
		return;
	}
	game_logic::formula_callable_definition::entry *entry = def.get_entry(def.get_slot(field));
	ASSERT_MSG(entry, missing);
	entry->owned_definition = game_logic::create_callable_definition(names.data(), names.data() + names.size());
	entry->type_definition = entry->owned_definition.get();
}
} // namespace

void custom_object_type::init_script_bindings(const variant &node, const custom_object_type *base_type, bool reuse_base)
{
	game_logic::function_symbol_table *const shared_symbols = object_function_symbols();

	read_variables(node["vars"], callable_definition_, "vars", "CANNOT FIND VARS ENTRY IN OBJECT", variables_);
	read_variables(node["tmp"], callable_definition_, "tmp", "CANNOT FIND TMP ENTRY IN OBJECT", tmp_variables_);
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

	slot_properties_base_ = callable_definition_.num_slots();
	for(const variant &properties : node["properties"].as_list()) {
		for(const auto &item : properties.as_map()) {
			const std::string &name = item.first.as_string();
			const variant &value = item.second;
			callable_definition_.add_property(name);
			property_entry &entry = properties_[name];
			if(value.is_string()) {
				entry.getter = game_logic::make_optional_formula(value, shared_symbols, &callable_definition_);
			} else if(value.is_map()) {
				entry.getter = game_logic::make_optional_formula(value["get"], shared_symbols, &callable_definition_);
				entry.setter = game_logic::make_optional_formula(value["set"], shared_symbols, &callable_definition_);
			} else {
				entry.const_value = std::make_shared<const variant>(value);
			}
			variant constant;
			if(entry.getter && entry.getter->evaluates_to_constant(constant)) {
				entry.getter.reset();
				entry.const_value = std::make_shared<const variant>(constant);
			}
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

	game_logic::register_callable_definition("object_type", &callable_definition_);

	if(reuse_base) {
		function_symbols_ = base_type->function_symbols_;
	} else if(!node["functions"].is_null()) {
		function_symbols_ = std::make_shared<game_logic::function_symbol_table>();
		function_symbols_->set_backup(shared_symbols);
		const variant &functions = node["functions"];
		for(const variant &text : functions.is_list() ? functions.as_list() : std::vector<variant>(1, functions)) {
			// Compiling the definitions enters them into the table.
			game_logic::formula(text, function_symbols_.get());
		}
	}

	init_event_handlers(callable_definition_, node, event_handlers_, get_function_symbols(),
	                    reuse_base ? &base_type->event_handlers_ : nullptr);
}

game_logic::function_symbol_table *custom_object_type::get_function_symbols() const
{
	return function_symbols_ ? function_symbols_.get() : object_function_symbols();
}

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
		if(key.size() <= 3 || key.compare(0, 3, "on_") != 0) {
			continue;
		}
		const size_t id = static_cast<size_t>(object_event_id_from_name(key.substr(3)));
		if(handlers.size() < id + 1) {
			handlers.resize(id + 1);
		}
		const variant &text = item.second;
		if(base_handlers && id < base_handlers->size() && (*base_handlers)[id] &&
		   (*base_handlers)[id]->str() == text.as_string()) {
			handlers[id] = (*base_handlers)[id];
		} else {
			handlers[id] = game_logic::make_optional_formula(text, symbols, &def);
		}
	}
}

const frame &custom_object_type::get_frame(const std::string &animation) const
{
	const auto i = frames_.find(animation);
	if(i == frames_.end() || i->second.empty()) {
		ASSERT_MSG(animation == "normal", "UNKNOWN FRAME ", animation, " IN ", id_);
		return *default_frame_;
	}
	const std::vector<frame_ptr> &list = i->second;
	if(list.size() == 1) {
		return *list.front();
	}
	return *list[static_cast<size_t>(rng_generate()) % list.size()];
}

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

// ---------------------------------------------------------------------------
// The registry.

namespace
{
const char *const PROTOTYPE_DIR = "data/object_prototypes";

std::map<std::string, const_custom_object_type_ptr> &type_cache()
{
	static std::map<std::string, const_custom_object_type_ptr> cache;
	return cache;
}

// The reload bookkeeping; the registry resets its scan when types are
// dropped.
struct reload_state {
	// Documents with a watch; a path is watched once.
	std::set<std::string> watched_files;
	// Reported changed and not reloaded yet; after a scan, exactly the
	// paths whose reload failed.
	std::set<std::string> changed_files;
	// The failure last reported for a document that does not reload; a
	// retry that fails the same way is not reported again.
	std::map<std::string, std::string> reported_failures;
	size_t last_scanned_cache_size = 0;
	int num_object_reloads = 0;
};

reload_state &reloads()
{
	static reload_state state;
	return state;
}

// Why a document did not reload, as its author reads it: the failure
// without the engine's source locations and call stack; a document that
// could not be read says only where and why ("<file>: line 2 col 2: ...").
std::string reload_failure_for_author(const std::string &text)
{
	const std::string readable = readable_failure(text);
	static const std::string parse_error = "'PARSE ERROR: ";
	const size_t at = readable.find(parse_error);
	if(at == std::string::npos || readable.back() != '\'') {
		return readable;
	}
	const size_t start = at + parse_error.size();
	return readable.substr(start, readable.size() - 1 - start);
}
} // namespace

bool custom_object_type::is_object_file_name(const std::string &name)
{
	return name.size() >= 4 && name.compare(name.size() - 4, 4, ".cfg") == 0;
}

const std::string &custom_object_type::object_file_dir()
{
	static const std::string compiled = "data/compiled/objects";
	static const std::string plain = "data/objects";
	return preferences::load_compiled() ? compiled : plain;
}

std::map<std::string, std::string> &custom_object_type::object_file_paths()
{
	static std::map<std::string, std::string> paths;
	return paths;
}

std::map<std::string, std::vector<std::string>> &custom_object_type::object_prototype_paths()
{
	static std::map<std::string, std::vector<std::string>> paths;
	return paths;
}

void custom_object_type::load_file_paths()
{
	module::get_unique_filenames_under_dir(object_file_dir(), object_file_paths());
	module::get_unique_filenames_under_dir(PROTOTYPE_DIR, prototype_file_paths());
}

void custom_object_type::invalidate_all_objects()
{
	type_cache().clear();
	// The next scan watches the documents of whatever is loaded next, which
	// may be another module's files. A path watched twice only marks itself
	// changed twice. Changes seen before, and reloads that failed, were of
	// the types dropped here: what loads next reads its document as it is.
	reloads().last_scanned_cache_size = 0;
	reloads().watched_files.clear();
	reloads().changed_files.clear();
	reloads().reported_failures.clear();
	object_file_paths().clear();
	prototype_file_paths().clear();
}

void custom_object_type::reload_file_paths()
{
	invalidate_all_objects();
	load_file_paths();
}

void custom_object_type::invalidate_object(const std::string &id)
{
	type_cache().erase(module::get_id(id));
	reloads().last_scanned_cache_size = 0;
}

const std::string *custom_object_type::get_object_path(const std::string &file_key)
{
	if(object_file_paths().empty()) {
		load_file_paths();
	}
	const std::map<std::string, std::string> &paths = object_file_paths();
	const auto i = module::find(paths, file_key);
	return i == paths.end() ? nullptr : &i->second;
}

const_custom_object_type_ptr custom_object_type::get(const std::string &id)
{
	const std::string::size_type dot = id.find('.');
	if(dot != std::string::npos) {
		// One segment at a time, so that "a.b.c" is c nested in b nested in a.
		const_custom_object_type_ptr t = get(id.substr(0, dot));
		std::string::size_type begin = dot + 1;
		while(t) {
			const std::string::size_type end = id.find('.', begin);
			t = t->get_sub_object(id.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
			if(end == std::string::npos) {
				break;
			}
			begin = end + 1;
		}
		return t;
	}

	const std::string key = module::get_id(id);
	std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	const auto i = cache.find(key);
	if(i != cache.end()) {
		return i->second;
	}
	const_custom_object_type_ptr t = create(id);
	cache[key] = t;
	// Cached first: a variation may ask for this type again.
	t->load_variations();
	return t;
}

const_custom_object_type_ptr custom_object_type::get_or_die(const std::string &id)
{
	const_custom_object_type_ptr t = get(id);
	ASSERT_MSG(t, "UNRECOGNIZED OBJECT TYPE: '", id, "'");
	return t;
}

const_custom_object_type_ptr custom_object_type::create(const std::string &id)
{
	return recreate(id, nullptr);
}

const_custom_object_type_ptr custom_object_type::recreate(const std::string &id, const custom_object_type *old_type)
{
	std::cerr << "CREATE OBJ: " << id << "\n";
	const std::string *found = get_object_path(id + ".cfg");
	if(found == nullptr) {
		const std::string message = "Could not find file for object '" + id + "': no " + module::get_id(id) +
		                            ".cfg under " + object_file_dir() + " in any module";
		if(preferences::load_compiled() && !assert_recover_scope_active()) {
			throw missing_compiled_object{message};
		}
		ASSERT_MSG(false, message);
	}
	// A copy: the map may be rebuilt while the prototypes are read.
	const std::string path = *found;
	const std::string key = module::get_id(id);

	std::vector<std::string> proto_paths;
	const_custom_object_type_ptr result;
	try {
		const variant node = merge_prototype(json::parse_from_resolved_file(path), &proto_paths);
		ASSERT_MSG(node["id"].as_string() == key, "IN ", path, " OBJECT ID DOES NOT MATCH FILENAME");
		result.reset(new custom_object_type(node, nullptr, old_type));
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "Error parsing VOD for custom object '", id, "' in '", path, "': '", e.error_message(), "'");
	} catch(const graphics::load_image_error &) {
		ASSERT_MSG(false, "Error loading object '", id, "': could not load needed image");
	}
	object_prototype_paths()[key] = proto_paths;
	return result;
}

std::vector<std::string> custom_object_type::get_all_ids()
{
	std::map<std::string, std::string> files;
	module::get_unique_filenames_under_dir(object_file_dir(), files);
	std::vector<std::string> ids;
	for(const auto &f : files) {
		if(is_object_file_name(f.first)) {
			ids.push_back(f.first.substr(0, f.first.size() - 4));
		}
	}
	return ids;
}

std::vector<const_custom_object_type_ptr> custom_object_type::get_all()
{
	std::vector<const_custom_object_type_ptr> types;
	for(const std::string &id : get_all_ids()) {
		types.push_back(get(id));
	}
	return types;
}

namespace
{
VIDEO_UTILITY(object_definition)
{
	for(const std::string &id : args) {
		const_custom_object_type_ptr t = custom_object_type::get(id);
		ASSERT_MSG(t, "NO OBJECT FOUND: ", id);
		const std::string *path = custom_object_type::get_object_path(id + ".cfg");
		ASSERT_MSG(path != nullptr, "NO OBJECT FILE FOUND: ", id);
		const variant node = custom_object_type::merge_prototype(json::parse_from_resolved_file(*path));
		std::cout << "OBJECT " << id << "\n---\n" << node.write_json(true) << "\n---\n";
	}
}

VIDEO_UTILITY(test_all_objects)
{
	custom_object_type::get_all();
}
} // namespace

// ---------------------------------------------------------------------------
// Variations.

namespace
{
// A copy sharing no list or map record with the original, so that edits
// through a document object at any depth leave the original alone.
variant deep_copy(const variant &v)
{
	variant result;
	if(v.is_map()) {
		variant_map_type items;
		for(const auto &item : v.as_map()) {
			items.emplace(item.first, deep_copy(item.second));
		}
		result = variant(std::move(items));
	} else if(v.is_list()) {
		std::vector<variant> items;
		for(auto r = v.element_range(); r.first != r.second; ++r.first) {
			items.push_back(deep_copy(*r.first));
		}
		result = variant(&items);
	} else {
		return v;
	}
	if(v.get_debug_info() != nullptr) {
		result.set_debug_info(*v.get_debug_info());
	}
	return result;
}

// Lists element by element, commands against the target; anything else is
// ignored.
void execute_variation_commands(const variant &value, game_logic::formula_callable &target)
{
	if(value.is_list()) {
		for(auto r = value.element_range(); r.first != r.second; ++r.first) {
			execute_variation_commands(*r.first, target);
		}
		return;
	}
	if(!value.is_callable()) {
		return;
	}
	if(const auto *cmd = dynamic_cast<const game_logic::command_callable *>(value.as_callable())) {
		cmd->execute(target);
	}
}
} // namespace

const_custom_object_type_ptr custom_object_type::get_variation(const std::vector<std::string> &names) const
{
	ASSERT_MSG(!node_.is_null(), "tried to set variation in object ", id_, " which has no variations");
	const_custom_object_type_ptr &entry = variations_cache_[names];
	if(entry) {
		return entry;
	}

	variant doc = deep_copy(node_);
	const game_logic::map_formula_callable_ptr callable(new game_logic::map_formula_callable);
	callable->add("doc", variant_callable::create(&doc));
	for(const std::string &name : names) {
		const auto v = variations_.find(name);
		ASSERT_MSG(v != variations_.end() && v->second, "COULD NOT FIND VARIATION ", name, " IN ", id_);
		execute_variation_commands(v->second->execute(*callable), *callable);
	}

	custom_object_type_ptr derived;
	{
		const game_logic::constants_scope constants(node_["consts"]);
		derived.reset(new custom_object_type(doc, this));
	}
	derived->id_ = id_;
	entry = derived;
	return entry;
}

void custom_object_type::load_variations() const
{
	if(node_.is_null() || variations_.empty() || !node_.has_key("load_variations")) {
		return;
	}
	for(const std::string &name : split(node_["load_variations"].as_string(), ',', REMOVE_EMPTY | STRIP_SPACES)) {
		get_variation(std::vector<std::string>(1, name));
	}
}

const_particle_system_factory_ptr custom_object_type::particle_system_factory_for(const std::string &id) const
{
	const_particle_system_factory_ptr &factory = built_particle_factories_[id];
	if(!factory) {
		try {
			factory = particle_system_factory::create_factory(get_particle_system_factory(id));
		} catch(...) {
			built_particle_factories_.erase(id);
			throw;
		}
	}
	return factory;
}

// ---------------------------------------------------------------------------
// Reloading.

namespace
{
std::vector<custom_object *> live_objects_of(const custom_object_type &t)
{
	return custom_objects_of_type(t.id()).in_address_order();
}

// Objects filed under the id but built on a type of their own (from a saved
// node) are not moved, so they cannot stop a reload either.
void check_objects_can_move(const const_custom_object_type_ptr &from, const const_custom_object_type_ptr &to)
{
	for(custom_object *obj : live_objects_of(*from)) {
		if(obj->base_type() == from) {
			obj->check_update_type(to);
		}
	}
}

// Calls f(old nested type, new nested type) for every nested type, at any
// depth, that the new type replaced by a different one. Nested types that
// only one side has are left alone; an unchanged nested type was reused with
// everything under it.
template <typename F>
void for_each_changed_nested_type(const custom_object_type &old_type, const custom_object_type &new_type, F f)
{
	for(const auto &item : old_type.sub_objects()) {
		const const_custom_object_type_ptr replacement = new_type.get_sub_object(item.first);
		if(replacement && replacement != item.second) {
			f(item.second, replacement);
			for_each_changed_nested_type(*item.second, *replacement, f);
		}
	}
}

} // namespace

void custom_object_type::reload_object(const std::string &id)
{
	const std::string key = module::get_id(id);
	std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	const auto cached = cache.find(key);
	ASSERT_MSG(cached != cache.end(), "COULD NOT RELOAD OBJECT ", id);
	const const_custom_object_type_ptr old_type = cached->second;

	Uint32 start = SDL_GetTicks();
	const_custom_object_type_ptr new_type;
	{
		const assert_recover_scope scope;
		try {
			new_type = recreate(id, old_type.get());
			// Every object must be able to take its new type before any is
			// moved, so that a failure leaves the game as it was.
			check_objects_can_move(old_type, new_type);
			for_each_changed_nested_type(*old_type, *new_type, check_objects_can_move);
		} catch(const validation_failure_exception &) {
			throw;
		} catch(...) {
			// Value type errors and the like leave as assertion failures too.
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			ASSERT_MSG(false, "COULD NOT RELOAD OBJECT ", id, ": ", text);
		}
	}
	std::cerr << "RELOADED OBJECT IN " << (SDL_GetTicks() - start) << "ms\n";
	start = SDL_GetTicks();

	const std::vector<custom_object *> objects = live_objects_of(*old_type);
	for(custom_object *obj : objects) {
		obj->update_type(old_type, new_type);
	}
	for_each_changed_nested_type(*old_type, *new_type,
	                             [](const const_custom_object_type_ptr &from, const const_custom_object_type_ptr &to) {
		                             for(custom_object *obj : live_objects_of(*from)) {
			                             obj->update_type(from, to);
		                             }
	                             });
	std::cerr << "UPDATED " << objects.size() << " OBJECTS IN " << (SDL_GetTicks() - start) << "ms\n";

	cache[key] = new_type;
	++reloads().num_object_reloads;
}

void custom_object_type::set_file_contents(const std::string &path, const std::string &contents)
{
	json::set_file_contents(path, contents);

	std::vector<std::string> ids;
	for(const auto &item : type_cache()) {
		ids.push_back(item.first);
	}
	std::string errors;
	int failures = 0;
	for(const std::string &id : ids) {
		const auto protos = object_prototype_paths().find(id);
		const std::string *doc = get_object_path(id + ".cfg");
		const bool affected = (doc != nullptr && *doc == path) ||
		                      (protos != object_prototype_paths().end() &&
		                       std::find(protos->second.begin(), protos->second.end(), path) != protos->second.end());
		if(!affected) {
			continue;
		}
		std::cerr << "RELOAD OBJECT: " << id << " -> " << (doc != nullptr ? *doc : path) << "\n";
		// Every affected type is tried: stopping at the first failure would
		// leave the later ones on the old text while every read gets the new.
		try {
			reload_object(id);
		} catch(...) {
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			++failures;
			errors += text;
			if(errors.empty() || errors.back() != '\n') {
				errors += '\n';
			}
		}
	}
	ASSERT_MSG(failures == 0, "COULD NOT RELOAD ", failures, " OBJECT TYPE(S) AFTER EDITING ", path, ":\n", errors);
}

void custom_object_type::on_file_changed(const std::string &path)
{
	reloads().changed_files.insert(path);
}

int custom_object_type::num_object_reloads()
{
	return reloads().num_object_reloads;
}

int custom_object_type::reload_changed_types()
{
	reload_state &state = reloads();
	const std::map<std::string, const_custom_object_type_ptr> &cache = type_cache();
	if(cache.size() == state.last_scanned_cache_size && state.changed_files.empty()) {
		return 0;
	}
	state.last_scanned_cache_size = cache.size();

	std::vector<std::string> ids;
	for(const auto &item : cache) {
		ids.push_back(item.first);
	}
	std::set<std::string> failed;
	int count = 0;
	for(const std::string &id : ids) {
		const std::string *found = get_object_path(id + ".cfg");
		if(found == nullptr) {
			continue;
		}
		const std::string path = *found;
		if(state.watched_files.insert(path).second) {
			sys::watch_file(path, [path] { custom_object_type::on_file_changed(path); });
		}
		if(state.changed_files.count(path) == 0) {
			continue;
		}
		// A document that failed is tried again every call, quietly.
		if(state.reported_failures.count(path) == 0) {
			std::cerr << "RELOAD OBJECT: " << id << " -> " << path << "\n";
		}
		try {
			reload_object(id);
			++count;
			state.reported_failures.erase(path);
		} catch(...) {
			std::string text;
			if(!current_error_text(text)) {
				throw;
			}
			failed.insert(path);
			// The objects keep their old type; the author hears why once
			// per fault, not at every retry (whose call stack may differ).
			const std::string reason = reload_failure_for_author(text);
			std::string &reported = state.reported_failures[path];
			if(reported != reason) {
				reported = reason;
				std::cerr << "RELOAD FAILED: " << id << " keeps its old type: " << text
				          << (text.empty() || text.back() != '\n' ? "\n" : "");
				debug_console::add_wrapped_message("Could not reload " + id + ": " + reason);
			}
		}
	}
	state.changed_files.swap(failed);
	return count;
}

// ---------------------------------------------------------------------------
// The editor information cache.

namespace
{
const char *const PROTOTYPE_TIMES_KEY = "prototype_info";

// A list of strings, or false.
bool read_string_list(const variant &v, std::vector<std::string> &out)
{
	if(!v.is_list()) {
		return false;
	}
	for(auto r = v.element_range(); r.first != r.second; ++r.first) {
		if(!r.first->is_string()) {
			return false;
		}
		out.push_back(r.first->as_string());
	}
	return true;
}

int int_or_zero(const variant &v)
{
	return v.is_int() ? v.as_int() : 0;
}
} // namespace

std::map<std::string, custom_object_type::editor_summary> custom_object_type::get_all_editor_info()
{
	const std::string path = preferences::user_data_path() + "/editor_cache.cfg";

	// The file is the user's: read as plain data, and whatever does not look
	// like an entry of ours is rebuilt rather than trusted.
	std::string old_text;
	variant old_cache, old_times;
	if(sys::file_exists(path)) {
		try {
			old_text = sys::read_file(path);
			const variant parsed = json::parse(old_text, json::JSON_PARSE_PLAIN);
			if(parsed.is_map()) {
				old_cache = parsed;
				old_times = parsed[PROTOTYPE_TIMES_KEY];
			}
		} catch(const json::parse_error &) {
		} catch(const type_error &) {
		} catch(const validation_failure_exception &) {
		}
	}
	if(!old_times.is_map()) {
		old_times = variant();
	}

	if(object_file_paths().empty()) {
		load_file_paths();
	}
	std::set<std::string> known_prototypes;
	for(const auto &item : prototype_file_paths()) {
		known_prototypes.insert(item.second);
	}

	variant_map_type new_cache, new_times;
	std::map<std::string, bool> prototype_unchanged;
	// The time recorded for a prototype in the new cache, taken once.
	auto prototype_time = [&new_times](const std::string &p) {
		const variant key(p);
		auto i = new_times.find(key);
		if(i == new_times.end()) {
			i = new_times.emplace(key, variant(static_cast<int>(sys::file_mod_time(p)))).first;
		}
		return i->second.as_int();
	};

	for(const std::string &id : get_all_ids()) {
		if(module::get_id(id) == PROTOTYPE_TIMES_KEY || id == PROTOTYPE_TIMES_KEY) {
			std::cerr << "OBJECT TYPE '" << id << "' LEFT OUT OF THE EDITOR CACHE: ITS ID NAMES THE PROTOTYPE TIMES\n";
			continue;
		}
		const std::string *doc = get_object_path(id + ".cfg");
		if(doc == nullptr) {
			std::cerr << "NO FILE FOR OBJECT '" << id << "'\n";
			continue;
		}
		const int mod = static_cast<int>(sys::file_mod_time(*doc));

		variant entry;
		const variant old = old_cache.is_map() ? old_cache[id] : variant();
		std::vector<std::string> old_protos;
		if(old.is_map() && old["mod"].is_int() && old["mod"].as_int() == mod &&
		   read_string_list(old["prototype_paths"], old_protos)) {
			bool usable = true;
			for(const std::string &p : old_protos) {
				if(known_prototypes.count(p) == 0) {
					usable = false;
					break;
				}
				auto memo = prototype_unchanged.find(p);
				if(memo == prototype_unchanged.end()) {
					memo =
					    prototype_unchanged
					        .emplace(p, prototype_time(p) == int_or_zero(old_times.is_map() ? old_times[p] : variant()))
					        .first;
				}
				if(!memo->second) {
					usable = false;
					break;
				}
			}
			if(usable) {
				entry = old;
			}
		}

		if(entry.is_null()) {
			std::vector<std::string> protos;
			const variant merged = merge_prototype(json::parse_from_resolved_file(*doc), &protos);
			const variant &anims = merged["animation"];
			if(anims.is_list() && anims.num_elements() == 0) {
				std::cerr << "OBJECT TYPE '" << id << "' LEFT OUT OF THE EDITOR CACHE: IT HAS NO ANIMATIONS\n";
				continue;
			}
			variant_map_type m;
			m[variant("mod")] = variant(mod);
			std::vector<variant> paths;
			for(const std::string &p : protos) {
				paths.emplace_back(p);
				// Recorded now, so that the next call can reuse the entry.
				prototype_time(p);
			}
			m[variant("prototype_paths")] = variant(&paths);
			if(anims.is_list()) {
				m[variant("animation")] = anims[0];
			} else if(anims.is_map()) {
				m[variant("animation")] = anims;
			}
			const variant &info = merged["editor_info"];
			if(info.is_map()) {
				m[variant("category")] = info["category"];
				if(info["help"].is_string()) {
					m[variant("help")] = info["help"];
				}
			}
			entry = variant(std::move(m));
		}
		new_cache[variant(id)] = entry;
	}

	std::map<std::string, editor_summary> result;
	for(const auto &item : new_cache) {
		const variant &category = item.second["category"];
		if(category.is_null()) {
			continue;
		}
		editor_summary &summary = result[item.first.as_string()];
		summary.category = category.as_string();
		const variant &help = item.second["help"];
		if(help.is_string()) {
			summary.help = help.as_string();
		}
		summary.first_frame = item.second["animation"];
	}

	new_cache[variant(PROTOTYPE_TIMES_KEY)] = variant(std::move(new_times));
	const std::string new_text = variant(std::move(new_cache)).write_json(true);
	if(new_text != old_text && !sys::write_file(path, new_text)) {
		std::cerr << "EDITOR CACHE NOT SAVED: " << path << "\n";
	}
	return result;
}
