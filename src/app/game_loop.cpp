#include "app/game_loop.hpp"

#include <iostream>
#include <memory>
#include <vector>

#include <boost/system/system_error.hpp>

#include "app/level_runner.hpp"
#include "audio/sound.hpp"
#include "core/preferences.hpp"
#include "core/termination.hpp"
#include "ingame/screen_effects.hpp"
#include "input/multiplayer_error.hpp"
#include "level/level.hpp"
#include "level/level_files.hpp"
#include "level/screen_position.hpp"
#include "multiplayer/multiplayer.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/player_info.hpp"
#include "values/json_parser.hpp"

namespace
{
// Played while the rendezvous server seats the other players.
const char *const WAITING_ROOM = "waiting-room.cfg";
// Where the game goes when a networked game ends.
const char *const TITLE_SCREEN = "titlescreen.cfg";

// A level of several slots is played with the other players' copies: the
// rendezvous server at `host` seats them while the waiting room plays, and
// the level starts at the agreed moment from this copy's slot. Without a
// host it is played from its first slot, the other slots idle; in the
// editor it opens as any level, with no network. The manager closes the
// network game when the level's play ends. The waiting room's runner goes
// back to `start_level`, the game's own, as any level's runner does.
std::unique_ptr<multiplayer::manager> start_networked(level &lvl, const std::string &host, std::string &start_level)
{
	const int nslots = static_cast<int>(lvl.players().size());
	if(nslots <= 1 || preferences::edit_on_start()) {
		return nullptr;
	}
	if(host.empty()) {
		std::cerr << "A NETWORKED GAME NEEDS --host; PLAYING " << lvl.id() << " SINGLE-PLAYER\n";
		return nullptr;
	}
	auto network = std::make_unique<multiplayer::manager>(true);
	multiplayer::setup_networked_game(host);
	{
		std::string waiting_cfg = WAITING_ROOM;
		level_ptr waiting = open_waiting_room();
		level_runner runner(waiting, waiting_cfg, start_level);
		const level_runner::current_scope current(runner);
		multiplayer::sync_start_time(lvl.id(), nslots, [&runner] { return runner.play_cycle(); });
	}
	lvl.set_multiplayer_slot(multiplayer::slot());
	return network;
}
// Where the game goes on after `failed` could not be read; empty when
// nowhere is left.
std::string fallback_level(const std::string &failed, const std::string &start)
{
	if(failed != start) {
		return start;
	}
	return failed == TITLE_SCREEN ? std::string() : std::string(TITLE_SCREEN);
}
} // namespace

level_ptr open_waiting_room()
{
	// The camera of the level left behind has nothing to do with this one.
	last_draw_position() = screen_position();
	level_ptr waiting(load_level(WAITING_ROOM));
	// The waiting room is played alone, from its first slot: the other
	// players' controls only count once the real level starts. A module's
	// own waiting room may have no player, and then no slot to take.
	if(!waiting->players().empty()) {
		waiting->set_multiplayer_slot(0);
	}
	if(const entity_ptr player = waiting->player()) {
		if(player_info *info = player->is_human()) {
			info->set_current_level(WAITING_ROOM);
		}
	}
	waiting->set_as_current_level();
	return waiting;
}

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
		level_ptr lvl = load_level_or_report(level_cfg);
		if(!lvl) {
			if(termination::requested()) {
				// The load stopped for the request: the game ends as asked.
				return true;
			}
			const std::string next = fallback_level(level_cfg, start_level);
			if(next.empty()) {
				return false;
			}
			std::cerr << "GOING ON FROM " << next << "\n";
			start_level = level_cfg = next;
			continue;
		}
		try {
			const std::unique_ptr<multiplayer::manager> network = start_networked(*lvl, host, start_level);
			set_up_level_for_play(*lvl, level_cfg);
			level_runner runner(lvl, level_cfg, start_level);
			quit = runner.play_level();
			level_cfg = start_level;
		} catch(const multiplayer_exception &) {
			// The runner stored the portal's destination in level_cfg: that
			// level is played next.
			quit = false;
		} catch(const multiplayer::error &) {
			// The failure was reported where it happened; the level ends and
			// the game goes back to the title screen (the start level may be
			// the networked one, which would only fail again).
			std::cerr << "NETWORK GAME ENDED: " << lvl->id() << "\n";
			level_cfg = start_level = TITLE_SCREEN;
		} catch(const boost::system::system_error &e) {
			// A socket call the operating system refused (a name that does
			// not resolve, say): the same end, with its reason.
			std::cerr << "NETWORK ERROR: " << e.what() << "\n";
			std::cerr << "NETWORK GAME ENDED: " << lvl->id() << "\n";
			level_cfg = start_level = TITLE_SCREEN;
		} catch(const json::parse_error &e) {
			// A level reached during play (a portal, a restart) that does
			// not read: the game goes back to where it came from.
			std::cerr << "ERROR LOADING LEVEL: " << e.error_message() << "\n";
			level_cfg = start_level;
		}
	}
	return true;
}
