#pragma once
// The video start-up that benchmarks and video utilities need before they
// run: SDL video, the texture manager and an OpenGL window of the
// preferences' size (depth 24, stencil 8). Until the full start-up and its
// loading screen exist, this is all of it.

#include <memory>

class video_session
{
public:
	video_session();
	~video_session();
	video_session(const video_session &) = delete;
	video_session &operator=(const video_session &) = delete;

	// False when SDL video or the window could not be started; the reason was
	// written to standard error.
	bool ok() const { return ok_; }

private:
	struct textures;
	std::unique_ptr<textures> textures_;
	bool ok_ = false;
};
