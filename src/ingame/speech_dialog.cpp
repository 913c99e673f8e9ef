/*
 * Runs the talk box as a small state machine over lines_, chars_shown_ and cycle_. set_text splits
 * the text into plain lines with colour spans, process types one more character per step and polls
 * the stick, and advance_text completes or scrolls the page for key_press and
 * detect_joystick_press. A true result from process, key_press or detect_joystick_press means the
 * box is done. draw only reads this state, apart from the pane it lays out on first use and its
 * scratch strings. Sizes of sections are doubled throughout, in the layout as well as in the
 * drawing.
 */
#include "ingame/speech_dialog.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/asserts.hpp"
#include "core/fast_forward.hpp"
#include "core/preferences.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/raster.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/gui_section.hpp"
#include "input/controls.hpp"
#include "input/joystick.hpp"
#include "level/screen_position.hpp"
#include "objects/entity.hpp"

namespace
{
const int FONT_SIZE = 2;
const int MIN_OPTION_WIDTH = 150;
const int OPTION_ROW_HEIGHT = 50;

const graphics::color &text_color()
{
	static const graphics::color c(255, 187, 10, 255);
	return c;
}

const_graphical_font_ptr default_font()
{
	static const std::string id = "default";
	const const_graphical_font_ptr font = graphical_font::get(id);
	ASSERT_MSG(font, "speech dialog: font \"default\" not found");
	return font;
}

void reset_color()
{
	glColor4ub(255, 255, 255, 255);
}

// The frame and arrow sections, looked up at each draw, so sections read
// again (another module's, a reloaded document) show at once.
struct frame_sections {
	const_gui_section_ptr top_corner, bottom_corner, top_edge, bottom_edge, side_edge, arrow;
};

frame_sections get_frame_sections()
{
	return {gui_section::get("speech_dialog_top_corner"), gui_section::get("speech_dialog_bottom_corner"),
	        gui_section::get("speech_dialog_top_edge"),   gui_section::get("speech_dialog_bottom_edge"),
	        gui_section::get("speech_dialog_side_edge"),  gui_section::get("speech_dialog_arrow")};
}

// Drawn at twice the size of the section's own rectangle.
void blit_doubled(const gui_section &s, int x, int y)
{
	s.blit(x, y, s.width() * 2, s.height() * 2);
}

// Where the arrow toward the speaker goes: a little left of and above its
// feet as the last drawn scene shows them.
point speaker_on_screen(const entity &speaker, int sw, int sh)
{
	// The position of the last drawn scene is used, so the arrow matches the picture on screen and
	// not a camera that has moved since.
	const screen_position &pos = last_draw_position();
	const double zoom = pos.zoom;
	const double cx = pos.x / 100, cy = pos.y / 100;
	// Zooming keeps the middle of the screen in place, so the visible origin moves inward. With sw
	// 800 and zoom 2 it lies 200 pixels right of cx; a speaker at cx + 300 then gives (300 - 200)
	// * 2 - 36 = 164.
	const int ox = int(cx + (sw / 2) * (1.0 - 1.0 / zoom));
	const int oy = int(cy + (sh / 2) * (1.0 - 1.0 / zoom));
	return point(int((speaker.feet_x() - ox) * zoom - 36), int((speaker.feet_y() - oy) * zoom - 10));
}

// The pane across the bottom of the virtual screen, or near its top when
// the speaker's arrow would be at row 99 or above.
rect pane_layout(const frame_sections &frame, int speaker_y)
{
	const rect top = frame.top_corner->area(), bottom = frame.bottom_corner->area();
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	// Inset by the doubled corner width on both sides, so that the left corners start at column 0.
	const rect pane(2 * top.w(), vh - 70, vw - 4 * top.w(), 80 - 2 * bottom.h());
	if(speaker_y <= 99) {
		// The doubled top corner sits above the pane, so the frame itself begins at row 50.
		return rect(pane.x(), 2 * top.h() + 50, pane.w(), pane.h());
	}
	return pane;
}

// The pane's background and its frame of corners and edges.
void draw_frame(const frame_sections &frame, const rect &pane)
{
	const rect top = frame.top_corner->area(), bottom = frame.bottom_corner->area();
	graphics::draw_rect(pane, graphics::color(85, 53, 53, 255));

	const int top_edge_h = frame.top_edge->height() * 2, bottom_edge_h = frame.bottom_edge->height() * 2;
	const int side_w = frame.side_edge->width() * 2;
	// The sections hold the left-hand art. The right corners and the right edge are the same
	// sections with a negative width, which mirrors them.
	frame.top_corner->blit(pane.x() - 2 * top.w(), pane.y() - 2 * top.h(), 2 * top.w(), 2 * top.h());
	frame.top_corner->blit(pane.x2() - 1, pane.y() - 2 * top.h(), -2 * top.w(), 2 * top.h());
	frame.top_edge->blit(pane.x(), pane.y() - top_edge_h, pane.w(), top_edge_h);
	frame.bottom_corner->blit(pane.x() - 2 * bottom.w(), pane.y2(), 2 * bottom.w(), 2 * bottom.h());
	frame.bottom_corner->blit(pane.x2() - 1, pane.y2(), -2 * bottom.w(), 2 * bottom.h());
	frame.bottom_edge->blit(pane.x(), pane.y2(), pane.w(), bottom_edge_h);
	frame.side_edge->blit(pane.x() - side_w, pane.y(), side_w, pane.h());
	frame.side_edge->blit(pane.x2() - 1, pane.y(), -side_w, pane.h());
}
} // namespace

