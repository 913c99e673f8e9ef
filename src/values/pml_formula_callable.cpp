#include "values/pml_formula_callable.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "values/variant_map_type.hpp"

namespace game_logic
{
namespace
{
typedef std::set<const pml_serializable_formula_callable *> object_set;

// Innermost last; each record holds the objects registered while it was
// innermost.
std::vector<object_set> &serialization_scope_stack()
{
	static std::vector<object_set> stack;
	return stack;
}

// Objects of the load in progress, by the identity their documents carried.
// A null entry: the address was asked for and no object is known.
std::map<variant::serialized_address, pml_serializable_formula_callable_ptr> &loading_registry()
{
	static std::map<variant::serialized_address, pml_serializable_formula_callable_ptr> registry;
	return registry;
}

// The numbers handed out as identities while serialisation scopes are open,
// shared by nested scopes and forgotten when the outermost one ends.
std::map<const void *, variant::serialized_address> &scope_identities()
{
	static std::map<const void *, variant::serialized_address> identities;
	return identities;
}

int &read_scope_depth()
{
	static int depth = 0;
	return depth;
}

// What a walk over a value tree has seen: the identities of the object
// documents it holds and the serialisable objects it refers to.
struct graph_walk {
	std::set<std::string> written;
	object_set referenced;
	// The lists (by the elements they show) and maps already walked: each is
	// walked once, so that a list whose rows share one row costs a walk of
	// that row, not one per copy.
	std::set<std::pair<const variant *, const variant *>> walked_lists;
	std::set<const variant_map_type *> walked_maps;

