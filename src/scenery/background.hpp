#pragma once
// A level's background: two clear colours split at a horizon line and a
// stack of image layers that scroll with parallax behind the level (or, for
// foreground layers, in front of it).
//
// Backgrounds named by id live in "data/backgrounds/<id>.cfg" of any module
// and are shared: one object per (id, palette) for the program's lifetime,
// held by every level that uses it. A reload rewrites such an object in
// place, so every holder sees the new layers on its next frame. A level may
// also build a private background from an inline document.
//
// Main thread only: the cache, the reload sets and the drawing state are
// unguarded statics.

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "graphics/texture.hpp"
#include "values/variant.hpp"

class background;
typedef boost::intrusive_ptr<background> background_ptr;
typedef boost::intrusive_ptr<const background> const_background_ptr;

class background : public reference_counted_object
{
public:
	// The shared background of (id, palette), read on first use; palette -1
	// means none. The id must match [A-Za-z0-9_./-]+ with no ".." part and no
	// leading '/', and is looked up only through the module stack; anything
	// else fails an assertion. A missing or bad document raises its error and
	// caches nothing, so a later call tries again.
	static background_ptr get(const std::string &id, int palette);
	// Ids of the documents in "data/backgrounds/" of every module, in module
	// order (duplicates stay).
	static std::vector<std::string> get_available_backgrounds();
	// Once a frame, after the file change handlers ran: starts watching the
	// files of newly cached backgrounds and rebuilds, in place, those whose
	// files changed. A document that fails to read reports "ERROR REFRESHING
	// BACKGROUND" and keeps the old content.
	static void load_modified_backgrounds();

	// True for an id that may name a background document.
	static bool is_valid_id(const std::string &id);

	// An inline background: id and file empty, offset (0, 0).
	background(const variant &node, int palette);

	// The background as a document that reads back to the same background.
	variant write() const;

	void set_offset(const point &offset) { offset_ = offset; }
	const point &offset() const { return offset_; }
	const std::string &id() const { return id_; }
	const std::string &file() const { return file_; }
	const SDL_Color &top() const { return top_; }
	const SDL_Color &bottom() const { return bottom_; }
	int width() const { return width_; }
	int height() const { return height_; }
	int palette() const { return palette_; }

	// Clears the view with the top and bottom colours split at the horizon
	// and draws the layers that are not foreground layers. (x, y) is the
	// camera, area the part of the level in view, opaque_areas the rects
	// that opaque level content will cover (nothing is drawn under them).
	void draw(int x, int y, const rect &area, const std::vector<rect> &opaque_areas, int rotation, int cycle) const;
	void draw_layers(int x, int y, const rect &area, const std::vector<rect> &opaque_areas, int rotation,
	                 int cycle) const;
	// The foreground layers over the whole view, after the level drew.
	void draw_foreground(double x, double y, int rotation, int cycle) const;

	struct layer {
		std::string image;
		std::string image_formula;
		// Loaded on the layer's first drawing; copies share the GL object.
		graphics::texture texture;
		int xscale = 100, yscale = 100;
		int xspeed = 0;
		int xpad = 0;
		int scale = 1;
		int xoffset = 0, yoffset = 0;
		float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		std::shared_ptr<const SDL_Color> color_above, color_below;
		// GL_FUNC_ADD, GL_MAX or GL_MIN. Kept whatever the driver offers and
		// used only where the min/max blend equations exist.
		unsigned int mode;
		int y1 = 0;
		// As read; 0 means the image's height.
		int y2 = 0;
		// The strip's end row in use: y2, or the image height once loaded
		// when y2 is 0.
		int y2_drawn = 0;
		bool foreground = false;
		bool blend = true;
		bool notile = false;
		bool tile_upwards = false, tile_downwards = false;

		layer();
	};
	const std::vector<layer> &layers() const { return layers_; }

	// Queues the quads of one layer inside one rect of the view, loading
	// the layer's image first if needed. Draws nothing itself.
	void draw_layer(int x, int y, const rect &area, int rotation, layer &bg, int cycle) const;

private:
	std::string id_, file_;
	SDL_Color top_, bottom_;
	int width_ = 0, height_ = 0;
	point offset_;
	// Mutable: textures and image heights are filled in by the first
	// drawing.
	mutable std::vector<layer> layers_;
	int palette_ = -1;
};

// Appends the parts of area that none of the rects [begin, end) covers to
// the list of visible pieces (exposed for the tests).
void subtract_opaque_areas(const rect &area, const rect *begin, const rect *end, std::vector<rect> &pieces);
