/*
 * Passes a level's object counts to the callback in level_services, which is looked up anew on
 * each call.
 */
#include "level/level_load_progress.hpp"

#include <functional>

#include "level/level_services.hpp"

namespace level_load_progress
{
bool wanted()
{
	return bool(level_services::instance().load_progress);
}

void report(int made, int total)
{
	if(const std::function<void(int, int)> &report_to = level_services::instance().load_progress) {
		report_to(made, total);
	}
}
} // namespace level_load_progress
