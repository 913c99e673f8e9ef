/*
 * Each cycle fades the stored copies and drops spent ones from the front before it adds new ones,
 * so a new copy keeps its full alpha until the next cycle. Drawing walks the queue from the front
 * and passes each copy to one drawer shared by all trails. Until that drawer is set, nothing is
 * drawn.
 */
#include "scenery/blur_info.hpp"

#include <GL/glew.h>

blur_info::blur_info(double alpha, double fade, int granularity) : alpha_(alpha), fade_(fade), granularity_(granularity)
{
}

void blur_info::copy_settings(const blur_info &other)
{
	alpha_ = other.alpha_;
	fade_ = other.fade_;
	granularity_ = other.granularity_;
}

void blur_info::next_frame(int start_x, int start_y, int end_x, int end_y, const std::shared_ptr<const frame> &f,
                           int time, bool face_right, bool upside_down, float start_rotate, float end_rotate)
{
	for(blur_frame &copy : frames_) {
		copy.alpha -= fade_;
	}
	// Only from the old end: a younger copy that faded faster waits.
	while(!frames_.empty() && frames_.front().alpha <= 0) {
		frames_.pop_front();
	}
	// Zero without a frame, so draw can dereference every stored handle.
	const int n = f ? granularity_ : 0;
	for(int i = 0; i < n; ++i) {
		blur_frame copy;
		copy.f = f;
		copy.time = time;
		// Steps from the end back towards the start and stops one step short: 0 to 8 with n = 4
		// gives 8, 6, 4, 2.
		copy.x = (end_x * (n - i) + start_x * i) / n;
		copy.y = (end_y * (n - i) + start_y * i) / n;
		copy.face_right = face_right;
		copy.upside_down = upside_down;
		copy.rotate = (end_rotate * (n - i) + start_rotate * i) / n;
		// With alpha 0.5, fade 0.2 and n = 4: 0.7, 0.65, 0.6, 0.55.
		copy.alpha = (n - i) * fade_ / n + alpha_;
		frames_.push_back(copy);
	}
}

blur_info::frame_drawer &blur_info::drawer()
{
	static frame_drawer d;
	return d;
}

void blur_info::draw() const
{
	const frame_drawer &d = drawer();
	if(!d) {
		return;
	}
	GLfloat color[4];
	glGetFloatv(GL_CURRENT_COLOR, color);
	for(const blur_frame &copy : frames_) {
		glColor4f(color[0], color[1], color[2], static_cast<GLfloat>(color[3] * copy.alpha));
		d(*copy.f, static_cast<int>(copy.x), static_cast<int>(copy.y), copy.face_right, copy.upside_down, copy.time,
		  copy.rotate);
	}
	glColor4f(color[0], color[1], color[2], color[3]);
}
