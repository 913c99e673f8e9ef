/*
 * Keeps an object's position, facing and cached rectangles in step, and tells the listening level
 * when the object may have to be refiled. Setters store hundredths of a pixel and then call
 * recalculate_rects(), which reads the current frame and shapes; move_centipixels() shifts the
 * cached rectangles instead when only the position changed. process() records the feet and the
 * platform rectangle at the start of a cycle, and map_platform_pos() measures against that record.
 * Delayed commands, attached objects and the current generator sit in a record made on demand.
 */
#include "objects/entity.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/raster.hpp"
#include "objects/custom_object.hpp"
#include "objects/frame.hpp"
#include "objects/playable_custom_object.hpp"
#include "objects/player_info.hpp"

namespace
{
// Positions are 32-bit; sums are formed wide and narrowed, so that a
// position never overflows a signed int on the way.
int narrow(int64_t v)
{
	// Keeps the low 32 bits, so a sum out of range wraps: pixel 30000000 is 3000000000 hundredths
	// and is stored as -1294967296.
	return static_cast<int>(static_cast<uint32_t>(v));
}

// A bool, or an int compared with 0; anything else gives the default.
bool read_flag(const variant &v, bool default_value)
{
	return v.as_bool(default_value);
}
} // namespace

// The pixel members are computed from x_ and y_, which works only because the class declares x_
// and y_ first. The rectangles are not filled here, since recalculate_rects() calls virtual
// functions that a derived class supplies.
entity::entity(int x, int y, bool face_right)
    : x_(narrow(int64_t(x) * 100)), y_(narrow(int64_t(y) * 100)), pixel_x_(pixel(x_)), pixel_y_(pixel(y_)),
      face_right_(face_right), upside_down_(false), group_(-1), respawn_(true), platform_motion_x_(0)
{
}

entity::entity(const variant &node)
    : x_(narrow(int64_t(node["x"].as_int()) * 100)), y_(narrow(int64_t(node["y"].as_int()) * 100)), pixel_x_(pixel(x_)),
      pixel_y_(pixel(y_)), face_right_(node["face_right"].as_bool()),
      upside_down_(read_flag(node["upside_down"], false)), group_(node["group"].as_int(-1)),
      respawn_(read_flag(node["respawn"], true)), platform_motion_x_(node["platform_motion_x"].as_int())
{
}

entity::~entity() {}

entity_ptr entity::create_from_variant(const variant &node)
{
	if(node["is_human"].as_bool(false)) {
		return entity_ptr(new playable_custom_object(node));
	}
	return entity_ptr(new custom_object(node));
}

void entity::set_random_label()
{
	// The underscore, at most eight digits of a 32-bit number and the closing zero need ten
	// characters.
	char buf[32];
	std::snprintf(buf, sizeof(buf), "_%x", static_cast<unsigned>(rand()));
	set_label(buf);
}

void entity::set_centi_x(int x)
{
	put_centi_x(x);
	recalculate_rects();
}

void entity::set_centi_y(int y)
{
	put_centi_y(y);
	recalculate_rects();
}

// Both axes are stored before the one recalculation, so the listener is never told of a half-made
// move.
void entity::set_centi_pos(int x, int y)
{
	put_centi_x(x);
	put_centi_y(y);
	recalculate_rects();
}

void entity::set_pos(int x, int y)
{
	put_centi_x(narrow(int64_t(x) * 100));
	put_centi_y(narrow(int64_t(y) * 100));
	recalculate_rects();
}

// Facing left mirrors the offset within the frame: a solid area at 10 of width 20 has its middle
// at 20, so in a frame 50 wide the feet are at 20 facing right and at 30 facing left.
int entity::frame_feet_x() const
{
	const int px = x();
	if(solid_) {
		const rect &a = solid_->area();
		const int middle = a.x() + a.w() / 2;
		return face_right_ ? px + middle : px + current_frame().width() - middle;
	}
	const frame &f = current_frame();
	return face_right_ ? px + f.feet_x() : px + f.width() - f.feet_x();
}

int entity::frame_feet_y() const
{
	return y() + current_frame().feet_y();
}

// With a shape, this reads the cached rectangle, so it follows a new position only after the
// rectangles are refreshed.
point entity::midpoint() const
{
	if(solid_) {
		return point(solid_rect_.x() + solid_rect_.w() / 2, solid_rect_.y() + solid_rect_.h() / 2);
	}
	const frame &f = current_frame();
	return point(x() + f.width() / 2, y() + f.height() / 2);
}

