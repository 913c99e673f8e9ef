#pragma once
// custom_object_type: the immutable description shared by every object of
// one type, built from the type's document after its prototypes are merged
// in.
//
// Types are held through shared pointers to const, so a type replaced by a
// reload lives on until its last object lets go. Nothing changes a type after
// construction.
//
// Documents of prototypes are found only through prototype_file_paths(), a
// map from "<prototype id>.cfg" to the file's path that the type registry
// fills from the module directories; no path is ever built from an id.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formula/formula_callable_definition.hpp"
#include "formula/formula_variable_storage.hpp"
#include "formula/function_symbol_table.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/frame.hpp"
#include "objects/particle_system.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

class custom_object_type;
typedef std::shared_ptr<custom_object_type> custom_object_type_ptr;
typedef std::shared_ptr<const custom_object_type> const_custom_object_type_ptr;

typedef std::shared_ptr<frame> frame_ptr;

// Compiles the "on_<event>" handlers of a document into `handlers`, indexed
// by event id (a new event name gets a new id; the list grows with nulls to
// cover it), with `symbols` (null: the object function table) against `def`.
// A handler whose text equals the one at its id in `base_handlers` reuses
// that compiled formula.
void init_event_handlers(const game_logic::formula_callable_definition &def, const variant &node,
                         std::vector<game_logic::const_formula_ptr> &handlers,
                         game_logic::function_symbol_table *symbols = nullptr,
                         const std::vector<game_logic::const_formula_ptr> *base_handlers = nullptr);

class custom_object_type
{
public:
	// A property of the type: a constant, or a getter with an optional
	// setter. A getter that folds into a constant is stored as the constant.
	struct property_entry {
		// Null when the value is constant or there is no getter.
		game_logic::const_formula_ptr getter;
		// Null when the property cannot be written.
		game_logic::const_formula_ptr setter;
		// Null unless the property is a constant.
		std::shared_ptr<const variant> const_value;
	};

	// Stands in a handler text for the prototype's handler of the same key.
	static const char *const PROTO_MARKER;

	// "<prototype id>.cfg" (module-qualified names allowed) to the path of
	// the document.
	static std::map<std::string, std::string> &prototype_file_paths();

	// The document with its prototypes merged in, recursively; a node
	// without "prototype" comes back unchanged. When `proto_paths` is given,
	// the path of every prototype document read is appended, a prototype
	// before its own prototypes. The given node is never changed.
	static variant merge_prototype(variant node, std::vector<std::string> *proto_paths = nullptr);

	// --- The registry: types by id across the module stack. ---
	//
	// A type id names the document "<id>.cfg" anywhere under the objects
	// directory of a module; "mod:id" names that module's copy. Types loaded
	// through get() are cached under the id without its module prefix, so
	// "mod:x" and "x" share one entry and the first request decides which
	// module's document is read. A load that fails caches nothing, so the
	// next get() of the id tries again. Main thread only.

	// "data/compiled/objects" while compiled documents are read, else
	// "data/objects".
	static const std::string &object_file_dir();
	// Whether a file name is an object document's: it ends in ".cfg".
	static bool is_object_file_name(const std::string &name);
	// "<module abbreviation>:<file name>" to path, for every file under the
	// objects directory of every module, subdirectories included.
	static std::map<std::string, std::string> &object_file_paths();
	// The prototype documents merged into each cached id, in merge order.
	static std::map<std::string, std::vector<std::string>> &object_prototype_paths();

	// The cached type, loaded on first use. "a.b" is the type b nested in
	// a, "a.b.c" the type c nested in that; null only when such a nested
	// type does not exist.
	static const_custom_object_type_ptr get(const std::string &id);
	// get(), failing an assertion where it gives null.
	static const_custom_object_type_ptr get_or_die(const std::string &id);
	// What a run on compiled documents meets, outside a recovery scope, when
	// an object has no compiled document: a set-up that lacks the compiled
	// data, not a fault in the game, so the program ends with the message
	// and a failure status rather than a crash.
	struct missing_compiled_object {
		std::string message;
	};
	// A freshly loaded type; the cache is neither read nor filled. An id
	// with no document fails an assertion naming the file looked for (or
	// throws missing_compiled_object, see above).
	static const_custom_object_type_ptr create(const std::string &id);
	// create(), reusing the unchanged nested types of `old_type`.
	static const_custom_object_type_ptr recreate(const std::string &id, const custom_object_type *old_type);
	// The path of "<id>.cfg" through the module stack, or null.
	static const std::string *get_object_path(const std::string &file_key);
	// Every object document of every module as a module-prefixed id, read
	// from the directories afresh.
	static std::vector<std::string> get_all_ids();
	// get() of every id of get_all_ids().
	static std::vector<const_custom_object_type_ptr> get_all();
	static void load_file_paths();
	// Empties the cache and both path maps.
	static void invalidate_all_objects();
	// After the module stack changed: the maps are built again.
	static void reload_file_paths();
	static void invalidate_object(const std::string &id);

