// custom_object: the saved object node, read and written.

#include "objects/custom_object.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula.hpp"
#include "formula/formula_variable_storage.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_utils.hpp"
#include "objects/collision_utils.hpp"
#include "objects/custom_object_callable.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_events.hpp"
#include "objects/particle_system.hpp"
#include "scenery/light.hpp"
#include "values/difficulty.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"
#include "values/geometry_values.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

// ---------------------------------------------------------------------------
// The saved object node.

variant vector_to_variant(const std::vector<int> &values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(int n : values) {
		items.emplace_back(n);
	}
	return variant(&items);
}

variant vector_to_variant(const std::vector<decimal> &values)
{
	std::vector<variant> items;
	items.reserve(values.size());
	for(const decimal &d : values) {
		items.emplace_back(d);
	}
	return variant(&items);
}

namespace
{
// Items of a comma-separated text, blanks around them stripped, empty ones
// dropped.
std::vector<std::string> split_items(const std::string &text)
{
	std::vector<std::string> items;
	size_t begin = 0;
	// When begin equals the size, one last empty pass runs and adds nothing; begin then becomes
	// size + 1 and the loop ends. The text "a, ,b" gives "a" and "b".
	while(begin <= text.size()) {
		size_t end = text.find(',', begin);
		if(end == std::string::npos) {
			end = text.size();
		}
		size_t a = begin, b = end;
		// The cast matters because isspace is undefined for negative values, which a plain char
		// above 127 can have.
		while(a < b && std::isspace(static_cast<unsigned char>(text[a]))) {
			++a;
		}
		while(b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) {
			--b;
		}
		if(a < b) {
			items.push_back(text.substr(a, b - a));
		}
		begin = end + 1;
	}
	return items;
}

// split_items gets the same items back only if none is empty, holds a comma, or starts or ends
// with a blank.
std::string join_items(const std::vector<std::string> &items)
{
	std::string text;
	for(const std::string &item : items) {
		if(!text.empty()) {
			text += ",";
		}
		text += item;
	}
	return text;
}

// Gives the tail of an error message, or an empty text when the value carries no source position,
// so callers can append it unconditionally.
std::string node_position(const variant &v)
{
	const variant::debug_info *info = v.get_debug_info();
	return info && info->filename ? " at " + info->message() : std::string();
}

// A schedule of pixels: a list of ints, or a text of comma-separated ints.
std::vector<int> schedule_positions(const variant &v)
{
	if(!v.is_string()) {
		return v.as_list_int();
	}
	std::vector<int> result;
	for(const std::string &item : split_items(v.as_string())) {
		char *end = nullptr;
		// strtol reports overflow only through errno and never clears it, so an old value would
		// make a good number fail. The range test below is for platforms whose long is wider than
		// int. Items are never empty here, so a text without digits leaves end at its first
		// character and is caught too.
		errno = 0;
		const long n = std::strtol(item.c_str(), &end, 10);
		ASSERT_MSG(*end == '\0' && errno == 0 && n >= INT_MIN && n <= INT_MAX, "BAD NUMBER IN OBJECT SCHEDULE: '", item,
		           "'", node_position(v));
		result.push_back(static_cast<int>(n));
	}
	return result;
}

// The raw value of a draw scale: an int, or (for values beyond 32 bits) a
// text of the whole 64-bit number.
decimal draw_scale_from_variant(const variant &v)
{
	if(!v.is_string()) {
		return decimal::from_raw_value(v.as_int());
	}
	const std::string &text = v.as_string();
	char *end = nullptr;
	errno = 0;
	const long long raw = std::strtoll(text.c_str(), &end, 10);
	// The empty text needs its own test: strtoll would return 0 for it with end on the terminator,
	// which looks like a complete number.
	ASSERT_MSG(!text.empty() && *end == '\0' && errno == 0, "BAD draw_scale IN OBJECT NODE: '", text, "'",
	           node_position(v));
	return decimal::from_raw_value(raw);
}

variant draw_scale_to_variant(const decimal &scale)
{
	const int64_t raw = scale.value();
	// Both forms are read back by draw_scale_from_variant. A raw value of 3000000000 is above
	// INT_MAX (2147483647) and becomes the text "3000000000"; 2000000000 stays an int.
	if(raw >= INT_MIN && raw <= INT_MAX) {
		return variant(static_cast<int>(raw));
	}
	return variant(std::to_string(raw));
}

// Reads a dimension text into the strong and weak sets.
void read_dimension_text(const std::string &text, unsigned int *strong, unsigned int *weak)
{
	*strong = *weak = 0;
	for(const std::string &item : split_items(text)) {
		// Adds no bit to either set: alone, it leaves both masks at 0, which is how dimension_text
		// writes an object without named dimensions.
		if(item == "level_only") {
			continue;
		}
		// Reading the first character is valid because split_items drops empty items. With "a" as
		// id 2 and "b" as id 5, the text "a,~b" gives strong 4 and weak 32.
		if(item[0] == '~') {
			*weak |= 1u << get_solid_dimension_id(item.substr(1));
		} else {
			*strong |= 1u << get_solid_dimension_id(item);
		}
	}
}

// Ids set in a mask but never named (types that list no dimensions hold all
// 32) have no text and are left out.
variant dimension_text(unsigned int strong, unsigned int weak)
{
	std::vector<std::string> items;
	const int named = get_num_solid_dimensions();
	for(int id = 0; id != 32 && id < named; ++id) {
		if(strong & (1u << id)) {
			items.push_back(get_solid_dimension_key(id));
		}
		// An id in both masks is written twice, as "a,~a". That is the usual case for a strong
		// dimension, since the weak mask passed in normally includes the strong bits, and reading
		// it back gives the same masks.
		if(weak & (1u << id)) {
			items.push_back("~" + get_solid_dimension_key(id));
		}
	}
	return variant(items.empty() ? std::string("level_only") : join_items(items));
}

variant write_difficulty(int value)
{
	// A value without a name in the table is kept as its plain number.
	const std::string *name = difficulty_table().name_of(value);
	return name ? variant(*name) : variant(value);
}

// The object a "parent" text names: "deserialize('<identity>')" as the
// value writers give it, or a bare identity. The text is parsed, never run
// as a formula, and the identity only looked up among the objects of the
// load.
variant parent_reference(const variant &node_value)
{
	const std::string &text = node_value.as_string();
	std::string identity = text;
	static const std::string PREFIX = "deserialize(";
	// The three extra characters are two quotes and the closing parenthesis, so the opening and
	// closing quote are never the same character. Any text that does not fit this form is taken
	// whole as a bare identity.
	if(text.compare(0, PREFIX.size(), PREFIX) == 0 && text.size() >= PREFIX.size() + 3 && text.back() == ')') {
		const char quote = text[PREFIX.size()];
		const size_t close = text.size() - 2;
		ASSERT_MSG((quote == '\'' || quote == '"') && text[close] == quote, "BAD parent IN OBJECT NODE: '", text, "'",
		           node_position(node_value));
		// For deserialize('ab') the prefix is 12 characters long and the text 17, so close is 15
		// and the identity is the 15 - 12 - 1 = 2 characters from index 13.
		identity = text.substr(PREFIX.size() + 1, close - PREFIX.size() - 1);
	}
	variant::serialized_address address = 0;
	ASSERT_MSG(game_logic::parse_serialization_identity(identity, &address), "BAD parent IN OBJECT NODE: '", text, "'",
	           node_position(node_value));
	return variant::from_serialized_address(address);
}
} // namespace

