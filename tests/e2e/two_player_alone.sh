#!/usr/bin/env bash
# The bundled game's two-player level started without a peer (no --host).
# Played, it says it plays single-player and does: the hero walks with the
# arrow key, the second hero stands idle where the level put it (both read
# back from a quick save), nothing waits for a peer that was never asked
# for, and the level still runs seconds later. With --edit the editor opens
# it as any level, with no network: no word of one, no wait, and the level
# is still the one edited seconds later. Both runs end with SIGTERM and
# status 0. Runs under its own Xvfb with a scratch HOME.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
export GAME_TITLE=Tarnwick

session() {
	source "$tests/game_start.sh"
	mkdir -p "$work/play" "$work/edit"
	start_game "$work/play" --no-tests --level meadow_for_two.cfg || exit 1
	ed_dir=$work/play
	ed_wait_line "^LEVEL meadow_for_two.cfg STARTS" 1 10
	sleep 0.5
	xdotool keydown --window "$win" Right 2>/dev/null
	sleep 1.5
	xdotool keyup --window "$win" Right 2>/dev/null
	# A peer's controls would have been given up on within a second.
	sleep 2
	kill -0 "$game" 2>/dev/null && echo running >"$work/play/alive"
	quick_save
	cp "$HOME/.tarnwick/save.cfg" "$work/play/save.cfg" 2>/dev/null
	end_game "$work/play"

	editor_start "$work/edit" --no-tests --edit --level meadow_for_two.cfg || exit 1
	sleep 3
	kill -0 "$game" 2>/dev/null && echo running >"$work/edit/alive"
	editor_end "$work/edit"
}
editor_run session || exit 1

python3 - "$work" <<'CHECK'
import json, os, sys
work = sys.argv[1]
fail = []


def read(*path):
    full = os.path.join(work, *path)
    return open(full, errors="replace").read() if os.path.exists(full) else ""


NO_PEER = ("DELAYING AND WAITING", "ERROR: REMOTE HOST TIMED OUT. GAME ABORTED.", "NETWORK GAME ENDED")
for run in ("play", "edit"):
    err = read(run, "err")
    status = read(run, "status").strip()
    if status != "0":
        fail.append("%s: exit status %r" % (run, status))
    if read(run, "alive").strip() != "running":
        fail.append("%s: the engine had ended before its last step" % run)
    for line in NO_PEER:
        if line in err:
            fail.append("%s: %r on standard error" % (run, line))

play = read("play", "err")
said = "A NETWORKED GAME NEEDS --host; PLAYING meadow_for_two.cfg SINGLE-PLAYER"
if play.count(said) != 1:
    fail.append("play: %r said %d times" % (said, play.count(said)))
save = read("play", "save.cfg")
if not save:
    fail.append("play: no quick save")
else:
    heroes = {c.get("label"): c for c in json.loads(save).get("character", []) if c.get("is_human")}
    if sorted(heroes) != ["hero", "hero2"]:
        fail.append("play: the save holds the players %s" % sorted(heroes))
    else:
        if heroes["hero"]["x"] < 112 + 64:
            fail.append("play: the hero is at x %s, it did not walk right from 112" % heroes["hero"]["x"])
        if heroes["hero2"]["x"] != 848:
            fail.append("play: the idle second hero moved to x %s from 848" % heroes["hero2"]["x"])

edit = read("edit", "err")
if "A NETWORKED GAME NEEDS --host" in edit:
    fail.append("edit: the editor spoke of a network")
if "OPEN EDITOR: " not in edit:
    fail.append("edit: the editor did not open")
if "titlescreen.cfg" in edit:
    fail.append("edit: the title screen was loaded")

if fail:
    print("FAIL: " + "; ".join(fail))
    for run in ("play", "edit"):
        print("--- %s, last lines:" % run)
        print("\n".join(read(run, "err").splitlines()[-12:]))
    sys.exit(1)
print("two-player level alone: ok (played single-player, the second slot idle; opened in the editor)")
CHECK
