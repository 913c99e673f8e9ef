#pragma once
// The interface of computer players in a turn-based game. A game that can
// seat one makes it in its create_ai; the game owns its computer players and
// asks them for their messages each time it starts. The base game seats
// none, and no kind of computer player is built in.

#include "values/variant.hpp"

namespace tbs
{
class game;

class ai_player
{
public:
	// `g` outlives the player: the game holds its computer players.
	ai_player(game &g, int nplayer) : game_(g), nplayer_(nplayer) {}
	virtual ~ai_player() = default;
	ai_player(const ai_player &) = delete;
	ai_player &operator=(const ai_player &) = delete;

	// The next message this player sends its game, or null when it has
	// nothing more to send now.
	virtual variant play() = 0;

	int player_number() const { return nplayer_; }

protected:
	game &game_;
	int nplayer_;
};
} // namespace tbs
