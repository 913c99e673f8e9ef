// Times particle systems at 800 x 600: 20 simple systems of 100 sprites of
// 16 x 16 pixels each and one weather system of 1,500 lines, processed and
// drawn once a frame. Prints the median process and draw times of a frame
// and its GL draw calls, then the same for LOVE 11 (particle_love/, run with
// the "love" command) drawing one ParticleSystem of 2,000 sprites of the
// same size. Needs an X display (run under xvfb-run).
//
//   particle_bench [frames=300]

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/service_wiring.hpp"
#include "bench_window.hpp"
#include "core/preferences.hpp"
#include "graphics/raster.hpp"
#include "objects/frame.hpp"
#include "objects/particle_system.hpp"
#include "support/test_entity.hpp"
#include "values/json_parser.hpp"

namespace
{
const int VIEW_W = 800, VIEW_H = 600, SIMPLE_SYSTEMS = 20;

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values: of four, the one at index 2. The list must not be empty.
double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The peer's figures, from the lines its script prints.
bool run_love(int frames, double *process_ms, double *draw_ms, int *particles)
{
	// The second "love" is the folder main copied into the bench folder. A missing command still
	// gives a valid pipe from popen, just with no lines in it, so that case shows up in the count
	// below.
	FILE *out = popen(("love love " + std::to_string(frames) + " 2>/dev/null").c_str(), "r");
	if(!out) {
		return false;
	}
	char line[256];
	int found = 0;
	while(fgets(line, sizeof line, out)) {
		// Each sscanf adds 1 only when its label and number both match, so other output is ignored
		// and a total of 3 means all three figures arrived.
		found += std::sscanf(line, "LOVE_PROCESS_MS %lf", process_ms);
		found += std::sscanf(line, "LOVE_DRAW_MS %lf", draw_ms);
		found += std::sscanf(line, "LOVE_PARTICLES %d", particles);
	}
	pclose(out);
	return found == 3;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	// At least one frame is needed for the medians to have a sample; text that is not a number
	// also ends up as 1.
	const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
	const std::string root = enter_bench_folder("particle-bench");
	std::filesystem::copy(TARNWICK_BENCH_DIR "/particle_love", root + "/love");
	set_bench_screen(VIEW_W, VIEW_H);

	// Stays 1 if the window could not be opened.
	int status = 1;
	{
		// Declared first in this block, so it is destroyed last, after the frame, owners and
		// systems that were created while it was open.
		bench_window video;
		if(video.ok()) {
			write_bench_sprite(root + "/images/spark.png");

			const std::shared_ptr<const frame> body(
			    new frame(json::parse("{id: 'body', image: 'spark.png', rect: [0, 0, 15, 15]}")));
			// Runs parallel to systems: systems[i] is always processed and drawn with owners[i],
			// so both must be filled in the same order.
			std::vector<entity_ptr> owners;
			std::vector<particle_system_ptr> systems;
			// 2 a cycle for 50 cycles: 100 sprites each; scale 1 keeps them 16 pixels wide.
			const const_particle_system_factory_ptr simple = particle_system_factory::create_factory(json::parse(
			    "{id: 's', type: 'simple', spawn_rate: 2000, time_to_live: 50, min_x: -20, max_x: 20, velocity_y: "
			    "-1500, velocity_x_random: 2000, velocity_x: -1000, delta_a: 4, animation: {id: 'spark', image: "
			    "'spark.png', rect: [0, 0, 15, 15], scale: 1}}",
			    json::JSON_PARSE_PLAIN));
			// Lays the owners out in 5 columns and 4 rows within the view: i = 7 stands at 40 + 2
			// * 160 = 360, 150 + 1 * 130 = 280.
			for(int i = 0; i != SIMPLE_SYSTEMS; ++i) {
				owners.push_back(
				    entity_ptr(new test_support::test_entity(body, 40 + (i % 5) * 160, 150 + (i / 5) * 130, true)));
				systems.push_back(simple->create(*owners.back()));
			}
			// The weather system must stay last, because the draw loop stops one short of the end
			// and times it apart through back().
			owners.push_back(entity_ptr(new test_support::test_entity(body, 0, 0, true)));
			systems.push_back(
			    particle_system_factory::create_factory(
			        json::parse("{id: 'r', type: 'weather', color: '200,200,255,160'}", json::JSON_PARSE_PLAIN))
			        ->create(*owners.back()));
			// Sixty cycles outlast the 50-cycle life of a sprite, so the simple systems have
			// reached their steady 100 sprites before anything is measured.
			for(int n = 0; n != 60; ++n) {
				for(size_t i = 0; i != systems.size(); ++i) {
					systems[i]->process(*owners[i]);
				}
			}

			std::vector<double> process_times, draw_times, simple_times;
			unsigned long calls = 0;
			const rect area(0, 0, VIEW_W, VIEW_H);
			for(int n = 0; n != frames; ++n) {
				auto start = std::chrono::steady_clock::now();
				for(size_t i = 0; i != systems.size(); ++i) {
					systems[i]->process(*owners[i]);
				}
				process_times.push_back(ms_since(start));

				graphics::prepare_raster();
				glClear(GL_COLOR_BUFFER_BIT);
				start = std::chrono::steady_clock::now();
				const unsigned long counted = graphics::draw_call_count();
				for(size_t i = 0; i + 1 != systems.size(); ++i) {
					systems[i]->draw(area, *owners[i]);
				}
				// Waits until the GL has carried out the drawing; without it the time would cover
				// little more than handing over the commands.
				glFinish();
				simple_times.push_back(ms_since(start));
				systems.back()->draw(area, *owners.back());
				glFinish();
				// Uses the same start as the simple time, so this figure includes it.
				draw_times.push_back(ms_since(start));
				// Overwritten each frame, so the count printed is that of the last one.
				calls = graphics::draw_call_count() - counted;
				SDL_GL_SwapBuffers();
			}
			std::printf("particle_bench: %d simple systems of 100 sprites and 1 weather system of 1500 lines, "
			            "view %dx%d\n",
			            SIMPLE_SYSTEMS, VIEW_W, VIEW_H);
			std::printf("process: %8.4f ms per frame (median of %d; goal 0.5)\n", median(process_times), frames);
			std::printf("draw:    %8.4f ms per frame (goal 2), of which the simple systems %.4f ms\n",
			            median(draw_times), median(simple_times));
			std::printf("GL draw calls per frame: %lu\n", calls);
			double love_process = 0, love_draw = 0;
			int love_particles = 0;
			// Runs after the engine's own loop so the two do not compete for the machine. A
			// failure here only changes the message, not the exit status.
			if(run_love(frames, &love_process, &love_draw, &love_particles)) {
				std::printf("LOVE 11, one ParticleSystem of %d sprites: update %8.4f ms, draw %8.4f ms\n",
				            love_particles, love_process, love_draw);
			} else {
				std::printf("LOVE 11 did not run (the \"love\" command is missing?)\n");
			}
			status = 0;
		}
	}
	// Steps out of the bench folder before deleting it with the sprite and the copied script.
	std::filesystem::current_path("/");
	std::filesystem::remove_all(root);
	return status;
}
