#pragma once
// SDL_image and SDL_mixer, opened at run time instead of by the program
// loader. With their own dependencies they are some forty shared libraries
// that only the images and the sound need, so start-up opens them on a
// worker thread while the window opens instead of before main. The engine calls their functions as usual: this
// component defines the few it uses, each forwarding to the library's own, opening the library on first use when the
// worker has not yet. A library that cannot be opened makes its functions fail the way the library reports failure (a
// null image or sound, -1 from the initialiser) with a reason in
// SDL_GetError().

#include <thread>

namespace media_libraries
{
// The libraries' file names, for messages and tests.
extern const char IMAGE_LIBRARY[];
extern const char SOUND_LIBRARY[];

// Opens both libraries on a thread of its own, images first (the window icon
// is the first one needed); the end of the scope waits for it.
class background_opener
{
public:
	background_opener();
	~background_opener();
	background_opener(const background_opener &) = delete;
	background_opener &operator=(const background_opener &) = delete;

private:
	std::thread thread_;
};

// Whether the library opened; opens it first when nothing has yet.
bool available(const char *library);
} // namespace media_libraries