	// --- Reloading: types follow their documents while the game runs. ---
	//
	// A reload rebuilds the cached type, moves every live object of it (and
	// of each of its nested types that changed, at any depth) onto the new
	// type, and only then replaces the cache entry. A rebuild or an object
	// that cannot take the new type fails the whole reload: the old type
	// stays cached and no object is touched.

	// Reloads the cached type of the id (module prefix ignored); an id not
	// cached fails an assertion. Failures are thrown as
	// validation_failure_exception, never fatal.
	static void reload_object(const std::string &id);
	// Puts the text in place of the file's for every later read, then
	// reloads, in id order, each cached type whose document is that file or
	// merged it as a prototype. Every affected type is tried; the failures
	// are reported together in one assertion at the end.
	static void set_file_contents(const std::string &path, const std::string &contents);
	// Once a frame, after the file watcher dispatched: watches the documents
	// of newly cached types and reloads the types whose document changed. A
	// failed reload is tried again at every later call. Costs two O(1) tests
	// when nothing changed and no type was added. Returns the reloads done.
	static int reload_changed_types();
	// Completed reloads since start; only grows.
	static int num_object_reloads();
	// The file watcher's handler for a type's document.
	static void on_file_changed(const std::string &path);

	// --- The editor's palette, from "editor_cache.cfg" in the user data
	// directory. An entry is reused while neither the type's document nor
	// any of its prototypes is newer than recorded. ---
	struct editor_summary {
		std::string category;
		std::string help;
		// The document node of the type's first animation.
		variant first_frame;
	};
	// Every type whose "editor_info" has a category, by id. Rewrites the
	// cache file when its contents changed.
	static std::map<std::string, editor_summary> get_all_editor_info();

	// --- Variations: named formulas that edit a copy of the document. ---

	// The type derived by applying the variations in order, built once per
	// list (a, b and b, a are two types) and kept by this type. Fails an
	// assertion when this type has no variations or a name is unknown.
	const_custom_object_type_ptr get_variation(const std::vector<std::string> &names) const;
	// Builds the single variations that the document's "load_variations"
	// names, so that objects switching to them later find them built.
	void load_variations() const;

	// The factory made from the particle system node of that id, built on
	// first use; an unknown id fails as get_particle_system_factory does.
	const_particle_system_factory_ptr particle_system_factory_for(const std::string &id) const;

	// `node` is a merged document. `base_type` is given only when a variation
	// is derived; `old_type` is the previous version during a reload, whose
	// unchanged nested types are reused.
	custom_object_type(variant node, const custom_object_type *base_type = nullptr,
	                   const custom_object_type *old_type = nullptr);
	custom_object_type(const custom_object_type &) = delete;
	custom_object_type &operator=(const custom_object_type &) = delete;

	const custom_object_callable &callable_definition() const { return callable_definition_; }
	const std::string &id() const { return id_; }
	int hitpoints() const { return hitpoints_; }
	int timer_frequency() const { return timer_frequency_; }

	// Animation id to its frames ("duplicates" lists one frame n times).
	const std::map<std::string, std::vector<frame_ptr>> &frames() const { return frames_; }
	// A frame of the animation; an animation listed several times gives one
	// of its frames at random (from the game's seeded generator, so that
	// lock-step peers choose alike). A missing "normal" is the default
	// frame; any other missing animation fails an assertion.
	const frame &get_frame(const std::string &animation) const;
	const frame &default_frame() const { return *default_frame_; }
	// The animation ids as strings, in id order.
	const variant &available_frames() const { return available_frames_; }

