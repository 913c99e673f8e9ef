/*
 * Draws the 2D scene with fixed-function OpenGL: textured quads, plain shapes, stencil clipping
 * and batches of quads. set_video_mode creates the context and its default state, and
 * prepare_raster then sets the projection in virtual pixels with y running down. Blits either draw
 * at once or join one shared queue, which is drawn when the image changes or flush_blit_texture is
 * called; a blit_queue is a separate strip that its owner draws. The functions share GL state and
 * expect texturing, both client arrays and a white colour to be in place, so those that change
 * them set them back.
 */
#include "graphics/raster.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/rectangle_rotation.hpp"
#include "graphics/texture.hpp"
#include "graphics/texture_frame_buffer.hpp"

namespace graphics
{
namespace
{
// Grows for the whole run and is never reset, so the cost of one frame is the difference between
// two readings.
unsigned long draw_calls = 0;

int &zoom_factor()
{
	// Starts at 1; zoom_in and zoom_out keep it between 1 and 5.
	static int zoom = 1;
	return zoom;
}

// The shared quad queue. It keeps a copy of the texture it will draw, so the
// caller's texture object may go away before the flush.
struct quad_queue {
	texture queued;
	// Tells whether queued names a batch in progress; the flush does nothing while this is false.
	bool active = false;
	// The two arrays run in step, eight entries in each for a quad: four corners of two
	// components.
	std::vector<GLshort> vertices;
	std::vector<GLfloat> coordinates;
};

quad_queue &shared_queue()
{
	static quad_queue q;
	return q;
}

std::vector<pixel_detection> &pixel_detections()
{
	// Each record holds a bare pointer to a caller's buffer, which must outlive the record, that
	// is, until clear_pixel_detections.
	static std::vector<pixel_detection> detections;
	return detections;
}

// Untextured drawing switches texturing and the coordinate array off for the
// shape and back on afterwards.
class untextured_scope
{
public:
	untextured_scope()
	{
		glDisable(GL_TEXTURE_2D);
		glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	}
	~untextured_scope()
	{
		// Both are switched on whatever their state was before, so code that had texturing off
		// finds it on after the scope.
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_TEXTURE_2D);
	}
	untextured_scope(const untextured_scope &) = delete;
	untextured_scope &operator=(const untextured_scope &) = delete;
};

void draw_rect_strip(const SDL_Rect &r)
{
	const GLfloat x = r.x, y = r.y, x2 = x + r.w, y2 = y + r.h;
	// Strip order: top left, top right, bottom left, bottom right. GL keeps only a pointer to this
	// local array, so the draw has to happen before the function returns.
	const GLfloat vertices[] = {x, y, x2, y, x, y2, x2, y2};
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
}

// A quad of w x h centred on the current origin (odd sizes reach one pixel
// further right and down), drawn with the given texture coordinates.
// A negative width or height mirrors the image: the size becomes positive
// and the texture coordinates swap instead.
void unmirror(int &w, int &h, float &x1, float &y1, float &x2, float &y2)
{
	// A width of -32 with coordinates 0 to 1 becomes 32 with 1 to 0. The position is not moved: x
	// stays the left edge of the mirrored image.
	if(w < 0) {
		w = -w;
		std::swap(x1, x2);
	}
	if(h < 0) {
		h = -h;
		std::swap(y1, y2);
	}
}

void draw_centred_quad(int w, int h, float x1, float y1, float x2, float y2)
{
	// For a width of 5 the half is 2, so the quad runs from -2 to 2 + 1 = 3 and is still 5 wide.
	const int hw = w / 2, hh = h / 2;
	const GLfloat vertices[] = {GLfloat(-hw),        GLfloat(-hh), GLfloat(-hw),        GLfloat(hh + h % 2),
	                            GLfloat(hw + w % 2), GLfloat(-hh), GLfloat(hw + w % 2), GLfloat(hh + h % 2)};
	// These static functions get no texture argument; both blits make theirs current before they
	// come here, and that order should be kept.
	const GLfloat u1 = texture::get_coord_x(x1), u2 = texture::get_coord_x(x2);
	const GLfloat v1 = texture::get_coord_y(y1), v2 = texture::get_coord_y(y2);
	const GLfloat coordinates[] = {u1, v1, u1, v2, u2, v1, u2, v2};
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
	draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The texel a pixel edge samples; one past the last texel (a mirrored blit
// puts 1.0 at the first column) takes the last one.
int sampled_texel(float fraction, int size)
{
	// With 32 texels a fraction of 0.5 gives 16, and 1.0 gives 32, which is cut to 31. For a size
	// of 0 the added term makes the limit 0 instead of -1.
	return std::min(int(float(size) * fraction), size - 1 + (size == 0));
}

void mark_pixel(const texture &tex, const pixel_detection &detect, const rect &r, int j, int i, float x1, float y1,
                float x2, float y2)
{
	// Blends x1 and x2 by the distance of column j from the two edges. For a quad at x 10, 4 wide,
	// with coordinates 0 to 1, column 11 gives (3 * 0 + 1 * 1) / 4 = 0.25, which is texel 8 of 32.
	const float u = (float(r.x2() - j) * x1 + float(j - r.x()) * x2) / float(r.w());
	const int texture_x = sampled_texel(u, tex.width());
	ASSERT_GE(texture_x, 0);
	const float v = (float(r.y2() - i) * y1 + float(i - r.y()) * y2) / float(r.h());
	const int texture_y = sampled_texel(v, tex.height());
	ASSERT_GE(texture_y, 0);
	ASSERT_MSG(texture_x < tex.width(), texture_x, " < ", tex.width(), " ", r.x(), " ", r.x2(), " ", j, " x: ", x1,
	           " x2: ", x2, " u: ", u);
	ASSERT_LT(texture_y, tex.height());
	// A texel reported as transparent leaves its byte as it is, so a pixel marked by an earlier
	// blit stays marked.
	if(tex.is_alpha(texture_x, texture_y)) {
		return;
	}
	// The buffer holds the area row by row, w * h bytes. In an area at (10, 4) that is 8 wide,
	// pixel (12, 5) is at 2 + 1 * 8 = 10.
	const int buf_index = (j - detect.area.x()) + (i - detect.area.y()) * detect.area.w();
	ASSERT_MSG(buf_index >= 0, j, ", ", i, " -> ", j - detect.area.x(), ", ", i - detect.area.y(), " -> ", buf_index,
	           " in ", detect.area);
	ASSERT_LT(buf_index, detect.area.w() * detect.area.h());
	detect.buffer[buf_index] = 1;
}

void detect_blit_pixels(const texture &tex, int x, int y, int w, int h, float x1, float y1, float x2, float y2)
{
	// An empty texture has no texels to see.
	if(pixel_detections().empty() || !tex.valid()) {
		return;
	}
	// The sizes must be positive by now, which is why blit_texture calls unmirror first. Rotation
	// is not passed in: the test is against the upright rectangle.
	const rect r(x, y, w, h);
	for(const pixel_detection &detect : pixel_detections()) {
		if(!rects_intersect(r, detect.area)) {
			continue;
		}
		const rect o = intersection_rect(r, detect.area);
		for(int i = o.y(); i < o.y2(); ++i) {
			for(int j = o.x(); j < o.x2(); ++j) {
				mark_pixel(tex, detect, r, j, i, x1, y1, x2, y2);
			}
		}
	}
}
} // namespace

SDL_Surface *set_video_mode(int w, int h, int bits_per_pixel, int flags)
{
	// A change of mode can destroy the GL context and its textures with it, so they are let go
	// before it and rebuilt after it, once the entry points and the default state are in place.
	texture::unbuild_all();
	SDL_Surface *result = SDL_SetVideoMode(w, h, bits_per_pixel, flags);
	if(result && (flags & SDL_OPENGL)) {
		// Every new context needs its entry points looked up.
		glewInit();
	}
	// A new context starts with GL's own defaults, with blending, texturing and client arrays off,
	// while the drawing code below assumes them on.
	reset_opengl_state();
	texture::rebuild_all();
	texture_frame_buffer::rebuild();
	return result;
}

bool set_video_mode(int w, int h)
{
	int flags = SDL_OPENGL;
	if(preferences::resizable()) {
		flags |= SDL_RESIZABLE;
	}
	if(preferences::fullscreen()) {
		flags |= SDL_FULLSCREEN;
	}
	// A depth of 0 lets SDL take the current depth of the display.
	return set_video_mode(w, h, 0, flags) != nullptr;
}

void reset_opengl_state()
{
	glShadeModel(GL_SMOOTH);
	glEnable(GL_BLEND);
	glEnable(GL_TEXTURE_2D);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	// Modulate multiplies each texel by the current colour, so white draws a texture unchanged and
	// any colour left behind tints it.
	glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	// The usual blend by alpha: a source alpha of 0.25 gives a quarter of the new colour and three
	// quarters of the old.
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void prepare_raster()
{
	if(!SDL_GetVideoSurface()) {
		std::cerr << "Framebuffer was null in prepare_raster\n";
		return;
	}
	// The viewport is in real pixels and the projection below in virtual ones, so the scene is
	// scaled to the window. Passing the height as the bottom and 0 as the top puts the origin at
	// the top left.
	glViewport(0, 0, preferences::actual_screen_width(), preferences::actual_screen_height());
	glShadeModel(GL_FLAT);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0, screen_width(), screen_height(), 0, -1.0, 1.0);
	// The model matrix must be the one left selected, because the blits push, move and rotate
	// whichever matrix is current.
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_LIGHTING);
	glDisable(GL_LIGHT0);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

int screen_width()
{
	// With a virtual width of 800 and a zoom of 2, 1600 units span the window and everything
	// appears at half size. The projection takes this up at the next prepare_raster.
	return preferences::virtual_screen_width() * zoom_factor();
}

int screen_height()
{
	return preferences::virtual_screen_height() * zoom_factor();
}

int zoom_in()
{
	// A smaller factor shows fewer units across the window, so zooming in counts down and stops at
	// 1.
	return zoom_factor() = std::max(1, zoom_factor() - 1);
}

int zoom_out()
{
	return zoom_factor() = std::min(5, zoom_factor() + 1);
}

void zoom_none()
{
	zoom_factor() = 1;
}

void blit_texture(const texture &tex, int x, int y, float rotation)
{
	if(!tex.valid()) {
		return;
	}
	// Clears the position bits that the mask lacks; a mask without the lowest bit, for instance,
	// turns 7 into 6.
	x &= preferences::xypos_draw_mask();
	y &= preferences::xypos_draw_mask();
	const int w = tex.width(), h = tex.height();
	glPushMatrix();
	// Moves the origin to the middle so that the rotation, in degrees, turns the image about its
	// centre. The halves are cut as in draw_centred_quad: with x 10 and a width of 5 the origin is
	// 12, and the unrotated left edge is 12 - 2 = 10.
	glTranslatef(GLfloat(x + w / 2), GLfloat(y + h / 2), 0.0f);
	glRotatef(rotation, 0.0f, 0.0f, 1.0f);
	tex.set_as_current_texture();
	draw_centred_quad(w, h, 0.0f, 0.0f, 1.0f, 1.0f);
	glPopMatrix();
}

void blit_texture(const texture &tex, int x, int y, int w, int h, float rotation, float x1, float y1, float x2,
                  float y2)
{
	x &= preferences::xypos_draw_mask();
	y &= preferences::xypos_draw_mask();
	unmirror(w, h, x1, y1, x2, y2);
	// This is the only drawing function that feeds pixel detection; the unsized blit and the
	// queued ones leave the buffers alone.
	detect_blit_pixels(tex, x, y, w, h, x1, y1, x2, y2);
	if(!tex.valid()) {
		return;
	}
	glPushMatrix();
	tex.set_as_current_texture();
	glTranslatef(GLfloat(x + w / 2), GLfloat(y + h / 2), 0.0f);
	glRotatef(rotation, 0.0f, 0.0f, 1.0f);
	draw_centred_quad(w, h, x1, y1, x2, y2);
	glPopMatrix();
}

namespace
{
// Appends one quad to the shared queue; returns the index of its first
// vertex component.
size_t append_queued_quad(const texture &tex, int x, int y, int w, int h, float x1, float y1, float x2, float y2)
{
	x &= preferences::xypos_draw_mask();
	y &= preferences::xypos_draw_mask();
	quad_queue &q = shared_queue();
	// A different image draws the waiting batch first, which keeps the quads in the order they
	// were queued. The flush has to come before the assignment, as it draws with the queued
	// texture and then resets it.
	if(!q.active || !q.queued.same_image(tex)) {
		flush_blit_texture();
		q.queued = tex;
		q.active = true;
	}
	// Translated now, by the texture that was passed in, since the flush hands the stored
	// coordinates to GL as they are.
	x1 = tex.translate_coord_x(x1);
	x2 = tex.translate_coord_x(x2);
	y1 = tex.translate_coord_y(y1);
	y2 = tex.translate_coord_y(y2);
	unmirror(w, h, x1, y1, x2, y2);
	q.coordinates.insert(q.coordinates.end(), {x1, y1, x2, y1, x1, y2, x2, y2});
	const size_t first = q.vertices.size();
	// Corners are stored as shorts, so x + w and y + h must stay within 32767. The order is that
	// of a strip, which the indexes in the flush rely on.
	q.vertices.insert(q.vertices.end(), {GLshort(x), GLshort(y), GLshort(x + w), GLshort(y), GLshort(x), GLshort(y + h),
	                                     GLshort(x + w), GLshort(y + h)});
	return first;
}
} // namespace

void queue_blit_texture(const texture &tex, int x, int y, int w, int h, float rotation, float x1, float y1, float x2,
                        float y2)
{
	const size_t first = append_queued_quad(tex, x, y, w, h, x1, y1, x2, y2);
	quad_queue &q = shared_queue();
	// Found by index only after the append, since inserting may move the array and a flush empties
	// it.
	const GLshort *corners = &q.vertices[first];
	// Entries 6 and 7 are the bottom right corner. For a 32 by 16 quad at (10, 20) they are 42 and
	// 36, which gives a centre of (26, 28).
	const int left = corners[0], top = corners[1], width = corners[6] - left, height = corners[7] - top;
	rotate_rect(GLshort(left + width / 2), GLshort(top + height / 2), rotation, &q.vertices[first]);
}

void queue_blit_texture(const texture &tex, int x, int y, int w, int h, float x1, float y1, float x2, float y2)
{
	append_queued_quad(tex, x, y, w, h, x1, y1, x2, y2);
}

void flush_blit_texture()
{
	// The waiting quads are drawn with the matrix, colour and clip in force now, not those of the
	// time they were queued, so flush before changing any of these or drawing something that must
	// lie on top.
	quad_queue &q = shared_queue();
	if(!q.active) {
		return;
	}
	q.queued.set_as_current_texture();
	glVertexPointer(2, GL_SHORT, 0, q.vertices.data());
	glTexCoordPointer(2, GL_FLOAT, 0, q.coordinates.data());
	// Eight coordinates make a quad: 16 floats are two quads and take the indexed path, while a
	// single quad is drawn directly as a strip of four.
	const size_t quads = q.coordinates.size() / 8;
	if(quads <= 1) {
		draw_arrays(GL_TRIANGLE_STRIP, 0, GLsizei(q.coordinates.size() / 2));
	} else {
		// Each quad's corners make a strip of their own: drawn as one strip,
		// the quads would be joined by triangles across the space between.
		static std::vector<unsigned int> corners;
		corners.clear();
		for(unsigned int first = 0; first != 4 * quads; first += 4) {
			// The second quad starts at 4 and gives the triangles 4, 5, 6 and 6, 5, 7.
			corners.insert(corners.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
		}
		draw_elements(GL_TRIANGLES, int(corners.size()), corners.data());
	}
	// An empty texture replaces the copy so that the queue does not hold on to an image after
	// drawing it; the vectors keep their storage for the next batch.
	q.queued = texture();
	q.active = false;
	q.vertices.clear();
	q.coordinates.clear();
}

void draw_arrays(unsigned int mode, int first, int count)
{
	// Only draws made through this function and draw_elements are counted, so a direct GL draw
	// would be missing from draw_call_count.
	++draw_calls;
	glDrawArrays(GLenum(mode), GLint(first), GLsizei(count));
}

void draw_elements(unsigned int mode, int count, const unsigned int *indexes)
{
	++draw_calls;
	glDrawElements(GLenum(mode), GLsizei(count), GL_UNSIGNED_INT, indexes);
}

unsigned long draw_call_count()
{
	return draw_calls;
}

void blit_queue::add(short x, short y, float u, float v)
{
	// Two entries go to each array at every call; the drawing and merging code uses one index for
	// both.
	vertices.push_back(short(x & preferences::xypos_draw_mask()));
	vertices.push_back(short(y & preferences::xypos_draw_mask()));
	texture_coordinates.push_back(u);
	texture_coordinates.push_back(v);
}

void blit_queue::repeat_last()
{
	if(vertices.size() >= 2 && texture_coordinates.size() >= 2) {
		vertices.push_back(vertices[vertices.size() - 2]);
		// The same expression gives y this time, because the array has just grown: 5, 9 becomes 5,
		// 9, 5, whose last but one entry is 9. An empty queue is left empty.
		vertices.push_back(vertices[vertices.size() - 2]);
		texture_coordinates.push_back(texture_coordinates[texture_coordinates.size() - 2]);
		texture_coordinates.push_back(texture_coordinates[texture_coordinates.size() - 2]);
	}
}

void blit_queue::clear()
{
	texture = 0;
	vertices.clear();
	texture_coordinates.clear();
}

namespace
{
// Draws `count` vertices of a queue's strip from component index `begin`,
// never reading past either array.
void draw_queue_strip(const blit_queue &q, size_t begin, size_t count)
{
	// Here begin counts components, not vertices, while count is in vertices. With 16 components,
	// a begin of 8 and a count of 10, (16 - 8) / 2 = 4 vertices are drawn.
	const size_t available = std::min(q.vertices.size(), q.texture_coordinates.size());
	if(begin >= available) {
		return;
	}
	count = std::min(count, (available - begin) / 2);
	if(count == 0) {
		return;
	}
	texture::set_current_texture(q.texture);
	glVertexPointer(2, GL_SHORT, 0, &q.vertices[begin]);
	glTexCoordPointer(2, GL_FLOAT, 0, &q.texture_coordinates[begin]);
	draw_arrays(GL_TRIANGLE_STRIP, 0, GLsizei(count));
}
} // namespace

void blit_queue::do_blit() const
{
	draw_queue_strip(*this, 0, texture_coordinates.size() / 2);
}

void blit_queue::do_blit_range(short begin, short end) const
{
	// Both ends are component indexes: 8 to 16 is four vertices. A negative begin or an empty
	// range draws nothing.
	if(begin >= 0 && end > begin) {
		draw_queue_strip(*this, size_t(begin), size_t(end - begin) / 2);
	}
}

bool blit_queue::merge(const blit_queue &other, short begin, short end)
{
	// Both ends are component indexes into the other queue, cut to its size. They should be even,
	// or x and y would change places in the copied part.
	const size_t first = std::min<size_t>(size_t(std::max<short>(begin, 0)), other.vertices.size());
	const size_t last = std::min<size_t>(size_t(std::max<short>(end, 0)), other.vertices.size());
	if(vertices.empty()) {
		// An empty queue takes on the other's texture, even when the range turns out to be empty.
		texture = other.texture;
	} else {
		if(texture != other.texture) {
			// A strip is drawn with one texture, so nothing is merged; false tells the caller to
			// keep the other queue apart.
			return false;
		}
		if(first < last) {
			// Repeat this strip's last vertex and the other's first: the joining
			// triangles have no area.
			vertices.insert(vertices.end(), {vertices[vertices.size() - 2], vertices.back()});
			// The braces copy both values before the insertion can move the array they are read
			// from.
			texture_coordinates.insert(texture_coordinates.end(), {texture_coordinates[texture_coordinates.size() - 2],
			                                                       texture_coordinates.back()});
			// Joining a b c d and e f g h gives a b c d d e e f g h once the range itself is
			// appended.
			vertices.insert(vertices.end(), {other.vertices[first], other.vertices[first + 1]});
			texture_coordinates.insert(texture_coordinates.end(),
			                           {other.texture_coordinates[first], other.texture_coordinates[first + 1]});
		}
	}
	if(first < last) {
		vertices.insert(vertices.end(), other.vertices.begin() + first, other.vertices.begin() + last);
		texture_coordinates.insert(texture_coordinates.end(), other.texture_coordinates.begin() + first,
		                           other.texture_coordinates.begin() + last);
	}
	return true;
}

void draw_rect(const SDL_Rect &r, const SDL_Color &c, unsigned char alpha)
{
	untextured_scope scope;
	// The alpha comes from the parameter alone; any alpha stored in c is ignored.
	glColor4ub(c.r, c.g, c.b, alpha);
	draw_rect_strip(r);
	// Back to white, or the modulated textures drawn next would take on this colour.
	glColor4ub(255, 255, 255, 255);
}

void draw_rect(const rect &r, const color &c)
{
	const SDL_Rect area = r.sdl_rect();
	const SDL_Color rgb = {Uint8(c.r()), Uint8(c.g()), Uint8(c.b()), 255};
	draw_rect(area, rgb, Uint8(c.a()));
}

void draw_hollow_rect(const SDL_Rect &r, const SDL_Color &c, unsigned char alpha)
{
	untextured_scope scope;
	const GLfloat x = r.x, y = r.y, x2 = x + r.w, y2 = y + r.h;
	// The corners go round the edge, as a line loop needs; in the strip order of draw_rect_strip
	// the lines would cross.
	const GLfloat vertices[] = {x, y, x2, y, x2, y2, x, y2};
	glColor4ub(c.r, c.g, c.b, alpha);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	draw_arrays(GL_LINE_LOOP, 0, 4);
	glColor4ub(255, 255, 255, 255);
}

void draw_circle(int x, int y, int radius)
{
	static std::vector<GLfloat> vertices;
	vertices.clear();
	vertices.push_back(GLfloat(x));
	vertices.push_back(GLfloat(y));
	// 63 rim points from 0 to 6.2 radians follow the centre. Repeating the first of them, at
	// entries 2 and 3, closes the gap that remains before a full turn. No colour is set, so the
	// caller's applies.
	for(double angle = 0; angle < 6.25; angle += 0.1) {
		vertices.push_back(GLfloat(x + radius * std::cos(angle)));
		vertices.push_back(GLfloat(y + radius * std::sin(angle)));
	}
	vertices.push_back(vertices[2]);
	vertices.push_back(vertices[3]);
	untextured_scope scope;
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	draw_arrays(GL_TRIANGLE_FAN, 0, GLsizei(vertices.size() / 2));
}

void push_clip(const SDL_Rect &r)
{
	glEnable(GL_STENCIL_TEST);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	// glClear obeys the stencil mask, and an earlier push_clip has left it at 0, so it must be
	// opened before the clear. As the whole stencil is cleared, a new clip replaces the last one;
	// the two are not intersected.
	glStencilMask(0xff);
	glClear(GL_STENCIL_BUFFER_BIT);
	// The test always fails and the fail action writes the reference value, so the rectangle puts
	// 1 into the stencil and nothing on the screen.
	glStencilFunc(GL_NEVER, 1, 0xff);
	glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
	glColor4ub(255, 255, 255, 255);
	{
		untextured_scope scope;
		draw_rect_strip(r);
	}
	// With the mask at 0 later draws cannot alter the stencil, although the replace action is
	// still set; from here on they reach only pixels that hold 1.
	glStencilMask(0);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glStencilFunc(GL_EQUAL, 1, 1);
}

void pop_clip()
{
	// Ends clipping altogether; there is no stack, so an outer clip does not come back.
	glDisable(GL_STENCIL_TEST);
}

std::vector<float> &global_vertex_array()
{
	// One array is shared by all callers of this function, as with the two below: it still holds
	// what the last user left, so clear it before filling it.
	static std::vector<float> array;
	return array;
}

std::vector<float> &global_texcoords_array()
{
	static std::vector<float> array;
	return array;
}

std::vector<unsigned char> &global_vertex_color_array()
{
	static std::vector<unsigned char> array;
	return array;
}

void project_to_screen(float x, float y, float z, float *out_x, float *out_y, float *out_z)
{
	GLfloat model[16], projection[16];
	GLint viewport[4];
	glGetFloatv(GL_MODELVIEW_MATRIX, model);
	glGetFloatv(GL_PROJECTION_MATRIX, projection);
	glGetIntegerv(GL_VIEWPORT, viewport);
	const float point[4] = {x, y, z, 1.0f};
	float eye[4], clip[4];
	for(int i = 0; i != 4; ++i) {
		eye[i] = 0;
		for(int j = 0; j != 4; ++j) {
			// GL stores matrices by column, so row i of column j is at i + 4 * j. The model matrix
			// applies first and the projection to its result.
			eye[i] += model[i + 4 * j] * point[j];
		}
	}
	for(int i = 0; i != 4; ++i) {
		clip[i] = 0;
		for(int j = 0; j != 4; ++j) {
			clip[i] += projection[i + 4 * j] * eye[j];
		}
	}
	// Such a point has no place on the screen; the outputs are left untouched, so the caller
	// should set them beforehand. Otherwise the division gives -1 to 1, which maps to the
	// viewport: 0 on one 800 wide that starts at 0 gives 400, with y counted from the bottom.
	if(clip[3] == 0.0f) {
		return;
	}
	*out_x = viewport[0] + (clip[0] / clip[3] + 1) * viewport[2] / 2;
	*out_y = viewport[1] + (clip[1] / clip[3] + 1) * viewport[3] / 2;
	*out_z = (clip[2] / clip[3] + 1) / 2;
}

// The three distortion calls do nothing: the pointer is not kept, so ownership stays with the
// caller.
void add_raster_distortion(raster_distortion *) {}

void remove_raster_distortion(raster_distortion *) {}

void clear_raster_distortions() {}

distortion_translation::~distortion_translation() {}

void distortion_translation::translate(int x, int y)
{
	// Offsets add up over calls: (3, 4) and then (-1, 0) move it by (2, 4).
	x_ += x;
	y_ += y;
}

void add_pixel_detection(const rect &area, unsigned char *buffer)
{
	// The buffer needs one byte for each pixel of the area and is only ever written with 1, so the
	// caller zeroes it first.
	pixel_detections().push_back({area, buffer});
}

void clear_pixel_detections()
{
	pixel_detections().clear();
}
} // namespace graphics
