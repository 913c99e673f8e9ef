#pragma once
// Writing SDL surfaces as PNG images, and screenshots of the OpenGL frame
// buffer.
//
// Any surface format is accepted: 8-bit surfaces are written as palette
// images (a colour key becomes transparency), surfaces laid out as R, G, B
// (, A) bytes are written as they are, and every other format is converted
// first. Compression levels above 9 mean 9, negative ones zlib's default, 0
// no compression and no row filtering.
//
// Every operation returns 0 on success and -1 on failure; a failure of the
// writer also sets the SDL error text. A file is replaced only by a complete
// image: a failed write leaves an earlier file of that name as it was.

#include <string>

struct SDL_RWops;
struct SDL_Surface;

[[nodiscard]] int save_png(SDL_RWops *dst, SDL_Surface *surface, int compression);
[[nodiscard]] int save_png_file(const std::string &path, SDL_Surface *surface, int compression);

// The w x h pixels at the bottom-left of the bound frame buffer, upright, as
// a new 24-bit surface of R, G, B bytes that the caller frees; null when no
// surface could be made. Rows come out straight for every width.
SDL_Surface *read_frame_buffer(int w, int h);

// Reads the window's frame buffer (preferences::actual_screen_width x
// actual_screen_height) before the buffers are swapped, and writes it upright
// to path. Reports "SAVED SCREENSHOT TO <path>." or "FAILED TO SAVE
// SCREENSHOT" on standard error.
[[nodiscard]] int save_screenshot(const std::string &path, int compression);
