#pragma once
// graphics::texture: an image in GL memory.
//
// A texture is a small value; its copies share one ID, the record of the GL
// texture name and of the pixels still waiting for upload. Uploading is lazy
// and belongs to the main thread (the one that created the manager): the
// first get_id() there uploads at once, on any other thread the upload waits
// in a queue until build_textures_from_worker_threads() runs.
//
// Every texture object and every ID is registered, so that a video mode change
// can read all uploaded images back and upload them into the new context, and
// so that hot reload can re-point every copy of a changed image. The
// registries, the name pool and the free-name list are guarded by one lock;
// textures may be built, copied, destroyed and named from any thread.
//
// Texture images are 32 bits per pixel, bytes red, green, blue, alpha in
// memory order. Where the driver needs power-of-two sizes the image is padded
// and texture coordinates (fractions 0..1 of the image) are scaled by the
// image's share of the padded size.

#include <memory>
#include <string>
#include <vector>

#include "graphics/surface.hpp"

namespace graphics
{
class texture
{
public:
	// Surfaces blended into one image: the first sets the size, the others are
	// drawn over it in order at the top-left corner.
	using key = std::vector<surface>;

	// Lives for as long as textures may be built (program start-up to exit).
	class manager
	{
	public:
		manager();
		~manager();
		manager(const manager &) = delete;
		manager &operator=(const manager &) = delete;
	};

	// Thrown by get_id() on a worker thread when a new batch of GL names is
	// needed; the texture stays unnamed and the main thread can name it later.
	class worker_thread_error
	{
	};

	// Options bit 0 keeps the second colour key (249, 48, 61) opaque.
	static constexpr int KEEP_SECOND_COLOR_KEY = 1;

	texture();
	explicit texture(const key &k, int options = 0);
	explicit texture(const surface &s);
	texture(const texture &other);
	texture &operator=(const texture &other);
	~texture();

	// A texture outside every cache; hot reload never replaces it.
	static texture get_uncached(const key &k);

	// Textures by image name, shared with every other request for the same
	// name (and options or palette); any thread may ask. A missing image
	// raises load_image_error.
	static texture get(const std::string &path, int options = 0);
	// The image rewritten by a per-pixel formula (an empty text is the plain
	// request); a formula that fails raises its error and caches nothing.
	static texture get(const std::string &path, const std::string &formula);
	static texture get_palette_mapped(const std::string &path, int palette);
	// Empties the cache of plain requests; textures handed out stay valid.
	static void clear_cache();
	static void refresh_cache();
	// One hot-reload pass, once a frame on the main thread after the file
	// change handlers ran: images whose files changed are made again and
	// every copy of their old textures anywhere shows the new ones.
	static void reload_modified_textures();
	// Assigns `fresh` to every live texture that shares `old`'s ID.
	static void replace_everywhere(const texture &old, const texture &fresh);

	bool valid() const { return id_ != nullptr; }
	// Whether both are copies of one texture (or both empty).
	bool same_image(const texture &other) const { return id_ == other.id_; }
	int width() const { return width_; }
	int height() const { return height_; }

	// Whether pixel (x, y) is fully transparent; true outside the image.
	bool is_alpha(int x, int y) const;
	// The bytes of pixel (x, y) while the pixels are still in system memory;
	// null once uploaded (outside level compiling), for an empty texture, or
	// outside the image.
	const unsigned char *color_at(int x, int y) const;

	// The GL name, allocated (and uploaded, or queued off the main thread) on
	// first use; 0 for an empty texture.
	unsigned int get_id() const;
	void set_as_current_texture() const;
	static void set_current_texture(unsigned int id);
	// For code that binds textures directly: the next bind happens for real.
	static void forget_current_texture();

	// Texture coordinates scaled into the padded image.
	float translate_coord_x(float x) const;
	float translate_coord_y(float y) const;
	// The same for the texture made current last.
	static float get_coord_x(float x);
	static float get_coord_y(float y);

	void initialize(const key &k, int options);

	// The colour a pixel shows in a 4-bit-per-channel texture.
	static unsigned int map_color_to_16bpp(unsigned int color);

	// Around a video mode change: read every uploaded image back, and upload
	// every read-back image into the new context under its old name. Names
	// generated in the old context but not in use are then dropped, so that
	// the new context's own names never collide with them.
	static void unbuild_all();
	static void rebuild_all();

	// Names that can be handed out without generating a new batch.
	static int names_available();

	struct ID;

private:
	// The image path of an ID made by the caches (the 16-bit upload looks for
	// "tiles-compiled" in it).
	void set_info(const std::string &info);
	const void *id_address() const { return id_.get(); }
	// Mutable: hot reload re-points every copy, const ones included.
	mutable std::shared_ptr<ID> id_;
	mutable int width_ = 0, height_ = 0;
	mutable float ratio_w_ = 1.0f, ratio_h_ = 1.0f;
	mutable std::shared_ptr<std::vector<bool>> alpha_map_;
};

// The blended RGBA image of a key on a w x h canvas (transparent black where
// the key does not reach).
surface create_texture_surface(const texture::key &k, int w, int h);

// Makes the colour keys (111, 109, 81) and, unless options bit 0 is set,
// (249, 48, 61) fully transparent in a 32-bit RGBA surface.
void clear_transparent_colors(const surface &s, int options);

// Uploads every texture that worker threads named; main thread only.
void build_textures_from_worker_threads();
} // namespace graphics
