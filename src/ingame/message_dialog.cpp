/*
 * Keeps one message box, types its text out and lets the player pick from a list of choices. The
 * constructor wraps the text and renders each line and choice to a texture once; process then
 * advances typing_line_ and typed_chars_, and draw turns those two into the visible part. Choices
 * are drawn only once all lines are typed. Because process may delete the box, a caller has to
 * fetch it again through get afterwards.
 */
#include "ingame/message_dialog.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "graphics/color_chart.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"

namespace
{
const int FONT_SIZE = 22;
const int BOX_WIDTH = 650;
const int CHOICES_LEFT_OF_RIGHT_EDGE = 100;
const int CHOICE_INSET = 8;
const int SLOW_FRAMES_PER_CHAR = 3;

std::unique_ptr<message_dialog> &current()
{
	// Sole owner of the box: resetting it deletes the box, and pointers from get then dangle.
	static std::unique_ptr<message_dialog> box;
	return box;
}

bool is_space(char c)
{
	// The cast matters: isspace is undefined for negative values, which bytes above 127 are where
	// char is signed.
	return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// From pos: over whitespace, then over the word; the end of the text at
// the latest.
size_t next_word_end(const std::string &text, size_t pos)
{
	// In "the cat sat", position 3 is the space before "cat" and the result is 7, just past the
	// word.
	while(pos != text.size() && is_space(text[pos])) {
		++pos;
	}
	while(pos != text.size() && !is_space(text[pos])) {
		++pos;
	}
	return pos;
}

bool any_key_held()
{
	int count = 0;
	// SDL owns this array and refreshes it as events are pumped, so process polls its events
	// before asking.
	const Uint8 *keys = SDL_GetKeyState(&count);
	return std::any_of(keys, keys + count, [](Uint8 k) { return k != 0; });
}

void fill(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
	const SDL_Rect area = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
	const SDL_Color c = {r, g, b, 255};
	graphics::draw_rect(area, c, 255);
}

// A request to close the window taken from the queue goes back on it when
// the scope ends, for the game loop to see.
struct quit_keeper {
	bool seen = false;
	~quit_keeper()
	{
		// Pushed back only now because the polling loop would otherwise take the same event again
		// without end. Being a destructor, it also covers the early return after the box is
		// cleared.
		if(seen) {
			SDL_Event quit = {};
			quit.type = SDL_QUIT;
			SDL_PushEvent(&quit);
		}
	}
};
} // namespace

// Takes words greedily. With "one two three" and cpl 8, "one two" ends at 7 and fits, while 13
// does not, so the lines are "one two" and "three". Each round moves past at least one character,
// so the loop ends; empty text gives no lines.
std::vector<std::string> wrap_message_text(const std::string &text, int cpl)
{
	std::vector<std::string> lines;
	size_t p = 0;
	while(p != text.size()) {
		size_t e = next_word_end(text, p);
		while(e != text.size() && text[e] != '\n') {
			const size_t e2 = next_word_end(text, e);
			// The length counts from p, which on later lines still includes the whitespace about
			// to be dropped.
			if(int(e2 - p) >= cpl) {
				break;
			}
			e = e2;
		}
		// Bounded by e: when only whitespace is left, as after a final newline, the line comes out
		// empty.
		while(p != e && is_space(text[p])) {
			++p;
		}
		lines.push_back(text.substr(p, e - p));
		p = e;
	}
	return lines;
}

void draw_message_frame(const rect &r)
{
	// The larger rim goes first and the panel covers its middle, leaving a border 4 pixels wide.
	fill(r.x() - 14, r.y() - 14, r.w() + 28, r.h() + 28, 162, 100, 118);
	fill(r.x() - 10, r.y() - 10, r.w() + 20, r.h() + 20, 190, 162, 143);
}

void message_dialog::show(const std::string &text, const std::vector<std::string> *options)
{
	clear();
	const int lh = font::char_height(FONT_SIZE);
	const rect area(graphics::screen_width() / 2 - BOX_WIDTH / 2, graphics::screen_height() / 2 - (3 * lh) / 2,
	                BOX_WIDTH, 3 * lh);
	current().reset(new message_dialog(text, area, options));
}

message_dialog *message_dialog::get()
{
	return current().get();
}

void message_dialog::clear()
{
	current().reset();
}

message_dialog::message_dialog(const std::string &text, const rect &area, const std::vector<std::string> *options)
    : text_(text), area_(area), line_height_(font::char_height(FONT_SIZE))
{
	// At least 1, even when the area is narrower than a character. If characters are 13 wide, 650
	// pixels hold 50.
	const int cpl = std::max(1, area_.w() / font::char_width(FONT_SIZE));
	for(const std::string &line : wrap_message_text(text_, cpl)) {
		line_textures_.push_back(font::render_text(line, color_black(), FONT_SIZE));
	}
	if(options) {
		for(const std::string &option : *options) {
			option_textures_.push_back(font::render_text(option, color_black(), FONT_SIZE));
		}
	}
}

void message_dialog::process()
{
	quit_keeper quit;
	const int nchoices = int(option_textures_.size());
	SDL_Event event;
	while(SDL_PollEvent(&event)) {
		if(event.type == SDL_QUIT) {
			quit.seen = true;
		}
		if(event.type != SDL_KEYDOWN) {
			continue;
		}
		const SDLKey key = event.key.keysym.sym;
		// Choices move even while the text is still being typed, before they are visible.
		if(nchoices && key == SDLK_DOWN) {
			selected_option_ = (selected_option_ + 1) % nchoices;
		} else if(nchoices && key == SDLK_UP) {
			// Adding nchoices keeps the remainder from going negative: with 3 choices, Up from 0
			// gives 2.
			selected_option_ = (selected_option_ + nchoices - 1) % nchoices;
		} else if(all_typed()) {
			// This deletes the box: nothing of it is touched after.
			clear();
			return;
		}
	}
	// Beyond here typing_line_ is a valid index into line_textures_. A box without lines counts as
	// typed from the start and leaves here.
	if(all_typed()) {
		return;
	}
	// Holding a key types one character a frame instead of one every third frame.
	const int frames_per_char = any_key_held() ? 1 : SLOW_FRAMES_PER_CHAR;
	if(++frame_counter_ < frames_per_char) {
		return;
	}
	frame_counter_ = 0;
	++typed_chars_;
	// At or past the line's width: a line of no width is typed at once.
	if(typed_chars_ >= line_textures_[size_t(typing_line_)].width() / font::char_width(FONT_SIZE)) {
		// Stepping past the last line is what makes all_typed true.
		typed_chars_ = 0;
		++typing_line_;
	}
}

void message_dialog::draw() const
{
	draw_message_frame(area_);
	const int cw = font::char_width(FONT_SIZE);
	// Once all is typed, typing_line_ equals the number of lines, hence the second test.
	for(int i = 0; i <= typing_line_ && i < int(line_textures_.size()); ++i) {
		const graphics::texture &t = line_textures_[size_t(i)];
		const int y = area_.y() + i * line_height_;
		if(i < typing_line_) {
			graphics::blit_texture(t, area_.x(), y);
		} else if(t.width() > 0) {
			const int w = std::min(typed_chars_ * cw, t.width());
			graphics::blit_texture(t, area_.x(), y, w, t.height(), 0.0f, 0.0f, 0.0f, float(w) / float(t.width()), 1.0f);
		}
	}
	if(!all_typed() || option_textures_.empty()) {
		return;
	}
	int widest = 0, total = 0;
	for(const graphics::texture &t : option_textures_) {
		widest = std::max(widest, t.width());
		total += t.height();
	}
	const rect choices(area_.x2() - CHOICES_LEFT_OF_RIGHT_EDGE, area_.y2(), widest + CHOICE_INSET, total);
	draw_message_frame(choices);
	for(size_t i = 0; i != option_textures_.size(); ++i) {
		graphics::blit_texture(option_textures_[i], choices.x() + CHOICE_INSET, choices.y() + int(i) * line_height_);
	}
	const int mid = choices.y() + selected_option_ * line_height_ + line_height_ / 2;
	// Eight columns, one pixel wide and 2 to 16 high, growing leftwards: an arrowhead pointing
	// right at the selected choice.
	for(int k = 0; k != 8; ++k) {
		fill(choices.x() + CHOICE_INSET - k, mid - 1 - k, 1, 2 + 2 * k, 0, 0, 0);
	}
}
