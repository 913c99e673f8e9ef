/*
 * Keeps one program-wide count: pushes add up, and a single reset clears them all.
 */
#include "core/fast_forward.hpp"

namespace
{
int &counter()
{
	static int count = 0;
	return count;
}
} // namespace

void push_fast_forward()
{
	++counter();
}

void reset_fast_forward()
{
	counter() = 0;
}

bool is_fast_forwarding()
{
	return counter() > 0;
}
