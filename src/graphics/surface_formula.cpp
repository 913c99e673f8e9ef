/*
 * Two separate services live here. The first recolours images: get_surface_formula looks up the
 * source and formula text, and on a miss converts a copy, lets run_formula rewrite its pixels and
 * stores the result under a mutex. The second builds GL programs: get_program gathers its shaders
 * through get_shader, which compiles a file once per shader type, then links them and stores the
 * program. The shader and program maps have no lock and their users call GL, so they belong to the
 * thread that owns the context.
 */
#include "graphics/surface_formula.hpp"

#include <GL/glew.h>
#include <SDL.h>
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/reference_counted_object.hpp"
#include "core/surface_lock.hpp"
#include "core/thread.hpp"
#include "formula/formula.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_symbol_table.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace graphics
{
namespace
{
// null 0, bool 0 or 1, int itself, decimal truncated; anything else is the
// type error.
int to_int(const variant &v)
{
	return v.as_int();
}

class rgba_function : public game_logic::function_expression
{
public:
	rgba_function(const game_logic::args_list &args, const surface &s)
	    : function_expression("rgba", args, 4, -1), surface_(s)
	{
	}

private:
	variant execute(const game_logic::formula_callable &variables) const override
	{
		// Last argument first; arguments past the fourth are never evaluated.
		const int a = to_int(args()[3]->evaluate(variables));
		const int b = to_int(args()[2]->evaluate(variables));
		const int g = to_int(args()[1]->evaluate(variables));
		const int r = to_int(args()[0]->evaluate(variables));
		// Each channel keeps its low eight bits: 256 becomes 0 and -1 becomes 255. A word with its
		// top bit set turns into a negative int here, and the cast back to uint32_t in run_formula
		// restores the same bits.
		return variant(int(SDL_MapRGBA(surface_->format, uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a))));
	}

	// Keeps the pixel format that execute maps into alive as long as the expression.
	surface surface_;
};

class surface_formula_symbol_table : public game_logic::function_symbol_table
{
public:
	explicit surface_formula_symbol_table(const surface &s) : surface_(s) {}

	game_logic::expression_ptr create_function(const std::string &name, const game_logic::args_list &args,
	                                           const game_logic::formula_callable_definition *def) const override
	{
		if(name == "rgba") {
			return game_logic::expression_ptr(new rgba_function(args, surface_));
		}
		return function_symbol_table::create_function(name, args, def);
	}

private:
	surface surface_;
};

// One pixel, read by the first letter of a name alone.
class pixel_callable : public game_logic::formula_callable
{
public:
	uint8_t r = 0, g = 0, b = 0, a = 0;

	variant get_value(const std::string &key) const override
	{
		// "r" and "red" read the same channel; an empty name or another first letter gives a null
		// variant.
		switch(key.empty() ? '\0' : key[0]) {
		case 'r':
			return variant(int(r));
		case 'g':
			return variant(int(g));
		case 'b':
			return variant(int(b));
		case 'a':
			return variant(int(a));
		default:
			return variant();
		}
	}
};

// Prints the pass's time however the pass ends.
class pass_timer
{
public:
	pass_timer() { gettimeofday(&start_, nullptr); }
	~pass_timer()
	{
		timeval end;
		gettimeofday(&end, nullptr);
		const long elapsed =
		    ((end.tv_sec % 1000) * 1000000 + end.tv_usec) - ((start_.tv_sec % 1000) * 1000000 + start_.tv_usec);
		std::fprintf(stderr, "TIMER: %s: %dus\n", "run_formula", int(elapsed));
	}
	pass_timer(const pass_timer &) = delete;
	pass_timer &operator=(const pass_timer &) = delete;

private:
	timeval start_;
};

// Keys order by the source object's identity, then by the text; both
// surfaces stay alive with the entry.
struct formula_cache_key {
	// Holding the source keeps its address from being reused by another surface while it serves as
	// a key. It also holds the use count above 1 for an image that the surface cache shares, so
	// clear_unused_surfaces keeps that image until forget_surface_formulas drops its entries.
	surface source;
	std::string formula;
	bool operator<(const formula_cache_key &o) const
	{
		if(source.get() != o.source.get()) {
			// std::less gives a total order even for unrelated pointers, which a plain < does not
			// promise.
			return std::less<SDL_Surface *>()(source.get(), o.source.get());
		}
		return formula < o.formula;
	}
};

struct surface_formula_cache {
	threading::mutex mutex;
	std::map<formula_cache_key, surface> entries;
};

surface_formula_cache &formula_cache()
{
	static surface_formula_cache cache;
	return cache;
}
} // namespace

