#include "audio/sound.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "core/decimal.hpp"
#include "core/module.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"
#include "values/variant.hpp"

namespace sound
{
namespace
{
const int NUM_CHANNELS = 16;
// Loader threads alive at once; further loads wait their turn in
// flush_sound_cache.
const std::size_t MAX_LOADERS = 4;
const int MUSIC_FADE_MS = 500;

struct channel_entry {
	std::string file;
	const void *object = nullptr;
	int loops = 0;
};

struct queued_play {
	std::string file;
	const void *object;
	int loops;
	float volume;
};

// What the loader threads hand over. Each loader holds it too, so a loader
// that shutdown gave up on still hands over into it, never into the
// module's state or the next mixer's.
struct handover {
	// Guards the fields below.
	threading::mutex lock;
	// Signalled by each loader once it has handed over.
	threading::condition arrived;
	std::map<std::string, Mix_Chunk *> loaded;
	// Set at shutdown: a later result is dropped unfreed (its mixer may be
	// closed, or closing on the main thread).
	bool closed = false;
};

struct state {
	bool initialised = false;
	bool ok = false;
	bool muted = false;
	float user_music_volume = 1.0f;
	float track_volume = 1.0f;
	float engine_music_volume = 1.0f;
	float user_sound_volume = 1.0f;

	// One entry per mixer channel from the start, so that the table never
	// moves while the audio thread may report on it.
	std::array<channel_entry, NUM_CHANNELS> channels;
	std::vector<queued_play> queued;
	// Loaded sounds for the rest of the run; a null chunk remembers a
	// failed load.
	std::map<std::string, Mix_Chunk *> cache;
	// A new one for every mixer session.
	std::shared_ptr<handover> results = std::make_shared<handover>();
	std::map<std::string, std::shared_ptr<threading::thread>> loaders;
	// Loads waiting for a free loader: file names and their resolved paths.
	std::deque<std::pair<std::string, std::string>> pending_loads;

