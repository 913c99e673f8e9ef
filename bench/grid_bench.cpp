// Times filling a one-column grid with rows one cell at a time, and laying
// it out once after (the first read of its cells); prints the best time of
// the runs in milliseconds.
//
//   grid_bench [rows=2000] [runs=5]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/service_wiring.hpp"
#include "gui/grid.hpp"

namespace
{
struct cell : gui::widget {
	cell() { set_dim(100, 20); }
	void handle_draw() const override {}
};

double fill_ms(int rows)
{
	const auto start = std::chrono::steady_clock::now();
	gui::grid g(1);
	for(int i = 0; i != rows; ++i) {
		g.add_col(gui::widget_ptr(new cell));
	}
	const int last_y = g.cells().back()->y();
	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	if(last_y != (rows - 1) * 20) {
		std::fprintf(stderr, "wrong layout: %d\n", last_y);
		std::exit(1);
	}
	return ms;
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
	double best = 1e30;
	for(int r = 0; r != runs; ++r) {
		const double ms = fill_ms(rows);
		best = ms < best ? ms : best;
	}
	std::printf("grid of %d rows, filled with add_col: %.3f ms (best of %d)\n", rows, best, runs);
	return 0;
}