// Needs type_, vars_ and frame_name_ to be set already, since the steps below use them without
// making them.
void custom_object::read_saved_node(const variant &node)
{
	// Steps up to "variations" take their defaults from the type the node
	// names; later ones from the varied type.
	if(!type_->respawns()) {
		// A type that does not respawn overrides any value set earlier. save_motion matches this
		// by writing the key only for types that do respawn.
		respawn_ = false;
	}
	if(node.has_key("platform_area")) {
		set_platform_area(rect_from_variant(node["platform_area"]));
	}
	read_saved_schedule(node);
	read_saved_areas(node);
	if(node.has_key("variations")) {
		set_variations(split_items(node["variations"].as_string()));
	}
	read_saved_parallax(node);
	set_min_difficulty(difficulty_from_variant(node["min_difficulty"]));
	set_max_difficulty(difficulty_from_variant(node["max_difficulty"]));
	vars_->read(node["vars"]);
	read_saved_dimensions(node);
	read_saved_look(node);

	// frame_ points to a frame handed out by type_, so it is looked up after the variations have
	// settled the type, and the rectangles are recalculated only once it is in place.
	frame_ = &type_->get_frame(frame_name_);
	recalculate_rects();
	init_event_handlers(type_->callable_definition(), node, event_handlers_);
	// A stored answer to whether an interact handler exists, so it has to be taken after the
	// handlers have been read.
	can_interact_with_ = get_event_handler(OBJECT_EVENT_INTERACT) != nullptr;
	read_saved_attachments(node);
}