// The handle is passed by value but the pixels are rewritten in place, so every holder of the
// surface sees the change.
void run_formula(surface s, const std::string &formula_text)
{
	const pass_timer timer;
	ASSERT_MSG(s.get() && s->format->BytesPerPixel == 4, "run_formula needs a 32-bit surface: ", formula_text);
	surface_formula_symbol_table symbols(s);
	const game_logic::formula f(variant(formula_text), &symbols);
	const surface_lock lock(s.get());
	SDL_PixelFormat *const format = s->format;
	// Alpha is masked out of the comparison, so pixels of colour 111, 109, 81 stay untouched at
	// any alpha and the formula never sees them. In the RGBA layout this word is 0x516d6f.
	const uint32_t key_word = SDL_MapRGBA(format, 111, 109, 81, 0);
	// Shared so that a formula that keeps hold of the pixel cannot free it.
	const boost::intrusive_ptr<pixel_callable> pixel(new pixel_callable);
	// Maps original words to computed ones. The formula runs once per distinct word, so equal
	// pixels get equal results even from a formula that would vary between calls.
	std::map<uint32_t, uint32_t> results;
	// Row by row through the pitch: the same words as one packed run, and
	// never past a row of a surface that pads its rows.
	for(int y = 0; y != s->h; ++y) {
		uint32_t *const row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(s->pixels) + y * s->pitch);
		for(uint32_t *word = row; word != row + s->w; ++word) {
			if((*word & ~format->Amask) == key_word) {
				continue;
			}
			const auto cached = results.find(*word);
			if(cached != results.end()) {
				*word = cached->second;
				continue;
			}
			SDL_GetRGBA(*word, format, &pixel->r, &pixel->g, &pixel->b, &pixel->a);
			const uint32_t result = uint32_t(to_int(f.execute(*pixel)));
			// Must come before the pixel is overwritten: afterwards *word holds the result and no
			// longer the key.
			results.emplace(*word, result);
			*word = result;
		}
	}
}

surface get_surface_formula(const surface &src, const std::string &formula)
{
	// The caller gets the source surface itself here, not a copy.
	if(formula.empty()) {
		return src;
	}
	surface_formula_cache &cache = formula_cache();
	const formula_cache_key key{src, formula};
	{
		// The lock ends with this block, so a slow formula pass does not hold up other threads'
		// lookups.
		threading::lock lock(cache.mutex);
		const auto it = cache.entries.find(key);
		if(it != cache.entries.end()) {
			return it->second;
		}
	}
	// The conversion makes a new surface, so the pixels of src stay as they are. The result is
	// filed under the identity of src, not its contents: if src is repainted later, the old result
	// is still returned until forget_surface_formulas is called.
	const surface result = surface::convert_opengl_format(src);
	ASSERT_MSG(result.get(), "COULD NOT CONVERT IMAGE FOR FORMULA: ", formula);
	run_formula(result, formula);
	threading::lock lock(cache.mutex);
	cache.entries[key] = result;
	return result;
}

void forget_surface_formulas(const surface &src)
{
	// Outlives the lock below, so the removed surfaces are released after the mutex is free.
	std::map<formula_cache_key, surface> dropped;
	surface_formula_cache &cache = formula_cache();
	threading::lock lock(cache.mutex);
	for(auto it = cache.entries.begin(); it != cache.entries.end();) {
		if(it->first.source.get() == src.get()) {
			// The iterator steps on before its node leaves the map, since extracting the node
			// invalidates iterators to it. Entries of src go whatever their formula.
			dropped.insert(cache.entries.extract(it++));
		} else {
			++it;
		}
	}
}

size_t surface_formula_cache_size()
{
	threading::lock lock(formula_cache().mutex);
	return formula_cache().entries.size();
}

