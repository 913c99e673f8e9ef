#include "app/game_loop.hpp"

#include <iostream>

#include "app/autosave.hpp"
#include "app/level_runner.hpp"
#include "audio/sound.hpp"
#include "core/asserts.hpp"
#include "ingame/draw_scene.hpp"
#include "input/multiplayer_error.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "objects/player_info.hpp"
#include "values/error_text.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"

namespace
{
// Multiplayer is not built: a level with several slots is played from the
// first one.
void start_single_player(const level &lvl, const std::string &host)
{
	if(lvl.players().size() <= 1) {
		return;
	}
	if(host.empty()) {
		std::cerr << "A NETWORKED GAME NEEDS --host; PLAYING " << lvl.id() << " SINGLE-PLAYER\n";
	} else {
		std::cerr << "NETWORKED PLAY IS NOT AVAILABLE; PLAYING " << lvl.id() << " SINGLE-PLAYER\n";
	}
}
const char *const TITLE_LEVEL = "titlescreen.cfg";

// The level, or null when it cannot be read: the failure has been reported.
level_ptr load_level_to_play(const std::string &name)
{
	try {
		const assert_recover_scope recover;
		return level_ptr(load_level(name));
	} catch(...) {
		std::string text;
		if(!current_error_text(text)) {
			throw;
		}
		std::cerr << "ERROR LOADING LEVEL " << name << ": " << text
		          << (text.empty() || text.back() != '\n' ? "\n" : "");
	}
	return level_ptr();
}

// Where the game goes on after `failed` could not be read; empty when
// nowhere is left.
std::string fallback_level(const std::string &failed, const std::string &start)
{
	if(failed != start) {
		return start;
	}
	return failed == TITLE_LEVEL ? std::string() : std::string(TITLE_LEVEL);
}
} // namespace

void set_up_level_for_play(level &lvl, const std::string &level_cfg)
{
	last_draw_position() = screen_position();
	if(!lvl.music().empty()) {
		sound::play_music(lvl.music());
	}
	// The player starts each level with a restore point at its start, so
	// that a death before any script checkpoint restarts here. An autosave
	// is no place to come back to.
	const entity_ptr player = lvl.player();
	if(player && level_cfg != "autosave.cfg") {
		if(player_info *info = player->is_human()) {
			info->set_current_level(level_cfg);
		}
		player->save_checkpoint();
	}
	set_scene_title(lvl.title(), 150);
}

bool play_game(const std::string &start, const std::string &host)
{
	std::string level_cfg = start, start_level = start;
	bool quit = false;
	while(!quit) {
		level_ptr lvl = load_level_to_play(level_cfg);
		if(!lvl) {
			const std::string next = fallback_level(level_cfg, start_level);
			if(next.empty()) {
				return false;
			}
			std::cerr << "GOING ON FROM " << next << "\n";
			start_level = level_cfg = next;
			continue;
		}
		start_single_player(*lvl, host);
		set_up_level_for_play(*lvl, level_cfg);
		try {
			level_runner runner(lvl, level_cfg, start_level);
			quit = runner.play_level();
			level_cfg = start_level;
		} catch(const multiplayer_exception &) {
			// The runner stored the portal's destination in level_cfg: that
			// level is played next.
			quit = false;
		} catch(const multiplayer::error &) {
			// The failure was reported where it happened; the level ends and
			// the game goes back to where it came from.
			std::cerr << "NETWORK GAME ENDED: " << lvl->id() << "\n";
			level_cfg = start_level;
		} catch(const json::parse_error &e) {
			// A level reached during play (a portal, a restart) that does
			// not read: the game goes back to where it came from.
			std::cerr << "ERROR LOADING LEVEL: " << e.error_message() << "\n";
			level_cfg = start_level;
		}
	}
	return true;
}