void custom_object::read_saved_schedule(const variant &node)
{
	const variant x_schedule = node["x_schedule"], y_schedule = node["y_schedule"];
	const variant rotation_schedule = node["rotation_schedule"];
	// The schedule record is made only for a track that is present; an object with none of the
	// three keys gets no record from here.
	if(!x_schedule.is_null()) {
		ensure_position_schedule().x_pos = schedule_positions(x_schedule);
	}
	if(!y_schedule.is_null()) {
		ensure_position_schedule().y_pos = schedule_positions(y_schedule);
	}
	if(!rotation_schedule.is_null()) {
		ensure_position_schedule().rotation = rotation_schedule.as_list_decimal();
	}
	// Speed, base cycle and expiry do not create a schedule by themselves. A missing number keeps
	// the value the record already has, and expiry can only be switched on here, never off.
	if(position_schedule_) {
		position_schedule_->speed = node["schedule_speed"].as_int(position_schedule_->speed);
		position_schedule_->base_cycle = node["schedule_base_cycle"].as_int(position_schedule_->base_cycle);
		if(node["schedule_expires"].as_bool()) {
			position_schedule_->expires = true;
		}
	}
}

void custom_object::read_saved_areas(const variant &node)
{
	// Each key is tested before rare() is called, because that call makes the extra record for an
	// object that has none yet.
	if(node.has_key("draw_area")) {
		// This area is stored as a text, unlike the activation and clip areas, which go through
		// rect_from_variant. save_areas_and_effects writes the same two forms, so the two sides
		// must change together.
		rare().draw_area.reset(new rect(node["draw_area"].as_string()));
	}
	if(node.has_key("draw_scale")) {
		rare().draw_scale.reset(new decimal(draw_scale_from_variant(node["draw_scale"])));
	}
	if(node.has_key("activation_area")) {
		rare().activation_area.reset(new rect(rect_from_variant(node["activation_area"])));
	}
	if(node.has_key("clip_area")) {
		rare().clip_area.reset(new rect(rect_from_variant(node["clip_area"])));
	}
}

void custom_object::read_saved_parallax(const variant &node)
{
	const std::pair<int, int> type_parallax =
	    type_->parallax_scale_millis() ? *type_->parallax_scale_millis() : std::pair<int, int>(1000, 1000);
	// One key is enough to give the object its own scale, with the other axis taken from the type.
	// With only parallax_scale_x at 500 and a type without a scale, the result is (500, 1000).
	if(node.has_key("parallax_scale_x") || node.has_key("parallax_scale_y")) {
		parallax_scale_millis_.reset(new std::pair<int, int>(node["parallax_scale_x"].as_int(type_parallax.first),
		                                                     node["parallax_scale_y"].as_int(type_parallax.second)));
	} else {
		// With neither key the object gets a copy of the type's scale, or a null pointer if the
		// type has none, replacing whatever was there before.
		parallax_scale_millis_.reset(type_->parallax_scale_millis() ? new std::pair<int, int>(type_parallax) : nullptr);
	}
}

void custom_object::read_saved_dimensions(const variant &node)
{
	// The type's masks are the defaults. A key in the node replaces the strong and the weak mask
	// together, as read_dimension_text clears both first.
	unsigned int solid = type_->solid_dimensions(), weak_solid = type_->weak_solid_dimensions();
	unsigned int collide = type_->collide_dimensions(), weak_collide = type_->weak_collide_dimensions();
	if(node.has_key("solid_dimensions")) {
		read_dimension_text(node["solid_dimensions"].as_string(), &solid, &weak_solid);
	}
	if(node.has_key("collide_dimensions")) {
		read_dimension_text(node["collide_dimensions"].as_string(), &collide, &weak_collide);
	}
	// The second mask is the union, so every strong dimension counts as weak too: strong 4 and
	// weak 32 are stored as 4 and 36. save_type_overrides compares against the same union.
	set_solid_dimensions(solid, solid | weak_solid);
	set_collide_dimensions(collide, collide | weak_collide);
}

