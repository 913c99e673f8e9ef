/*
 * Draws the tiles of a layer scaled to the widget's size. add_tiles() appends placed tiles to
 * tiles_, and init() has to follow it, since it derives the full-size extent that handle_draw()
 * divides by. The scale is worked out at each draw, so the widget can be resized after it was
 * built.
 */
#include "editor_dialogs/preview_tileset_widget.hpp"

#include <GL/glew.h>

#include <algorithm>

#include "core/reference_counted_object.hpp"
#include "graphics/raster.hpp"
#include "gui/widget_factory.hpp"
#include "tiles/tile_map.hpp"
#include "values/variant.hpp"

namespace gui
{
namespace
{
const widget_factory::registration factory_row("tileset_preview", widget_factory::construct<preview_tileset_widget>);
} // namespace

preview_tileset_widget::preview_tileset_widget(const tile_map &tiles)
{
	add_tiles(tiles);
	init();
}

preview_tileset_widget::preview_tileset_widget(const variant &document, game_logic::formula_callable *environment)
    : widget(document, environment)
{
	const variant layer = document["tile_map"];
	if(!layer.is_null()) {
		add_tiles(tile_map(layer));
	}
	init();
}

preview_tileset_widget::~preview_tileset_widget() = default;

void preview_tileset_widget::set_value(const std::string &key, const variant &value)
{
	if(key == "tile_map") {
		add_tiles(tile_map(value));
		init();
	}
	widget::set_value(key, value);
}

void preview_tileset_widget::add_tiles(const tile_map &tiles)
{
	tiles.build_tiles(&tiles_);
}

void preview_tileset_widget::init()
{
	for(const level_tile &t : tiles_) {
		// The extent only grows: a tile 16 wide at x = 32 makes it at least 48.
		width_ = std::max(width_, t.x + t.object->width());
		height_ = std::max(height_, t.y + t.object->height());
	}
	set_dim(width_, height_);
}

void preview_tileset_widget::handle_draw() const
{
	// Without an extent the scale below would divide by zero.
	if(width_ == 0 || height_ == 0) {
		return;
	}
	// Tiles covering 200 by 100 in a 50 by 50 widget get min(0.25, 0.5) = 0.25 and fill 50 by 25.
	const float scale = std::min(float(double(width()) / double(width_)), float(double(height()) / double(height_)));
	glPushMatrix();
	glTranslatef(GLfloat(x()), GLfloat(y()), 0);
	glScalef(scale, scale, 1);
	// Tiles of one texture in a row go in one batch, in their order, so the
	// picture is the one tile-by-tile drawing gives.
	graphics::blit_queue batch, single;
	for(const level_tile &t : tiles_) {
		single.clear();
		t.object->queue_draw(single, t);
		if(single.vertices.empty()) {
			continue;
		}
		if(!batch.merge(single, 0, short(single.vertices.size()))) {
			batch.do_blit();
			batch.clear();
			batch.merge(single, 0, short(single.vertices.size()));
		}
	}
	// The loop draws a batch only when the next tile does not fit it, so the last batch is still
	// waiting here.
	batch.do_blit();
	glPopMatrix();
}
} // namespace gui
