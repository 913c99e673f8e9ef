#pragma once
// bitmap_level: a level of solid and platform pixels with their surfaces,
// its objects and players. It serves the object layer until the level
// subsystem lands (it has no tiles or scripts; its water is plain rectangles).
//
// Pixels outside the boundaries are empty. The solid objects are indexed by
// 64-pixel columns of their solid and platform rectangles, so collision
// tests only visit the objects that can touch the column they ask about;
// objects report their moves (solid_char_moved), so the index is never
// stale. platform_rect_at() of an object must stay within the columns of
// its platform rectangle.

#include <memory>
#include <unordered_map>
#include <vector>

#include "objects/entity.hpp"
#include "objects/level_view.hpp"

class bitmap_level : public level_view
{
public:
	explicit bitmap_level(const rect &boundaries);
	~bitmap_level() override;

	// Marks the pixels of r with a surface; platform pixels are standable
	// but not solid. A later call wins where they overlap. At most 127
	// different surfaces.
	void set_solid(const rect &r, const surface_info &surface, bool platform = false);
	void clear(const rect &r);

	// Objects in the level's order; those with a solid or a platform area are
	// also solid chars.
	void add_character(const entity_ptr &e);
	void remove_character(const entity_ptr &e);
	void add_player(const entity_ptr &e);
	const std::vector<entity_ptr> &chars() const override { return chars_; }
	// Switches the column index off (every test visits every solid object)
	// or on again.
	void set_use_spatial_index(bool use) { use_index_ = use; }

	void advance_cycle() { ++cycle_; }

	// Chooses the objects of this cycle: those whose is_active() accepts the
	// screen area, in the level's order.
	void set_active_chars(const rect &screen_area);
	// The objects of this cycle, given outright.
	void set_active_chars(const std::vector<entity_ptr> &chars) { active_chars_ = chars; }

	// Water areas, tested in the order added.
	void add_water(const rect &area) { water_.push_back(area); }
	void set_air_resistance(int value) { air_resistance_ = value; }
	void set_water_resistance(int value) { water_resistance_ = value; }
	void set_in_editor(bool value) { in_editor_ = value; }
	void set_editor_dragging_objects(bool value) { editor_dragging_ = value; }
	void set_editor_selection(const std::vector<entity_ptr> &selection) { editor_selection_ = selection; }

	bool solid(int x, int y, const surface_info **info = nullptr) const override;
	bool standable(int x, int y, const surface_info **info = nullptr) const override;
	bool may_be_solid_in_rect(const rect &r) const override;
	using level_view::solid;
	void solid_char_moved(const entity &e) override;
	const std::vector<entity_ptr> &get_solid_chars() const override;
	void solid_chars_near(const rect &r, std::vector<entity *> &out) const override;
	bool has_character(const entity &e) const override;
	const std::vector<entity_ptr> &active_chars() const override { return active_chars_; }
	const rect &boundaries() const override { return boundaries_; }
	int cycle() const override { return cycle_; }
	int air_resistance() const override { return air_resistance_; }
	int water_resistance() const override { return water_resistance_; }
	bool is_underwater(const rect &r, rect *water_area = nullptr, variant *water_object = nullptr) const override;
	bool in_editor() const override { return in_editor_; }
	bool editor_dragging_objects() const override { return editor_dragging_; }
	bool editor_selected(const entity &e) const override;
	const std::vector<entity_ptr> &players() const override { return players_; }

private:
	static const int BLOCK = 32, COLUMN = 64;

	// 0 for an empty pixel, else 1 + the index of its surface, with the top
	// bit set for a platform pixel.
	unsigned char pixel(int x, int y) const;
	int column_of(int x) const;
	void index_solid_chars() const;
	void unindex(const entity *e) const;
	void index(const entity *e, int position) const;

	rect boundaries_;
	std::vector<unsigned char> pixels_;
	std::vector<surface_info> surfaces_;
	// Solid pixels per 32 x 32 block.
	std::vector<int> block_counts_;
	int blocks_per_row_;

	std::vector<entity_ptr> chars_, players_, active_chars_, editor_selection_;
	std::vector<rect> water_;
	int cycle_ = 0;
	int air_resistance_ = 20, water_resistance_ = 100;
	bool in_editor_ = false, editor_dragging_ = false;
	bool use_index_ = true;

	// Rebuilt when empty, with the column index.
	mutable std::vector<entity_ptr> solid_chars_;
	struct indexed {
		int position;
		int first_column, last_column;
	};
	mutable std::unordered_map<const entity *, indexed> index_of_;
	mutable std::vector<std::vector<int>> columns_;
	mutable std::vector<int> scratch_;
};
