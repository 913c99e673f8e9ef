#pragma once
// The game: level after level, each played by its own level runner, until
// the player quits.

#include <string>

class level;

// Readies a freshly loaded level for its run: the camera starts anew, the
// level's music plays, its title shows, and (unless the level is the
// autosave) the level becomes the player's current level and the player
// keeps a restore point at its start.
void set_up_level_for_play(level &lvl, const std::string &level_cfg);

// Plays from the start level ("titlescreen.cfg", or the "--level" file)
// until the player quits. Portals, restarts and same-level teleports are the
// runner's; a run returns here when the player quits, goes back to the title
// screen, dies with no restore point, reaches the end of the game or enters
// a level with another number of player slots. A level with several player
// slots plays single-player with its first slot: networked play needs a
// host given with "--host" and is not built yet.
//
// A level that cannot be read (a broken or truncated document, a failed
// check while it loads) is reported with the reader's message and its
// position; the game goes on from the start level, or from the title
// screen when the start level is the one that failed. False when the title
// screen itself cannot be read: the game cannot go on.
bool play_game(const std::string &start_level, const std::string &host);
