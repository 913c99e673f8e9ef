#pragma once
// The game: level after level, each played by its own level runner, until
// the player quits.

#include <string>

#include "level/level.hpp"

// Readies a freshly loaded level for its run: the camera starts anew, the
// level's music plays, its title shows, and (unless the level is the
// autosave) the level becomes the player's current level and the player
// keeps a restore point at its start.
void set_up_level_for_play(level &lvl, const std::string &level_cfg);

// The level played while a networked game waits for its other players:
// "waiting-room.cfg", seen by a camera of its own (the one of the level
// before is forgotten), played alone from its first slot; it becomes the
// current level and, when it has a player, that player's current level.
level_ptr open_waiting_room();

// Plays from the start level ("titlescreen.cfg", or the "--level" file)
// until the player quits. Portals, restarts and same-level teleports are the
// runner's; a run returns here when the player quits, goes back to the title
// screen, dies with no restore point, reaches the end of the game or enters
// a level with another number of player slots. A level with several player
// slots is played with the other players' copies, seated by the rendezvous
// server given with "--host"; without one it plays single-player from its
// first slot, the others idle, and in the editor ("--edit") it opens with
// no network at all.
//
// A level that cannot be read (a broken or truncated document, a failed
// check while it loads) is reported with the reader's message and its
// position; the game goes on from the start level, or from the title
// screen when the start level is the one that failed. False when the title
// screen itself cannot be read: the game cannot go on.
bool play_game(const std::string &start_level, const std::string &host);
