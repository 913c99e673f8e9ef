// Start-up to the first drawn frame of a title screen, for any program that
// opens a window on the X display: starts the command, then reads a band of
// the root window every millisecond until most of it shows the title
// screen's sky colour, and reports the time since the start. The program is
// then ended with SIGTERM. Run it under Xvfb (bench/startup_bench.sh runs
// the engine, LOVE and Godot this way, in one run).
//
//   startup_bench NAME RRGGBB RUNS -- COMMAND [ARGS...]
//
// Prints "BENCH startup NAME: median M ms (min A, max B) over RUNS runs".

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A band that shows the sky of an 800 x 600 title screen whether the window
// sits in the corner of the 1024 x 768 screen or in its middle (window rows
// 266 to 286, or 182 to 202), clear of the title above and the hint below.
const int BAND_X = 250, BAND_Y = 266, BAND_W = 300, BAND_H = 20;

bool band_shows(Display *display, unsigned long sky)
{
	XImage *image = XGetImage(display, DefaultRootWindow(display), BAND_X, BAND_Y, BAND_W, BAND_H, AllPlanes, ZPixmap);
	if(!image) {
		return false;
	}
	int matching = 0;
	for(int y = 0; y < BAND_H; y += 2) {
		for(int x = 0; x < BAND_W; x += 2) {
			matching += (XGetPixel(image, x, y) & 0xffffff) == sky;
		}
	}
	XDestroyImage(image);
	return matching * 4 * 10 > BAND_W * BAND_H * 6;
}

// Milliseconds from the start of the command to the first frame, or -1
// when none came within the time limit or the program ended first.
double one_run(Display *display, unsigned long sky, char **command)
{
	const auto start = std::chrono::steady_clock::now();
	const pid_t child = fork();
	if(child == 0) {
		execvp(command[0], command);
		std::perror(command[0]);
		_exit(127);
	}
	double result = -1;
	for(;;) {
		const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		if(band_shows(display, sky)) {
			result = ms;
			break;
		}
		int status = 0;
		if(ms > 20000 || waitpid(child, &status, WNOHANG) == child) {
			break;
		}
		usleep(1000);
	}
	kill(child, SIGTERM);
	int status = 0;
	for(int i = 0; i != 300 && waitpid(child, &status, WNOHANG) != child; ++i) {
		usleep(10000);
	}
	kill(child, SIGKILL);
	waitpid(child, &status, 0);
	// Let the server forget the window before the next run.
	usleep(200000);
	return result;
}
} // namespace

int main(int argc, char **argv)
{
	if(argc < 6 || std::strcmp(argv[4], "--") != 0) {
		std::fprintf(stderr, "usage: %s NAME RRGGBB RUNS -- COMMAND [ARGS...]\n", argv[0]);
		return 2;
	}
	const std::string name = argv[1];
	const unsigned long sky = std::strtoul(argv[2], nullptr, 16);
	const int runs = std::max(1, std::atoi(argv[3]));
	Display *display = XOpenDisplay(nullptr);
	if(!display) {
		std::fprintf(stderr, "no X display\n");
		return 2;
	}
	std::vector<double> times;
	for(int i = 0; i != runs; ++i) {
		const double ms = one_run(display, sky, argv + 5);
		if(ms < 0) {
			std::fprintf(stderr, "%s: no title screen within 20 s\n", name.c_str());
			return 1;
		}
		times.push_back(ms);
	}
	std::sort(times.begin(), times.end());
	std::printf("BENCH startup %s: median %.0f ms (min %.0f, max %.0f) over %d runs\n", name.c_str(),
	            times[times.size() / 2], times.front(), times.back(), runs);
	XCloseDisplay(display);
	return 0;
}