rect entity::body_rect() const
{
	const frame &f = current_frame();
	const int s = f.scale();
	const rect &c = f.collide_rect();
	const int w = c.w() * s, h = c.h() * s;
	// Only the collide rectangle is multiplied by the scale. With scale 2, x 5 and width 10 in a
	// frame 60 wide, the body covers 10 to 30 facing right and 30 to 50 facing left.
	const int top = upside_down_ ? y() + f.height() - c.y() * s - h : y() + c.y() * s;
	const int left = face_right_ ? x() + c.x() * s : x() + f.width() - c.x() * s - w;
	return rect(left, top, w, h);
}

rect entity::attack_rect() const
{
	const frame &f = current_frame();
	for(const frame::collision_area &a : f.collision_areas()) {
		if(a.name == "attack") {
			const rect &r = a.area;
			const int left = face_right_ ? x() + r.x() : x() + f.width() - r.x() - r.w();
			return rect(left, y() + r.y(), r.w(), r.h());
		}
	}
	return rect();
}

bool entity::is_alpha(int xpos, int ypos) const
{
	return current_frame().is_alpha(xpos - x(), ypos - y(), time_in_frame(), face_right_);
}

point entity::pivot(const std::string &name, bool reverse_facing) const
{
	if(name.empty()) {
		return midpoint();
	}
	const frame &f = current_frame();
	const point p = f.pivot(name, time_in_frame());
	// The inequality is an exclusive or: an object facing left with reverse_facing set measures
	// from the left edge, like one facing right.
	const int px = face_right_ != reverse_facing ? x() + p.x : x() + f.width() - p.x;
	return point(px, y() + p.y);
}

namespace
{
// The two rectangles reach over the same columns of an index by x.
bool same_columns(const rect &a, const rect &b)
{
	// Two empty rectangles match whatever their coordinates; an empty one never matches a filled
	// one.
	return a.empty() ? b.empty() : !b.empty() && a.x() == b.x() && a.x2() == b.x2();
}
} // namespace

void entity::recalculate_rects()
{
	clear_of_ground_at_ = 0;
	const frame &f = current_frame();
	const int px = x(), py = y();
	frame_rect_ = rect(px, py, f.width(), f.height());

	// The listener files by shape and by the rectangles' left and right
	// edges only, and most moves are up or down, or within the columns.
	// Shapes are assigned only when changed: a copy of a shared pointer is
	// two atomic operations, and most calls are moves that keep the shape.
	bool refile = false;
	const const_solid_info_ptr &body = solid();
	if(solid_ != body) {
		solid_ = body;
		refile = true;
	}
	if(solid_) {
		const rect &a = solid_->area();
		const int left = face_right_ ? px + a.x() : px + f.width() - a.x() - a.w();
		const rect r(left, py + a.y(), a.w(), a.h());
		// Compared before the old rectangle is overwritten, or a change of columns would go
		// unseen.
		refile = refile || !same_columns(solid_rect_, r);
		solid_rect_ = r;
	} else {
		refile = refile || !solid_rect_.empty();
		solid_rect_ = rect();
	}

	const const_solid_info_ptr &surface = platform();
	if(platform_ != surface) {
		platform_ = surface;
		refile = true;
	}
	if(platform_ && !platform_->area().empty()) {
		const rect &p = platform_->area();
		// A platform that rose last cycle reaches down to where it was, so that
		// nothing standing on it falls through.
		const int extra = last_move_y_ < 0 ? -last_move_y_ : 0;
		// A rise of 3 pixels leaves last_move_y_ at -3 and makes the rectangle 3 pixels taller; a
		// fall or rest adds nothing.
		const rect r(px + p.x(), py + p.y(), p.w(), p.h() + extra);
		refile = refile || !same_columns(platform_rect_, r);
		platform_rect_ = r;
	} else {
		refile = refile || !platform_rect_.empty();
		platform_rect_ = rect();
	}
	// Told only now, when both the body and the platform rectangle are new.
	if(refile && position_listener_.lvl) {
		position_listener_.lvl->solid_char_moved(*this);
	}
	note_changed();
}