// The held flags start out true, so a button or stick direction already pressed when the box opens
// does nothing until it has been released once.
speech_dialog::speech_dialog()
    : cycle_(0), speaker_on_left_(false), chars_shown_(0), selected_option_(0), option_width_(MIN_OPTION_WIDTH),
      joystick_button_held_(true), joystick_up_held_(true), joystick_down_held_(true), expiry_cycle_(-1)
{
}

speech_dialog::~speech_dialog() {}

void speech_dialog::set_speaker(const const_entity_ptr &e, bool left_side)
{
	(left_side ? left_speaker_ : right_speaker_) = e;
	// A width of zero tells draw to lay the pane out again, since the new speaker may stand high
	// where the old one stood low.
	pane_area_ = rect();
}

void speech_dialog::set_speaker_and_flip_side(const const_entity_ptr &e)
{
	// The side starts as right, so flipping before storing puts the first speaker on the left.
	speaker_on_left_ = !speaker_on_left_;
	set_speaker(e, speaker_on_left_);
}

// Replaces the text and starts typing from its first character. The line "a <em>b</em> c" becomes
// "a b c" with spans beginning at 0 (default colour), 2 (white) and 3 (default colour). Offsets
// count bytes of the stripped line. lines_ and line_markup_ run parallel and must change together.
void speech_dialog::set_text(const std::vector<std::string> &text)
{
	lines_.clear();
	line_markup_.clear();
	static const std::string OPEN = "<em>", CLOSE = "</em>";
	for(const std::string &entry : text) {
		size_t start = 0;
		// The last piece sets start to entry.size() + 1, which ends the loop.
		while(start <= entry.size()) {
			size_t end = entry.find('\n', start);
			if(end == std::string::npos) {
				end = entry.size();
			}
			std::string line = entry.substr(start, end - start);
			start = end + 1;
			if(line.empty()) {
				continue;
			}
			// The entry at 0 gives the text before the first emphasis a colour, and it is the
			// whole line's span when there is no markup.
			std::vector<text_markup> markup(1, text_markup{0, boost::shared_ptr<graphics::color>()});
			for(size_t open = line.find(OPEN); open != std::string::npos; open = line.find(OPEN)) {
				line.erase(open, OPEN.size());
				markup.push_back(text_markup{
				    int(open), boost::shared_ptr<graphics::color>(new graphics::color(255, 255, 255, 255))});
				// The close is looked for after its open only: one met
				// earlier would start a span before the emphasis and draw
				// its characters twice.
				const size_t close = line.find(CLOSE, open);
				// Without a close the emphasis runs to the end of its line; it does not carry over
				// to the next one.
				if(close != std::string::npos) {
					line.erase(close, CLOSE.size());
					markup.push_back(text_markup{int(close), boost::shared_ptr<graphics::color>()});
				}
			}
			lines_.push_back(line);
			line_markup_.push_back(markup);
		}
	}
	chars_shown_ = 0;
}

void speech_dialog::set_options(const std::vector<std::string> &options)
{
	options_ = options;
	selected_option_ = 0;
	option_width_ = MIN_OPTION_WIDTH;
	// The font is needed only to measure choices, so clearing them works without it.
	if(options_.empty()) {
		return;
	}
	const const_graphical_font_ptr font = default_font();
	for(const std::string &option : options_) {
		// A widest choice of 200 pixels gives a column of 220; one of 120 gives 140, and the
		// minimum of 150 stands.
		option_width_ = std::max(option_width_, font->dimensions(option, FONT_SIZE).w() + 20);
	}
}

