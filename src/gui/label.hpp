#pragma once
// One piece of text in the TrueType font, translated, rendered into a
// texture whenever its text, colour or size changes and drawn as that
// texture; the label always takes the size of its rendered text. Built
// from a document it can run an "on_click" formula when clicked and light
// a coloured rectangle behind its text under the mouse pointer. Main
// thread only.

#include <string>

#include <SDL.h>
#include <boost/function.hpp>

#include "core/reference_counted_object.hpp"
#include "graphics/texture.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

namespace gui
{
class label;
typedef boost::intrusive_ptr<label> label_ptr;

class label : public widget
{
public:
	label(const std::string &text, const SDL_Color &color, int size);
	// Opaque white.
	label(const std::string &text, int size);
	// The widget keys, then "text" (required), "color", "size" (14),
	// "on_click" (needs the environment), "highlight_color" and
	// "highlight_on_mouseover".
	label(const variant &document, game_logic::formula_callable *environment);
	// Shows the text as it stands, now and after set_text: data (a tree's
	// keys and values), not a text of the program's to translate.
	static label_ptr untranslated(const std::string &text, const SDL_Color &color, int size);

	void set_text(const std::string &text);
	void set_color(const SDL_Color &color);
	void set_font_size(int size);
	// Runs the click formula in the environment and executes its result.
	void click();

	const std::string &text() const { return text_; }
	const SDL_Color &color() const { return color_; }
	int size() const { return size_; }
	const graphics::texture &texture() const { return texture_; }
	bool highlighted() const { return highlighted_; }

	// "text", "color" ([r, g, b, a]), "size"; the widget's otherwise.
	variant get_value(const std::string &key) const override;
	// The size follows the text: a change renders again, which takes the
	// rendered size back.
	void set_dim(int w, int h) override;
	// "text", "color", "size", then every key to the widget.
	void set_value(const std::string &key, const variant &value) override;

protected:
	void handle_draw() const override;
	bool handle_event(const SDL_Event &event, bool claimed) override;
	// Renders the text and takes the texture's size.
	virtual void rebuild_texture();
	void set_texture(const graphics::texture &t) { texture_ = t; }

private:
	struct untranslated_tag {
	};
	label(const std::string &text, const SDL_Color &color, int size, untranslated_tag);

	bool translated_ = true;
	std::string text_;
	graphics::texture texture_;
	SDL_Color color_;
	SDL_Color highlight_color_ = {255, 0, 0, 255};
	int size_;
	boost::function<void()> on_click_;
	game_logic::formula_ptr click_formula_;
	bool highlight_on_mouseover_ = false;
	bool highlighted_ = false;
};
} // namespace gui
