/*
 * Builds frames from short JSON documents and checks what they report about themselves: geometry,
 * timing, events, collision areas, pivots, cell trimming, transparency, palettes and solids. Most
 * tests walk a table of document fragments, splice each one into a complete node, build it and
 * compare the getters with the row. Documents that must be refused go through a helper that turns
 * the validation failure into its message, while cells that leave the image are expected to throw
 * frame::error. Drawn sizes are image pixels times a scale of 2 unless a document sets another.
 * The palette choice is shared between frames, so the test that changes it for all of them puts it
 * back to 0 at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/asserts.hpp"
#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "graphics/surface_palette.hpp"
#include "graphics/texture.hpp"
#include "objects/frame.hpp"
#include "objects/object_events.hpp"
#include "values/json_parser.hpp"

// Frames load textures, so every test here needs the window. Fixture images
// come from tests/data/make_frame_images.py: frames/sheet.png is 32 x 32 of
// 16 x 16 cells with transparent margins, frames/trim.png a 10 x 8 cell with
// one opaque pixel at (3, 5), frames/strip.png four 6 x 4 cells two to a row
// with pad 1.
namespace
{
// The caller owns the frame. Exceptions from the constructor pass straight through, which
// load_failure and the EXPECT_THROW checks rely on.
std::unique_ptr<frame> make_frame(const std::string &doc)
{
	return std::unique_ptr<frame>(new frame(json::parse(doc, json::JSON_PARSE_PLAIN)));
}

// The message of the validation failure that building the frame raises, or
// "" when it builds.
std::string load_failure(const std::string &doc)
{
	// Declared ahead of the try block so that it is in force for the whole build, and released on
	// both ways out.
	assert_recover_scope scope;
	try {
		// The frame is a temporary and is destroyed at once; the test wants nothing but the
		// outcome of the construction. An exception of an unrelated type leaves this function and
		// fails the test.
		make_frame(doc);
	} catch(const validation_failure_exception &e) {
		return e.msg;
	}
	return "";
}

// Both ends are included, so 0 to 6 gives seven numbers and a case can end on the first moment
// after the animation has run out.
std::vector<int> frames_over_time(const frame &f, int from, int to)
{
	std::vector<int> res;
	for(int t = from; t <= to; ++t) {
		res.push_back(f.frame_number(t));
	}
	return res;
}

// GoogleTest makes a new fixture object for each test. The image directory member is therefore
// constructed before SetUp runs and lasts until the test is over, so frames built in a test body
// find their images.
class FrameGl : public testing::Test
{
protected:
	void SetUp() override { gl_window::ensure(); }
	scoped_image_dir images_;
};

// Pins the defaults that the other tests build on: scale 2, one frame, no frame time (-1), and
// frame 0 at whatever time is asked, negative ones included. A layout record exists even though no
// rect was given.
TEST_F(FrameGl, NodeWithOnlyIdAndImage)
{
	const auto f = make_frame("{id: 'stand', image: 'frames/sheet.png'}");
	EXPECT_EQ(f->id(), "stand");
	EXPECT_EQ(f->variant_id(), variant("stand"));
	EXPECT_TRUE(f->area().empty());
	EXPECT_EQ(f->scale(), 2);
	EXPECT_EQ(f->frame_time(), -1);
	EXPECT_EQ(f->duration(), -1);
	EXPECT_EQ(f->num_frames(), 1);
	for(int t : {-5, 0, 1, 100}) {
		EXPECT_EQ(f->frame_number(t), 0) << t;
	}
	// INT_MIN marks an acceleration or velocity that the node does not set, which keeps it
	// distinct from an explicit 0.
	EXPECT_EQ(f->accel_x(), INT_MIN);
	EXPECT_EQ(f->accel_y(), INT_MIN);
	EXPECT_EQ(f->velocity_x(), INT_MIN);
	EXPECT_EQ(f->velocity_y(), INT_MIN);
	// Event names are derived from the id. Three of them take the form prefix, id, "_anim"; the
	// process event has no suffix.
	EXPECT_EQ(f->enter_event_id(), object_event_id_from_name("enter_stand_anim"));
	EXPECT_EQ(f->end_event_id(), object_event_id_from_name("end_stand_anim"));
	EXPECT_EQ(f->leave_event_id(), object_event_id_from_name("leave_stand_anim"));
	EXPECT_EQ(f->process_event_id(), object_event_id_from_name("process_stand"));
	EXPECT_FALSE(f->solid());
	EXPECT_EQ(f->frame_layout().size(), 1u);
}

// List corners are inclusive, so collide [1, 2, 4, 6] is 4 - 1 + 1 = 4 wide and 6 - 2 + 1 = 5
// high. Missing second corners fall back to the first: hit [2, 2, 3] is 2 by 1, and platform [0,
// 5] is 1 by 1. A negative height is turned round, so y 2 with h -2 becomes y 0 with h 2.
TEST_F(FrameGl, Rectangles)
{
	const struct {
		const char *doc;
		rect collide, hit, cell, platform;
	} cases[] = {
	    // Inclusive corners against position and size.
	    {"rect: [0, 0, 31, 31]", rect(), rect(), rect(0, 0, 32, 32), rect(0, 0, 0, 1)},
	    {"w: 32, h: 32", rect(), rect(), rect(0, 0, 32, 32), rect(0, 0, 0, 1)},
	    {"x: 16, y: 2, w: 8, h: -2", rect(), rect(), rect(16, 0, 8, 2), rect(0, 0, 0, 1)},
	    {"collide: [1, 2, 4, 6], hit: [2, 2, 3], platform: [0, 5]", rect(1, 2, 4, 5), rect(2, 2, 2, 1), rect(),
	     rect(0, 5, 1, 1)},
	    {"collide_x: 1, collide_y: 2, collide_w: 3, collide_h: 4, hit_x: 5, hit_w: 2, hit_h: 1, platform_x: 2, "
	     "platform_y: 9, platform_w: 12",
	     rect(1, 2, 3, 4), rect(5, 0, 2, 1), rect(), rect(2, 9, 12, 1)},
	    // A key given as a list wins over the separate keys; other counts are empty.
	    // Without platform keys the platform is one pixel high and empty.
	    {"collide: [1, 1, 2, 2, 3], collide_w: 5, collide_h: 5", rect(), rect(), rect(), rect(0, 0, 0, 1)},
	};
	for(const auto &c : cases) {
		const auto f = make_frame(std::string("{id: 'r', image: 'frames/sheet.png', ") + c.doc + "}");
		EXPECT_EQ(f->collide_rect(), c.collide) << c.doc;
		EXPECT_EQ(f->hit_rect(), c.hit) << c.doc;
		EXPECT_EQ(f->area(), c.cell) << c.doc;
		EXPECT_EQ(f->platform_rect(), c.platform) << c.doc;
	}
	// Drawn pixels are image pixels times the scale.
	const auto f = make_frame("{id: 'r', image: 'frames/sheet.png', w: 16, h: 8, scale: 3, feet_x: 4, feet_y: 7, "
	                          "collide: [1, 2, 4, 6], velocity_x: 2.7, accel_y: true}");
	EXPECT_EQ(f->width(), 48);
	EXPECT_EQ(f->height(), 24);
	EXPECT_EQ(f->feet_x(), 12);
	EXPECT_EQ(f->feet_y(), 21);
	// The single getters are scaled while collide_rect() above is in image pixels: x 1 gives 3 and
	// width 4 gives 12 at scale 3.
	EXPECT_EQ(f->collide_x(), 3);
	EXPECT_EQ(f->collide_w(), 12);
	// Velocity and acceleration are not scaled. They are cut to integers, 2.7 to 2, and true
	// counts as 1.
	EXPECT_EQ(f->velocity_x(), 2);
	EXPECT_EQ(f->accel_y(), 1);
}

// Three frames of 2 ticks last 6 ticks, and reverse doubles that to 12 by running the same frames
// back. With reverse, time 7 mirrors to 12 - 1 - 7 = 4, and 4 / 2 is frame 2. The last entry of
// each row is the first time past the end: frame 2 for both reverse rows, although the forward one
// had just shown 0, and frame 0 for plain backwards play.
TEST_F(FrameGl, FrameNumbersOverTime)
{
	const struct {
		const char *doc;
		int until;
		std::vector<int> shown;
		int duration;
	} cases[] = {
	    {"", 6, {0, 0, 1, 1, 2, 2, 2}, 6},
	    {"reverse: true", 12, {0, 0, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0, 2}, 12},
	    {"reverse: true, play_backwards: true", 12, {2, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 2, 2}, 12},
	    {"play_backwards: true", 6, {2, 2, 1, 1, 0, 0, 0}, 6},
	};
	for(const auto &c : cases) {
		const auto f = make_frame(std::string("{id: 'walk', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
		                                      "frames: 3, frames_per_row: 2, duration: 2, ") +
		                          c.doc + "}");
		EXPECT_EQ(frames_over_time(*f, 0, c.until), c.shown) << c.doc;
		EXPECT_EQ(f->duration(), c.duration) << c.doc;
	}
	// Without a frame time the last frame shows when playing backwards.
	EXPECT_EQ(make_frame("{id: 'w', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 3, frames_per_row: 2, "
	                     "play_backwards: true}")
	              ->frame_number(0),
	          2);
}

// Events are comma-separated entries whose last colon part is the name and whose earlier parts are
// times, so '2:6:step' fires twice. An entry without a name is dropped, which is why '2,6:step'
// keeps time 6 alone. Spaces are trimmed, a time that is no number counts as 0, the results come
// out in time order, and of two events at time 4 the later one stays.
TEST_F(FrameGl, EventsHitFramesAndSounds)
{
	const struct {
		const char *events;
		std::vector<int> times;
		std::vector<std::string> names;
	} cases[] = {
	    {"0:start,4:step,4:stomp", {0, 4}, {"start", "stomp"}},
	    {"2:6:step", {2, 6}, {"step", "step"}},
	    {"2,6:step", {6}, {"step"}},
	    {" 9 : land , x:odd", {0, 9}, {"odd", "land"}},
	    {"", {}, {}},
	};
	for(const auto &c : cases) {
		const auto f = make_frame(std::string("{id: 'e', image: 'frames/sheet.png', events: '") + c.events + "'}");
		EXPECT_EQ(f->event_frames(), c.times) << c.events;
		EXPECT_EQ(f->event_names(), c.names) << c.events;
	}
	const auto f = make_frame("{id: 'e', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 4, "
	                          "frames_per_row: 2, duration: 3, events: '0:start,4:step', hit_frames: '1, +3', "
	                          "sound: 'a.wav, ,b.wav'}");
	ASSERT_NE(f->get_event(4), nullptr);
	EXPECT_EQ(*f->get_event(4), "step");
	// The lookup needs the exact time; it does not fall back to an earlier event.
	EXPECT_EQ(f->get_event(3), nullptr);
	EXPECT_EQ(f->hit_frames(), (std::vector<int>{1, 3}));
	std::vector<bool> hits;
	// At 3 ticks a frame, times 0, 3, 6 and 9 show frames 0 to 3, so the hits fall on the listed
	// frames 1 and 3.
	for(int t = 0; t != 12; t += 3) {
		hits.push_back(f->hit(t));
	}
	EXPECT_EQ(hits, (std::vector<bool>{false, true, false, true}));
	// The blank entry between the two commas is dropped.
	EXPECT_EQ(f->sounds(), (std::vector<std::string>{"a.wav", "b.wav"}));
	// Nothing is compared here; the check is that a frame with sounds accepts a null object.
	f->play_sound(nullptr);
}

// A key ending in "_area" makes an area named by what precedes it, except for null values,
// solid_area, platform_area and the bare "_area". Corners are inclusive and then scaled: [0, 0, 9,
// 9] is 10 wide, drawn as 20. 'all' takes the whole 16-pixel cell, drawn as 32, unless four
// integers are also given, and a lone number leaves an empty area.
TEST_F(FrameGl, CollisionAreas)
{
	const auto f = make_frame("{id: 'c', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
	                          "attack_area: [0, 0, 9, 9], body_area: ['solid', 0, 0, 9, 9], whole_area: 'all', "
	                          "list_all_area: ['all'], ints_win_area: ['all', 1, 1, 2, 2], odd_area: 5, "
	                          "none_area: null, solid_area: [0, 0, 3, 3], platform_area: [0, 0, 3], _area: 'all'}");
	const std::vector<frame::collision_area> &areas = f->collision_areas();
	struct expected {
		std::string name;
		rect area;
		bool solid;
	};
	// Compared by index, so the order counts: by name, not as written in the document.
	const std::vector<expected> want = {
	    {"attack", rect(0, 0, 20, 20), false},
	    {"body", rect(0, 0, 20, 20), true},
	    {"ints_win", rect(2, 2, 4, 4), false},
	    {"list_all", rect(0, 0, 32, 32), false},
	    {"odd", rect(), false},
	    {"whole", rect(0, 0, 32, 32), false},
	};
	// Fatal on a mismatch, since the loop below indexes areas by the size of want.
	ASSERT_EQ(areas.size(), want.size());
	for(size_t i = 0; i != want.size(); ++i) {
		EXPECT_EQ(areas[i].name, want[i].name);
		EXPECT_EQ(areas[i].area, want[i].area) << want[i].name;
		EXPECT_EQ(areas[i].no_alpha_check, want[i].solid) << want[i].name;
	}
	EXPECT_TRUE(f->collision_areas_inside_frame());
	// Corners 0 to 16 span 17 pixels, one more than the cell. That counts as outside only when the
	// area is marked 'solid', as the same corners without the mark pass just below.
	EXPECT_FALSE(make_frame("{id: 'c', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
	                        "big_area: ['solid', 0, 0, 16, 3]}")
	                 ->collision_areas_inside_frame());
	EXPECT_TRUE(make_frame("{id: 'c', image: 'frames/sheet.png', rect: [0, 0, 15, 15], big_area: [0, 0, 16, 3]}")
	                ->collision_areas_inside_frame());

	const std::string msg = load_failure("{id: 'c', image: 'frames/sheet.png', attack_area: [0, 'red', 9]}");
	EXPECT_NE(msg.find("Unrecognized attribute for 'attack_area': "), std::string::npos) << msg;
	EXPECT_NE(msg.find("red"), std::string::npos) << msg;
}

// The integers are read in pairs, one point per frame, and each point is repeated for the frame's
// 3 ticks so that time can index the list directly. Times past the end use the last point. A
// negative time or an unknown name falls back to the feet, scaled to (8, 10), while pivot points
// come back as written. A key with no name after "pivot_" and an empty list add no pivot.
TEST_F(FrameGl, Pivots)
{
	const auto f = make_frame("{id: 'p', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 2, duration: 3, "
	                          "feet_x: 4, feet_y: 5, pivot_hand: [1, 2, 3, 4], pivot_: [9, 9], pivot_none: []}");
	ASSERT_EQ(f->pivots().size(), 1u);
	EXPECT_EQ(f->pivots()[0].name, "hand");
	const std::vector<point> forward = {point(1, 2), point(1, 2), point(1, 2), point(3, 4), point(3, 4), point(3, 4)};
	EXPECT_EQ(f->pivots()[0].points, forward);
	EXPECT_EQ(f->pivot("hand", 0), point(1, 2));
	EXPECT_EQ(f->pivot("hand", 100), point(3, 4));
	EXPECT_EQ(f->pivot("hand", -1), point(8, 10));
	EXPECT_EQ(f->pivot("foot", 2), point(8, 10));

	const auto r = make_frame("{id: 'p', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 2, duration: 3, "
	                          "reverse: true, pivot_hand: [1, 2, 3, 4]}");
	// Reverse appends the same six points back to front, so twelve points cover the doubled
	// duration.
	std::vector<point> both = forward;
	both.insert(both.end(), forward.rbegin(), forward.rend());
	EXPECT_EQ(r->pivots()[0].points, both);

	EXPECT_NE(load_failure("{id: 'p', image: 'frames/sheet.png', pivot_hand: [1, 2, 3]}")
	              .find("PIVOT POINTS IN INCORRECT FORMAT, ODD NUMBER OF INTEGERS"),
	          std::string::npos);
}

// Each row must fail with its own message, and "ASSERT" must appear too, which shows that the
// failure came from an assertion. The frame_info rows break the rule that values come in non-empty
// groups of eight.
TEST_F(FrameGl, BadNodesFail)
{
	const struct {
		const char *doc;
		const char *message;
	} cases[] = {
	    // Nothing later could show frame -1 or read record 0 of no records.
	    {"frames: 0", "\"frames\" is 0"},
	    {"frames: -3", "\"frames\" is -3"},
	    {"hit_frames: '1,two'", "\"hit_frames\" holds 'two', which is not an integer"},
	    {"hit_frames: '99999999999'", "'99999999999', which is not an integer"},
	    {"hit_frames: '-'", "'-', which is not an integer"},
	    {"frame_info: [0, 0, 0, 0, 0, 0, 1]", "num_values%8"},
	    {"frame_info: []", "num_values <= 0"},
	};
	for(const auto &c : cases) {
		const std::string msg = load_failure(std::string("{id: 'bad', image: 'frames/sheet.png', ") + c.doc + "}");
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.doc << ": " << msg;
		EXPECT_NE(msg.find("ASSERT"), std::string::npos) << c.doc << ": " << msg;
	}
	// One value here and 1031 from the loop make 1032, which is 129 groups of eight. The
	// multiple-of-eight check therefore passes and the upper limit is what fails.
	std::string too_many = "{id: 'bad', image: 'frames/sheet.png', frame_info: [0";
	for(int i = 1; i != 1032; ++i) {
		too_many += ", 0";
	}
	EXPECT_NE(load_failure(too_many + "]}").find("num_values > 1024"), std::string::npos);

	// A cell outside the image.
	EXPECT_THROW(make_frame("{id: 'big', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 5, "
	                        "frames_per_row: 2}"),
	             frame::error);
	// Columns 20 to 35 run past the image's last column, 31.
	EXPECT_THROW(make_frame("{id: 'big', image: 'frames/sheet.png', rect: [20, 0, 35, 15]}"), frame::error);

	// A count far beyond what the image holds fails before anything is
	// sized by it: with cells that step along the image at the first cell
	// outside it, with cells that do not move at the count.
	EXPECT_THROW(make_frame("{id: 'big', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 2147483647, "
	                        "frames_per_row: 0}"),
	             frame::error);
	EXPECT_THROW(make_frame("{id: 'big', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 2147483647, "
	                        "frames_per_row: 2}"),
	             frame::error);
	// A pad of -16 cancels the 16-pixel cell width, so the cells stay on the first one and none
	// ever leaves the image. The count has to be refused by itself.
	EXPECT_NE(load_failure("{id: 'big', image: 'frames/sheet.png', rect: [0, 0, 15, 15], pad: -16, "
	                       "frames: 2147483647}")
	              .find("\"frames\" is 2147483647, more than its 32x32 image holds of its 16x16 cells"),
	          std::string::npos);
	// As many unmoving cells as the image has columns still fit.
	EXPECT_EQ(make_frame("{id: 'many', image: 'frames/sheet.png', rect: [0, 0, 15, 15], pad: -16, frames: 17}")
	              ->frame_layout()
	              .size(),
	          17u);
}

// The adjustments are the transparent margins cut from the left, top, right and bottom. The one
// opaque pixel (3, 5) of the 10 by 8 cell leaves 3, 5, 10 - 1 - 3 = 6 and 8 - 1 - 5 = 2. In the
// strip, the pad makes cells step 6 + 1 = 7 across and 4 + 1 = 5 down.
TEST_F(FrameGl, CellLayoutAndTrimming)
{
	const struct {
		const char *doc;
		std::vector<std::vector<int>> records; // x_adjust, y_adjust, x2_adjust, y2_adjust, area x, y, w, h
	} cases[] = {
	    {"image: 'frames/strip.png', rect: [0, 0, 5, 3], frames: 4, frames_per_row: 2, pad: 1",
	     {{0, 0, 0, 0, 0, 0, 6, 4}, {0, 0, 0, 0, 7, 0, 6, 4}, {0, 0, 0, 0, 0, 5, 6, 4}, {0, 0, 0, 0, 7, 5, 6, 4}}},
	    {"image: 'frames/trim.png', rect: [0, 0, 9, 7]", {{3, 5, 6, 2, 3, 5, 1, 1}}},
	    // The last cell is fully transparent: an empty area at its bottom-right.
	    {"image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 4, frames_per_row: 2",
	     {{3, 2, 5, 1, 3, 2, 8, 13},
	      {1, 4, 2, 3, 17, 4, 13, 9},
	      {0, 0, 0, 0, 0, 16, 16, 16},
	      {16, 16, 0, 0, 32, 32, 0, 0}}},
	    {"image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 4, frames_per_row: 2, no_remove_alpha_borders: true",
	     {{0, 0, 0, 0, 0, 0, 16, 16},
	      {0, 0, 0, 0, 16, 0, 16, 16},
	      {0, 0, 0, 0, 0, 16, 16, 16},
	      {0, 0, 0, 0, 16, 16, 16, 16}}},
	    // Without a row length every cell is in the first row.
	    {"image: 'frames/sheet.png', rect: [0, 16, 15, 31], frames: 2",
	     {{0, 0, 0, 0, 0, 16, 16, 16}, {16, 16, 0, 0, 32, 32, 0, 0}}},
	    {"image: 'frames/sheet.png', rect: [0, 0, 15, 15], frame_info: [3, 2, 5, 1, 3, 2, 8, 13]",
	     {{3, 2, 5, 1, 3, 2, 8, 13}}},
	};
	for(const auto &c : cases) {
		const auto f = make_frame(std::string("{id: 'l', ") + c.doc + "}");
		std::vector<std::vector<int>> got;
		for(const frame::frame_info &i : f->frame_layout()) {
			got.push_back(
			    {i.x_adjust, i.y_adjust, i.x2_adjust, i.y2_adjust, i.area.x(), i.area.y(), i.area.w(), i.area.h()});
		}
		EXPECT_EQ(got, c.records) << c.doc;
		// The mask has one entry per image pixel of the untrimmed cell for every frame, so
		// trimming does not shrink it.
		EXPECT_EQ(f->alpha().size(), size_t(f->area().w()) * f->area().h() * f->num_frames()) << c.doc;
	}

	const struct {
		const char *doc;
		const char *message;
	} bad[] = {
	    {"rect: [0, 0, 15, 15], frame_info: [3, 2, 5, 1, 3, 2, 8, 12]", "h + (info.y_adjust + info.y2_adjust)"},
	    {"rect: [0, 0, 15, 15], frame_info: [3, 2, 5, 1, 3, 2, 9, 13]", "w + (info.x_adjust + info.x2_adjust)"},
	    {"rect: [0, 0, 15, 15], frame_info: [0, 0, 0, 0, 20, 20, 16, 16]", "intersection_rect"},
	    {"rect: [0, 0, 15, 15], frames: 2, frame_info: [0, 0, 0, 0, 0, 0, 16, 16]", "frames_.size()"},
	};
	// Margins and area must add up to the 16-pixel cell: 2 + 1 + 12 = 15 is too low and 3 + 5 + 9
	// = 17 too wide. An area from 20 to 36 leaves the 32-pixel image, and two frames need two
	// records. The messages are pieces of the failing conditions.
	for(const auto &c : bad) {
		const std::string msg = load_failure(std::string("{id: 'l', image: 'frames/sheet.png', ") + c.doc + "}");
		EXPECT_NE(msg.find(c.message), std::string::npos) << c.doc << ": " << msg;
	}
}

// Drawn coordinates are halved to reach the mask, after mirroring when facing left: x 13 becomes
// 20 - 1 - 13 = 6, then column 3. Points outside the frame count as transparent.
TEST_F(FrameGl, TransparencyMask)
{
	// The one opaque pixel (3, 5) covers drawn pixels 6..7 by 10..11 facing
	// right, and 12..13 by 10..11 mirrored into a 20-pixel-wide frame.
	const auto f = make_frame("{id: 'm', image: 'frames/trim.png', rect: [0, 0, 9, 7]}");
	const struct {
		int x, y;
		bool face_right, alpha;
	} cases[] = {
	    {6, 10, true, false}, {7, 11, true, false},   {8, 10, true, true},    {5, 10, true, true},
	    {6, 12, true, true},  {13, 10, false, false}, {12, 11, false, false}, {6, 10, false, true},
	    {-1, 0, true, true},  {20, 0, true, true},    {0, 16, true, true},    {0, -1, false, true},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(f->is_alpha(c.x, c.y, 0, c.face_right), c.alpha) << c.x << "," << c.y << " " << c.face_right;
	}
	// A point outside the frame yields the end iterator, so a caller must compare before
	// dereferencing.
	EXPECT_EQ(f->get_alpha_itor(-1, 0, 0, true), f->alpha().end());

	// Facing left, x = 0 tests the cell's rightmost column, and the frame
	// shown at the time is the one asked.
	const auto s = make_frame("{id: 'm', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 4, "
	                          "frames_per_row: 2, duration: 1}");
	// With a duration of 1, the time argument equals the cell number in these checks.
	EXPECT_TRUE(s->is_alpha(0, 10, 0, false));   // cell 0: column 15 is in the right margin
	EXPECT_FALSE(s->is_alpha(10, 10, 0, false)); // column 10, the last opaque one
	EXPECT_TRUE(s->is_alpha(8, 10, 0, false));   // column 11
	EXPECT_FALSE(s->is_alpha(0, 10, 2, false));  // cell 2 is opaque throughout
	EXPECT_TRUE(s->is_alpha(16, 16, 3, true));   // cell 3 is empty
	EXPECT_FALSE(s->is_alpha(16, 16, 1, true));

	// An explicit layout masks everything outside each record's area.
	const auto e = make_frame("{id: 'm', image: 'frames/sheet.png', rect: [0, 0, 15, 15], "
	                          "frame_info: [4, 2, 4, 1, 4, 2, 8, 13]}");
	// Drawn x 6 is column 3, which is opaque in the image but lies left of the record's area
	// starting at column 4. Drawn x 8 is column 4, the first one inside.
	EXPECT_TRUE(e->is_alpha(6, 4, 0, true));
	EXPECT_FALSE(e->is_alpha(8, 4, 0, true));
}

// Time 3 at 2 ticks a frame is frame 1, whose trimmed area spans 17 to 30 across and 4 to 13 down.
// The edges are drawn in by 0.1 pixel and divided by the image size of 32.
TEST_F(FrameGl, TextureCoordinates)
{
	const auto f = make_frame("{id: 't', image: 'frames/sheet.png', rect: [0, 0, 15, 15], frames: 4, "
	                          "frames_per_row: 2, duration: 2}");
	float coords[4];
	const frame::frame_info *info = nullptr;
	f->get_rect_in_texture(3, coords, &info);
	// The address is compared, not the contents: the record belongs to the frame's own layout and
	// must not outlive the frame.
	EXPECT_EQ(info, &f->frame_layout()[1]);
	EXPECT_FLOAT_EQ(coords[0], (17 + 0.1f) / 32);
	EXPECT_FLOAT_EQ(coords[1], (4 + 0.1f) / 32);
	EXPECT_FLOAT_EQ(coords[2], (30 - 0.1f) / 32);
	EXPECT_FLOAT_EQ(coords[3], (13 - 0.1f) / 32);
	// Takes a frame number where the call above takes a time, so 2 selects record 2.
	f->get_rect_in_frame_number(2, coords, &info);
	EXPECT_EQ(info, &f->frame_layout()[2]);
	EXPECT_FLOAT_EQ(coords[3], (32 - 0.1f) / 32);
}

TEST_F(FrameGl, PaletteSwitchAndBack)
{
	const int green = get_palette_id("frames_green"), blue = get_palette_id("frames_blue");
	const std::string image = "frames/palette_sprite.png";
	const auto f = make_frame("{id: 'p', image: '" + image + "', palettes: 'frames_blue'}");
	EXPECT_EQ(f->palettes_recognized(), std::vector<int>{blue});
	EXPECT_EQ(f->current_palette(), -1);

	// The argument is a bit mask with one bit per palette id. The frame picks a palette it
	// recognises, here blue, and ignores green; when no bit matches, it returns to the unmapped
	// image and reports -1.
	f->set_palette((1u << green) | (1u << blue));
	EXPECT_EQ(f->current_palette(), blue);
	EXPECT_TRUE(f->img().same_image(graphics::texture::get_palette_mapped(image, blue)));
	f->set_palette(1u << green);
	EXPECT_EQ(f->current_palette(), -1);
	EXPECT_TRUE(f->img().same_image(graphics::texture::get(image, 0)));
	f->set_palette(0);
	EXPECT_EQ(f->current_palette(), -1);

	// All frames follow, and a frame built meanwhile starts in the palette.
	const auto plain = make_frame("{id: 'p', image: '" + image + "'}");
	frame::set_palette_for_all(1u << blue);
	EXPECT_EQ(f->current_palette(), blue);
	EXPECT_EQ(plain->current_palette(), -1);
	const auto later = make_frame("{id: 'p', image: '" + image + "', palettes: ['frames_green', 'frames_blue']}");
	EXPECT_EQ(later->current_palette(), blue);
	// A frame whose construction fails after reading its palettes never
	// joins the frames that follow.
	EXPECT_NE(load_failure("{id: 'p', image: '" + image + "', palettes: 'frames_blue', pivot_x: [1]}"), "");
	// Also clears the state from which new frames take their starting palette, so it does not
	// carry over into later tests.
	frame::set_palette_for_all(0);
	EXPECT_EQ(f->current_palette(), -1);
	EXPECT_EQ(later->current_palette(), -1);
	EXPECT_TRUE(later->img().same_image(graphics::texture::get(image, 0)));
}
TEST_F(FrameGl, SolidShapes)
{
	// The shape keys give the frame its shape; the image can replace it.
	const auto f = make_frame("{id: 's', image: 'frames/sheet.png', rect: [0, 0, 15, 15], solid_area: [2, 2, 5, 5]}");
	// Fatal, because the next lines dereference the shape.
	ASSERT_TRUE(f->solid());
	// The shape is in drawn pixels: image columns 2 to 5 become 4 to 11, so (6, 6) is inside and
	// (2, 2) is not.
	EXPECT_TRUE(f->solid()->solid_at(6, 6));
	EXPECT_FALSE(f->solid()->solid_at(2, 2));
	EXPECT_TRUE(f->collision_areas().empty());

	const auto image = make_frame("{id: 's', image: 'frames/trim.png', rect: [0, 0, 9, 7]}");
	EXPECT_FALSE(image->solid());
	image->set_image_as_solid();
	ASSERT_TRUE(image->solid());
	// Built from the transparency mask, so the one opaque pixel (3, 5) becomes a 2 by 2 block at
	// (6, 10).
	EXPECT_EQ(image->solid()->area(), rect(6, 10, 2, 2));
	EXPECT_TRUE(image->solid()->solid_at(6, 10));
}
} // namespace