// Maps a column of the previous platform rectangle in proportion onto the current one and takes
// off the feet's own motion. If the platform went from x 100, width 50 to x 104, width 100 and the
// feet moved 4, column 110 maps to 124 and the result is 10.
int entity::map_platform_pos(int xpos) const
{
	const rect &p = platform_rect_, &q = prev_platform_rect_;
	// An empty previous rectangle contains no column, so this also keeps q.w() from being zero in
	// the division below.
	if(p.empty() || xpos < q.x() || xpos >= q.x() + q.w()) {
		return 0;
	}
	const int64_t t = (int64_t(xpos - q.x()) * 1024) * p.w() / q.w();
	// Rounds to the nearest pixel, halves upwards; t is never negative here.
	const int64_t n = p.x() + t / 1024 + (t % 1024 >= 512 ? 1 : 0);
	return narrow(int64_t(prev_feet_x_) + n - feet_x() - xpos);
}

bool entity::move_centipixels(int dx, int dy)
{
	const int old_x = x(), old_y = y();
	put_centi_x(narrow(int64_t(x_) + dx));
	put_centi_y(narrow(int64_t(y_) + dy));
	const int new_x = x(), new_y = y(), sx = new_x - old_x, sy = new_y - old_y;
	// Moves below a pixel still add up: from 1050, a step of 30 gives 1080 and false, the next
	// gives 1110, pixel 11, and true.
	if(sx == 0 && sy == 0) {
		return false;
	}
	// A move keeps the frame, the facing and the shapes the last
	// recalculate_rects() saw, so the body is where it was, shifted. Only a
	// platform reads more (how far it rose), and a frame of another size
	// shows a change the general path must see.
	const frame &f = current_frame();
	if(platform_ || platform() || solid_ != solid() || frame_rect_.w() != f.width() || frame_rect_.h() != f.height()) {
		recalculate_rects();
		return true;
	}
	clear_of_ground_at_ = 0;
	frame_rect_ = rect(new_x, new_y, frame_rect_.w(), frame_rect_.h());
	// A note only rises, so a stronger CHANGED noted earlier stays.
	note_moved();
	if(solid_) {
		const rect &a = solid_->area();
		solid_rect_ = rect(solid_rect_.x() + sx, solid_rect_.y() + sy, a.w(), a.h());
		// Filed by the body's columns: an empty body is filed nowhere.
		if(sx != 0 && !solid_rect_.empty() && position_listener_.lvl &&
		   !position_listener_.keeps_columns(solid_rect_.x())) {
			// With a filed span of 64 to 96, a left edge of 95 is not reported and one of 96 is.
			position_listener_.lvl->solid_char_moved(*this);
		}
	}
	return true;
}

void entity::set_solid_dimensions(unsigned int strong, unsigned int weak)
{
	// Must be worked out before the masks are overwritten. Strong 1 with weak 2 is stored as weak
	// 3, so the comparison uses the joined mask.
	const bool changed = strong != solid_dimensions_ || (weak | strong) != weak_solid_dimensions_;
	solid_dimensions_ = strong;
	weak_solid_dimensions_ = weak | strong;
	// The level's index keeps the masks, to leave out what a test cannot meet.
	if(changed && position_listener_.lvl) {
		position_listener_.lvl->solid_char_moved(*this);
	}
}

void entity::set_collide_dimensions(unsigned int strong, unsigned int weak)
{
	collide_dimensions_ = strong;
	weak_collide_dimensions_ = weak | strong;
	note_changed();
}

void entity::read_controls(int cycle)
{
	if(player_info *info = is_human()) {
		info->read_controls(cycle);
	}
}

void entity::add_scheduled_command(int cycles, const variant &command)
{
	rare_.make().scheduled_commands.emplace_back(cycles, command);
}

// Compacts the list in place: counts of 1, 3 and 2 hand over the first command and leave 2 and 1
// in their order. A count of 0 or 1 is due at the next call.
std::vector<variant> entity::pop_scheduled_commands()
{
	std::vector<variant> due;
	if(!rare_.made()) {
		return due;
	}
	std::vector<std::pair<int, variant>> &scheduled = rare_.make().scheduled_commands;
	size_t kept = 0;
	for(size_t i = 0; i != scheduled.size(); ++i) {
		std::pair<int, variant> &entry = scheduled[i];
		if(--entry.first <= 0) {
			due.push_back(entry.second);
		} else {
			if(kept != i) {
				scheduled[kept] = std::move(entry);
			}
			++kept;
		}
	}
	scheduled.resize(kept);
	return due;
}

