#pragma once
// Hex tile types and their variations.
//
// A hex_tile is one kind of ground a hex cell can show: a name, weighted
// variations (basic_hex_tile, the thing a cell actually draws), transition
// overlays for borders towards other ground, and what the editor shows of
// it. Types are read from the "tiles" map of the hex rules file and live
// until the process ends; a variation belongs to its type, which outlives
// every cell that shows it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "functions/hex_services.hpp"
#include "graphics/texture.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class frame;

namespace hex
{
class hex_tile;
class basic_hex_tile;
typedef boost::intrusive_ptr<hex_tile> hex_tile_ptr;
typedef boost::intrusive_ptr<basic_hex_tile> basic_hex_tile_ptr;

class basic_hex_tile : public game_logic::formula_callable
{
public:
	basic_hex_tile(const variant &node, hex_tile *owner);
	~basic_hex_tile() override;

	variant get_value(const std::string &key) const override;
	// Variations are read-only to scripts.
	void set_value(const std::string &, const variant &) override {}

	// Draws the variation in the box of cell (x, y), moved up and left by the
	// offset. A plain image joins the shared quad queue
	// (graphics::queue_blit_texture): the caller flushes it. An animated variation advances its clock once per level
	// frame (level::draw_count), however many cells show it.
	virtual void draw(int x, int y) const;
	// Loads the image the first time; a variation without image has none.
	virtual void init_texture();

	// The owning type's id.
	const std::string &type() const;
	const hex_tile *owner() const { return owner_; }
	int chance() const { return chance_; }
	int zorder() const { return zorder_; }
	const std::string &image() const { return image_; }
	const rect &area() const { return rect_; }
	point offset() const { return point(offset_x_, offset_y_); }
	const graphics::texture &texture() const { return texture_; }
	// The animation's time; 0 without animation.
	int cycle() const { return cycle_; }

	// What any variation made so far may cover, relative to the top-left
	// corner of its cell's box (the box itself included): a map draws only
	// the cells whose box moved by this meets the view.
	static const rect &reach();

private:
	hex_tile *owner_;
	graphics::texture texture_;
	std::string image_;
	rect rect_;
	std::vector<variant> animation_;
	int offset_x_ = 0, offset_y_ = 0;
	std::unique_ptr<frame> frame_;
	mutable int cycle_ = 0;
	// The level frame cycle_ was last shown at.
	mutable int shown_at_frame_ = 0;
	mutable bool shown_ = false;
	int chance_;
	int zorder_;
};

// The overlays of one outer transition key, by inner key.
typedef std::map<std::string, std::vector<basic_hex_tile_ptr>> transition_map;

class hex_tile : public hex_tile_view
{
public:
	struct editor_info {
		std::string name;
		// The code the editor writes into maps for this type.
		std::string type;
		std::string image;
		graphics::texture texture;
		std::string group;
		rect area;

		// The editor's picture at the top-left of cell (x, y)'s box.
		void draw(int x, int y) const;
	};

	hex_tile(const std::string &id, const variant &node);
	~hex_tile() override;

	// A variation drawn by weight, its image loaded; fails "No tiles found! "
	// for a type without variations.
	basic_hex_tile_ptr get_single_tile();
	// The variation a roll of 0..99 chooses: the first whose chance exceeds
	// what is left of the roll, the first one when the chances run out.
	basic_hex_tile_ptr variation_for_roll(int roll) const;

	// The inner map under an outer key, or null.
	const transition_map *find_transition(const std::string &key) const;
	// The outer keys, in order, as a list of strings.
	variant transition_keys() const;

	const std::string &id() const { return id_; }
	const std::string &name() const { return name_; }
	const std::vector<basic_hex_tile_ptr> &variations() const { return variations_; }
	const std::map<std::string, transition_map> &transitions() const { return transitions_; }
	const editor_info &get_editor_info() const { return editor_info_; }
	const std::string &editor_type() const override { return editor_info_.type; }

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &, const variant &) override {}

private:
	std::string id_;
	std::string name_;
	std::vector<basic_hex_tile_ptr> variations_;
	std::map<std::string, transition_map> transitions_;
	editor_info editor_info_;
};
} // namespace hex