// Counted in bytes, the same unit as chars_shown_ and the markup offsets.
int speech_dialog::page_length() const
{
	int length = 0;
	for(size_t i = 0; i < lines_.size() && i < 2; ++i) {
		length += int(lines_[i].size());
	}
	return length;
}

bool speech_dialog::process()
{
	// Returns before the cycle is counted, so a skipped step neither types a character nor moves
	// toward the expiry.
	if(is_fast_forwarding()) {
		return true;
	}
	++cycle_;
	if(chars_shown_ < page_length()) {
		++chars_shown_;
	}
	// A box with an expiry set ignores the stick and leaves the selection alone.
	if(expiry_cycle_ <= 0) {
		joystick_update();
		if(!joystick_up_held_ && joystick_up()) {
			select_previous_option();
		}
		if(!joystick_down_held_ && joystick_down()) {
			select_next_option();
		}
	}
	// Remembered in every working step, so one push of the stick moves the selection by one
	// however long it is held.
	joystick_up_held_ = joystick_up();
	joystick_down_held_ = joystick_down();
	// cycle_ counts from the construction of the box, not from the call of set_expiry. With an
	// expiry of 60 the sixtieth working step returns true.
	return cycle_ == expiry_cycle_;
}

bool speech_dialog::advance_text()
{
	if(chars_shown_ < page_length()) {
		// The first press during typing only completes the page; it takes another to move on.
		chars_shown_ = page_length();
		return false;
	}
	if(lines_.size() <= 2) {
		return true;
	}
	// Both vectors lose their first entry together, or the remaining lines would take the wrong
	// colours.
	lines_.erase(lines_.begin());
	line_markup_.erase(line_markup_.begin());
	// The former second line is now first and was already read, so it stays fully shown and only
	// the line below it is typed.
	chars_shown_ = int(lines_.front().size());
	return false;
}

// Returns true when the box is done: on the last page for a box without choices, or when a choice
// is confirmed. The caller then reads selected_option.
bool speech_dialog::key_press(const SDL_Event &event)
{
	// While the page is still typing, or when there is nothing to choose, any key or mouse button
	// advances the text.
	if(!page_complete() || options_.empty()) {
		if(event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
			return advance_text();
		}
		return false;
	}
	if(event.type != SDL_KEYDOWN) {
		return false;
	}
	const int key = event.key.keysym.sym;
	if(key == controls::get_keycode(0)) {
		select_previous_option();
		return false;
	}
	if(key == controls::get_keycode(1)) {
		select_next_option();
		return false;
	}
	// Space and return confirm as fixed keys, next to the bound keys of controls 5 and 6. Controls
	// 0 and 1, handled above, move the cursor.
	return key == SDLK_SPACE || key == SDLK_RETURN || key == controls::get_keycode(5) ||
	       key == controls::get_keycode(6);
}

bool speech_dialog::detect_joystick_press()
{
	if(joystick_button(0) || joystick_button(1)) {
		// The flag stays set until both buttons are up, so changing from one to the other without
		// a gap counts as a single press.
		if(joystick_button_held_) {
			return false;
		}
		joystick_button_held_ = true;
		return advance_text();
	}
	joystick_button_held_ = false;
	return false;
}

// Wraps from the first choice to the last, as select_next_option wraps from the last to the first.
void speech_dialog::select_previous_option()
{
	if(--selected_option_ < 0) {
		selected_option_ = int(options_.size()) - 1;
	}
}

void speech_dialog::select_next_option()
{
	if(++selected_option_ >= int(options_.size())) {
		selected_option_ = 0;
	}
}

