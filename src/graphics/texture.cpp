#include "graphics/texture.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"
#include "graphics/surface_scaling.hpp"

namespace graphics
{
// One GL texture: its name and the pixels waiting for upload. `image`,
// `width` and `height` are guarded by the texture state lock.
struct texture::ID {
	ID();
	~ID();
	ID(const ID &) = delete;
	ID &operator=(const ID &) = delete;

	// Uploads the held image into the name (main thread).
	void build_id();
	// Reads the uploaded image back into system memory (main thread).
	void unbuild_id();

	std::string info;
	std::atomic<int> id{-1};
	surface image;
	int width = 0, height = 0;
};

namespace
{
constexpr int NAME_POOL_SIZE = 128;

// Registries, name pool and free-name list. Recursive, because the video-mode
// hooks upload IDs (which lock) while walking the registry (locked).
struct texture_state {
	threading::mutex mutex;
	std::set<const texture *> textures;
	std::set<texture::ID *> ids;
	std::vector<GLuint> free_names;
	GLuint pool[NAME_POOL_SIZE] = {};
	int pool_next = NAME_POOL_SIZE;
};

// Never destroyed: textures live in caches of every layer, and those caches
// are destroyed at exit in no order this file controls.
texture_state &state()
{
	static texture_state &s = *new texture_state;
	return s;
}

struct worker_queue {
	threading::mutex mutex;
	std::vector<std::shared_ptr<texture::ID>> ids;
};

worker_queue &queue()
{
	static worker_queue q;
	return q;
}

std::atomic<bool> graphics_initialized{false};
std::atomic<std::thread::id> main_thread;
std::atomic<float> current_ratio_w{1.0f}, current_ratio_h{1.0f};
std::atomic<bool> npot_textures{true};
std::atomic<GLuint> current_texture{0};

bool on_main_thread()
{
	return std::this_thread::get_id() == main_thread.load();
}

std::string gl_string(GLenum name)
{
	const GLubyte *s = glGetString(name);
	return s ? reinterpret_cast<const char *>(s) : "";
}

// What the driver says about textures of any size; asked once per process.
bool driver_allows_npot()
{
	const std::string extensions = gl_string(GL_EXTENSIONS), version = gl_string(GL_VERSION),
	                  vendor = gl_string(GL_VENDOR);
	const auto has = [](const std::string &text, const char *part) { return text.find(part) != std::string::npos; };
	const bool arb_npot = has(extensions, "GL_ARB_texture_non_power_of_two");
	bool result = (!version.empty() && version[0] > '1') || arb_npot;
	if(result) {
		if(has(vendor, "NVIDIA Corporation")) {
			result = has(extensions, "NV_fragment_program2") && has(extensions, "NV_vertex_program3");
		} else if(has(vendor, "ATI Technologies")) {
			result = false;
		} else if(has(vendor, "Apple Computer") || has(vendor, "Imagination Technologies")) {
			result = arb_npot;
		} else if(has(vendor, "QNX Software Systems")) {
			result = false;
		}
	}
	if(!result) {
		std::cerr << "Using only pot textures\n";
	}
	return result;
}

// The command-line switch is read on every call so that it wins whenever it
// is set; the driver is asked only the first time it can answer. Asked with
// no GL context it has no version to give: nothing it says is kept then,
// and nothing uploaded without a context reaches the screen anyway.
bool npot_decision()
{
	if(preferences::power_of_two_textures_only()) {
		return false;
	}
	static std::atomic<int> driver{-1};
	if(driver < 0) {
		if(gl_string(GL_VERSION).empty()) {
			return true;
		}
		driver = driver_allows_npot() ? 1 : 0;
	}
	return driver == 1;
}

int next_power_of_two(int n)
{
	int result = 1;
	while(result < n) {
		result *= 2;
	}
	return result;
}

bool has_masks(const SDL_Surface *s, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
	const SDL_PixelFormat *f = s->format;
	return f->Rmask == r && f->Gmask == g && f->Bmask == b && f->Amask == a;
}

// 24-bit RGB in memory order: copied row by row, alpha 255.
void copy_rgb24(SDL_Surface *src, SDL_Surface *dst)
{
	const int dst_w = dst->w, src_w = src->w, dst_h = dst->h, src_h = src->h;
	ASSERT_GE(dst_w, src_w);
	ASSERT_GE(dst_h, src_h);
	for(int y = 0; y != src_h; ++y) {
		const uint8_t *in = static_cast<const uint8_t *>(src->pixels) + y * src->pitch;
		uint8_t *out = static_cast<uint8_t *>(dst->pixels) + y * dst->pitch;
		for(int x = 0; x != src_w; ++x, in += 3, out += 4) {
			out[0] = in[0];
			out[1] = in[1];
			out[2] = in[2];
			out[3] = 255;
		}
	}
}

// The 4-bit level of a byte: the nearest of 0, 17, ..., 255.
int quantize4(int v)
{
	return (v + 8) / 17;
}

int representable5(int k)
{
	return (k << 3) | (k >> 2);
}

// Offsets from v to the nearest value a 5-bit channel can show (ties go
// down) and to the one on its other side; both 0 when v is representable.
void offsets5(int v, int &near_offset, int &far_offset)
{
	int k = v >> 3;
	if(representable5(k) > v) {
		--k;
	}
	const int lower = representable5(k);
	if(lower == v) {
		near_offset = far_offset = 0;
		return;
	}
	const int upper = representable5(k + 1);
	const int down = lower - v, up = upper - v;
	const bool lower_is_near = -down <= up;
	near_offset = lower_is_near ? down : up;
	far_offset = lower_is_near ? up : down;
}

// 5-5-5-1 with the rounding error of green, blue and alpha balanced: the one
// byte whose rounding the other way best cancels the others' error is
// rounded that way. Red is cut to its top five bits.
uint16_t balanced_5551(const uint8_t *p)
{
	int near_offset[4], far_offset[4];
	for(int k = 1; k != 4; ++k) {
		offsets5(p[k], near_offset[k], far_offset[k]);
	}
	int e = near_offset[1] + near_offset[2] + near_offset[3];
	int chosen = 0;
	for(int k = 1; k != 4; ++k) {
		const int m = e - near_offset[k] + far_offset[k];
		if(std::abs(m) < std::abs(e)) {
			e = m;
			chosen = k;
		}
	}
	int b[4] = {p[0], 0, 0, 0};
	for(int k = 1; k != 4; ++k) {
		b[k] = p[k] + (k == chosen ? far_offset[k] : near_offset[k]);
	}
	return uint16_t((b[0] >> 3) << 11 | (b[1] >> 3) << 6 | (b[2] >> 3) << 1 | (b[3] >> 7));
}

void upload_16bpp(const surface &img, bool tiles_compiled)
{
	const int n = img->w * img->h;
	const uint8_t *pixels = static_cast<const uint8_t *>(img->pixels);
	bool binary_alpha = true;
	for(int i = 0; i != n && binary_alpha; ++i) {
		binary_alpha = pixels[i * 4 + 3] == 0 || pixels[i * 4 + 3] == 255;
	}
	std::vector<uint16_t> buf(n);
	const bool use_5551 = tiles_compiled || binary_alpha;
	for(int i = 0; i != n; ++i) {
		const uint8_t *p = pixels + i * 4;
		buf[i] = use_5551
		             ? balanced_5551(p)
		             : uint16_t(quantize4(p[0]) << 12 | quantize4(p[1]) << 8 | quantize4(p[2]) << 4 | quantize4(p[3]));
	}
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->w, img->h, 0, GL_RGBA,
	             use_5551 ? GL_UNSIGNED_SHORT_5_5_5_1 : GL_UNSIGNED_SHORT_4_4_4_4, buf.data());
}
} // namespace

