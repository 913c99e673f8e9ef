// The level as scripts see it: its values by slot and by name, the values
// scripts may set, and the commands they give it.

#include "level/level.hpp"

#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_callable_definition.hpp"
#include "graphics/raster.hpp"
#include "level/hex_layer.hpp"
#include "level/screen_position.hpp"
#include "object_functions/gui_algorithm.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A name's place here is its slot number, which get_value_by_slot switches on: "cycle" is 0 and
// "music_volume" is 14. A name added, removed or moved needs the same change in the cases there.
const std::string LEVEL_SLOT_NAMES[] = {"cycle",        "player", "in_dialog", "local_player", "num_active",
                                        "active_chars", "chars",  "players",   "in_editor",    "zoom",
                                        "focus",        "gui",    "id",        "dimensions",   "music_volume"};
const int NUM_LEVEL_SLOTS = int(sizeof(LEVEL_SLOT_NAMES) / sizeof(LEVEL_SLOT_NAMES[0]));

// Keeps the order of the objects and any duplicates. Unlike object_or_null, it makes no separate
// case for an empty reference.
variant object_list(const std::vector<entity_ptr> &objects)
{
	std::vector<variant> v;
	v.reserve(objects.size());
	for(const entity_ptr &e : objects) {
		v.push_back(variant(e.get()));
	}
	return variant(&v);
}

variant object_or_null(const entity_ptr &e)
{
	return e ? variant(e.get()) : variant();
}

// The entities of a list value, in order; other elements are skipped.
std::vector<entity_ptr> entities_of(const variant &list)
{
	std::vector<entity_ptr> out;
	for(const variant &v : list.as_list()) {
		if(v.is_callable()) {
			// The cast leaves out callables that are not level objects. The const has to go
			// because entity_ptr holds a changeable object.
			if(entity *e = dynamic_cast<entity *>(const_cast<game_logic::formula_callable *>(v.as_callable()))) {
				out.push_back(entity_ptr(e));
			}
		}
	}
	return out;
}
} // namespace

const game_logic::formula_callable_definition &level::get_formula_definition()
{
	// Built on the first call from the same names as the slots, so the definition numbers them as
	// get_value_by_slot does. Being static, it outlives the reference returned.
	static const game_logic::formula_callable_definition_ptr def =
	    game_logic::create_callable_definition(LEVEL_SLOT_NAMES, LEVEL_SLOT_NAMES + NUM_LEVEL_SLOTS);
	return *def;
}

variant level::get_value_by_slot(int slot) const
{
	switch(slot) {
	case 0:
		return variant(cycle_);
	case 1:
		return object_or_null(player_slots_.script_player);
	case 2:
		return variant(in_dialog_ ? 1 : 0);
	case 3:
		return object_or_null(player_slots_.player);
	case 4:
		return variant(int(active_chars_.size()));
	case 5:
		return object_list(active_chars_);
	case 6:
		return object_list(chars_);
	case 7:
		return object_list(player_slots_.players);
	case 8:
		return variant(editor_view_.active ? 1 : 0);
	case 9:
		return variant(zoom_level_);
	case 10:
		return object_list(focus_override_);
	case 11: {
		// Without displays the value is null, not an empty list.
		if(gui_algorithms_.empty()) {
			return variant();
		}
		std::vector<variant> v;
		for(const gui_algorithm_ptr &d : gui_algorithms_) {
			v.push_back(d->get_value("object"));
		}
		return variant(&v);
	}
	case 12:
		return variant(id_);
	case 13: {
		// Two corners, not a corner and a size; set_value takes "dimensions" in the same form.
		std::vector<variant> v{variant(boundaries_.x()), variant(boundaries_.y()), variant(boundaries_.x2()),
		                       variant(boundaries_.y2())};
		return variant(&v);
	}
	case 14:
		// The raw value counts millionths: a volume of 0.5 becomes 500000.
		return variant(decimal::from_raw_value(int64_t(double(sound::get_engine_music_volume()) * 1000000.0)));
	default:
		ASSERT_MSG(false, "BAD SLOT IN GET_VALUE FROM LEVEL ", slot);
		return variant();
	}
}

