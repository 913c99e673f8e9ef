#pragma once
// custom_object_rare_state: what few game objects have, in a record of its
// own that an object makes when it first needs it, so that every other
// object's record stays small (custom_object::rare_state).

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "core/geometry.hpp"
#include "gui/vector_text.hpp"
#include "gui/widget.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/particle_system.hpp"
#include "scenery/blur_info.hpp"
#include "scenery/light.hpp"
#include "tiles/solid_map.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace graphics
{
class color_transform;
class raster_distortion;
} // namespace graphics

struct custom_object_rare_state {
	// The type written into a saved object, if it had one.
	variant custom_type;
	std::vector<std::string> current_variations;
	// Not copied with the object.
	std::vector<gui::vector_text_ptr> vector_text;
	std::vector<gui::widget_ptr> widgets;
	// The "parent" and "attached_objects" of the node, pending until the
	// load ends; not copied either.
	variant parent_pending;
	std::vector<variant> attached_pending;
	std::shared_ptr<std::vector<frame::CustomPoint>> custom_draw;
	custom_object_text_ptr text;
	std::map<std::string, particle_system_ptr> particle_systems;
	// The object this one follows, the pivot it follows and where that
	// was the cycle before.
	entity_ptr parent;
	std::string parent_pivot;
	int parent_prev_x = INT_MIN, parent_prev_y = INT_MIN;
	bool parent_prev_facing = true;
	// How the object draws and when it is active, beyond its frame;
	// copies get copies of their own (the distortion is shared).
	boost::intrusive_ptr<graphics::raster_distortion> distortion;
	std::shared_ptr<graphics::color_transform> draw_color;
	std::shared_ptr<decimal> draw_scale;
	std::shared_ptr<rect> draw_area, activation_area, clip_area;
	// Not copied with the object.
	light_list lights;
	std::unique_ptr<rect> platform_area;
	const_solid_info_ptr platform_solid_info;
	// Copied.
	std::vector<int> platform_offsets;
	int min_difficulty = -1, max_difficulty = -1;
	// Shared with copies.
	std::shared_ptr<blur_info> blur;
	// The handlers whose last run failed (see custom_object::note_handler_outcome); not
	// copied.
	struct handler_failure {
		int event;
		const game_logic::formula *handler;
		std::string first_line;
		int repeats;
	};
	std::vector<handler_failure> handler_failures;

	custom_object_rare_state();
	// Out of line: not every unit that makes or drops the record sees
	// the whole of every member's type.
	~custom_object_rare_state();
};
