// Times lights and blur trails at 800 x 600: a dark fixture level with ten
// objects carrying lights of radius 60, three of them also leaving
// granularity-3 trails while they move 4 pixels a frame. Prints the median
// processor time of the main thread for a frame of the level's drawing: plain,
// dark with nothing lit, and dark with the lights and trails (the difference
// is their cost; the budget is 1 ms), and the wall time of each up to
// glFinish. Needs an X display (run under xvfb-run).
//
//   scenery_bench [frames=300]

#include <GL/glew.h>
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "objects/frame.hpp"
#include "scenery/blur_info.hpp"
#include "scenery/light.hpp"
#include "support/fixture_level.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
const int VIEW_W = 800, VIEW_H = 600, LIGHTS = 10, TRAILS = 3;

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

double thread_ms()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// An object that draws its frame and its trail, and carries lights.
class lamp : public test_support::test_entity, public light_owner
{
public:
	lamp(std::shared_ptr<const frame> f, int x, int y) : test_entity(f, x, y, true), frame_handle_(std::move(f))
	{
		set_random_label();
	}
	point light_centre() const override { return midpoint(); }
	void draw(int, int) const override
	{
		frame_handle_->draw(x(), y(), true, false, 0, 0);
		if(trail_) {
			trail_->draw();
		}
	}
	bool exists_at_difficulty(int) const override { return true; }
	void step(int dx)
	{
		const int start = x();
		set_pos(x() + dx, y());
		if(trail_) {
			trail_->next_frame(start, y(), x(), y(), frame_handle_, 0, true, false, 0, 0);
		}
		for(const light_ptr &l : lights()) {
			l->process();
		}
	}

	std::shared_ptr<const frame> frame_handle_;
	std::unique_ptr<blur_info> trail_;
};

struct timing {
	double cpu, wall;
};

timing run(test_support::fixture_level &lvl, std::vector<boost::intrusive_ptr<lamp>> &lamps, int frames)
{
	std::vector<double> cpu, wall;
	for(int n = 0; n != frames; ++n) {
		const int dx = (n / 50) % 2 ? -4 : 4;
		for(const auto &l : lamps) {
			l->step(dx);
		}
		graphics::prepare_raster();
		glClear(GL_COLOR_BUFFER_BIT);
		glFinish();
		const auto start = std::chrono::steady_clock::now();
		const double c = thread_ms();
		lvl.draw(0, 0, VIEW_W, VIEW_H);
		cpu.push_back(thread_ms() - c);
		glFinish();
		wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		SDL_GL_SwapBuffers();
	}
	return timing{median(cpu), median(wall)};
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
	const std::string root = enter_bench_folder("scenery-bench");
	set_bench_screen(VIEW_W, VIEW_H);

	int status = 1;
	{
		bench_window video;
		if(video.ok()) {
			write_bench_sprite(root + "/images/lamp.png");
			blur_info::drawer() = [](const frame &f, int x, int y, bool face_right, bool upside_down, int time,
			                         float rotate) { f.draw(x, y, face_right, upside_down, time, rotate); };

			const std::shared_ptr<const frame> body(
			    new frame(json::parse("{id: 'body', image: 'lamp.png', rect: [0, 0, 15, 15]}")));
			// 0: plain; 1: dark, no lights or trails; 2: dark with them.
			timing timings[3];
			for(int config = 0; config != 3; ++config) {
				const bool scenery = config == 2;
				const boost::intrusive_ptr<test_support::fixture_level> lvl(new test_support::fixture_level(
				    rect(0, 0, VIEW_W, VIEW_H), config > 0 ? "dark: true, dark_color: [0, 0, 0, 200]" : ""));
				std::vector<boost::intrusive_ptr<lamp>> lamps;
				std::vector<entity_ptr> active;
				for(int i = 0; i != LIGHTS; ++i) {
					lamps.emplace_back(new lamp(body, 60 + (i % 5) * 150, 150 + (i / 5) * 250));
					if(scenery) {
						light_list lights{light_ptr(new circle_light(*lamps.back(), 60))};
						lamps.back()->swap_lights(lights);
						if(i < TRAILS) {
							lamps.back()->trail_.reset(new blur_info(0.3, 0.1, 3));
						}
					}
					lvl->add_character(lamps.back());
					active.push_back(lamps.back());
				}
				lvl->set_active_chars(active);
				run(*lvl, lamps, 20);
				timings[config] = run(*lvl, lamps, frames);
			}
			std::printf("scenery_bench: %d lights of radius 60 in a dark level, %d granularity-3 trails, view %dx%d\n",
			            LIGHTS, TRAILS, VIEW_W, VIEW_H);
			const char *const names[] = {"plain level", "dark, nothing lit", "dark, lights and trails"};
			for(int config = 0; config != 3; ++config) {
				std::printf("%-24s %8.4f ms main-thread CPU, %8.4f ms wall to glFinish (median of %d)\n", names[config],
				            timings[config].cpu, timings[config].wall, frames);
			}
			std::printf("lights and trails: %8.4f ms CPU over the dark level, %8.4f ms over the plain one (budget 1)\n",
			            timings[2].cpu - timings[1].cpu, timings[2].cpu - timings[0].cpu);
			status = 0;
		}
	}
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
