#pragma once
// The fixed-function 2D drawing layer: the GL window, the 2D coordinate space
// (one unit per virtual-screen pixel, y down), textured quads, a queue that
// batches quads of one texture, untextured rectangles and circles, and
// clipping through the stencil buffer.
//
// Main thread only. Drawing assumes the state reset_opengl_state() and
// prepare_raster() set: vertex and texture-coordinate arrays on, 2D
// texturing on, alpha blending, colour white. Texture coordinates are
// fractions 0..1 of the image; the texture layer scales them into padded
// textures.

#include <vector>

#include "core/geometry.hpp"

struct SDL_Surface;
struct SDL_Rect;
struct SDL_Color;

namespace graphics
{
class texture;
class color;
class raster_distortion;

// Replaces the window; textures are read back before and uploaded after, also
// when the mode change fails. Null when SDL gave no surface.
SDL_Surface *set_video_mode(int w, int h, int bits_per_pixel, int flags);
// An OpenGL window with the preferences' full-screen and resizable flags.
[[nodiscard]] bool set_video_mode(int w, int h);
void reset_opengl_state();
// Viewport over the window and a projection over the drawing space; once a
// frame.
void prepare_raster();

// The drawing space: the virtual screen times the zoom factor (1 to 5).
int screen_width();
int screen_height();
int zoom_in();
int zoom_out();
void zoom_none();

// The whole texture at its own size, top-left at (x, y), turned by `rotation`
// degrees about its centre.
void blit_texture(const texture &tex, int x, int y, float rotation = 0.0f);
// The texture rectangle (x1, y1)-(x2, y2) drawn into (x, y, w, h); a negative
// w or h mirrors.
void blit_texture(const texture &tex, int x, int y, int w, int h, float rotation, float x1 = 0.0f, float y1 = 0.0f,
                  float x2 = 1.0f, float y2 = 1.0f);
// The same quad added to the shared queue; a quad of another texture first
// draws what is queued. The queue holds the texture until it is flushed,
// which draws all its quads, each on its own, in one call.
void queue_blit_texture(const texture &tex, int x, int y, int w, int h, float rotation, float x1, float y1, float x2,
                        float y2);
void queue_blit_texture(const texture &tex, int x, int y, int w, int h, float x1, float y1, float x2, float y2);
void flush_blit_texture();

// A reusable triangle strip of quads of one texture (backgrounds, GUI),
// filled by its users: x, y pairs and u, v pairs already scaled for the
// texture.
struct blit_queue {
	unsigned int texture = 0;
	std::vector<short> vertices;
	std::vector<float> texture_coordinates;

	// One vertex, its position ANDed with preferences::xypos_draw_mask.
	void add(short x, short y, float u, float v);
	// A copy of the last vertex (nothing when empty): two of them join the
	// quads of the strip by triangles without area.
	void repeat_last();
	void clear();
	void do_blit() const;
	// Vertices from component index begin to end (both even).
	void do_blit_range(short begin, short end) const;
	// Appends the other queue's components begin..end, joined by degenerate
	// triangles; false, changing nothing, when the textures differ.
	bool merge(const blit_queue &other, short begin, short end);
};

// glDrawArrays, counted: drawing code outside this layer calls it so that
// draw_call_count() sees its calls too.
void draw_arrays(unsigned int mode, int first, int count);
// glDrawElements with 32-bit unsigned indexes, counted the same way.
void draw_elements(unsigned int mode, int count, const unsigned int *indexes);
// The GL draw calls counted since start-up, for tests that check batching.
unsigned long draw_call_count();

// Filled rectangles; the GL colour is white afterwards.
void draw_rect(const SDL_Rect &r, const SDL_Color &c, unsigned char alpha = 255);
void draw_rect(const rect &r, const color &c);
void draw_hollow_rect(const SDL_Rect &r, const SDL_Color &c, unsigned char alpha = 255);
// A filled circle in the current GL colour, which it leaves as it was.
void draw_circle(int x, int y, int radius);

// Restricts later drawing to the rectangle, replacing any earlier clip (clips
// do not nest); pop_clip ends clipping.
void push_clip(const SDL_Rect &r);
void pop_clip();

// Scratch arrays for callers that build their own vertex arrays within one
// drawing call.
std::vector<float> &global_vertex_array();
std::vector<float> &global_texcoords_array();
std::vector<unsigned char> &global_vertex_color_array();

// Window coordinates of a point under the current matrices and viewport.
void project_to_screen(float x, float y, float z, float *out_x, float *out_y, float *out_z);

// Distortions are accepted and ignored: drawing is never distorted.
void add_raster_distortion(raster_distortion *distortion);
void remove_raster_distortion(raster_distortion *distortion);
void clear_raster_distortions();

class distortion_translation
{
public:
	distortion_translation() = default;
	~distortion_translation();
	void translate(int x, int y);

private:
	int x_ = 0, y_ = 0;
};

// While areas are registered, every sub-rectangle blit sets to 1 the bytes of
// the area pixels it covers with texels that are not fully transparent. The
// caller owns each buffer (area.w x area.h bytes, row by row) and keeps it
// alive until clear_pixel_detections().
struct pixel_detection {
	rect area;
	unsigned char *buffer;
};
void add_pixel_detection(const rect &area, unsigned char *buffer);
void clear_pixel_detections();
} // namespace graphics
