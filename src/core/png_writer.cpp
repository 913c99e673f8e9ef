#include "core/png_writer.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/surface_lock.hpp"

namespace
{
constexpr Uint32 RED_MASK = 0x000000FF, GREEN_MASK = 0x0000FF00, BLUE_MASK = 0x00FF0000, ALPHA_MASK = 0xFF000000;

bool is_rgb_bytes(const SDL_PixelFormat &f)
{
	return f.BytesPerPixel == 3 && f.Amask == 0 && f.Rmask == RED_MASK && f.Gmask == GREEN_MASK && f.Bmask == BLUE_MASK;
}

bool is_rgba_bytes(const SDL_PixelFormat &f)
{
	return f.BytesPerPixel == 4 && f.Rmask == RED_MASK && f.Gmask == GREEN_MASK && f.Bmask == BLUE_MASK &&
	       f.Amask == ALPHA_MASK;
}

void write_to_stream(png_structp png, png_bytep data, png_size_t length)
{
	auto *dst = static_cast<SDL_RWops *>(png_get_io_ptr(png));
	// A short write (a full disk) fails the image instead of passing as done.
	if(SDL_RWwrite(dst, data, 1, static_cast<int>(length)) != static_cast<int>(length)) {
		png_error(png, "short write");
	}
}

Uint32 read_pixel(const Uint8 *p, int bytes)
{
	switch(bytes) {
	case 1:
		return *p;
	case 2:
		return *reinterpret_cast<const Uint16 *>(p);
	case 3:
		return SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16 : p[2] | p[1] << 8 | p[0] << 16;
	default:
		return *reinterpret_cast<const Uint32 *>(p);
	}
}

// A copy of the surface in the R, G, B (, A) byte layout, or null with the SDL
// error set. Each pixel is read with SDL_GetRGBA, which widens narrow
// channels to the full byte range; SDL 1.2's blitter leaves their low bits
// zero, which would turn an opaque 4-bit alpha into 240 and white into grey.
// Nothing is blended and no colour key applies: the pixels as they are.
SDL_Surface *convert_to_bytes(SDL_Surface *surface, bool alpha)
{
	SDL_Surface *temp = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, alpha ? 32 : 24, RED_MASK,
	                                         GREEN_MASK, BLUE_MASK, alpha ? ALPHA_MASK : 0);
	if(!temp) {
		SDL_SetError("Couldn't allocate temp surface");
		return nullptr;
	}
	surface_lock lock(surface);
	const int in_bytes = surface->format->BytesPerPixel, out_bytes = alpha ? 4 : 3;
	for(int y = 0; y != surface->h; ++y) {
		const auto *in = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch;
		auto *out = static_cast<Uint8 *>(temp->pixels) + y * temp->pitch;
		for(int x = 0; x != surface->w; ++x, in += in_bytes, out += out_bytes) {
			Uint8 a;
			SDL_GetRGBA(read_pixel(in, in_bytes), surface->format, &out[0], &out[1], &out[2], &a);
			if(alpha) {
				out[3] = a;
			}
		}
	}
	return temp;
}

// Everything the libpng calls need, prepared before the error jump is armed,
// so that nothing with a destructor starts its life between the jump's
// setting and its taking.
struct image_layout {
	SDL_Surface *rows_from = nullptr;
	std::vector<png_bytep> rows;
	std::vector<png_color> palette;
	std::vector<png_byte> transparency;
	int color_type = PNG_COLOR_TYPE_RGB;
	int compression = -1;
	bool unfiltered = false;
};

// Writes the prepared image; false after a libpng error.
[[nodiscard]] bool write_image(SDL_RWops *dst, const SDL_Surface *surface, image_layout &image)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if(!png) {
		SDL_SetError("Couldn't allocate memory for PNG file");
		return false;
	}
	png_infop info = png_create_info_struct(png);
	if(!info) {
		png_destroy_write_struct(&png, nullptr);
		SDL_SetError("Couldn't allocate image information for PNG file");
		return false;
	}
	png_set_write_fn(png, dst, write_to_stream, nullptr);
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		SDL_SetError("Unknown error writing PNG");
		return false;
	}
	if(image.unfiltered) {
		png_set_filter(png, 0, PNG_FILTER_NONE);
	}
	png_set_compression_level(png, image.compression);
	png_set_IHDR(png, info, surface->w, surface->h, 8, image.color_type, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if(image.color_type == PNG_COLOR_TYPE_PALETTE) {
		png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
		if(!image.transparency.empty()) {
			png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()), nullptr);
		}
	}
	png_write_info(png, info);
	png_write_image(png, image.rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

// Fills the palette, transparency and layout; false with the SDL error set.
bool prepare_image(SDL_Surface *surface, int compression, image_layout &image, SDL_Surface *&converted)
{
	image.unfiltered = compression == 0;
	image.compression = compression > 9 ? 9 : (compression < 0 ? -1 : compression);
	const SDL_PixelFormat &format = *surface->format;
	if(format.BitsPerPixel == 8 && format.palette) {
		image.color_type = PNG_COLOR_TYPE_PALETTE;
		const SDL_Palette &p = *format.palette;
		for(int i = 0; i != p.ncolors; ++i) {
			image.palette.push_back(png_color{p.colors[i].r, p.colors[i].g, p.colors[i].b});
		}
		if(surface->flags & SDL_SRCCOLORKEY) {
			image.transparency.assign(format.colorkey + 1, 255);
			image.transparency.back() = 0;
		}
		image.rows_from = surface;
		return true;
	}
	const bool alpha = format.Amask != 0;
	image.color_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
	if(alpha ? is_rgba_bytes(format) : is_rgb_bytes(format)) {
		image.rows_from = surface;
		return true;
	}
	converted = convert_to_bytes(surface, alpha);
	image.rows_from = converted;
	return converted != nullptr;
}
} // namespace