void custom_object::read_saved_look(const variant &node)
{
	const variant tags = node["tags"];
	// Without the key tags_ stays as it was, which is what save_scripts relies on when it leaves
	// out tags equal to the type's.
	if(!tags.is_null()) {
		tags_ = new game_logic::map_formula_callable(tags);
	}
	if(node.has_key("draw_color")) {
		rare().draw_color.reset(new graphics::color_transform(node["draw_color"]));
	}
	if(node.has_key("label")) {
		set_label(node["label"].as_string());
	} else {
		set_random_label();
	}
}

void custom_object::read_saved_attachments(const variant &node)
{
	const variant text = node["text"];
	if(!text.is_null()) {
		set_text(text["text"].as_string(), text["font"].as_string(), text["size"].as_int(2), text["align"].as_int(-1));
	}
	if(node.has_key("particles")) {
		for(const std::string &name : split_items(node["particles"].as_string())) {
			// Only the key of a particle system is saved, so it has to serve as both arguments
			// here.
			add_particle_system(name, name);
		}
	}
	for(const variant &doc : node["lights"].as_list()) {
		// A null result is skipped, so the list of lights holds no null pointers from the node.
		if(const light_ptr l = light::create_light(*this, doc)) {
			rare().lights.push_back(l);
		}
	}
	if(node.has_key("parent")) {
		// Only a reference by serialized address is stored at this point, as the parent may not
		// have been read yet.
		rare().parent_pending = parent_reference(node["parent"]);
	}
	if(node.has_key("attached_objects")) {
		// Resolved in place when the load's read scope ends, so an object
		// later in the document is found too.
		for(const std::string &item : split_items(node["attached_objects"].as_string())) {
			variant::serialized_address address = 0;
			// An item that is no valid identity is skipped without a message, whereas
			// parent_reference asserts on a bad parent.
			if(game_logic::parse_serialization_identity(item, &address)) {
				rare().attached_pending.push_back(variant::from_serialized_address(address));
			}
		}
	}
	std::vector<int> offsets =
	    node.has_key("platform_offsets") ? node["platform_offsets"].as_list_int() : type_->platform_offsets();
	// Empty offsets alone are no reason to make the extra record. If the record exists, though, it
	// is assigned even an empty list, so that offsets set earlier do not survive.
	if(rare_ || !offsets.empty()) {
		rare().platform_offsets = std::move(offsets);
	}
}

custom_object::position_schedule &custom_object::ensure_position_schedule()
{
	if(!position_schedule_) {
		position_schedule_.reset(new position_schedule);
	}
	return *position_schedule_;
}

// Many values are written only where they differ from the type or from a fixed default, and the
// reader fills in the rest. A default changed on one side must therefore be changed on the other.
variant custom_object::write() const
{
	// Identities are numbers of one write: a write outside a save numbers
	// its own references.
	std::unique_ptr<game_logic::pml_formula_callable_serialization_scope> own_scope;
	if(!game_logic::pml_formula_callable_serialization_scope::is_active()) {
		// The scope is held by a local of the whole method, so every step below and the final
		// build share one numbering. Inside a save the pointer stays null and the numbers of the
		// active scope are used.
		own_scope.reset(new game_logic::pml_formula_callable_serialization_scope);
	}
	variant_map_builder node;
	// Yields a reference whether or not the object has the extra record, so the steps read its
	// members without a test and this const method makes no record.
	const rare_state &rare = rare_or_none();
	save_placement(node);
	save_position_schedule(node);
	save_look(node, rare);
	save_motion(node);
	save_type_overrides(node);
	save_frame_state(node);
	save_scripts(node, rare);
	save_areas_and_effects(node, rare);
	save_parent_and_limits(node, rare);
	return node.build();
}

void custom_object::save_placement(variant_map_builder &node) const
{
	// This is the identity by which the "parent" and "attached_objects" of other nodes refer to
	// this object, so it must come from the same scope as theirs.
	node.add("_addr", variant(game_logic::serialization_identity(this)));
	if(created_) {
		node.add("created", variant(1));
	}
	const std::pair<int, int> type_parallax =
	    type_->parallax_scale_millis() ? *type_->parallax_scale_millis() : std::pair<int, int>(1000, 1000);
	// Both axes are written even if only one differs from the type.
	if(parallax_scale_millis_ && *parallax_scale_millis_ != type_parallax) {
		node.add("parallax_scale_x", variant(parallax_scale_millis_->first));
		node.add("parallax_scale_y", variant(parallax_scale_millis_->second));
	}
	if(platform_area()) {
		node.add("platform_area", rect_to_variant(*platform_area()));
	}
	if(always_active_) {
		node.add("always_active", variant(1));
	}
	if(activation_border_ != base_type_->activation_border()) {
		node.add("activation_border", variant(activation_border_));
	}
}