	// Thousandths; null when the document gives neither parallax key.
	const std::shared_ptr<const std::pair<int, int>> &parallax_scale_millis() const { return parallax_scale_millis_; }
	int zorder() const { return zorder_; }
	int zsub_order() const { return zsub_order_; }
	bool is_human() const { return is_human_; }
	bool goes_inactive_only_when_standing() const { return goes_inactive_only_when_standing_; }
	bool dies_on_inactive() const { return dies_on_inactive_; }
	bool always_active() const { return always_active_; }
	bool body_harmful() const { return body_harmful_; }
	bool body_passthrough() const { return body_passthrough_; }
	bool ignore_collide() const { return ignore_collide_; }
	bool object_level_collisions() const { return object_level_collisions_; }
	int surface_friction() const { return surface_friction_; }
	int surface_traction() const { return surface_traction_; }
	int friction() const { return friction_; }
	int traction() const { return traction_; }
	int traction_in_air() const { return traction_in_air_; }
	int traction_in_water() const { return traction_in_water_; }
	int mass() const { return mass_; }
	bool respawns() const { return respawns_; }
	bool affected_by_currents() const { return affected_by_currents_; }
	const std::map<std::string, variant> &children() const { return children_; }
	// The merged document, kept only where a later comparison needs it.
	const variant &node() const { return node_; }
	// Particle system nodes by id, as written; their factories are built
	// from them when the type loads.
	const std::map<std::string, variant> &particle_factories() const { return particle_factories_; }
	bool is_vehicle() const { return is_vehicle_; }
	int passenger_x() const { return passenger_x_; }
	int passenger_y() const { return passenger_y_; }
	int feet_width() const { return feet_width_; }
	bool use_image_for_collisions() const { return use_image_for_collisions_; }
	bool static_object() const { return static_object_; }
	bool collides_with_level() const { return collides_with_level_; }
	bool has_feet() const { return has_feet_; }
	bool use_absolute_screen_coordinates() const { return use_absolute_screen_coordinates_; }
	bool adjust_feet_on_animation_change() const { return adjust_feet_on_animation_change_; }
	int teleport_offset_x() const { return teleport_offset_x_; }
	int teleport_offset_y() const { return teleport_offset_y_; }
	bool no_move_to_standing() const { return no_move_to_standing_; }
	bool reverse_global_vertical_zordering() const { return reverse_global_vertical_zordering_; }
	bool serializable() const { return serializable_; }
	const const_solid_info_ptr &solid() const { return solid_; }
	const const_solid_info_ptr &platform() const { return platform_; }
	bool solid_platform() const { return solid_platform_; }
	bool has_solid() const { return has_solid_; }
	// One bit per solid dimension id (modulo 32).
	unsigned int solid_dimensions() const { return solid_dimensions_; }
	unsigned int collide_dimensions() const { return collide_dimensions_; }
	unsigned int weak_solid_dimensions() const { return weak_solid_dimensions_; }
	unsigned int weak_collide_dimensions() const { return weak_collide_dimensions_; }
	int activation_border() const { return activation_border_; }
	// The editor information built from "editor_info"; null when absent.
	const const_editor_entity_info_ptr &editor_info() const { return editor_info_; }
	// Nested types by their own id (their id() is "<this id>.<own id>").
	const std::map<std::string, const_custom_object_type_ptr> &sub_objects() const { return sub_objects_; }
	// The nested type of that own id, or null.
	const_custom_object_type_ptr get_sub_object(const std::string &id) const;
	// The particle system node of that id; an unknown id fails an assertion.
	const variant &get_particle_system_factory(const std::string &id) const;
	// The type's handler of an object event id; null for none, also for an
	// id outside the table.
	const game_logic::const_formula_ptr &get_event_handler(int event) const
	{
		static const game_logic::const_formula_ptr none;
		return event >= 0 && static_cast<size_t>(event) < event_handlers_.size() ? event_handlers_[event] : none;
	}
	bool editor_force_standing() const { return editor_force_standing_; }
	bool hidden_in_game() const { return hidden_in_game_; }
	const std::vector<int> &platform_offsets() const { return platform_offsets_; }