void speech_dialog::draw() const
{
	const const_graphical_font_ptr font = default_font();
	const frame_sections &frame = get_frame_sections();
	const const_entity_ptr &speaker = speaker_on_left_ ? left_speaker_ : right_speaker_;
	const int sw = graphics::screen_width(), sh = graphics::screen_height();
	// Without a speaker the row is INT_MAX, which keeps the pane at the bottom.
	const point speaker_at = speaker ? speaker_on_screen(*speaker, sw, sh) : point(INT_MAX, INT_MAX);
	// Laid out once per speaker and then kept, so the box does not jump between top and bottom
	// while the speaker or the camera moves. Only the arrow follows, and only sideways.
	if(pane_area_.w() == 0) {
		pane_area_ = pane_layout(frame, speaker_at.y);
	}
	const rect &pane = pane_area_;
	draw_frame(frame, pane);
	const int corner_w = frame.top_corner->area().w();
	// The arrow is left out where it would reach into the corners. With sw 800, a corner width of
	// 20 and an arrow width of 16 it shows for x from 41 to 727.
	if(speaker && 2 * corner_w < speaker_at.x && speaker_at.x < sw - 2 * corner_w - 2 * frame.arrow->width()) {
		blit_doubled(*frame.arrow, speaker_at.x, pane.y() - 2 * frame.arrow->height() - 32);
	}
	const rect outer(pane.x() - 30, pane.y() - 30, pane.w() + 60, pane.h() + 60);
	draw_page(*font, outer);
	// Bit 16 of the counter blinks the arrow: hidden for 16 cycles, shown for the next 16.
	if(lines_.size() > 2 && page_complete() && (cycle_ & 16)) {
		static const std::string arrow_id = "speech_text_down_arrow";
		const const_gui_section_ptr arrow = gui_section::get(arrow_id);
		blit_doubled(*arrow, outer.x2() - 2 * arrow->width() - 10, outer.y2() - 2 * arrow->height() - 10);
	}
	if(page_complete() && !options_.empty()) {
		draw_options(*font, sw, sh);
	}
}

// The page: the first two lines, each centred, typed up to chars_shown_.
void speech_dialog::draw_page(const graphical_font &font, const rect &outer) const
{
	int height = 0;
	int line_x[2] = {0, 0};
	for(size_t i = 0; i < lines_.size() && i < 2; ++i) {
		// Centred by the full line and not by the part typed so far, so the text does not slide
		// while it grows.
		const rect area = font.dimensions(lines_[i], FONT_SIZE);
		line_x[i] = outer.x() + outer.w() / 2 - area.w() / 2;
		height += area.h();
	}
	int y = outer.y() + (outer.h() - height) / 2;
	// Characters still to show, spent line by line. With 25 shown and a first line of 20, the
	// second line gets 5.
	int budget = chars_shown_;
	for(size_t i = 0; i < lines_.size() && i < 2 && budget > 0; ++i) {
		const std::string &line = lines_[i];
		// Scratch strings of the box: a drawn frame allocates nothing once
		// they have grown to the longest line.
		std::string &shown = shown_scratch_;
		shown.assign(line, 0, std::min<size_t>(line.size(), size_t(budget)));
		const rect shown_area = font.dimensions(shown, FONT_SIZE);
		const std::vector<text_markup> &markup = line_markup_[i];
		int advance = 0;
		for(size_t m = 0; m < markup.size(); ++m) {
			const int start = markup[m].begin;
			// A span ends where the next begins, cut to what is typed so far. A span not yet
			// reached has start >= end and is skipped.
			int end = m + 1 < markup.size() ? markup[m + 1].begin : int(shown.size());
			end = std::min(end, int(shown.size()));
			if(start < end) {
				(markup[m].color ? *markup[m].color : text_color()).set_as_current_color();
				span_scratch_.assign(shown, size_t(start), size_t(end - start));
				// Each span begins where the previous one ended, measured by the width that draw
				// returns.
				advance += font.draw(line_x[i] + advance, y - 2, span_scratch_, FONT_SIZE).w();
			}
		}
		reset_color();
		y = (y - 2) + shown_area.h() + 4;
		budget -= int(line.size());
	}
}

// The choices in a window at the lower right, the cursor after the
// selected one.
void speech_dialog::draw_options(const graphical_font &font, int sw, int sh) const
{
	const int n = int(options_.size());
	// The window grows upward with its choices while its lower edge stays at sh - 115. On a screen
	// 600 high, three choices give a top of 295 and a height of 190, ending at 485.
	const rect window(sw - option_width_ - 175, sh - OPTION_ROW_HEIGHT * n - 155, option_width_ + 40,
	                  OPTION_ROW_HEIGHT * n + 40);
	static const std::string window_id = "regular_window", cursor_id = "cursor";
	framed_gui_element::get(window_id)->blit(window.x(), window.y(), window.w(), window.h(), true);
	text_color().set_as_current_color();
	for(int j = 0; j < n; ++j) {
		const rect area = font.dimensions(options_[j], FONT_SIZE);
		const rect drawn =
		    font.draw(window.x() + 30, window.y() + 36 + OPTION_ROW_HEIGHT * j - area.h() / 4, options_[j], FONT_SIZE);
		// The cursor goes to the right end of the text as drawn, so its column varies with the
		// length of the choice.
		if(j == selected_option_) {
			blit_doubled(*gui_section::get(cursor_id), drawn.x2(), drawn.y());
		}
	}
	reset_color();
}
