#pragma once
// What the level runner's tests read and set of its private state: the
// cycle count its death timer and frame schedule go by, and the schedule's
// offset.

#include "app/level_runner.hpp"

struct level_runner_probe {
	static int &cycle(level_runner &r) { return r.cycle_; }
	static int pause_time(const level_runner &r) { return r.pause_time_; }
};
