/*
 * Changes a target's velocity through the caller's pointers, inside a rectangular stream or within
 * a radius of a centre. The stream treats each axis by itself and leaves alone a target already
 * moving its way at its speed or faster. The radial push fades linearly to nothing at the radius
 * and ignores the target's mass.
 */
#include "scenery/current_generators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace
{
// The change toward a stream's velocity on one axis, falling off with the
// square of the distance from the downstream edge over the square of the
// height. In 64 bits: a wide stream's squared distance times the push
// overflows 32 bits.
std::int64_t stream_push(std::int64_t wanted, std::int64_t velocity, std::int64_t strength, std::int64_t mass,
                         std::int64_t distance, std::int64_t height)
{
	// Both divisions truncate, so a weak push on a heavy target can become 0. Wanted 1000,
	// velocity 0, strength 500, mass 1000, distance 50 and height 100 give d = 500 and a push of
	// 125.
	const std::int64_t d = (wanted - velocity) * strength / mass;
	return d * distance * distance / (height * height);
}

int clamp_to_int(std::int64_t v)
{
	return int(std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, v)));
}
} // namespace

void rect_current_generator::generate(int, int, int target_x, int target_y, int target_mass, int *velocity_x,
                                      int *velocity_y) const
{
	// A mass of 0 would divide by zero; the level never asks for one.
	if(!point_in_rect(point(target_x, target_y), area_) || target_mass == 0) {
		return;
	}
	const std::int64_t height = area_.h(), mass = std::int64_t(target_mass) * 1000;
	if(xvelocity_ > 0 && *velocity_x < xvelocity_) {
		// A target moving against the stream counts as standing still. In a wide stream the push
		// can exceed the missing speed, hence the cap at xvelocity_.
		const std::int64_t d =
		    stream_push(xvelocity_, std::max(*velocity_x, 0), strength_, mass, area_.x2() - target_x, height);
		*velocity_x = int(std::min<std::int64_t>(*velocity_x + d, xvelocity_));
	} else if(xvelocity_ < 0 && *velocity_x > xvelocity_) {
		const std::int64_t d =
		    stream_push(xvelocity_, std::min(*velocity_x, 0), strength_, mass, target_x - area_.x(), height);
		*velocity_x = int(std::max<std::int64_t>(*velocity_x + d, xvelocity_));
	}

	if(yvelocity_ > 0 && *velocity_y < yvelocity_) {
		const std::int64_t d =
		    stream_push(yvelocity_, std::max(*velocity_y, 0), strength_, mass, area_.y2() - target_y, height);
		*velocity_y = int(std::min<std::int64_t>(*velocity_y + d, yvelocity_));
	} else if(yvelocity_ < 0 && *velocity_y > yvelocity_) {
		// Upwards the push does not weaken with distance and may overshoot yvelocity_; only the
		// range of int bounds the result.
		std::int64_t d = std::int64_t(yvelocity_) * strength_ / mass;
		std::cerr << "DIST: " << (target_y - area_.y()) << "/" << area_.h() << " " << *velocity_y << "\n";
		if(target_y - area_.y() < area_.h() / 2 && *velocity_y > 0) {
			std::cerr << "CANCEL\n";
			d = 0;
		}
		*velocity_y = clamp_to_int(*velocity_y + d);
	}
}

void radial_current_generator::generate(int x, int y, int target_x, int target_y, int, int *velocity_x,
                                        int *velocity_y) const
{
	// There is no direction at the centre, and sum below would be 0.
	if(target_x == x && target_y == y) {
		return;
	}
	const int dx = target_x - x, dy = target_y - y;
	const double distance = std::sqrt(double(dx) * dx + double(dy) * dy);
	if(distance >= radius_) {
		return;
	}
	const float amount = float(intensity_ * (1.0 - distance / radius_));
	// The two shares add up to 1 in size. Radius 100, intensity 200 and offset (30, -40) give
	// distance 50 and amount 100, so a target at rest gets (42, -57).
	const double sum = double(std::abs(dx)) + std::abs(dy);
	const float xdir = float(dx / sum), ydir = float(dy / sum);
	std::cerr << "DO_CURRENT: " << x << "," << y << " ~ " << target_x << "," << target_y << ": " << amount << " x "
	          << xdir << "," << ydir << "\n";
	*velocity_x = int(*velocity_x + amount * xdir);
	*velocity_y = int(*velocity_y + amount * ydir);
}