texture::ID::ID()
{
	threading::lock lock(state().mutex);
	state().ids.insert(this);
}

texture::ID::~ID()
{
	threading::lock lock(state().mutex);
	state().ids.erase(this);
	if(graphics_initialized && id != -1) {
		state().free_names.push_back(GLuint(id.load()));
	}
}

void texture::ID::build_id()
{
	surface img;
	{
		threading::lock lock(state().mutex);
		img = image;
	}
	if(img.null()) {
		// Uploaded already, by rebuild_all before its queued upload came.
		return;
	}
	glBindTexture(GL_TEXTURE_2D, GLuint(id.load()));
	// The bind above bypasses the record of the current texture: forget it,
	// so that the next set_current_texture() binds for real.
	current_texture = 0;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	if(preferences::use_16bpp_textures()) {
		upload_16bpp(img, info.find("tiles-compiled") != std::string::npos);
	} else {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->w, img->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->pixels);
	}
	if(!preferences::compiling_levels()) {
		threading::lock lock(state().mutex);
		width = img->w;
		height = img->h;
		image = surface();
	}
}

void texture::ID::unbuild_id()
{
	threading::lock lock(state().mutex);
	if(id == -1 || !image.null() || width <= 0 || height <= 0) {
		return;
	}
	image = surface::create_rgba(width, height);
	glBindTexture(GL_TEXTURE_2D, GLuint(id.load()));
	current_texture = 0;
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
}

