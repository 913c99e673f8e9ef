/*
 * Creates and switches between two texture-backed framebuffers, keeping their GL names in one
 * static state record. init() or rebuild() must run before drawing is redirected; both go through
 * init_buffer(), which fills the current slot and leaves the screen's framebuffer bound. A refusal
 * by the driver clears one flag for both targets, and the render calls test it before touching a
 * framebuffer.
 */
#include "graphics/texture_frame_buffer.hpp"

#include <GL/glew.h>

#include <iostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/preferences.hpp"
#include "graphics/texture.hpp"

namespace texture_frame_buffer
{
namespace
{
struct target {
	GLuint texture = 0, framebuffer = 0;
};

struct frame_buffer_state {
	int width = 128, height = 128;
	bool supported = true;
	bool created = false;
	target current, other;
	GLint screen_framebuffer = 0;
};

frame_buffer_state &state()
{
	static frame_buffer_state s;
	return s;
}

void refuse()
{
	std::cerr << "FRAME BUFFER OBJECT NOT SUPPORTED\n";
	state().supported = false;
}
} // namespace

// The swap between the two calls moves the first target to the other slot, so the second call
// fills an empty one. The created flag is set even after a refusal, so rebuild() tries again in a
// new context.
void init(int width, int height)
{
	init_buffer(width, height);
	switch_texture();
	init_buffer(width, height);
	state().created = true;
}

void init_buffer(int width, int height)
{
	frame_buffer_state &s = state();
	// Discards an error left by earlier GL code, which would otherwise trip the assertion at the
	// end.
	glGetError();
	s.width = width;
	s.height = height;
	if(!GLEW_EXT_framebuffer_object) {
		refuse();
		return;
	}
	std::cerr << "FRAME BUFFER OBJECT IS SUPPORTED\n";
	// Must be read before the new framebuffer is bound: this is the name that
	// set_render_to_screen() returns to.
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.screen_framebuffer);
	glGetError();

	glGenTextures(1, &s.current.texture);
	glBindTexture(GL_TEXTURE_2D, s.current.texture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// The default minifying filter expects mipmaps; with only level 0 present the texture would be
	// incomplete.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindTexture(GL_TEXTURE_2D, 0);
	// The binds above went around the texture layer's record.
	graphics::texture::forget_current_texture();

	glGenFramebuffersEXT(1, &s.current.framebuffer);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.current.framebuffer);
	glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, s.current.texture, 0);
	const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
	if(status != GL_FRAMEBUFFER_COMPLETE_EXT) {
		// Whatever the reason, a target the driver will not complete means
		// no render-to-texture here; callers skip their effect.
		std::cerr << "frame buffer status " << status << "\n";
		refuse();
		glGetError();
	}
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(s.screen_framebuffer));
	const GLenum err = glGetError();
	ASSERT_EQ(err, GLenum(GL_NO_ERROR));
}

void switch_texture()
{
	// Only the records change places; GL keeps its bound framebuffer until set_render_to_texture()
	// runs again.
	std::swap(state().current, state().other);
}

void rebuild()
{
	frame_buffer_state &s = state();
	if(!s.created) {
		return;
	}
	s.supported = true;
	// The old names died with their context and are dropped undeleted, since the same numbers may
	// name other objects in the new one.
	s.current = s.other = target();
	init(s.width, s.height);
}

bool unsupported()
{
	return !state().supported;
}

int width()
{
	return state().width;
}

int height()
{
	return state().height;
}

void set_render_to_texture()
{
	if(unsupported()) {
		return;
	}
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, state().current.framebuffer);
	glViewport(0, 0, state().width, state().height);
}

void set_render_to_screen()
{
	if(!unsupported()) {
		glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(state().screen_framebuffer));
	}
	glViewport(0, 0, preferences::actual_screen_width(), preferences::actual_screen_height());
}

render_scope::render_scope()
{
	set_render_to_texture();
}

render_scope::~render_scope()
{
	// Returns to the screen, not to the previously bound target, so ending an inner scope also
	// ends an outer one's redirection.
	set_render_to_screen();
}

void set_as_current_texture()
{
	graphics::texture::set_current_texture(state().current.texture);
}

unsigned int current_texture_name()
{
	return state().current.texture;
}
} // namespace texture_frame_buffer