namespace
{
// The type is part of the key, so one file can serve as both a vertex and a fragment shader, with
// an object for each.
typedef std::pair<std::string, GLenum> shader_key;
// The order of names counts: {"a", "b"} and {"b", "a"} are two programs.
typedef std::pair<std::vector<std::string>, std::vector<std::string>> program_key;

// Entries are never removed and their GL objects never deleted.
std::map<shader_key, GLuint> &shader_cache()
{
	static std::map<shader_key, GLuint> cache;
	return cache;
}

std::map<program_key, GLuint> &program_cache()
{
	static std::map<program_key, GLuint> cache;
	return cache;
}

constexpr int INFO_LOG_SIZE = 16384;
} // namespace

void check_shader_compile(const std::string &name, unsigned int shader)
{
	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if(status != 0) {
		return;
	}
	// GL cuts a longer log to this size; the length it reports leaves out the terminating NUL.
	std::vector<char> log(INFO_LOG_SIZE);
	GLsizei length = 0;
	glGetShaderInfoLog(shader, INFO_LOG_SIZE, &length, log.data());
	ASSERT_MSG(false, "COMPILE ERROR IN SHADER ", name, ": ", std::string(log.data(), length));
}

unsigned int get_shader(const std::string &name, unsigned int type)
{
	// A new key starts at 0, which GL never gives to a created shader, so 0 means not created yet.
	// The reference stays valid because std::map does not move its elements.
	GLuint &entry = shader_cache()[shader_key(name, type)];
	// This also returns a shader whose compilation failed earlier; that failure then shows up when
	// get_program links it.
	if(entry != 0) {
		return entry;
	}
	// Stored at once: a shader that fails to compile is not compiled again.
	entry = glCreateShader(type);
	const GLuint shader = entry;
	std::string text;
	// Shader names stay inside the shader folder.
	if(module::is_safe_module_path(name) && name.find('\0') == std::string::npos) {
		text = sys::read_file(module::map_file("data/shaders/" + name));
	} else {
		// A refused name leaves the text empty, so GL is handed an empty source below.
		std::fprintf(stderr, "SHADER FILE NAME OUTSIDE data/shaders/: %s\n", name.c_str());
	}
	// With no length array GL reads up to the terminating NUL. It copies the source during the
	// call, so text may go out of scope afterwards.
	const char *source = text.c_str();
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	check_shader_compile(name, shader);
	return shader;
}

unsigned int get_program(const std::vector<std::string> &vertex_shaders,
                         const std::vector<std::string> &fragment_shaders)
{
	// Program 0 is GL's name for no program, so nothing is linked or stored.
	if(vertex_shaders.empty() && fragment_shaders.empty()) {
		return 0;
	}
	const program_key key(vertex_shaders, fragment_shaders);
	const auto found = program_cache().find(key);
	if(found != program_cache().end()) {
		return found->second;
	}
	std::vector<GLuint> shaders;
	for(const std::string &name : vertex_shaders) {
		shaders.push_back(get_shader(name, GL_VERTEX_SHADER));
	}
	for(const std::string &name : fragment_shaders) {
		shaders.push_back(get_shader(name, GL_FRAGMENT_SHADER));
	}
	const GLuint program = glCreateProgram();
	for(GLuint shader : shaders) {
		glAttachShader(program, shader);
	}
	glLinkProgram(program);
	GLint status = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &status);
	if(status != GL_TRUE) {
		std::vector<char> log(INFO_LOG_SIZE);
		GLsizei length = 0;
		glGetProgramInfoLog(program, INFO_LOG_SIZE, &length, log.data());
		// Not cached, so a later request links afresh: this object is dead.
		glDeleteProgram(program);
		ASSERT_MSG(false, "LINK ERROR IN SHADER PROGRAM: ", std::string(log.data(), length));
	}
	// Stored only past the link check, so a failed program never gets an entry.
	program_cache()[key] = program;
	// A fresh link leaves no program current, while a cache hit above leaves the current one
	// alone. Callers have to bind the returned program themselves in both cases.
	glUseProgram(0);
	return program;
}
} // namespace graphics
