#pragma once
// water: a level's water, a list of rectangular areas. Each area darkens (or
// tints) what lies behind it, shows a bright line along the open stretches
// of its surface, and carries waves that run along the surface and a script
// value. Two optional formulas give objects in water a current.
//
// The level holds its water and drives it: process() once a cycle after its
// objects, begin_drawing() before its background, draw() just before its
// first tile layer above zorder() (or after all of them). Main thread only.

#include <boost/shared_ptr.hpp>

#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "graphics/raster_distortion.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class formula_callable;
}

class water
{
public:
	// What water asks of the level that holds it; the level fills it.
	class level_view
	{
	public:
		virtual ~level_view();
		virtual bool solid(int x, int y) const = 0;
		// The level's processing cycle.
		virtual int cycle() const = 0;
	};

	struct wave {
		double xpos;
		double xvelocity;
		// Falls by 0.4% a cycle; the wave is gone at 0.5 or below.
		double height;
		// Changes by delta_length a cycle; the wave is gone at 0 or below.
		double length;
		double delta_height;
		double delta_length;
		// The stretch of surface the wave runs on; it turns back at these.
		int left, right;
	};

	struct area {
		area(const rect &r, const unsigned char colour[4], const variant &obj);

		rect bounds;
		graphics::water_distortion distortion;
		std::vector<wave> waves;
		// The open stretches (begin, end) of the top row, found once, on the
		// first cycle after the area was added: later changes of the ground
		// do not move them.
		std::vector<std::pair<int, int>> surface_segments;
		bool segments_computed = false;
		unsigned char colour[4];
		variant object;
	};

	// Zorder 15, no areas, no currents.
	water();
	// Keys "zorder", "current_x_formula", "current_y_formula" and "area"
	// (maps of "rect", "color" and "object"); malformed values raise the
	// type error, a formula that does not parse its formula error.
	explicit water(const variant &node);

	// The document; it reads back to the same water.
	variant write() const;

	// Traced on standard error as "ADD WATER: rect(...)".
	void add_rect(const rect &r, const unsigned char colour[4], const variant &object);
	// Removes every area with exactly that rect.
	void delete_rect(const rect &r);
	// A wave on the first area holding p, along the surface stretch above
	// p; nothing outside every area.
	void add_wave(const point &p, double xvelocity, double height, double length, double delta_height,
	              double delta_length);

	void process(const level_view &lvl);

	// Register and unregister the areas' distortions with the raster layer.
	void begin_drawing() const;
	void end_drawing() const;
	// Draws every area (and ends drawing); true when there was one. The view
	// (x, y, w, h) culls nothing.
	bool draw(int x, int y, int w, int h) const;

	// Adds the current at the object (the formulas' context) to the
	// velocities given; a result that is no number raises the type error.
	void get_current(const game_logic::formula_callable &obj, int *velocity_x, int *velocity_y) const;

	// Whether r counts as in water: its horizontal middle, 20 pixels above
	// its bottom edge, lies in an area. The first such area gives its rect
	// and object value; the outputs stay untouched otherwise.
	bool is_underwater(const rect &r, rect *water_area = nullptr, variant *object = nullptr) const;

	int zorder() const { return zorder_; }
	const std::vector<area> &areas() const { return areas_; }

private:
	void draw_area(const area &a) const;

	// Mutable: registering a distortion with the raster layer takes it by
	// pointer, also from the const drawing.
	mutable std::vector<area> areas_;
	int zorder_;
	game_logic::formula_ptr current_x_formula_, current_y_formula_;
};

typedef boost::shared_ptr<water> water_ptr;
typedef boost::shared_ptr<const water> const_water_ptr;
