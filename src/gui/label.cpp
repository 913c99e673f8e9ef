/*
 * Renders text into a texture and draws that texture until something changes. The constructors and
 * setters store the text, colour or size and then call rebuild_texture, which renders again and
 * gives the widget the texture's size. Mouse events serve two optional features, the click
 * callback and the highlight; a label with neither passes events on untouched.
 */
#include "gui/label.hpp"

#include <iostream>
#include <memory>

#include "core/asserts.hpp"
#include "core/i18n.hpp"
#include "formula/formula.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const SDL_Color WHITE = {255, 255, 255, 255};

// A colour value of a document or a script: a chart name or [r, g, b, a].
SDL_Color color_of(const variant &v)
{
	return graphics::color(v).as_sdl_color();
}

// SDL reports the wheel as mouse buttons here. handle_event leaves these events unclaimed, so
// turning the wheel over a label does not run its click.
bool is_wheel(const SDL_Event &event)
{
	return (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
	       (event.button.button == SDL_BUTTON_WHEELUP || event.button.button == SDL_BUTTON_WHEELDOWN);
}
} // namespace

label::label(const std::string &text, const SDL_Color &color, int size)
    : text_(translate(text)), color_(color), size_(size)
{
	// Runs this class's version even when a derived class overrides it, as virtual calls in a
	// constructor go no further down.
	rebuild_texture();
}

label::label(const std::string &text, int size) : label(text, WHITE, size) {}

label::label(const std::string &text, const SDL_Color &color, int size, untranslated_tag)
    : translated_(false), text_(text), color_(color), size_(size)
{
	rebuild_texture();
}

label_ptr label::untranslated(const std::string &text, const SDL_Color &color, int size)
{
	return label_ptr(new label(text, color, size, untranslated_tag()));
}

label::label(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), text_(translate(v["text"].as_string())), color_(WHITE), size_(v["size"].as_int(14))
{
	if(v.has_key("color")) {
		color_ = color_of(v["color"]);
	}
	if(v.has_key("on_click")) {
		ASSERT_MSG(environment(), "You must specify a callable environment");
		click_formula_ = environment()->create_formula(v["on_click"]);
		on_click_ = [this] { click(); };
	}
	if(v.has_key("highlight_color")) {
		highlight_color_ = color_of(v["highlight_color"]);
	}
	highlight_on_mouseover_ = v["highlight_on_mouseover"].as_bool(false);
	rebuild_texture();
}

void label::set_text(const std::string &text)
{
	text_ = translated_ ? translate(text) : text;
	rebuild_texture();
}

void label::set_color(const SDL_Color &color)
{
	color_ = color;
	rebuild_texture();
}

void label::set_font_size(int size)
{
	size_ = size;
	rebuild_texture();
}

void label::rebuild_texture()
{
	texture_ = font::render_text(text_, color_, size_);
	// The qualified call bypasses label::set_dim, which would render the text a second time.
	widget::set_dim(texture_.width(), texture_.height());
}

void label::set_dim(int w, int h)
{
	// Another size does not last: if the text renders at 80 by 16, set_dim(200, 40) ends at 80 by
	// 16 again.
	if(w == width() && h == height()) {
		return;
	}
	widget::set_dim(w, h);
	rebuild_texture();
}

void label::click()
{
	if(!environment()) {
		std::cerr << "label::click() called without environment!" << std::endl;
		return;
	}
	environment()->execute_command(click_formula_->execute(*environment()));
}

variant label::get_value(const std::string &key) const
{
	if(key == "text") {
		// The text after translation, which can differ from the string given to set_text.
		return variant(text_);
	}
	if(key == "color") {
		// The fourth member of SDL_Color, named unused, carries the alpha.
		return graphics::color(color_.r, color_.g, color_.b, color_.unused).write();
	}
	if(key == "size") {
		return variant(size_);
	}
	return widget::get_value(key);
}

void label::set_value(const std::string &key, const variant &v)
{
	if(key == "text") {
		set_text(v.as_string());
	} else if(key == "color") {
		set_color(color_of(v));
	} else if(key == "size") {
		set_font_size(v.as_int());
	}
	widget::set_value(key, v);
}

void label::handle_draw() const
{
	if(highlighted_) {
		// Drawn before the texture so that the text stays on top.
		const SDL_Rect r = {Sint16(x()), Sint16(y()), Uint16(width()), Uint16(height())};
		graphics::draw_rect(r, highlight_color_, highlight_color_.unused);
	}
	graphics::blit_texture(texture_, x(), y());
}

bool label::handle_event(const SDL_Event &event, bool claimed)
{
	if(!on_click_ && !highlight_on_mouseover_) {
		return claimed;
	}
	switch(event.type) {
	case SDL_MOUSEMOTION:
		if(!highlight_on_mouseover_) {
			return claimed;
		}
		// Taken afresh from each motion, so leaving the label clears the highlight just as
		// entering sets it.
		highlighted_ = in_widget(event.motion.x, event.motion.y);
		return true;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		const bool inside = in_widget(event.button.x, event.button.y);
		if(!inside || is_wheel(event)) {
			return claimed;
		}
		// The callback waits for the release; a press is claimed without running anything.
		if(event.type == SDL_MOUSEBUTTONUP && on_click_) {
			on_click_();
		}
		return true;
	}
	default:
		return claimed;
	}
}
} // namespace gui
