#pragma once
// Two off-screen render targets of one size, each an RGBA texture with a
// framebuffer object attached: drawing can be redirected into the current
// target and the result drawn back as a texture; switching the targets lets
// one be read while the other is drawn.
//
// Main thread only. Where the driver has no framebuffer objects, or refuses
// the target, unsupported() is true and callers skip their effect. The
// targets are plain GL textures, outside the texture registries; a video
// mode change re-creates them (empty) in the new context.

namespace texture_frame_buffer
{
// Creates both targets (start-up: 128 x 128).
void init(int width, int height);
// Sets the size and creates the current target.
void init_buffer(int width, int height);
// Exchanges the current and the other target.
void switch_texture();
// Re-creates both targets at their size after the GL context was replaced;
// nothing when init never ran.
void rebuild();

bool unsupported();
int width();
int height();

void set_render_to_texture();
void set_render_to_screen();

// Draws into the current target for its lifetime.
class render_scope
{
public:
	render_scope();
	~render_scope();
	render_scope(const render_scope &) = delete;
	render_scope &operator=(const render_scope &) = delete;
};

// Binds the current target's texture for the next textured drawing.
void set_as_current_texture();

// The GL texture name of the current target.
unsigned int current_texture_name();
} // namespace texture_frame_buffer
