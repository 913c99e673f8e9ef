/*
 * Defines SDL_image and SDL_mixer functions under their own names and forwards each call to the
 * real library, which is opened at run time, so the program can run without either. Each forwarder
 * gets its function from find, which has open load the library at most once. If library or
 * function is missing, the forwarder returns a failure or neutral value, or does nothing. A
 * background_opener merely gets the loading done early; the forwarders work without one.
 */
#include "graphics/media_libraries.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <cstring>
#include <iostream>
#include <mutex>

namespace media_libraries
{
const char IMAGE_LIBRARY[] = "libSDL_image-1.2.so.0";
const char SOUND_LIBRARY[] = "libSDL_mixer-1.2.so.0";

namespace
{
struct library {
	explicit library(const char *name) : file(name) {}
	const char *file;
	std::once_flag once;
	void *handle = nullptr;
};

library &image_library()
{
	static library lib{IMAGE_LIBRARY};
	return lib;
}

library &sound_library()
{
	static library lib{SOUND_LIBRARY};
	return lib;
}

// Opened once, by whichever thread asks first; the others wait for it. The
// handle is never closed: the functions stay in use until the program ends.
void *open(library &lib)
{
	// A failed open also counts as done: the handle stays null, nothing is retried and the message
	// appears once per library.
	std::call_once(lib.once, [&lib] {
		// RTLD_NOW makes unresolved functions fail here, where it can be reported, rather than at
		// some later call.
		lib.handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
		if(!lib.handle) {
			const char *reason = dlerror();
			std::cerr << "CANNOT OPEN " << lib.file << ": " << (reason ? reason : "unknown reason") << "\n";
		}
	});
	return lib.handle;
}

// The library's own function of that name, or null when the library or the
// function is missing.
template <typename Function> Function *find(library &lib, const char *name)
{
	void *handle = open(lib);
	// Searching by handle gets the library's function, not the forwarder of the same name. The
	// null test matters: glibc takes a null handle as RTLD_DEFAULT, and that global search could
	// return the forwarder, which would then call itself without end.
	return reinterpret_cast<Function *>(handle ? dlsym(handle, name) : nullptr);
}

// What a call of a missing function returns, with the reason for SDL_GetError.
template <typename Result> Result missing(const char *name, Result result)
{
	SDL_SetError("%s is not available", name);
	return result;
}
} // namespace

background_opener::background_opener()
    : thread_([] {
	      // A forwarder called meanwhile blocks in call_once until its library is open.
	      open(image_library());
	      open(sound_library());
      })
{
}

background_opener::~background_opener()
{
	thread_.join();
}

// Compares the text of the name with the two file names above and opens the matching library if
// that has not happened yet, so a first call may be slow.
bool available(const char *name)
{
	for(library *lib : {&image_library(), &sound_library()}) {
		if(std::strcmp(lib->file, name) == 0) {
			return open(*lib) != nullptr;
		}
	}
	return false;
}
} // namespace media_libraries

using media_libraries::find;
using media_libraries::missing;

// The forwarders: each looks its function up once.
extern "C" {
SDL_Surface *IMG_Load(const char *file)
{
	// The local static makes the lookup happen once, even with several threads calling, and keeps
	// a null result too. decltype takes the signature from SDL_image's header, so pointer and
	// forwarder agree.
	static auto *const real = find<decltype(IMG_Load)>(media_libraries::image_library(), "IMG_Load");
	return real ? real(file) : missing<SDL_Surface *>("IMG_Load", nullptr);
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
	static auto *const real = find<decltype(Mix_OpenAudio)>(media_libraries::sound_library(), "Mix_OpenAudio");
	// -1 is SDL_mixer's own failure value, so a caller's usual check covers a missing library.
	return real ? real(frequency, format, channels, chunksize) : missing("Mix_OpenAudio", -1);
}

void Mix_CloseAudio(void)
{
	static auto *const real = find<decltype(Mix_CloseAudio)>(media_libraries::sound_library(), "Mix_CloseAudio");
	// With no return value to carry a failure, the void forwarders do nothing and leave SDL's
	// error text as it was.
	if(real) {
		real();
	}
}

int Mix_AllocateChannels(int numchans)
{
	static auto *const real =
	    find<decltype(Mix_AllocateChannels)>(media_libraries::sound_library(), "Mix_AllocateChannels");
	return real ? real(numchans) : missing("Mix_AllocateChannels", 0);
}

int Mix_Volume(int channel, int volume)
{
	static auto *const real = find<decltype(Mix_Volume)>(media_libraries::sound_library(), "Mix_Volume");
	return real ? real(channel, volume) : missing("Mix_Volume", 0);
}

int Mix_VolumeMusic(int volume)
{
	static auto *const real = find<decltype(Mix_VolumeMusic)>(media_libraries::sound_library(), "Mix_VolumeMusic");
	return real ? real(volume) : missing("Mix_VolumeMusic", 0);
}

// The Mix_LoadWAV macro ends up here with freesrc 1 and a source from SDL_RWFromFile, which is
// null if the file did not open.
Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc)
{
	static auto *const real = find<decltype(Mix_LoadWAV_RW)>(media_libraries::sound_library(), "Mix_LoadWAV_RW");
	if(!real) {
		// The source is the callee's to close, loaded or not.
		if(src && freesrc) {
			SDL_RWclose(src);
		}
		// Runs after the close, so its message is the one SDL_GetError gives.
		return missing<Mix_Chunk *>("Mix_LoadWAV_RW", nullptr);
	}
	return real(src, freesrc);
}