int save_png(SDL_RWops *dst, SDL_Surface *surface, int compression)
{
	if(!dst || !surface) {
		return -1;
	}
	SDL_Surface *converted = nullptr;
	bool written = false;
	try {
		image_layout image;
		image.rows.resize(surface->h);
		if(prepare_image(surface, compression, image, converted)) {
			surface_lock lock(image.rows_from);
			auto *pixels = static_cast<png_bytep>(image.rows_from->pixels);
			for(int i = 0; i != surface->h; ++i) {
				image.rows[i] = pixels + i * image.rows_from->pitch;
			}
			written = write_image(dst, surface, image);
		}
	} catch(const std::bad_alloc &) {
		SDL_SetError("Couldn't allocate memory for rowpointers");
	}
	SDL_FreeSurface(converted);
	return written ? 0 : -1;
}

namespace
{
// An SDL stream that appends what is written to a string: the image is made
// in memory and then written like every other file.
int SDLCALL append_to_string(SDL_RWops *context, const void *data, int size, int count)
{
	auto *out = static_cast<std::string *>(context->hidden.unknown.data1);
	out->append(static_cast<const char *>(data), size_t(size) * size_t(count));
	return count;
}

int SDLCALL seek_nowhere(SDL_RWops *, int, int)
{
	return -1;
}

int SDLCALL read_nothing(SDL_RWops *, void *, int, int)
{
	return 0;
}

int SDLCALL close_stream(SDL_RWops *context)
{
	SDL_FreeRW(context);
	return 0;
}
} // namespace

int save_png_file(const std::string &path, SDL_Surface *surface, int compression)
{
	// An image goes only into a directory that is there already.
	const std::string::size_type slash = path.rfind('/');
	if(slash != std::string::npos && !sys::is_directory(path.substr(0, slash + 1))) {
		SDL_SetError("Couldn't open %s", path.c_str());
		return -1;
	}
	std::string image;
	SDL_RWops *dst = SDL_AllocRW();
	if(!dst) {
		return -1;
	}
	dst->seek = seek_nowhere;
	dst->read = read_nothing;
	dst->write = append_to_string;
	dst->close = close_stream;
	dst->hidden.unknown.data1 = &image;
	const int result = save_png(dst, surface, compression);
	SDL_RWclose(dst);
	if(result != 0) {
		return result;
	}
	// Written beside the target and renamed over it once complete.
	if(!sys::write_file(path, image)) {
		SDL_SetError("Couldn't replace %s", path.c_str());
		return -1;
	}
	return 0;
}

SDL_Surface *read_frame_buffer(int w, int h)
{
	SDL_Surface *shot = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, RED_MASK, GREEN_MASK, BLUE_MASK, 0);
	if(!shot) {
		return nullptr;
	}
	// Rows of every width arrive tightly packed, whatever packing other code
	// left set; the surface's rows may be padded beyond them.
	GLint alignment = 4, row_length = 0;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	const size_t row = size_t(3) * w;
	std::vector<unsigned char> pixels(row * h);
	glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	glPixelStorei(GL_PACK_ALIGNMENT, alignment);
	glPixelStorei(GL_PACK_ROW_LENGTH, row_length);

	// GL gives the bottom row first.
	auto *dst = static_cast<unsigned char *>(shot->pixels);
	for(int i = 0; i < h; ++i) {
		std::memcpy(dst + size_t(i) * shot->pitch, pixels.data() + size_t(h - 1 - i) * row, row);
	}
	return shot;
}

int save_screenshot(const std::string &path, int compression)
{
	const int w = preferences::actual_screen_width(), h = preferences::actual_screen_height();
	SDL_Surface *shot = read_frame_buffer(w, h);
	int result = -1;
	if(shot) {
		result = save_png_file(path, shot, compression);
		SDL_FreeSurface(shot);
	}
	if(result != 0) {
		std::cerr << "FAILED TO SAVE SCREENSHOT\n";
	} else {
		std::cerr << "SAVED SCREENSHOT TO " << path << ".\n";
	}
	return result;
}
