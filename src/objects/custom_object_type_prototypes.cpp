// custom_object_type: merging a type's document with its prototypes.

#include "objects/custom_object_type.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "values/json_file.hpp"
#include "values/variant_callable.hpp"
#include "values/variant_map_type.hpp"

// Marks the spot in an object's text where merge_one puts the prototype's text for the same key.
const char *const custom_object_type::PROTO_MARKER = "%PROTO%";

// Shared, mutable map from file name to path. The registry fills it and clears it, and
// merge_prototypes only reads it.
std::map<std::string, std::string> &custom_object_type::prototype_file_paths()
{
	static std::map<std::string, std::string> paths;
	return paths;
}

namespace
{
// A static, so that get_key can hand out a reference to it after returning.
const variant &null_value()
{
	static const variant null;
	return null;
}

void set_key(variant_map_type &m, const std::string &key, const variant &value)
{
	m[variant(key)] = value;
}

// An absent key and a key holding null look the same to the caller, and looking one up never adds
// it to the map.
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
	// With object ids x, y and prototype ids y, z the result is x, then the prototype's y + the
	// object's y, then z.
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
		// Without a map to build on, the object's animation is taken as it is.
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
	// Entries are keyed by name, so two entries of one name within the same list are merged as
	// well. The prototype's list goes first, which makes the object's entry the right operand of
	// the sum.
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
			// Prototype values [a, b] and object values [b, c] give [a, b, c]. If either side is
			// not a list, whatever the sum above produced stands.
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
	// Starts from a copy of the prototype's map and lays the object's keys over it one at a time.
	// The keys with merge rules of their own (functions, animation, tmp, vars, consts, variations,
	// editor_info, properties) are set again after the loop, replacing what it stored for them, so
	// those steps must stay below it.
	const variant animations = merge_animations(proto, obj);
	const std::string &proto_id = proto["id"].as_string();

	variant_map_type res = proto.as_map();
	// The prototype's own map, still needed once the loop has changed res.
	const variant_map_type &proto_map = proto.as_map();
	for(const auto &item : obj.as_map()) {
		const variant &key = item.first;
		const variant &o = item.second;
		// An explicit null in the object blanks the prototype's value, unless a later step sets
		// that key again.
		if(o.is_null()) {
			res[key] = variant();
			continue;
		}
		const std::string &k = key.as_string();
		// A copy, since it may be cleared below while res is being changed.
		variant p = get_key(res, k);
		// Keeps the prototype's handler callable under a name of its own: for prototype "base", an
		// overridden "on_create" is also stored as "on_base_PROTO_create".
		if(k.size() > 3 && k.compare(0, 3, "on_") == 0 && p.is_string()) {
			set_key(res, "on_" + proto_id + "_PROTO_" + k.substr(3), p);
		}
		variant value = o;
		if(o.is_string()) {
			const std::string &text = o.as_string();
			const std::string::size_type pos = text.find(custom_object_type::PROTO_MARKER);
			// Only the first marker in the text is replaced. If the prototype has no string under
			// this key, the word null goes in, so the text still has an operand there.
			if(pos != std::string::npos) {
				std::string replaced = text;
				replaced.replace(pos, std::char_traits<char>::length(custom_object_type::PROTO_MARKER),
				                 p.is_string() ? p.as_string() : std::string("null"));
				value = variant(replaced);
				// The replaced text is a new variant, so the source position has to be carried
				// over by hand.
				if(o.get_debug_info() != nullptr) {
					value.set_debug_info(*o.get_debug_info());
				}
				// The prototype's text is already inside the value; leaving p set would pass it to
				// append_variants a second time.
				p = variant();
			}
		}
		res[key] = append_variants(p, value);
	}

	// Read from the two sources rather than from res, whose entry the loop may have changed
	// already. The prototype's texts come first. A null on the object's side adds nothing, so it
	// does not remove the prototype's functions.
	std::vector<variant> functions;
	append_functions(get_key(proto_map, "functions"), functions);
	append_functions(obj["functions"], functions);
	if(!functions.empty()) {
		set_key(res, "functions", variant(&functions));
	}

	set_key(res, "animation", animations);

	// Replaces the loop's result with the sum of both sides, so a null the object gives for one of
	// these keys does not stay in place as it would for an ordinary key.
	for(const char *k : {"tmp", "vars", "consts", "variations"}) {
		set_key(res, k, proto[k] + obj[k]);
	}

	const variant &proto_editor = proto["editor_info"];
	const variant &obj_editor = obj["editor_info"];
	variant editor = proto_editor + obj_editor;
	// The variable lists are merged by name only when both sides have one; otherwise the plain sum
	// is kept.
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
			// A property the object sets to null does not count as overriding, so it gets no
			// second name. With prototype "base", an overridden "speed" is kept as "base_speed".
			if(!mine.is_null()) {
				variant props = get_key(res, "properties");
				set_key(res, "properties",
				        props.add_attr(variant(proto_id + "_" + item.first.as_string()), item.second));
			}
		}
	}

	variant result(std::move(res));
	// The combined document reports the object's source position, not the prototype's.
	if(obj.get_debug_info() != nullptr) {
		result.set_debug_info(*obj.get_debug_info());
	}
	return result;
}

// `merging` holds the prototype ids whose merge is under way, outermost
// first: meeting one of them again would recurse forever.
variant merge_prototypes(variant node, std::vector<std::string> *proto_paths, std::vector<std::string> &merging)
{
	// Depth first: each prototype is merged with its own prototypes before the node is merged with
	// it. A node naming none is returned unchanged, which ends the recursion.
	const variant &protos = node["prototype"];
	if(protos.is_null()) {
		return node;
	}
	// Nothing here loads the paths, so the registry must have filled the map before a node with
	// prototypes is merged.
	const std::map<std::string, std::string> &paths = custom_object_type::prototype_file_paths();
	for(const std::string &id : protos.as_list_string()) {
		// Only the chain being merged is checked. Two branches may share a prototype, but A -> B
		// -> A stops here with [A, B] under way.
		ASSERT_MSG(std::find(merging.begin(), merging.end(), id) == merging.end(), "PROTOTYPE '", id,
		           "' LEADS BACK TO ITSELF THROUGH ITS OWN PROTOTYPES");
		const auto path = module::find(paths, id + ".cfg");
		ASSERT_MSG(path != paths.end(), "Could not find file for prototype '", id, "'");

		variant proto = json::parse_from_resolved_file(path->second);
		ASSERT_MSG(proto["id"].as_string() == id, "PROTOTYPE NODE FOR ", id, " DOES NOT SPECIFY AN ACCURATE id FIELD");
		// Recorded before the recursion, so a prototype's path precedes those of its own
		// prototypes. A shared prototype is listed once for each time it is read.
		if(proto_paths != nullptr) {
			proto_paths->push_back(path->second);
		}
		merging.push_back(id);
		proto = merge_prototypes(proto, proto_paths, merging);
		merging.pop_back();
		// The result becomes the object for the next prototype: with prototypes [A, B], B is
		// merged beneath O already combined with A.
		node = merge_one(node, proto);
	}
	return node;
}
} // namespace

variant custom_object_type::merge_prototype(variant node, std::vector<std::string> *proto_paths)
{
	// Fresh for every call, so ids left behind by a merge that failed midway cannot affect the
	// next one.
	std::vector<std::string> merging;
	return merge_prototypes(node, proto_paths, merging);
}