void custom_object::save_position_schedule(variant_map_builder &node) const
{
	if(!position_schedule_) {
		return;
	}
	node.add("schedule_speed", variant(position_schedule_->speed));
	if(!position_schedule_->x_pos.empty()) {
		node.add("x_schedule", vector_to_variant(position_schedule_->x_pos));
	}
	if(!position_schedule_->y_pos.empty()) {
		node.add("y_schedule", vector_to_variant(position_schedule_->y_pos));
	}
	if(!position_schedule_->rotation.empty()) {
		node.add("rotation_schedule", vector_to_variant(position_schedule_->rotation));
	}
	if(position_schedule_->base_cycle != 0) {
		node.add("schedule_base_cycle", variant(position_schedule_->base_cycle));
	}
	if(position_schedule_->expires) {
		node.add("schedule_expires", variant(1));
	}
}

void custom_object::save_look(variant_map_builder &node, const rare_state &rare) const
{
	if(!attached_objects().empty()) {
		std::vector<std::string> ids;
		for(const entity_ptr &e : attached_objects()) {
			// Identities rather than the objects themselves go into the node: each attached object
			// is found again through the "_addr" of its own node.
			ids.push_back(game_logic::serialization_identity(e.get()));
		}
		node.add("attached_objects", variant(join_items(ids)));
	}
	if(!rare.current_variations.empty()) {
		node.add("variations", variant(join_items(rare.current_variations)));
	}
	if(own_draw_color()) {
		node.add("draw_color", own_draw_color()->write());
	}
	if(!label().empty()) {
		node.add("label", variant(label()));
	}
	if(cycle_ != 0) {
		node.add("cycle", variant(cycle_));
	}
	// The name "default" is implied by a missing key.
	if(frame_name_ != "default") {
		node.add("current_frame", variant(frame_name_));
	}
}

void custom_object::save_motion(variant_map_builder &node) const
{
	node.add("custom", variant("yes"));
	node.add("type", variant(type_->id()));
	// Positions are saved in whole pixels; the hundredths that centi_x() and centi_y() carry do
	// not go into the node.
	node.add("x", variant(x()));
	node.add("y", variant(y()));
	node.add("velocity_x", variant(velocity_x_));
	node.add("velocity_y", variant(velocity_y_));
	// The reader defaults these to 0 and respawn to the type's.
	if(accel_x_ != 0) {
		node.add("accel_x", variant(accel_x_));
	}
	if(accel_y_ != 0) {
		node.add("accel_y", variant(accel_y_));
	}
	if(gravity_shift_ != 0) {
		node.add("gravity_shift", variant(gravity_shift_));
	}
	if(!respawn_ && type_->respawns()) {
		node.add("respawn", variant(0));
	}
	if(platform_motion_x() != 0) {
		node.add("platform_motion_x", variant(platform_motion_x()));
	}
}

void custom_object::save_type_overrides(variant_map_builder &node) const
{
	// Compared with type_ rather than base_type_, because read_saved_dimensions takes its defaults
	// from the type after the variations are applied. The weak side is compared with the union of
	// both type masks, the form in which the object holds it.
	if(solid_dimensions() != type_->solid_dimensions() ||
	   weak_solid_dimensions() != (type_->solid_dimensions() | type_->weak_solid_dimensions())) {
		node.add("solid_dimensions", dimension_text(solid_dimensions(), weak_solid_dimensions()));
	}
	if(collide_dimensions() != type_->collide_dimensions() ||
	   weak_collide_dimensions() != (type_->collide_dimensions() | type_->weak_collide_dimensions())) {
		node.add("collide_dimensions", dimension_text(collide_dimensions(), weak_collide_dimensions()));
	}
	if(hitpoints_ != base_type_->hitpoints() || max_hitpoints_ != 0) {
		node.add("hitpoints", variant(hitpoints_));
		// max_hitpoints_ is a difference from the base type's hitpoints, while the node holds the
		// total: a base of 5 and a difference of 2 are written as 7. The two keys are written
		// together even if only one value differs.
		node.add("max_hitpoints", variant(base_type_->hitpoints() + max_hitpoints_));
	}
	if(zorder_ != base_type_->zorder()) {
		node.add("zorder", variant(zorder_));
	}
	if(zsub_order_ != base_type_->zsub_order()) {
		node.add("zsub_order", variant(zsub_order_));
	}
}

