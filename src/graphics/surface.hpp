#pragma once
// graphics::surface: the shared handle through which the graphics layer holds
// SDL surfaces in system memory.
//
// The handle counts owners in the surface's own reference count, so a surface
// handed to SDL or taken from it keeps one count across both worlds. Copies
// and releases change that count atomically: textures and cached images are
// shared between the main thread and level-loading workers.

struct SDL_Surface;

namespace graphics
{
class surface
{
public:
	surface() = default;
	// Takes over one reference of `s` (SDL creates surfaces with a count of 1).
	explicit surface(SDL_Surface *s) : surface_(s) {}
	surface(const surface &other);
	surface(surface &&other) noexcept : surface_(other.surface_) { other.surface_ = nullptr; }
	surface &operator=(const surface &other);
	surface &operator=(surface &&other) noexcept;
	~surface();

	SDL_Surface *get() const { return surface_; }
	SDL_Surface *operator->() const { return surface_; }
	bool null() const { return surface_ == nullptr; }
	explicit operator bool() const { return surface_ != nullptr; }

	// The number of holders of the surface; 0 for a null handle.
	int use_count() const;

	// A new surface holding the image converted to the RGBA layout (bytes
	// red, green, blue, alpha in memory order).
	static surface convert_opengl_format(const surface &s);

	// A new w x h surface in the RGBA layout, every byte 0.
	static surface create_rgba(int w, int h);

private:
	SDL_Surface *surface_ = nullptr;
};

// The masks of the RGBA layout.
constexpr unsigned int RGBA_RED_MASK = 0xff;
constexpr unsigned int RGBA_GREEN_MASK = 0xff00;
constexpr unsigned int RGBA_BLUE_MASK = 0xff0000;
constexpr unsigned int RGBA_ALPHA_MASK = 0xff000000;
} // namespace graphics
