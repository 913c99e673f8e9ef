// The level's exits: its portals and the edge exits to the previous and next
// levels as the document gives them, the portal a player takes, the forced
// ones (teleports, the title screen of new modules), and what the player
// may interact with.

#include <algorithm>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "object_functions/level_commands.hpp"
#include "objects/entity.hpp"
#include "objects/object_events.hpp"
#include "values/variant.hpp"
#include "values/variant_utils.hpp"

namespace
{
// A portal that does not say otherwise is automatic, although the struct's own default is false.
level_portal read_portal(const variant &node)
{
	level_portal p;
	p.area = rect(node["rect"].as_list_int());
	p.level_dest = node["level"].as_string();
	p.dest = point(node["dest"].as_string());
	p.dest_starting_pos = node["dest_starting_pos"].as_bool(false);
	p.automatic = node["automatic"].as_bool(true);
	p.transition = node["transition"].as_string();
	return p;
}
} // namespace

level_portal level_exits::edge(const std::string &dest, const char *side)
{
	level_portal p;
	p.level_dest = dest;
	p.dest_str = side;
	p.automatic = true;
	return p;
}

void level_exits::read(const variant &node)
{
	// Portals are appended to those already held, and an edge exit without its key stays as it
	// was.
	for(const variant &p : variant_as_node_list(node["portal"])) {
		portals.push_back(read_portal(p));
	}
	if(node.has_key("next_level")) {
		// Leaving by the right edge means arriving at the left side of the next level, hence the
		// opposite names.
		right = edge(node["next_level"].as_string(), "left");
	}
	if(node.has_key("previous_level")) {
		left = edge(node["previous_level"].as_string(), "right");
	}
}

// A forced portal comes first, then the left and right edges, then the placed portals in their
// order. The result points into exits_, so changing the exits can invalidate it or alter what it
// shows.
const level::portal *level::get_portal()
{
	if(exits_.entered_active) {
		// Cleared so that a forced portal is handed out once; entered itself keeps its data for
		// the returned pointer.
		exits_.entered_active = false;
		return &exits_.entered;
	}
	const entity_ptr &player = player_slots_.player;
	if(!player) {
		return nullptr;
	}
	const rect body = player->body_rect();
	// Sticking out by one pixel is enough. An empty level_dest means there is no exit on that
	// side, and the search goes on.
	if(body.x() < boundaries_.x() && !exits_.left.level_dest.empty()) {
		return &exits_.left;
	}
	if(body.x2() > boundaries_.x2() && !exits_.right.level_dest.empty()) {
		return &exits_.right;
	}
	for(const portal &p : exits_.portals) {
		// The player's request counts only for a portal that is not automatic and that the body
		// touches.
		if(rects_intersect(p.area, body) && (p.automatic || player->requests_portal_entry())) {
			return &p;
		}
	}
	return nullptr;
}

void level::force_enter_portal(const portal &p)
{
	exits_.entered = p;
	exits_.entered_active = true;
}

point level::get_dest_from_str(const std::string &key) const
{
	const entity_ptr &player = player_slots_.player;
	// A human player keeps the current height across the edge; otherwise y is 0.
	const int y = player && player->is_human() ? pixel_floor(player->centi_y()) : 0;
	// With boundaries from 0 to 1000, "left" gives x 32 and "right" gives x 872. Other keys give a
	// default point.
	if(key == "left") {
		return point(boundaries_.x() + 32, y);
	}
	if(key == "right") {
		return point(boundaries_.x2() - 128, y);
	}
	return point();
}

void level::set_previous_level(const std::string &name)
{
	exits_.left = level_exits::edge(name, "right");
	exits_.left.dest_starting_pos = false;
}

void level::set_next_level(const std::string &name)
{
	exits_.right = level_exits::edge(name, "left");
	exits_.right.dest_starting_pos = false;
}

bool level::can_interact(const rect &r) const
{
	for(const portal &p : exits_.portals) {
		if(!p.automatic && rects_intersect(p.area, r)) {
			return true;
		}
	}
	for(const entity_ptr &e : active_chars_) {
		if(!e->get_event_handler(OBJECT_EVENT_INTERACT)) {
			continue;
		}
		const rect body = e->body_rect();
		if(!rects_intersect(body, r)) {
			continue;
		}
		// The horizontal overlap must be at least half the narrower width: a body 40 wide against
		// an r 100 wide needs 20 pixels. Doubling the overlap avoids rounding, so a width of 5
		// needs 3.
		const int overlap = std::min(body.x2(), r.x2()) - std::max(body.x(), r.x());
		if(overlap * 2 >= std::min(body.w(), r.w())) {
			return true;
		}
	}
	return false;
}

void level::request_teleport(const teleport_request &request)
{
	portal p;
	// The area may be empty because get_portal returns a forced portal without testing it. A
	// second request before that call replaces this one.
	p.area = rect(0, 0, 0, 0);
	p.level_dest = request.level;
	p.dest_label = request.label;
	p.dest = point(0, 0);
	p.dest_starting_pos = true;
	p.automatic = true;
	p.transition = request.transition;
	p.saved_game = false;
	p.new_playable = request.new_playable;
	p.no_move_to_standing = request.no_move_to_standing;
	force_enter_portal(p);
}

void level::enter_title_screen_of_new_modules()
{
	reload_level_paths();
	// A copy, so that the loop does not depend on the player list staying unchanged while
	// characters are removed.
	const std::vector<entity_ptr> players = player_slots_.players;
	for(const entity_ptr &player : players) {
		remove_character(player);
	}
	portal p;
	p.area = rect(0, 0, 0, 0);
	p.level_dest = "titlescreen.cfg";
	p.dest = point(0, 0);
	p.dest_starting_pos = true;
	p.automatic = true;
	p.transition = "instant";
	// The title screen keeps its own player.
	p.saved_game = true;
	force_enter_portal(p);
}