// The order of the lookups decides which meaning a name has: slot names first, then the fixed
// names below, then object labels, and the level's variables last.
variant level::get_value(const std::string &key) const
{
	for(int slot = 0; slot != NUM_LEVEL_SLOTS; ++slot) {
		if(key == LEVEL_SLOT_NAMES[slot]) {
			return get_value_by_slot(slot);
		}
	}
	if(key == "time_freeze") {
		return variant(time_freeze_);
	}
	if(key == "chars_immune_from_freeze") {
		return object_list(chars_immune_from_freeze_);
	}
	if(key == "segment_width") {
		return variant(segment_width_);
	}
	if(key == "segment_height") {
		return variant(segment_height_);
	}
	if(key == "num_segments") {
		return variant(int(sub_levels_.levels.size()));
	}
	if(key == "camera_position") {
		const screen_position &pos = last_draw_position();
		std::vector<variant> v{variant(pos.x / 100), variant(pos.y / 100), variant(graphics::screen_width()),
		                       variant(graphics::screen_height())};
		return variant(&v);
	}
	if(key == "debug_properties") {
		std::vector<variant> v;
		for(const std::string &p : debug_properties_) {
			v.push_back(variant(p));
		}
		return variant(&v);
	}
	if(key == "hexmap") {
		// With several maps, this is the one that comes last in the container's order.
		return hex_maps_.empty() ? variant() : variant(hex_maps_.rbegin()->second.get());
	}
	if(key == "hexmaps") {
		variant_map_type maps;
		for(const auto &h : hex_maps_) {
			maps[variant(h.first)] = variant(h.second.get());
		}
		return variant(std::move(maps));
	}
	if(key == "shader") {
		return variant();
	}
	// An object's label hides a variable of the same name for as long as the label is found.
	if(entity_ptr e = get_entity_by_label(key)) {
		return variant(e.get());
	}
	return vars_[key];
}

// A key without a branch here becomes a level variable. get_value reads it back only if no slot
// name, fixed name or object label answers to that key first.
void level::set_value(const std::string &key, const variant &value)
{
	if(key == "lock_screen") {
		// Any value that is not a list, null included, releases the lock.
		if(value.is_list()) {
			lock_screen_.reset(new point(value[0].as_int(), value[1].as_int()));
		} else {
			lock_screen_.reset();
		}
	} else if(key == "zoom") {
		zoom_level_ = value.as_decimal();
	} else if(key == "focus") {
		focus_override_ = entities_of(value);
	} else if(key == "in_dialog") {
		in_dialog_ = value.as_bool();
	} else if(key == "time_freeze") {
		// do_processing takes 1000 off for each frozen cycle and freezes only from 1000 up. With
		// 2500, two cycles are frozen, and the 500 left over freezes none.
		time_freeze_ = value.as_int();
	} else if(key == "chars_immune_from_freeze") {
		// Replaces the whole list. In a frozen cycle do_processing starts from these objects
		// instead of the active ones.
		chars_immune_from_freeze_ = entities_of(value);
	} else if(key == "dimensions") {
		ASSERT_EQ(value.num_elements(), 4);
		const int x1 = value[0].as_int(), y1 = value[1].as_int();
		// The corners become a position and a size: 10, 20, 110, 220 gives a rectangle at 10, 20
		// that is 100 wide and 200 high.
		boundaries_ = rect(x1, y1, value[2].as_int() - x1, value[3].as_int() - y1);
	} else if(key == "music_volume") {
		sound::set_engine_music_volume(float(value.as_decimal().as_float()));
	} else if(key == "camera_position") {
		ASSERT_EQ(value.num_elements(), 2);
		last_draw_position().x = value[0].as_int();
		last_draw_position().y = value[1].as_int();
	} else if(key == "debug_properties") {
		// Null clears the list and a single string becomes a list of one, so scripts need not wrap
		// one name.
		if(value.is_null()) {
			debug_properties_.clear();
		} else if(value.is_string()) {
			debug_properties_.assign(1, value.as_string());
		} else {
			debug_properties_ = value.as_list_string();
		}
	} else {
		vars_.add_attr(variant(key), value);
	}
}

// Lists may be nested: their commands run depth first, in list order, each acting on the level
// before the next one starts. Null elements are passed over, so a script can leave a command out
// by giving null in its place.
bool level::execute_command(const variant &command)
{
	if(command.is_list()) {
		bool result = true;
		const int n = int(command.num_elements());
		for(int i = 0; i != n; ++i) {
			const variant &element = command[size_t(i)];
			if(!element.is_null() && !execute_command(element)) {
				result = false;
			}
		}
		return result;
	}
	if(command.is_callable()) {
		// A value that is neither a list nor a command is ignored and still counts as done.
		if(const game_logic::command_callable *cmd =
		       dynamic_cast<const game_logic::command_callable *>(command.as_callable())) {
			cmd->execute(*this);
		}
	}
	return true;
}
