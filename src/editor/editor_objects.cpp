// The object tools' share of a mouse press and release: the handles tried
// first, the object under the pointer selected (Shift adds or removes, Ctrl
// takes a spawned object itself rather than the top of its spawners), a new
// object of the palette placed on empty ground, and the rectangle that
// selects or, with the right button, removes the objects inside it.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/asserts.hpp"

#include "core/geometry.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "formula/formula.hpp"
#include "level/level.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/editor_variable_info.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
// The top of the chain of objects that spawned e, as far as the level still
// holds them. A chain that comes back on itself ends where it repeats.
entity_ptr top_spawner(const level &lvl, entity_ptr e)
{
	for(size_t steps = lvl.get_chars().size(); steps != 0 && !e->spawned_by().empty(); --steps) {
		const entity_ptr parent = lvl.get_entity_by_label(e->spawned_by());
		if(!parent) {
			break;
		}
		e = parent;
	}
	return e;
}

// v moved by the camera as an object of that parallax (in thousandths)
// sees it: a level position under the pointer becomes the object's own.
int parallax_shifted(int centi, int parallax, int camera)
{
	const int q = ((1000 - parallax) * camera) / 1000;
	const int px = centi >= 0 ? centi / 100 : -((-centi + 99) / 100);
	return (q + px) * 100;
}
} // namespace

bool editor::object_press(const SDL_MouseButtonEvent &event)
{
	if(variable_handle_press(event)) {
		return true;
	}
	const entity_ptr highlighted = lvl_->editor_highlight();
	if(tool() == TOOL_SELECT_OBJECT && !highlighted) {
		drawing_rect_ = true;
		return false;
	}
	property_dialog_->set_entity(highlighted);
	set_code_file();
	return false;
}

void editor::object_press_tail(const SDL_MouseButtonEvent &event)
{
	const entity_ptr h = lvl_->editor_highlight();
	if(!h) {
		lvl_->editor_clear_selection();
	} else {
		entity_ptr start = h;
		if(!lvl_->editor_selected(*h)) {
			if(!editor::shift_held()) {
				lvl_->editor_clear_selection();
			}
			if(!editor::ctrl_held()) {
				start = top_spawner(*lvl_, h);
			}
			lvl_->editor_select_object(start);
			property_dialog_->set_entity_group(lvl_->editor_selection());
			if(!lvl_->editor_selection().empty() && tool() == TOOL_ADD_OBJECT) {
				change_tool(TOOL_SELECT_OBJECT);
			}
			current_dialog_ = property_dialog_.get();
		} else if(editor::shift_held()) {
			lvl_->editor_deselect_object(h);
		}
		begin_object_drag();
		selected_entity_startx_ = start->x();
		selected_entity_starty_ = start->y();
	}
	if(tool() == TOOL_ADD_OBJECT && event.button == SDL_BUTTON_LEFT && !h) {
		place_object();
	}
}

void editor::place_object()
{
	std::vector<object_palette_entry> &palette = all_characters();
	// An empty palette names no type to place.
	if(cur_object_ < 0 || size_t(cur_object_) >= palette.size()) {
		return;
	}
	const variant &node = palette[size_t(cur_object_)].node;
	variant_map_builder doc;
	doc.merge_object(node);
	const bool snap = !editor::ctrl_held();
	doc.set("x", variant(snap ? snap32(anchorx_) : anchorx_));
	doc.set("y", variant(snap ? snap32(anchory_) : anchory_));
	doc.set("face_right", variant(face_right_ ? 1 : 0));
	doc.set("upside_down", variant(upside_down_ ? 1 : 0));
	const const_custom_object_type_ptr type = custom_object_type::get(node["type"].as_string());
	if(type && type->is_human()) {
		doc.set("is_human", variant(1));
	}
	const entity_ptr obj = entity::create_from_variant(doc.build());
	// The copies in every level carry this one label.
	if(obj->label().empty()) {
		obj->set_random_label();
	}

	// The "value" formulas run against the new object; set in byte order
	// of the names, a later variable of a name replacing an earlier one.
	std::map<std::string, variant> values;
	if(const const_editor_entity_info_ptr info = obj->editor_info()) {
		for(const editor_variable_info &var : info->vars()) {
			if(var.value_formula()) {
				values[var.name()] = var.value_formula()->execute(*obj);
			}
		}
	}
	obj->set_centi_x(parallax_shifted(obj->centi_x(), obj->parallax_scale_millis_x(), xpos_));
	obj->recalculate_rects();
	obj->set_centi_y(parallax_shifted(obj->centi_y(), obj->parallax_scale_millis_y(), ypos_));
	obj->recalculate_rects();
	if(!values.empty()) {
		// Another kind than an object is the value's type error.
		const variant vars = obj->get_value("vars");
		game_logic::formula_callable *store = vars.mutable_callable();
		ASSERT_MSG(store, "a placed ", obj->debug_description(), " has no \"vars\" to set");
		for(const auto &value : values) {
			store->set_value(value.first, value.second);
		}
	}
	// A spot that cannot be freed of solid ground places nothing.
	add_object(obj);
}

void editor::object_release(const SDL_MouseButtonEvent &event, int x, int y)
{
	if(event.button == SDL_BUTTON_RIGHT) {
		remove_objects_in_rect(anchorx_, anchory_, x, y);
		return;
	}
	if(tool() != TOOL_SELECT_OBJECT || !drawing_rect_) {
		return;
	}
	const rect area = rect::from_coordinates(std::min(anchorx_, x), std::min(anchory_, y), std::max(anchorx_, x),
	                                         std::max(anchory_, y));
	const std::vector<entity_ptr> inside = lvl_->get_characters_in_rect(area, xpos_, ypos_);
	if(inside.empty()) {
		return;
	}
	const bool spawned_too = editor::ctrl_held();
	for(const entity_ptr &e : inside) {
		if(e->spawned_by().empty() || spawned_too) {
			lvl_->editor_select_object(e);
		}
	}
	property_dialog_->set_entity_group(lvl_->editor_selection());
	current_dialog_ = property_dialog_.get();
	if(lvl_->editor_selection().size() == 1) {
		property_dialog_->set_entity(lvl_->editor_selection().front());
		set_code_file();
	}
}