	std::map<std::string, float> track_volumes;
	std::string current_music, next_music;
	std::map<std::string, std::string> music_index;
	Mix_Music *music = nullptr;
};

state &st()
{
	static state s;
	return s;
}

// Written by the mixer's audio thread (and by halts on the main thread),
// read and cleared by flush_sound_cache.
std::array<std::atomic<bool>, NUM_CHANNELS> &channel_finished()
{
	static std::array<std::atomic<bool>, NUM_CHANNELS> flags{};
	return flags;
}

std::atomic<bool> &music_finished()
{
	static std::atomic<bool> flag{false};
	return flag;
}

void on_channel_finished(int channel)
{
	if(channel >= 0 && channel < NUM_CHANNELS) {
		channel_finished()[channel] = true;
	}
}

void on_music_finished()
{
	music_finished() = true;
}

// True for a name that may be looked up in the module stack; reports any
// other.
bool check_name(const std::string &name, const char *what)
{
	if(!name.empty() && module::is_safe_module_path(name)) {
		return true;
	}
	std::cerr << "BAD " << what << " NAME: '" << name << "'\n";
	return false;
}

// A loader thread's work. It touches nothing but what it was given.
void load_sound_chunk(const std::string &file, const std::string &path,
                      const std::function<void(const std::string &)> &before_read, handover &to)
{
	if(before_read) {
		before_read(path);
	}
	SDL_RWops *rw = SDL_RWFromFile(path.c_str(), "rb");
	Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
	const threading::lock guard(to.lock);
	if(!to.closed) {
		to.loaded[file] = chunk;
	}
	to.arrived.notify_all();
}

void start_loads()
{
	state &s = st();
	while(!s.pending_loads.empty() && s.loaders.size() < MAX_LOADERS) {
		const std::pair<std::string, std::string> load = s.pending_loads.front();
		s.pending_loads.pop_front();
		const std::shared_ptr<handover> to = s.results;
		const std::function<void(const std::string &)> before_read = loader_read_hook();
		s.loaders[load.first] = std::make_shared<threading::thread>(
		    [load, to, before_read]() { load_sound_chunk(load.first, load.second, before_read, *to); });
	}
}

// Waits for the running loaders until LOADER_SHUTDOWN_WAIT_MS have passed,
// collects those that handed over and lets the others run on unwaited.
void end_loaders()
{
	state &s = st();
	handover &h = *s.results;
	std::vector<std::string> late;
	{
		const threading::lock guard(h.lock);
		const Uint32 start = SDL_GetTicks();
		for(;;) {
			late.clear();
			for(const auto &loader : s.loaders) {
				if(!h.loaded.count(loader.first)) {
					late.push_back(loader.first);
				}
			}
			const Uint32 waited = SDL_GetTicks() - start;
			if(late.empty() || waited >= LOADER_SHUTDOWN_WAIT_MS) {
				break;
			}
			h.arrived.wait_timeout(h.lock, LOADER_SHUTDOWN_WAIT_MS - waited);
		}
		h.closed = true;
	}
	for(const std::string &file : late) {
		std::cerr << "SOUND LOAD ABANDONED AT SHUTDOWN: " << file << "\n";
		s.loaders[file]->detach();
	}
	// The others have handed over, so they end at once.
	s.loaders.clear();
}

bool is_loading(const std::string &file)
{
	const state &s = st();
	return s.loaders.count(file) ||
	       std::any_of(s.pending_loads.begin(), s.pending_loads.end(),
	                   [&file](const std::pair<std::string, std::string> &load) { return load.first == file; });
}

void free_music()
{
	if(st().music) {
		Mix_FreeMusic(st().music);
		st().music = nullptr;
	}
}

// The track's file; empty (after "FILE NOT FOUND: ") when no module has it.
std::string find_track(const std::string &name)
{
	if(st().music_index.empty()) {
		load_music_index();
	}
	const auto found = module::find(st().music_index, name);
	if(found == st().music_index.end()) {
		std::cerr << "FILE NOT FOUND: " << name << std::endl;
		return "";
	}
	return found->second;
}

void collect_finished()
{
	state &s = st();
	for(int channel = 0; channel != NUM_CHANNELS; ++channel) {
		if(channel_finished()[channel].exchange(false)) {
			s.channels[channel].object = nullptr;
		}
	}
	if(music_finished().exchange(false)) {
		free_music();
		const std::string next = s.next_music;
		s.next_music.clear();
		if(!next.empty()) {
			play_music(next);
		}
	}
}
} // namespace

void sound_init()
{
	state &s = st();
	s.initialised = true;
	if(preferences::no_sound()) {
		return;
	}
	if(SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == -1) {
		s.ok = false;
		std::cerr << "failed to init sound!\n";
		return;
	}
	if(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == -1) {
		s.ok = false;
		std::cerr << "failed to open audio!\n";
		return;
	}
	Mix_AllocateChannels(NUM_CHANNELS);
	s.ok = true;
	Mix_ChannelFinished(on_channel_finished);
	Mix_HookMusicFinished(on_music_finished);
	Mix_VolumeMusic(MIX_MAX_VOLUME);
	update_music_volume();
}

void sound_shutdown()
{
	state &s = st();
	if(s.ok) {
		// Halting first keeps the notifications quiet once the hooks are
		// gone, and nothing plays a chunk while it is freed.
		Mix_HaltChannel(-1);
		Mix_HaltMusic();
		end_loaders();
		Mix_ChannelFinished(nullptr);
		Mix_HookMusicFinished(nullptr);
		free_music();
		for(const auto &entry : s.cache) {
			if(entry.second) {
				Mix_FreeChunk(entry.second);
			}
		}
		for(const auto &entry : s.results->loaded) {
			if(entry.second) {
				Mix_FreeChunk(entry.second);
			}
		}
		Mix_CloseAudio();
	}
	s.loaders.clear();
	s.results = std::make_shared<handover>();
	// The volumes are the user's and outlive the mixer.
	const float music_volume = s.user_music_volume, sound_volume = s.user_sound_volume;
	s.initialised = s.ok = s.muted = false;
	s.track_volume = s.engine_music_volume = 1.0f;
	s.user_music_volume = music_volume;
	s.user_sound_volume = sound_volume;
	s.channels = {};
	s.queued.clear();
	s.cache.clear();
	s.pending_loads.clear();
	s.current_music.clear();
	s.next_music.clear();
	s.music_index.clear();
	for(std::atomic<bool> &flag : channel_finished()) {
		flag = false;
	}
	music_finished() = false;
}

bool sound_ok()
{
	return st().ok;
}

bool sound_muted()
{
	return st().muted;
}

void mute_sound(bool muted)
{
	st().muted = muted;
	update_music_volume();
}

float get_sound_volume()
{
	return st().user_sound_volume;
}

void set_sound_volume(float volume)
{
	st().user_sound_volume = volume;
}

float get_music_volume()
{
	return st().user_music_volume;
}

void set_music_volume(float volume)
{
	st().user_music_volume = volume;
	update_music_volume();
}

float get_engine_music_volume()
{
	return st().engine_music_volume;
}

void set_engine_music_volume(float volume)
{
	st().engine_music_volume = volume;
	update_music_volume();
}

void update_music_volume()
{
	const state &s = st();
	if(!s.initialised || !s.ok) {
		return;
	}
	const float volume = s.muted ? 0.0f : s.track_volume * s.user_music_volume * s.engine_music_volume;
	Mix_VolumeMusic(static_cast<int>(volume * MIX_MAX_VOLUME));
}

void change_sound_volume(const void *object, int volume)
{
	state &s = st();
	if(!s.ok) {
		return;
	}
	const int clamped = std::min(std::max(volume, 0), MIX_MAX_VOLUME);
	for(int channel = 0; channel != NUM_CHANNELS; ++channel) {
		if(s.channels[channel].object == object) {
			Mix_Volume(channel, static_cast<int>(clamped * s.user_sound_volume));
		}
	}
}

void play_sound(const std::string &file, const void *object, float volume)
{
	if(preferences::no_sound() || st().muted || prediction::predicting()) {
		return;
	}
	play_sound_internal(file, 0, object, volume);
}

int play_looped_sound(const std::string &file, const void *object, float volume)
{
	if(preferences::no_sound() || st().muted || prediction::predicting()) {
		return -1;
	}
	const int channel = play_sound_internal(file, -1, object, volume);
	std::cerr << "PLAY: " << object << " " << file << " -> " << channel << "\n";
	return channel;
}

int play_sound_internal(const std::string &file, int loops, const void *object, float volume)
{
	state &s = st();
	if(!s.ok) {
		return -1;
	}
	const auto cached = s.cache.find(file);
	if(cached == s.cache.end()) {
		preload_sound(file);
		if(!s.cache.count(file)) {
			s.queued.push_back(queued_play{file, object, loops, volume});
		}
		return -1;
	}
	if(!cached->second) {
		return -1;
	}
	const int channel = Mix_PlayChannelTimed(-1, cached->second, loops, -1);
	if(channel < 0 || channel >= NUM_CHANNELS) {
		return channel;
	}
	// A report of the channel's previous sound is stale now.
	channel_finished()[channel] = false;
	Mix_Volume(channel, static_cast<int>(volume * s.user_sound_volume * MIX_MAX_VOLUME));
	s.channels[channel] = channel_entry{file, object, loops};
	// A one-shot effect says that it started (a looped one says so in
	// play_looped_sound), so that a run can tell what was heard.
	if(loops == 0) {
		std::cerr << "SOUND: " << file << " -> " << channel << "\n";
	}
	return channel;
}

void stop_sound(const std::string &file, const void *object)
{
	state &s = st();
	if(s.ok) {
		for(int channel = 0; channel != NUM_CHANNELS; ++channel) {
			channel_entry &entry = s.channels[channel];
			if(entry.object == object && entry.file == file) {
				entry.object = nullptr;
				Mix_HaltChannel(channel);
			}
		}
	}
	s.queued.erase(std::remove_if(s.queued.begin(), s.queued.end(),
	                              [&](const queued_play &q) { return q.object == object && q.file == file; }),
	               s.queued.end());
}

void stop_looped_sounds(const void *object)
{
	state &s = st();
	const auto mine = [object](const void *owner) { return object == nullptr || owner == object; };
	if(s.ok) {
		for(int channel = 0; channel != NUM_CHANNELS; ++channel) {
			channel_entry &entry = s.channels[channel];
			if(!mine(entry.object)) {
				continue;
			}
			if(entry.loops != 0) {
				Mix_HaltChannel(channel);
			}
			entry.object = nullptr;
		}
	}
	s.queued.erase(std::remove_if(s.queued.begin(), s.queued.end(),
	                              [&](const queued_play &q) { return mine(q.object) && q.loops != 0; }),
	               s.queued.end());
	for(queued_play &q : s.queued) {
		if(mine(q.object)) {
			q.object = nullptr;
		}
	}
}

void preload_sound(const std::string &file)
{
	state &s = st();
	if(!s.ok || s.cache.count(file) || is_loading(file)) {
		return;
	}
	if(!check_name(file, "SOUND")) {
		// Remembered as a sound that failed to load.
		s.cache[file] = nullptr;
		return;
	}
	// The module stack is read here, on the main thread, never by a loader.
	s.pending_loads.emplace_back(file, module::map_file("sounds/" + file));
	start_loads();
}

std::function<void(const std::string &)> &loader_read_hook()
{
	static std::function<void(const std::string &)> hook;
	return hook;
}

void flush_sound_cache()
{
	state &s = st();
	if(!s.ok) {
		return;
	}
	collect_finished();
	{
		handover &h = *s.results;
		const threading::lock guard(h.lock);
		for(const auto &entry : h.loaded) {
			if(!s.cache.emplace(entry.first, entry.second).second && entry.second) {
				Mix_FreeChunk(entry.second);
			}
			// A loader releases the lock right after handing over and takes
			// it no more, so waiting for it here cannot block.
			s.loaders.erase(entry.first);
		}
		h.loaded.clear();
	}
	start_loads();

	std::vector<queued_play> plays;
	plays.swap(s.queued);
	for(const queued_play &q : plays) {
		play_sound_internal(q.file, q.loops, q.object, q.volume);
	}
}

void init_music(const variant &doc)
{
	const variant &tracks = doc["music"];
	if(tracks.is_null()) {
		return;
	}
	for(int i = 0; i != tracks.num_elements(); ++i) {
		const variant &track = tracks[i];
		const variant &volume = track["volume"];
		float value = 1.0f;
		if(volume.is_int()) {
			value = static_cast<float>(volume.as_int());
		} else if(volume.is_decimal()) {
			value = static_cast<float>(volume.as_decimal().as_float());
		} else if(!volume.is_null()) {
			volume.throw_type_error(variant::VARIANT_TYPE_DECIMAL);
		}
		st().track_volumes[track["name"].as_string()] = value;
	}
}

void play_music(const std::string &name)
{
	state &s = st();
	if(preferences::no_sound() || preferences::no_music() || !s.ok || name == s.current_music) {
		return;
	}
	if(!check_name(name, "MUSIC")) {
		return;
	}
	const std::string path = find_track(name);
	if(path.empty()) {
		return;
	}
	if(s.music) {
		s.next_music = name;
		// Already ended and not yet collected: collect_finished starts the
		// next track.
		Mix_FadeOutMusic(MUSIC_FADE_MS);
		return;
	}
	s.current_music = name;
	s.music = Mix_LoadMUS(path.c_str());
	if(!s.music) {
		std::cerr << "Mix_LoadMUS ERROR loading " << path << ": " << SDL_GetError() << "\n";
		return;
	}
	s.track_volume = s.track_volumes.emplace(name, 1.0f).first->second;
	update_music_volume();
	Mix_FadeInMusic(s.music, -1, MUSIC_FADE_MS);
	std::cerr << "MUSIC: " << name << "\n";
}

void play_music_interrupt(const std::string &name)
{
	state &s = st();
	if(preferences::no_sound() || preferences::no_music() || !s.ok) {
		return;
	}
	if(!name.empty() && !check_name(name, "MUSIC")) {
		return;
	}
	if(!s.next_music.empty()) {
		s.current_music = s.next_music;
		s.next_music.clear();
	}
	s.next_music = s.current_music;
	s.current_music = name;
	std::string path;
	if(!name.empty()) {
		path = find_track(name);
		if(path.empty()) {
			return;
		}
	}
	// The halt reports the interrupted track as finished; it is freed here
	// instead, and only the end of the interrupting tune counts.
	Mix_HaltMusic();
	music_finished() = false;
	free_music();
	if(name.empty()) {
		// Nothing interrupts: the resumed track starts at the next flush.
		music_finished() = true;
		return;
	}
	s.music = Mix_LoadMUS(path.c_str());
	if(s.music) {
		Mix_PlayMusic(s.music, 1);
	} else {
		std::cerr << "Mix_LoadMUS ERROR loading " << name << ": " << SDL_GetError() << "\n";
	}
}

const std::string &current_music()
{
	return st().current_music;
}

void load_music_index()
{
	module::get_unique_filenames_under_dir("music/", st().music_index);
}
} // namespace sound
