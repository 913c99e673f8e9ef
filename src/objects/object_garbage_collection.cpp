// The references game objects hold to each other: releasing cycles that
// nothing else reaches, pointing a snapshot's copies at each other, and
// dropping them all.
//
// An object refers to others through two links (standing_on, parent) and
// through object values in its vars and tmp, also inside lists and maps.
// Reference counting alone cannot free two objects that hold each other in
// their vars once the level has let them go.

#include <SDL.h>

#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_registry.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace
{
// The entity of an object value, or null for any other value.
entity *entity_of(const variant &v)
{
	return v.is_callable() ? dynamic_cast<entity *>(v.mutable_callable()) : nullptr;
}

// One reference taken out of its place while the collection runs.
struct reference_record {
	custom_object *owner;
	entity *target;
	// Exactly one of the two is set.
	variant *value;
	entity_ptr *link;
	// Targets outside the set of custom objects are not held by the
	// collection, so the record holds them.
	entity_ptr keep;
	bool restored;
};

// Takes every object value out of v (and out of the lists and maps in it),
// writing null in its place. The walk changes the shared records in place:
// the references of every holder of a shared list are collected once, by
// the first owner walked.
void extract(custom_object *owner, variant &v, std::vector<reference_record> &records)
{
	if(entity *e = entity_of(v)) {
		records.push_back(
		    reference_record{owner, e, &v, nullptr, e->as_custom_object() ? entity_ptr() : entity_ptr(e), false});
		v = variant();
	} else if(v.is_list()) {
		const int n = v.num_elements();
		for(int i = 0; i != n; ++i) {
			extract(owner, *v.get_list_element_mutable(i), records);
		}
	} else if(v.is_map()) {
		// Values only: keys order the map and are left alone.
		for(auto &entry : const_cast<variant_map_type &>(v.as_map())) {
			extract(owner, entry.second, records);
		}
	}
}

void extract_link(custom_object *owner, entity_ptr &link, std::vector<reference_record> &records)
{
	if(!link) {
		return;
	}
	entity *e = link.get();
	records.push_back(reference_record{owner, e, nullptr, &link, e->as_custom_object() ? entity_ptr() : link, false});
	link.reset();
}

void extract_vars(custom_object *owner, game_logic::formula_variable_storage *vars,
                  std::vector<reference_record> &records)
{
	if(vars) {
		for(variant &v : vars->values()) {
			extract(owner, v, records);
		}
	}
}

// v with every object value replaced by its copy; true when anything
// changed. Records that others may share are never written: a changed list
// or map is a new one.
bool remap_value(variant &v, entity::copy_map &copies)
{
	if(entity *e = entity_of(v)) {
		const auto found = copies.find(e);
		if(found != copies.end()) {
			v = variant(found->second.get());
		} else {
			const entity_ptr copy = e->backup();
			copies[e] = copy;
			v = variant(copy.get());
		}
		return true;
	}
	if(v.is_list()) {
		const int n = v.num_elements();
		std::vector<variant> remapped;
		bool changed = false;
		for(int i = 0; i != n; ++i) {
			variant element = v[size_t(i)];
			if(remap_value(element, copies) && !changed) {
				changed = true;
				remapped.reserve(size_t(n));
				for(int k = 0; k != i; ++k) {
					remapped.push_back(v[size_t(k)]);
				}
			}
			if(changed) {
				remapped.push_back(element);
			}
		}
		if(changed) {
			v = variant(&remapped);
		}
		return changed;
	}
	if(v.is_map()) {
		variant_map_type remapped;
		bool changed = false;
		for(const auto &entry : v.as_map()) {
			variant value = entry.second;
			if(remap_value(value, copies) && !changed) {
				changed = true;
				remapped = v.as_map();
			}
			if(changed) {
				remapped[entry.first] = value;
			}
		}
		if(changed) {
			v = variant(std::move(remapped));
		}
		return changed;
	}
	return false;
}

void remap_link(entity_ptr &link, const entity::copy_map &copies)
{
	if(link) {
		const auto found = copies.find(link.get());
		if(found != copies.end()) {
			link = found->second;
		}
	}
}
} // namespace

void custom_object::run_garbage_collection()
{
	const Uint32 start = SDL_GetTicks();
	// By address: the order of the passes and their reports.
	const std::vector<custom_object *> all = all_custom_objects().in_address_order();
	std::cerr << "RUNNING GARBAGE COLLECTION FOR " << all.size() << " OBJECTS...\n";

	// An object no handle holds yet (one being built, or one that lives on
	// the stack) is not the collection's to release: it is safe from the
	// start and stays out of the holder list.
	std::set<custom_object *> safe;
	std::vector<entity_ptr> holder;
	holder.reserve(all.size());
	for(custom_object *obj : all) {
		if(obj->refcount() == 0) {
			safe.insert(obj);
		} else {
			holder.push_back(entity_ptr(obj));
		}
	}

	std::vector<reference_record> records;
	for(custom_object *obj : all) {
		extract_link(obj, obj->standing_on_, records);
		if(obj->rare_) {
			extract_link(obj, obj->rare_->parent, records);
		}
		extract_vars(obj, obj->vars_.get(), records);
		extract_vars(obj, obj->tmp_vars_.get(), records);
	}

	for(int pass = 1;; ++pass) {
		const size_t before = safe.size();
		for(custom_object *obj : all) {
			if(obj->refcount() > 1) {
				safe.insert(obj);
			}
		}
		// The objects made safe before the first pass count as its growth.
		if(safe.size() == before && !(pass == 1 && before > 0)) {
			break;
		}
		std::cerr << "PASS " << pass << ": " << safe.size() << " OBJECTS SAFE\n";
		for(reference_record &r : records) {
			if(!r.restored && safe.count(r.owner)) {
				if(r.value) {
					*r.value = variant(r.target);
				} else {
					*r.link = entity_ptr(r.target);
				}
				r.restored = true;
			}
		}
	}

	std::cerr << "RAN GARBAGE COLLECTION IN " << (SDL_GetTicks() - start) << "ms. Releasing "
	          << (all.size() - safe.size()) << "/" << all.size() << " OBJECTS\n";
	records.clear();
	holder.clear();
}

void custom_object::remap_references(copy_map &copies)
{
	remap_link(standing_on_, copies);
	if(rare_) {
		remap_link(rare_->parent, copies);
	}
	for(game_logic::formula_variable_storage *vars : {vars_.get(), tmp_vars_.get()}) {
		if(vars) {
			for(variant &v : vars->values()) {
				remap_value(v, copies);
			}
		}
	}
}

void custom_object::cleanup_references()
{
	standing_on_.reset();
	note_changed();
	if(rare_) {
		rare_->parent.reset();
	}
	for(game_logic::formula_variable_storage *vars : {vars_.get(), tmp_vars_.get()}) {
		if(vars) {
			for(variant &v : vars->values()) {
				v = variant();
			}
		}
	}
}