void entity::set_attached_objects(const std::vector<entity_ptr> &v)
{
	// Giving an empty list to an object without a record therefore makes none.
	if(v != attached_objects()) {
		rare_.make().attached_objects = v;
	}
}

// Reversal affects the midpoint and address tests, not zorder or zsub_order. An object compared
// with itself gives false, as sorting requires.
bool entity::zorder_compare(const entity_ptr &a, const entity_ptr &b)
{
	bool reversed = false;
	if(const level_view *lvl = current_level()) {
		const entity_ptr player = lvl->player();
		reversed = player && player->reverse_global_vertical_zordering();
	}
	if(a->zorder() != b->zorder()) {
		return a->zorder() < b->zorder();
	}
	if(a->zsub_order() != b->zsub_order()) {
		return a->zsub_order() < b->zsub_order();
	}
	const int ay = a->midpoint().y, by = b->midpoint().y;
	if(ay != by) {
		return reversed ? ay < by : ay > by;
	}
	return reversed ? a.get() < b.get() : a.get() > b.get();
}

int entity::process_rank(const player_info *player) const
{
	bool top_human = false;
	const int depth = parent_depth(&top_human);
	// Bit 0 marks a player, bit 1 standing on something, the depth starts at bit 2 and bit 20
	// marks a human at the top. Depth 1, standing, under a human gives 1048576 + 4 + 2 = 1048582.
	// The fields stay apart while the depth is below 262144.
	return (top_human ? 1 << 20 : 0) + (depth << 2) + (standing_on() ? 2 : 0) + (player ? 1 : 0);
}

void entity::reset_transient_state()
{
	// Cleared before recalculate_rects(), which would otherwise stretch the platform by the old
	// rise. INT_MIN marks that no previous feet are known.
	last_move_x_ = last_move_y_ = 0;
	prev_feet_x_ = prev_feet_y_ = INT_MIN;
	prev_platform_rect_ = rect();
	recalculate_rects();
}

void entity::process(level_view &)
{
	note_cycle_start();
}

void entity::shift_position(int dx, int dy)
{
	put_centi_x(narrow(int64_t(x_) + int64_t(dx) * 100));
	put_centi_y(narrow(int64_t(y_) + int64_t(dy) * 100));
	// The recorded feet shift too, so the next cycle does not count the shift as motion. The
	// INT_MIN marker must stay unchanged, or it would pass for a real position.
	if(prev_feet_x_ != INT_MIN) {
		prev_feet_x_ += dx;
		prev_feet_y_ += dy;
	}
	recalculate_rects();
}

// Turns the object about its feet. At pixel 100 in a frame 50 wide with feet offset 20, the feet
// would go from 120 to 130, so the position drops by 10 pixels and keeps its hundredths.
void entity::set_face_right(bool face_right)
{
	if(face_right == face_right_) {
		return;
	}
	const int start_x = feet_x();
	face_right_ = face_right;
	put_centi_x(narrow(int64_t(x_) - int64_t(feet_x() - start_x) * 100));
	// Checked before recalculate_rects(), which may take up a shape with other feet.
	ASSERT_EQ(feet_x(), start_x);
	recalculate_rects();
}

void entity::draw_debug_rects() const
{
	if(!preferences::show_debug_hitboxes()) {
		return;
	}
	if(!solid_rect_.empty()) {
		graphics::draw_rect(solid_rect_, graphics::color(0, 0, 0, 170));
	}
	const rect attack = attack_rect();
	if(!attack.empty()) {
		graphics::draw_rect(attack, graphics::color(255, 0, 0, 170));
	}
	graphics::draw_rect(rect(feet_x() - 1, feet_y() - 1, 3, 3), graphics::color(255, 255, 255, 255));
}

void entity::generate_current(const entity &target, int *velocity_x, int *velocity_y) const
{
	// Reading through get() makes no record; without a generator the velocities stay untouched.
	const current_generator_ptr &generator = rare_.get().current_generator;
	if(!generator) {
		return;
	}
	const rect mine = body_rect(), theirs = target.body_rect();
	generator->generate((mine.x() + mine.x2()) / 2, (mine.y() + mine.y2()) / 2, (theirs.x() + theirs.x2()) / 2,
	                    (theirs.y() + theirs.y2()) / 2, target.mass(), velocity_x, velocity_y);
}
