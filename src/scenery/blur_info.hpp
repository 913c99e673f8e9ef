#pragma once
// blur_info: the trail of fading copies of an object's frame. Each cycle the
// stored copies fade, the faded-out oldest ones go, and new copies are laid
// evenly between where the object was and where it is now. The object that
// owns the trail draws it with its frame.
//
// Frames belong to a higher layer: each copy shares its frame's handle, so
// a copy drawn after the object's type was reloaded still shows the old
// frame, and the trail draws them through the drawer that layer installs.

#include <deque>
#include <functional>
#include <memory>

class frame;

class blur_info
{
public:
	// One stored copy.
	struct blur_frame {
		std::shared_ptr<const frame> f;
		int time;
		double x, y;
		bool face_right, upside_down;
		float rotate;
		double alpha;
	};

	// Alpha is the opacity added to every new copy, fade what each copy
	// loses per cycle, granularity the copies added per cycle.
	blur_info(double alpha, double fade, int granularity);

	// Takes the other trail's alpha, fade and granularity; the copies stay.
	void copy_settings(const blur_info &other);
	// One cycle: start is the position and rotation before this cycle's
	// movement, end those after it. Without a frame the copies only fade.
	void next_frame(int start_x, int start_y, int end_x, int end_y, const std::shared_ptr<const frame> &f, int time,
	                bool face_right, bool upside_down, float start_rotate, float end_rotate);
	// Every copy, oldest first, at the current colour's alpha times its own;
	// the colour is then as it was.
	void draw() const;
	// No copies are added and none is left.
	bool destroyed() const { return granularity_ == 0 && frames_.empty(); }

	double alpha() const { return alpha_; }
	double fade() const { return fade_; }
	int granularity() const { return granularity_; }
	const std::deque<blur_frame> &frames() const { return frames_; }

	// Draws a frame at (x, y) with mirroring, time and rotation.
	typedef std::function<void(const frame &, int x, int y, bool face_right, bool upside_down, int time, float rotate)>
	    frame_drawer;
	static frame_drawer &drawer();

private:
	double alpha_, fade_;
	int granularity_;
	std::deque<blur_frame> frames_;
};
