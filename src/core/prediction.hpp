#pragma once
// Whether the game is being simulated ahead of time. The level runs extra
// cycles to predict where objects will be; those cycles must leave no trace
// outside the simulation, so what reaches the player, the disk or the
// network (sounds, screen flashes, saves, packets, statistics,
// achievements, modal dialogs) checks this first and does nothing.

namespace prediction
{
bool predicting();

// Predicting while it lives; scopes nest.
class scope
{
public:
	scope();
	~scope();
	scope(const scope &) = delete;
	scope &operator=(const scope &) = delete;
};
} // namespace prediction
