/*
 * Keeps one function-local count, so pushes add up until a single reset clears them all.
 */
#include "object_functions/fast_forward.hpp"

namespace
{
int &fast_forward_count()
{
	static int count = 0;
	return count;
}
} // namespace

void push_fast_forward()
{
	++fast_forward_count();
}

void reset_fast_forward()
{
	fast_forward_count() = 0;
}

bool is_fast_forwarding()
{
	return fast_forward_count() > 0;
}