texture::manager::manager()
{
	ASSERT_MSG(!graphics_initialized, "!graphics_initialized");
	current_ratio_w = current_ratio_h = 1.0f;
	graphics_initialized = true;
	main_thread = std::this_thread::get_id();
}

texture::manager::~manager()
{
	graphics_initialized = false;
}

texture::texture()
{
	threading::lock lock(state().mutex);
	state().textures.insert(this);
}

texture::texture(const key &k, int options) : texture()
{
	initialize(k, options);
}

texture::texture(const surface &s) : texture(key{s}, 0) {}

texture::texture(const texture &other)
    : id_(other.id_), width_(other.width_), height_(other.height_), ratio_w_(other.ratio_w_), ratio_h_(other.ratio_h_),
      alpha_map_(other.alpha_map_)
{
	threading::lock lock(state().mutex);
	state().textures.insert(this);
}

texture &texture::operator=(const texture &other)
{
	id_ = other.id_;
	width_ = other.width_;
	height_ = other.height_;
	ratio_w_ = other.ratio_w_;
	ratio_h_ = other.ratio_h_;
	alpha_map_ = other.alpha_map_;
	return *this;
}

texture::~texture()
{
	threading::lock lock(state().mutex);
	state().textures.erase(this);
}

texture texture::get_uncached(const key &k)
{
	return texture(k, 0);
}

void texture::set_info(const std::string &info)
{
	if(id_) {
		id_->info = info;
	}
}

void texture::replace_everywhere(const texture &old, const texture &fresh)
{
	if(!old.id_) {
		return;
	}
	const std::shared_ptr<ID> old_id = old.id_;
	threading::lock lock(state().mutex);
	for(const texture *t : state().textures) {
		if(t->id_ == old_id) {
			t->id_ = fresh.id_;
			t->width_ = fresh.width_;
			t->height_ = fresh.height_;
			t->ratio_w_ = fresh.ratio_w_;
			t->ratio_h_ = fresh.ratio_h_;
			t->alpha_map_ = fresh.alpha_map_;
		}
	}
}

bool texture::is_alpha(int x, int y) const
{
	if(!alpha_map_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
		return true;
	}
	return (*alpha_map_)[x + y * width_];
}

const unsigned char *texture::color_at(int x, int y) const
{
	if(!id_ || x < 0 || y < 0) {
		return nullptr;
	}
	surface img;
	{
		threading::lock lock(state().mutex);
		img = id_->image;
	}
	if(img.null() || x >= img->w || y >= img->h) {
		return nullptr;
	}
	return static_cast<const unsigned char *>(img->pixels) + y * img->pitch + x * img->format->BytesPerPixel;
}

unsigned int texture::get_id() const
{
	if(!id_) {
		return 0;
	}
	if(id_->id != -1) {
		return GLuint(id_->id.load());
	}
	GLuint name = 0;
	{
		threading::lock lock(state().mutex);
		if(id_->id != -1) {
			return GLuint(id_->id.load());
		}
		texture_state &st = state();
		if(!st.free_names.empty()) {
			name = st.free_names.back();
			st.free_names.pop_back();
		} else {
			if(st.pool_next == NAME_POOL_SIZE) {
				if(!on_main_thread()) {
					std::cerr << "CANNOT ALLOCATE TEXTURE ID's in WORKER THREAD\n";
					throw worker_thread_error();
				}
				glGenTextures(NAME_POOL_SIZE, st.pool);
				st.pool_next = 0;
			}
			name = st.pool[st.pool_next++];
		}
		id_->id = int(name);
		if(preferences::use_pretty_scaling() && !id_->image.null()) {
			id_->image = scale_surface(id_->image);
		}
	}
	if(on_main_thread()) {
		id_->build_id();
	} else {
		threading::lock lock(queue().mutex);
		queue().ids.push_back(id_);
	}
	return name;
}

void texture::set_as_current_texture() const
{
	current_ratio_w = ratio_w_;
	current_ratio_h = ratio_h_;
	set_current_texture(get_id());
}

void texture::set_current_texture(unsigned int id)
{
	if(id == 0 || id == current_texture) {
		return;
	}
	glBindTexture(GL_TEXTURE_2D, id);
	current_texture = id;
}

void texture::forget_current_texture()
{
	current_texture = 0;
}

float texture::translate_coord_x(float x) const
{
	return npot_textures ? x : x * ratio_w_;
}

float texture::translate_coord_y(float y) const
{
	return npot_textures ? y : y * ratio_h_;
}

