/*
 * Turns a slider position into a signed whole offset, linear near the middle and exponential
 * further out.
 */
#include "editor_dialogs/slider_transform.hpp"

#include <cmath>

namespace editor_dialogs
{
int slider_transform(float position)
{
	const double t = (double(position) - 0.5) * 2.0 * 20.0;
	const int v = int(t);
	if(std::abs(v) <= 10) {
		return v;
	}
	// Position 0.8 gives v = 12, and 10^1.2 = 15.8 is cut to 15.
	const double magnitude = std::pow(10.0, std::abs(v) / 10.0);
	return int(t < 0 ? -magnitude : magnitude);
}
} // namespace editor_dialogs
