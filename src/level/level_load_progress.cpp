#include "level/level_load_progress.hpp"

namespace level_load_progress
{
std::function<void(int made, int total)> &hook()
{
	static std::function<void(int, int)> report_to;
	return report_to;
}

void report(int made, int total)
{
	if(const std::function<void(int, int)> &report_to = hook()) {
		report_to(made, total);
	}
}
} // namespace level_load_progress