float texture::get_coord_x(float x)
{
	return npot_textures ? x : x * current_ratio_w;
}

float texture::get_coord_y(float y)
{
	return npot_textures ? y : y * current_ratio_h;
}

void texture::initialize(const key &k, int options)
{
	ASSERT_MSG(graphics_initialized, "graphics_initialized");
	for(const surface &s : k) {
		if(s.null()) {
			return;
		}
	}
	if(k.empty() || k.front()->w <= 0 || k.front()->h <= 0) {
		return;
	}
	const bool npot = npot_decision();
	npot_textures = npot;
	width_ = k.front()->w;
	height_ = k.front()->h;
	alpha_map_ = std::make_shared<std::vector<bool>>(size_t(width_) * height_, false);
	int w = width_, h = height_;
	if(!npot) {
		w = next_power_of_two(width_);
		h = next_power_of_two(height_);
		ratio_w_ = float(width_) / float(w);
		ratio_h_ = float(height_) / float(h);
	}
	const surface img = create_texture_surface(k, w, h);
	clear_transparent_colors(img, options);
	std::vector<bool> &alpha = *alpha_map_;
	for(int y = 0; y != height_; ++y) {
		const uint8_t *row = static_cast<const uint8_t *>(img->pixels) + y * img->pitch;
		for(int x = 0; x != width_; ++x) {
			if(row[x * 4 + 3] == 0) {
				alpha[x + y * width_] = true;
			}
		}
	}
	id_ = std::make_shared<ID>();
	id_->image = img;
	current_texture = 0;
}

unsigned int texture::map_color_to_16bpp(unsigned int color)
{
	unsigned int result = 0;
	for(int shift = 0; shift != 32; shift += 8) {
		result |= unsigned(17 * quantize4((color >> shift) & 0xff)) << shift;
	}
	return result;
}

void texture::unbuild_all()
{
	threading::lock lock(state().mutex);
	for(ID *id : state().ids) {
		id->unbuild_id();
	}
}

void texture::rebuild_all()
{
	threading::lock lock(state().mutex);
	for(ID *id : state().ids) {
		if(!id->image.null() && id->id != -1) {
			id->build_id();
		}
	}
	// Unused names of the old context are unknown to the new one, which could
	// hand them out again; the next name comes from a fresh batch.
	state().free_names.clear();
	state().pool_next = NAME_POOL_SIZE;
}

int texture::names_available()
{
	threading::lock lock(state().mutex);
	return int(state().free_names.size()) + NAME_POOL_SIZE - state().pool_next;
}

surface create_texture_surface(const texture::key &k, int w, int h)
{
	surface result = surface::create_rgba(w, h);
	ASSERT_MSG(result.get(), "could not create a ", w, "x", h, " texture image");
	if(k.size() == 1 && k[0]->format->BytesPerPixel == 3 && has_masks(k[0].get(), 0xff, 0xff00, 0xff0000, 0)) {
		copy_rgb24(k[0].get(), result.get());
		return result;
	}
	// Blitting converts every layout SDL knows into the image's own colour
	// order: the first surface is copied as it is, alpha included, and the
	// later ones are blended over it by their alpha. A blit rewrites the
	// source's blending flags and blit map, and cached surfaces are shared
	// between threads, so blits are made one at a time.
	static threading::mutex blit_mutex;
	threading::lock lock(blit_mutex);
	for(size_t i = 0; i != k.size(); ++i) {
		SDL_SetAlpha(k[i].get(), i == 0 ? 0 : SDL_SRCALPHA, 255);
		SDL_BlitSurface(k[i].get(), nullptr, result.get(), nullptr);
	}
	return result;
}

void clear_transparent_colors(const surface &s, int options)
{
	for(int y = 0; y != s->h; ++y) {
		uint8_t *p = static_cast<uint8_t *>(s->pixels) + y * s->pitch;
		for(int x = 0; x != s->w; ++x, p += 4) {
			if((p[0] == 111 && p[1] == 109 && p[2] == 81) ||
			   (!(options & texture::KEEP_SECOND_COLOR_KEY) && p[0] == 249 && p[1] == 48 && p[2] == 61)) {
				p[3] = 0;
			}
		}
	}
}

void build_textures_from_worker_threads()
{
	ASSERT_MSG(on_main_thread(), "CALLED build_textures_from_worker_threads from thread other than the main one");
	threading::lock lock(queue().mutex);
	for(const std::shared_ptr<texture::ID> &id : queue().ids) {
		id->build_id();
	}
	queue().ids.clear();
}
} // namespace graphics
