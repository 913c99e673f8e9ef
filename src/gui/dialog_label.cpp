/*
 * Shows a prefix of a label's text by replacing the texture the label built for the whole of it.
 * Both constructors and set_progress() go through rebuild_texture().
 */
#include "gui/dialog_label.hpp"

#include <algorithm>

#include "graphics/font.hpp"
#include "graphics/texture.hpp"
#include "values/variant.hpp"

namespace gui
{
dialog_label::dialog_label(const std::string &text, const SDL_Color &color, int size) : label(text, color, size)
{
	// Called again here because a virtual call made while the base is being built cannot reach
	// this class's override.
	rebuild_texture();
}

dialog_label::dialog_label(const variant &document, game_logic::formula_callable *environment)
    : label(document, environment)
{
	rebuild_texture();
}

void dialog_label::set_progress(int progress)
{
	progress_ = progress;
	rebuild_texture();
}

void dialog_label::rebuild_texture()
{
	label::rebuild_texture();
	// Only the drawn length is clamped: for 5 bytes of text, progress 9 draws 5 and -3 draws none,
	// while progress_ keeps the given value.
	const int n = std::min(std::max(progress_, 0), int(text().size()));
	// The prefix may end inside a multi-byte character; the renderer takes
	// the bytes as they stand.
	set_texture(n > 0 ? font::render_text(text().substr(0, n), color(), size()) : graphics::texture());
}

variant dialog_label::get_value(const std::string &key) const
{
	if(key == "progress") {
		return variant(progress_);
	}
	return label::get_value(key);
}

void dialog_label::set_value(const std::string &key, const variant &value)
{
	if(key == "progress") {
		set_progress(value.as_int());
	}
	label::set_value(key, value);
}
} // namespace gui