Mix_Music *Mix_LoadMUS(const char *file)
{
	static auto *const real = find<decltype(Mix_LoadMUS)>(media_libraries::sound_library(), "Mix_LoadMUS");
	return real ? real(file) : missing<Mix_Music *>("Mix_LoadMUS", nullptr);
}

void Mix_FreeChunk(Mix_Chunk *chunk)
{
	static auto *const real = find<decltype(Mix_FreeChunk)>(media_libraries::sound_library(), "Mix_FreeChunk");
	if(real) {
		real(chunk);
	}
}

void Mix_FreeMusic(Mix_Music *music)
{
	static auto *const real = find<decltype(Mix_FreeMusic)>(media_libraries::sound_library(), "Mix_FreeMusic");
	if(real) {
		real(music);
	}
}

// Mix_PlayChannel is a macro for this function with ticks -1, meaning no time limit.
int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks)
{
	static auto *const real =
	    find<decltype(Mix_PlayChannelTimed)>(media_libraries::sound_library(), "Mix_PlayChannelTimed");
	return real ? real(channel, chunk, loops, ticks) : missing("Mix_PlayChannelTimed", -1);
}

int Mix_PlayMusic(Mix_Music *music, int loops)
{
	static auto *const real = find<decltype(Mix_PlayMusic)>(media_libraries::sound_library(), "Mix_PlayMusic");
	return real ? real(music, loops) : missing("Mix_PlayMusic", -1);
}

int Mix_FadeInMusic(Mix_Music *music, int loops, int ms)
{
	static auto *const real = find<decltype(Mix_FadeInMusic)>(media_libraries::sound_library(), "Mix_FadeInMusic");
	return real ? real(music, loops, ms) : missing("Mix_FadeInMusic", -1);
}

int Mix_FadeOutMusic(int ms)
{
	static auto *const real = find<decltype(Mix_FadeOutMusic)>(media_libraries::sound_library(), "Mix_FadeOutMusic");
	return real ? real(ms) : missing("Mix_FadeOutMusic", 0);
}

int Mix_HaltChannel(int channel)
{
	static auto *const real = find<decltype(Mix_HaltChannel)>(media_libraries::sound_library(), "Mix_HaltChannel");
	// 0 is also what a successful halt returns; without the library nothing is playing.
	return real ? real(channel) : missing("Mix_HaltChannel", 0);
}

int Mix_HaltMusic(void)
{
	static auto *const real = find<decltype(Mix_HaltMusic)>(media_libraries::sound_library(), "Mix_HaltMusic");
	return real ? real() : missing("Mix_HaltMusic", 0);
}

void Mix_ChannelFinished(void (*channel_finished)(int channel))
{
	static auto *const real =
	    find<decltype(Mix_ChannelFinished)>(media_libraries::sound_library(), "Mix_ChannelFinished");
	if(real) {
		real(channel_finished);
	}
}

void Mix_HookMusicFinished(void (*music_finished)(void))
{
	static auto *const real =
	    find<decltype(Mix_HookMusicFinished)>(media_libraries::sound_library(), "Mix_HookMusicFinished");
	// Without the library the callback is dropped: no music can start, so none can finish.
	if(real) {
		real(music_finished);
	}
}
}