void custom_object::save_frame_state(variant_map_builder &node) const
{
	node.add("face_right", variant(face_right() ? 1 : 0));
	if(upside_down()) {
		node.add("upside_down", variant(1));
	}
	node.add("time_in_frame", variant(time_in_frame_));
	if(time_in_frame_delta_ != 1) {
		node.add("time_in_frame_delta", variant(time_in_frame_delta_));
	}
	if(has_feet_ != base_type_->has_feet()) {
		node.add("has_feet", variant(has_feet_ ? 1 : 0));
	}
	// A negative group means the object belongs to none, while 0 is a real group and is written.
	if(group() >= 0) {
		node.add("group", variant(group()));
	}
}

void custom_object::save_scripts(variant_map_builder &node, const rare_state &rare) const
{
	// The index in event_handlers_ is the event's id, from which the key is built. Empty slots get
	// no key.
	for(size_t id = 0; id != event_handlers_.size(); ++id) {
		if(event_handlers_[id]) {
			node.add("on_" + object_event_name_from_id(static_cast<int>(id)), event_handlers_[id]->str_var());
		}
	}
	// The comparison is by content, so variables that were changed and then set back to the type's
	// values are left out again.
	if(!vars_->equal_to(type_->variables())) {
		node.add("vars", vars_->write());
	}
	if(tags_ && tags_->values() != type_->tags()) {
		node.add("tags", tags_->write());
	}
	// The value is null unless the object was saved with its own type, so the test for a map keeps
	// the key out of ordinary nodes.
	if(rare.custom_type.is_map()) {
		node.add("custom_type", rare.custom_type);
	}
	if(rare.text) {
		variant_map_builder text;
		text.add("text", variant(rare.text->text));
		// The font may be null, in which case there is no id to write and the key is left out.
		if(rare.text->font) {
			text.add("font", variant(rare.text->font->id()));
		}
		text.add("size", variant(rare.text->size));
		text.add("align", variant(rare.text->align));
		node.add("text", text.build());
	}
}

void custom_object::save_areas_and_effects(variant_map_builder &node, const rare_state &rare) const
{
	if(draw_area()) {
		node.add("draw_area", variant(draw_area()->to_string()));
	}
	if(draw_scale()) {
		node.add("draw_scale", draw_scale_to_variant(*draw_scale()));
	}
	if(activation_area()) {
		node.add("activation_area", rect_to_variant(*activation_area()));
	}
	if(clip_area()) {
		node.add("clip_area", rect_to_variant(*clip_area()));
	}
	std::vector<std::string> saved_particles;
	// The map is sorted by key, so the same set of systems gives the same text in each write.
	// Their running state is not saved; reading adds them anew by name.
	for(const auto &item : rare.particle_systems) {
		if(item.second->should_save()) {
			saved_particles.push_back(item.first);
		}
	}
	if(!saved_particles.empty()) {
		node.add("particles", variant(join_items(saved_particles)));
	}
	for(const light_ptr &l : lights()) {
		// Each light is added under the same key, which read_saved_attachments takes as a list.
		node.add("lights", l->write());
	}
}

void custom_object::save_parent_and_limits(variant_map_builder &node, const rare_state &rare) const
{
	if(rare.parent) {
		std::string text;
		// Gives the text that parent_reference parses, so a change to either form has to be made
		// in both.
		variant(rare.parent.get()).serialize_to_string(text);
		node.add("parent", variant(text));
	}
	if(!rare.parent_pivot.empty()) {
		node.add("pivot", variant(rare.parent_pivot));
	}
	// -1 is the value of a record in which no limit was set. The test reads the number itself, so
	// a limit of 0 is still written.
	if(rare.min_difficulty != -1) {
		node.add("min_difficulty", write_difficulty(rare.min_difficulty));
	}
	if(rare.max_difficulty != -1) {
		node.add("max_difficulty", write_difficulty(rare.max_difficulty));
	}
	if(!platform_offsets().empty()) {
		node.add("platform_offsets", vector_to_variant(platform_offsets()));
	}
	if(use_absolute_screen_coordinates_ != base_type_->use_absolute_screen_coordinates()) {
		node.add("use_absolute_screen_coordinates", variant(use_absolute_screen_coordinates_ ? 1 : 0));
	}
}
