#pragma once
// The one exception of lock-step networking: every fatal failure of a
// networked game (a peer that stops answering, controls missing for a
// cycle) throws it, and the game shell leaves the networked game when it
// catches it. It carries no data; the failure has been reported when it is
// thrown.

#include <exception>

namespace multiplayer
{
class error : public std::exception
{
public:
	const char *what() const noexcept override { return "multiplayer error"; }
};
} // namespace multiplayer
