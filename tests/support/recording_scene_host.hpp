#pragma once
// Scene hosts for tests: a scope that puts a host in use and puts the
// earlier one back, and a host that records what object scripts hand it
// instead of drawing it.

#include <string>
#include <vector>

#include "object_functions/scene_host.hpp"

namespace test_support
{
class scene_host_scope
{
public:
	explicit scene_host_scope(scene_host &host) : saved_(current_scene_host()) { current_scene_host() = &host; }
	~scene_host_scope() { current_scene_host() = saved_; }
	scene_host_scope(const scene_host_scope &) = delete;
	scene_host_scope &operator=(const scene_host_scope &) = delete;

private:
	scene_host *saved_;
};

// Records debug rectangles, achievement ids and reported values; the frame
// drawer of scroll_to is what `camera` makes (none when empty). In use while
// it lives.
class recording_scene_host : public scene_host
{
public:
	void flash(const graphics::color_transform &, const graphics::color_transform &, int) override {}
	void title(const std::string &, int) override {}
	void shake(int, int, int, int) override {}
	void add_debug_rect(const rect &area) override { rects.push_back(area); }
	scroll_frame scroll_camera() override { return camera ? camera() : scroll_frame(); }
	void display_achievement(const achievement_ptr &a) override { achievements.push_back(a->id()); }
	variant performance() override { return variant(); }
	void report(const variant &value) override { reports.push_back(value); }

	std::vector<rect> rects;
	std::vector<std::string> achievements;
	std::vector<variant> reports;
	std::function<scroll_frame()> camera;

private:
	scene_host_scope scope_{*this};
};
} // namespace test_support
