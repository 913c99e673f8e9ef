/*
 * Runs the tile rules against single map cells and draws the outcome. A handler formula is
 * executed with the cell as its context, and the commands it returns come back through set_value,
 * which stores a chosen variation and collects overlays for draw to paint in that order. Formulas
 * reach neighbouring cells through get_value, which asks the owning map. The type lookups at the
 * end read registries that the rules loader fills, and they do not start that loading themselves.
 */
#include "hex/hex_object.hpp"

#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/raster.hpp"
#include "hex/hex_map.hpp"
#include "hex/hex_tile_rules.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/formula_fwd.hpp"

namespace hex
{
namespace
{
// Null both for a value that is no callable and for a callable of another class, so callers need a
// single test.
const basic_hex_tile *as_variation(const variant &v)
{
	return v.is_callable() ? dynamic_cast<const basic_hex_tile *>(v.as_callable()) : nullptr;
}
} // namespace

hex_object::hex_object(const std::string &type, int x, int y, const hex_map *owner)
    : x_(x), y_(y), type_(type), owner_(owner)
{
}

hex_object::~hex_object() {}

void hex_object::apply_rule(const std::string &name)
{
	const tile_rules &rules = get_tile_rules();
	const auto it = rules.handlers.find(name);
	ASSERT_MSG(it != rules.handlers.end(), "Unable to find rule \"", name, "\" in the list of handlers.");
	// A handler written as an empty text has no formula: the rule does nothing.
	if(!it->second) {
		return;
	}
	game_logic::map_formula_callable_ptr context(new game_logic::map_formula_callable(this));
	context->add("hex", variant(this));
	// Executing the formula only yields commands as a value; the cell changes when they are
	// carried out here, through set_value.
	execute_command(it->second->execute(*context));
}

hex_object_ptr hex_object::get_tile_in_dir(direction d) const
{
	return owner_ ? owner_->get_hex_tile(d, x_, y_) : hex_object_ptr();
}

hex_object_ptr hex_object::get_tile_in_dir(const std::string &name) const
{
	direction d;
	// d is uninitialised until parse_direction accepts the name, so it may be read only in the
	// first branch.
	return hex_map::parse_direction(name, &d) ? get_tile_in_dir(d) : hex_object_ptr();
}

variant hex_object::get_value(const std::string &key) const
{
	ASSERT_MSG(owner_ != nullptr, "Hex object not associated with a map! owner_ == NULL");
	direction d;
	// Direction names are tried first and would win over a key of the same name further down.
	if(hex_map::parse_direction(key, &d)) {
		return variant(get_tile_in_dir(d).get());
	} else if(key == "self") {
		return variant(this);
	} else if(key == "tile") {
		// Reading gives the tile's type, not the stored variation, so the value can be assigned to
		// another cell's "tile", which then picks a variation of its own.
		return tile_ ? variant(tile_->owner()) : variant();
	} else if(key == "base_type") {
		return variant(type_);
	} else if(key == "type") {
		return tile_ ? variant(tile_->type()) : variant();
	} else if(key == "x") {
		return variant(x_);
	} else if(key == "y") {
		return variant(y_);
	} else if(key == "xy") {
		std::vector<variant> xy{variant(x_), variant(y_)};
		return variant(&xy);
	}
	return variant();
}

void hex_object::set_value(const std::string &key, const variant &value)
{
	ASSERT_MSG(owner_ != nullptr, "Hex object not associated with a map! owner_ == NULL");
	if(key == "tile") {
		const hex_tile *t = value.is_callable() ? dynamic_cast<const hex_tile *>(value.as_callable()) : nullptr;
		// Null fails here as well, so a formula can replace a cell's tile but cannot take it away.
		ASSERT_MSG(t != nullptr, "Couldn't convert tile to correct type");
		// Types live in the registries, which hold them mutable.
		tile_ = const_cast<hex_tile *>(t)->get_single_tile();
	} else if(key == "transitions") {
		// Both forms append and never replace, so several rules can each add overlays to one cell.
		// A single variation is accepted as it is; anything else must be a list.
		if(const basic_hex_tile *v = as_variation(value)) {
			transitions_.push_back(const_cast<basic_hex_tile *>(v));
			std::cerr << "add transition1: " << v->type() << " : " << x_ << "," << y_ << "\n";
			return;
		}
		ASSERT_MSG(value.is_list(), "transitions must be specified as a list of tiles.");
		for(const variant &element : value.as_list()) {
			const basic_hex_tile *v = as_variation(element);
			// An overlay that is no variation could neither be drawn nor logged.
			ASSERT_MSG(v != nullptr, "transitions must be specified as a list of tiles.");
			transitions_.push_back(const_cast<basic_hex_tile *>(v));
			std::cerr << "add transition: " << v->type() << " : " << x_ << "," << y_ << "\n";
		}
	}
}

void hex_object::draw() const
{
	// Without a tile the cell shows nothing at all, not even overlays it may have collected.
	if(!tile_) {
		return;
	}
	tile_->draw(x_, y_);
	const bool outline = preferences::debug();
	for(const basic_hex_tile_ptr &overlay : transitions_) {
		if(outline) {
			// The outline is not a queued quad, so the images queued so far are flushed first to
			// stay beneath it.
			graphics::flush_blit_texture();
			const point corner = hex_map::tile_to_pixel_pos(x_, y_);
			graphics::draw_hollow_rect(rect(corner.x, corner.y, 72, 72).sdl_rect(), get_color_from_name("red"), 255);
		}
		overlay->draw(x_, y_);
	}
}

std::vector<std::string> hex_object::get_rules()
{
	return get_tile_rules().rules;
}

hex_tile_ptr hex_object::get_hex_tile(const std::string &name)
{
	// Editor types take precedence over ids: if type "a" has the editor type "b" and another type
	// has the id "b", the name "b" gives type "a".
	auto it = tiles_by_editor_type().find(name);
	if(it != tiles_by_editor_type().end()) {
		return it->second;
	}
	it = tiles_by_id().find(name);
	return it == tiles_by_id().end() ? hex_tile_ptr() : it->second;
}

std::vector<hex_tile_ptr> hex_object::get_hex_tiles()
{
	std::vector<hex_tile_ptr> tiles;
	for(const auto &entry : tiles_by_id()) {
		tiles.push_back(entry.second);
	}
	return tiles;
}

const std::vector<hex_tile_ptr> &hex_object::get_editor_tiles()
{
	return editor_tile_list();
}
} // namespace hex