	// Every value inside `root` (map values and list elements, not map
	// keys), `root` itself only when `include_root`.
	void walk(const variant &root, bool include_root);
	void walk_inside(const variant &v);
	void walk_value(const variant &v)
	{
		visit(v);
		walk_inside(v);
	}
	void visit(const variant &v);
};

const variant &addr_key()
{
	static const variant key("_addr");
	return key;
}

void graph_walk::visit(const variant &v)
{
	if(v.is_map()) {
		const auto &members = v.as_map();
		const auto addr = members.find(addr_key());
		if(addr != members.end() && addr->second.is_string()) {
			written.insert(addr->second.as_string());
		}
	} else if(v.is_callable()) {
		if(const auto *obj = dynamic_cast<const pml_serializable_formula_callable *>(v.as_callable())) {
			referenced.insert(obj);
		}
	}
}

void graph_walk::walk_inside(const variant &v)
{
	if(v.is_list()) {
		const auto range = v.element_range();
		if(range.first != range.second && walked_lists.insert(range).second) {
			for(const variant *e = range.first; e != range.second; ++e) {
				walk_value(*e);
			}
		}
	} else if(v.is_map()) {
		const variant_map_type &members = v.as_map();
		if(!members.empty() && walked_maps.insert(&members).second) {
			for(const auto &member : members) {
				walk_value(member.second);
			}
		}
	}
}

void graph_walk::walk(const variant &root, bool include_root)
{
	if(include_root) {
		walk_value(root);
	} else {
		walk_inside(root);
	}
}
} // namespace

std::string serialization_identity(const void *object)
{
	char buf[32];
	if(serialization_scope_stack().empty()) {
		std::snprintf(buf, sizeof(buf), "%p", object);
		return buf;
	}
	auto &identities = scope_identities();
	const auto found = identities.emplace(object, identities.size() + 1).first;
	std::snprintf(buf, sizeof(buf), "0x%llx", static_cast<unsigned long long>(found->second));
	return buf;
}

bool parse_serialization_identity(const std::string &text, variant::serialized_address *address)
{
	size_t pos = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
	if(pos == text.size()) {
		return false;
	}
	variant::serialized_address result = 0;
	for(; pos < text.size(); ++pos) {
		const int digit = hex_digit_value(text[pos]);
		if(digit < 0 || result > (~variant::serialized_address(0) >> 4)) {
			return false;
		}
		result = (result << 4) | variant::serialized_address(digit);
	}
	*address = result;
	return true;
}

void register_serialized_object(const_pml_serializable_formula_callable_ptr object)
{
	ASSERT_MSG(!serialization_scope_stack().empty(),
	           "register_serialized_object() called when there is no pml_formula_callable_serialization_scope");
	serialization_scope_stack().back().insert(object.get());
}

// ---- serialisation scope ----

pml_formula_callable_serialization_scope::pml_formula_callable_serialization_scope()
{
	serialization_scope_stack().emplace_back();
}

pml_formula_callable_serialization_scope::~pml_formula_callable_serialization_scope()
{
	serialization_scope_stack().pop_back();
	if(serialization_scope_stack().empty()) {
		scope_identities().clear();
	}
}

bool pml_formula_callable_serialization_scope::is_active()
{
	return !serialization_scope_stack().empty();
}

variant pml_formula_callable_serialization_scope::write_objects(const variant &value)
{
	graph_walk seen;
	seen.walk(value, true);
	object_set handled;
	std::vector<variant> documents;
	// Each wave writes the objects that the value or the previous wave's
	// documents refer to, so objects reachable only through another
	// object's document are saved too; `handled` ends cycles.
	for(;;) {
		std::vector<const pml_serializable_formula_callable *> wave;
		for(const auto *obj : seen.referenced) {
			if(handled.insert(obj).second && seen.written.count(serialization_identity(obj)) == 0) {
				wave.push_back(obj);
			}
		}
		seen.referenced.clear();
		if(wave.empty()) {
			break;
		}
		std::vector<variant> wave_documents;
		for(const auto *obj : wave) {
			wave_documents.push_back(obj->serialize_to_pml());
			// The document's own "_addr" is not visited: only documents
			// embedded in it count as written elsewhere.
			seen.walk(wave_documents.back(), false);
		}
		for(size_t n = 0; n != wave.size(); ++n) {
			// Skipped when another document of this wave embeds it.
			if(seen.written.insert(serialization_identity(wave[n])).second) {
				documents.push_back(wave_documents[n]);
			}
		}
	}
	variant_map_type result;
	result[variant("character")] = variant(&documents);
	return variant(std::move(result));
}

// ---- read scope ----

pml_formula_callable_read_scope::pml_formula_callable_read_scope()
    : outermost_(++read_scope_depth() == 1), exceptions_at_start_(std::uncaught_exceptions())
{
}

pml_formula_callable_read_scope::~pml_formula_callable_read_scope() noexcept(false)
{
	--read_scope_depth();
	if(finished_ || !outermost_) {
		return;
	}
	if(std::uncaught_exceptions() > exceptions_at_start_) {
		// An abandoned load: its values are being destroyed and its
		// formulas must not run now.
		finished_ = true;
		std::set<variant *> pending;
		variant::swap_loading_set(pending);
		for(variant *v : pending) {
			*v = variant();
		}
		loading_registry().clear();
		return;
	}
	finish();
}

std::vector<std::string> pml_formula_callable_read_scope::finish()
{
	std::vector<std::string> unresolved;
	if(finished_ || !outermost_) {
		finished_ = true;
		return unresolved;
	}
	finished_ = true;
	// Cleared however the delayed formulas end; they still look objects up.
	struct registry_clearer {
		~registry_clearer() { loading_registry().clear(); }
	} clearer;

	std::set<variant *> pending;
	variant::swap_loading_set(pending);
	std::set<variant::serialized_address> reported;
	for(variant *v : pending) {
		const variant::serialized_address address = v->loading_address();
		const pml_serializable_formula_callable_ptr &obj = loading_registry()[address];
		if(obj) {
			*v = variant(obj.get());
			continue;
		}
		*v = variant();
		if(reported.insert(address).second) {
			unresolved.push_back(serialization_identity(reinterpret_cast<const void *>(address)));
			std::cerr << "ERROR: object reference '" << unresolved.back()
			          << "' names no object of the loaded document; it reads as null\n";
		}
	}
	variant::resolve_delayed();
	return unresolved;
}

void pml_formula_callable_read_scope::register_object(variant::serialized_address address,
                                                      pml_serializable_formula_callable_ptr object)
{
	loading_registry()[address] = std::move(object);
}

pml_serializable_formula_callable_ptr pml_formula_callable_read_scope::get_object(variant::serialized_address address)
{
	return loading_registry()[address];
}

bool pml_formula_callable_read_scope::try_load_object(variant::serialized_address address, variant *out)
{
	const auto &registry = loading_registry();
	const auto it = registry.find(address);
	if(it == registry.end()) {
		return false;
	}
	*out = variant(it->second.get());
	return true;
}
} // namespace game_logic
