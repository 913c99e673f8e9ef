#pragma once
// One tile layer shrunk to fit the widget, keeping its proportions: the
// pictures of the tile palette's buttons and category rows, and the widget
// type "tileset_preview" of GUI documents (the layer under "tile_map"). The
// widget keeps the layer's placed tiles, not the layer. Main thread only.

#include <string>
#include <vector>

#include "gui/widget.hpp"
#include "tiles/level_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class tile_map;

namespace gui
{
class preview_tileset_widget : public widget
{
public:
	explicit preview_tileset_widget(const tile_map &tiles);
	// The widget keys, then "tile_map" (a tile layer document); without it
	// the preview is empty.
	preview_tileset_widget(const variant &document, game_logic::formula_callable *environment);
	~preview_tileset_widget() override;

	// "tile_map" adds that layer's tiles and sizes the widget to them again;
	// every key, "tile_map" too, then goes to the widget.
	void set_value(const std::string &key, const variant &value) override;

	// The extent of the tiles at full size, from the origin.
	int tiles_width() const { return width_; }
	int tiles_height() const { return height_; }

protected:
	// The tiles scaled by the smaller of the two ratios of the widget's
	// size to their extent, from the widget's top-left corner.
	void handle_draw() const override;

private:
	void add_tiles(const tile_map &tiles);
	// Grows the extent to the tiles and sizes the widget to it.
	void init();

	std::vector<level_tile> tiles_;
	int width_ = 0;
	int height_ = 0;
};
} // namespace gui