	// Initial values of the objects' variables and temporary variables.
	const std::map<std::string, variant> &variables() const { return variables_; }
	const std::map<std::string, variant> &tmp_variables() const { return tmp_variables_; }
	// Storages holding those, for new objects to start as copies of: the
	// copies share one name table.
	const game_logic::formula_variable_storage &initial_vars() const { return *initial_vars_; }
	const game_logic::formula_variable_storage &initial_tmp_vars() const { return *initial_tmp_vars_; }
	// "consts" as written; never null.
	const game_logic::map_formula_callable_ptr &consts() const { return consts_; }
	// Tag name to 1.
	const std::map<std::string, variant> &tags() const { return tags_; }
	const std::map<std::string, property_entry> &properties() const { return properties_; }
	// The property of slot slot_properties_base() + i is slot_properties()[i].
	const std::vector<property_entry> &slot_properties() const { return slot_properties_; }
	int slot_properties_base() const { return slot_properties_base_; }
	const std::map<std::string, game_logic::const_formula_ptr> &variations() const { return variations_; }
	const game_logic::const_formula_ptr &next_animation_formula() const { return next_animation_formula_; }
	// Indexed by event id; entries may be null.
	const std::vector<game_logic::const_formula_ptr> &event_handlers() const { return event_handlers_; }
	// What the type's formulas compile with: its own functions (which fall
	// back on the object function table), else the object function table.
	game_logic::function_symbol_table *get_function_symbols() const;

private:
	// `id_prefix` is the id of the type that nests this one, "" for none.
	custom_object_type(variant node, const custom_object_type *base_type, const custom_object_type *old_type,
	                   const std::string &id_prefix);
	// The steps of the constructor, in its order.
	// The solid, collide and weak solid dimensions the shapes give.
	void read_dimension_defaults(const variant &node);
	// The activation border, the editor's flags and information, platform
	// offsets; the sounds to preload are loaded.
	void read_editor_settings(const variant &node);
	// The animations by id (with their duplicates), the default frame, the
	// list of animation names and the mass.
	void read_frames(const variant &node);
	// Child documents, the next animation formula, the particle system
	// factories (each built now).
	void read_children_and_particles(const variant &node);
	// The nested types, each merged with its prototypes; one unchanged
	// since old_type was built is that one's.
	void read_nested_types(const variant &node, const custom_object_type *old_type);
	// The script side: variables, constants, tags, properties, variations,
	// functions and event handlers. `reuse_base` when the base type's
	// compiled functions and handlers serve this type too.
	void init_script_bindings(const variant &node, const custom_object_type *base_type, bool reuse_base);

	custom_object_callable callable_definition_;
	std::string id_;
	int hitpoints_;
	int timer_frequency_;
	std::map<std::string, std::vector<frame_ptr>> frames_;
	variant available_frames_;
	frame_ptr default_frame_;
	game_logic::const_formula_ptr next_animation_formula_;
	std::vector<game_logic::const_formula_ptr> event_handlers_;
	std::shared_ptr<game_logic::function_symbol_table> function_symbols_;
	std::shared_ptr<const std::pair<int, int>> parallax_scale_millis_;
	int zorder_, zsub_order_;
	bool is_human_, goes_inactive_only_when_standing_, dies_on_inactive_, always_active_, body_harmful_,
	    body_passthrough_, ignore_collide_, object_level_collisions_;
	int surface_friction_, surface_traction_, friction_, traction_, traction_in_air_, traction_in_water_;
	int mass_;
	bool respawns_, affected_by_currents_;
	std::map<std::string, variant> children_;
	variant node_;
	std::map<std::string, variant> particle_factories_;
	bool is_vehicle_;
	int passenger_x_, passenger_y_, feet_width_;
	bool use_image_for_collisions_, static_object_, collides_with_level_, has_feet_, use_absolute_screen_coordinates_,
	    adjust_feet_on_animation_change_;
	std::map<std::string, variant> variables_, tmp_variables_;
	game_logic::const_formula_variable_storage_ptr initial_vars_, initial_tmp_vars_;
	game_logic::map_formula_callable_ptr consts_;
	std::map<std::string, variant> tags_;
	std::map<std::string, property_entry> properties_;
	std::vector<property_entry> slot_properties_;
	int slot_properties_base_ = -1;
	int teleport_offset_x_, teleport_offset_y_;
	bool no_move_to_standing_, reverse_global_vertical_zordering_, serializable_;
	const_solid_info_ptr solid_;
	const_solid_info_ptr platform_;
	bool solid_platform_;
	bool has_solid_;
	unsigned int solid_dimensions_, collide_dimensions_, weak_solid_dimensions_, weak_collide_dimensions_;
	int activation_border_;
	std::map<std::string, game_logic::const_formula_ptr> variations_;
	const_editor_entity_info_ptr editor_info_;
	std::map<std::string, const_custom_object_type_ptr> sub_objects_;
	// Derived types by their list of variation names; filled on request.
	mutable std::map<std::vector<std::string>, const_custom_object_type_ptr> variations_cache_;
	mutable std::map<std::string, const_particle_system_factory_ptr> built_particle_factories_;
	bool editor_force_standing_, hidden_in_game_;
	std::vector<int> platform_offsets_;
};
