#!/usr/bin/env bash
# Content that misbehaves, played in the real game from a test module over
# the bundled game (tests/data/modules/hostile_probe), one table of cases:
# - a handler that runs away every cycle is cut off at the handler time
#   limit with a message naming the setting; the game goes on cycling;
# - twenty such handlers share one cycle's budget, half a frame: the rest of
#   the cycle's handlers are skipped, and the game keeps its frame rate; the
#   same failure and the same skipped handlers are said once, and counted
#   once that changes; repeating an empty list two billion times costs
#   nothing;
# - while a level loads its scripts have the same limits: a constant that
#   runs away as its type loads ends the load, and SIGTERM ends it at once;
# - a frame count no image holds, and a display's image that is truncated,
#   a directory or a 60000 x 60000 header, end the load, not the game;
# - a sound and an image whose files are FIFOs are refused with a message
#   and never opened: the sound stays silent and the game plays on; the
#   level whose object needs the image is reported and the game goes on from
#   the title screen;
# - an automatic portal to a level that does not exist, or does not read, is
#   reported once and the player stays;
# - a hex map of ten million cells, two thousand maps of a thousand, and
#   maps placed beyond the level's coordinates (quoted as written) are
#   refused when the level loads (the game goes on from the title); unknown
#   hex tile ids are reported with their cell;
# - an object type whose document computes the text of a list whose rows
#   are shared ends in the value size limit's error, in bounded memory, and
#   the game goes on from the title; saving a game whose object holds such a
#   list stops at the file size limit with its message, and play goes on;
# - a level whose object type does not parse goes back to the title; an
#   object type preloaded at start-up that does not parse ends the start with
#   its message and a failure status, not an abort;
# - a turn-based game whose rule loops answers its sender with an error
#   within the game handler limit, and the lobby never waits longer.
# SIGTERM ends every game within a few seconds, in order. Every run has a
# time limit and checks the exit status and the messages.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 root=$4
source "$tests/game_start.sh"
export GAME_TITLE="Hostile probe"
failures=0

# level NAME CHARACTERS [KEYS]: a level of the probe module like runaway.cfg
# (ground, the hero at (48, 448)), with these characters after the hero and
# these document keys ("@FILE": the keys are in FILE).
level() {
  python3 - "$probe/data/level/runaway.cfg" "$probe/data/level/$1" "$1" "$2" "${3:-}" <<'PY'
import re, sys
template, out, name, characters, keys = sys.argv[1:]
if keys.startswith("@"):
    keys = open(keys[1:]).read()
text = open(template).read().replace('"runaway.cfg"', '"%s"' % name)
text = re.sub(r"character: \[.*?\n\t\],", "character: [\n\t\t{_addr: \"0x1\", type: \"tarnwick_playable\", "
              "x: 48, y: 448, is_human: true, label: \"hero\", face_right: true},\n%s\n\t]," % characters,
              text, flags=re.S)
count = iter(range(16, 1 << 20))
text = re.sub(r"\{type: ", lambda m: '{_addr: "0x%x", type: ' % next(count), text)
text = text.rstrip()[:-1] + ("\t%s,\n" % keys if keys else "") + "}\n"
open(out, "w").write(text)
PY
}
# An object of a type at a place: "TYPE X Y LABEL".
char() { echo "{type: \"$1\", x: $2, y: $3, label: \"$4\", face_right: true},"; }
clock() { char cycle_clock 200 160 clock; }

# A display that says "HUD CYCLE <n>" every tenth cycle: displays run
# before the objects, so it counts cycles whose handlers are skipped.
hud_clock() {
  mkdir -p "$probe/data/gui"
  echo "{on_process: \"if(cycle % 10 = 0, debug('HUD CYCLE ' + str(cycle)))\"}" >"$probe/data/gui/cycle_hud.cfg"
}
prepare_runaway_crowd() {
  local chars="" i
  # Runaways until cycle 150, then quick.
  printf '%s\n' '{id: "runaway_while", zorder: 30, has_feet: false, always_active: true,' \
    ' animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 0, 0], frames: 1, duration: -1}],' \
    ' on_process: "if(level.cycle < 150, set(vars.total, size(map(range(10000000 + x - x), value * 2))))"}' \
    >"$probe/data/objects/runaway_while.cfg"
  for i in $(seq 1 20); do chars="$chars$(char runaway_while $((300 + 10 * i)) 160 "runaway$i")"; done
  hud_clock
  level runaway_crowd.cfg "$chars" 'gui: ["cycle_hud"]'
}
# A type whose handler holds a constant that runs away: it is worked out as
# the type loads, with the level's first object of the type.
prepare_load_runaway() {
  printf '%s\n' '{id: "load_runaway", zorder: 30, has_feet: false,' \
    ' animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 0, 0], frames: 1, duration: -1}],' \
    ' on_create: "def g(n) if(n <= 0, 1, g(n - 1) + g(n - 1)); set(vars.total, g(40))"}' \
    >"$probe/data/objects/load_runaway.cfg"
  level load_runaway.cfg "$(char load_runaway 400 160 runaway)$(clock)"
}
prepare_load_sigterm() { prepare_load_runaway; }
prepare_many_frames() {
  printf '%s\n' '{id: "many_frames", zorder: 30, has_feet: false, animation: [{id: "normal",' \
    ' image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 2147483647, frames_per_row: 0, duration: 1}]}' \
    >"$probe/data/objects/many_frames.cfg"
  level many_frames.cfg "$(char many_frames 400 160 frames)$(clock)"
}
# A display drawn from "objects/hud.png", which the case breaks.
hud_level() {
  mkdir -p "$probe/data/gui"
  printf '%s\n' '{animation: {id: "icon", image: "objects/hud.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}}' \
    >"$probe/data/gui/picture_hud.cfg"
  level "$1" "$(clock)" 'gui: ["picture_hud"]'
}
prepare_hud_truncated() {
  head -c 300 "$root/modules/tarnwick/images/objects/objects.png" >"$probe/images/objects/hud.png"
  hud_level hud_truncated.cfg
}
prepare_hud_directory() {
  mkdir -p "$probe/images/objects/hud.png"
  hud_level hud_directory.cfg
}
prepare_hud_huge() {
  python3 - "$probe/images/objects/hud.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
header = struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                              chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b""))
PY
  hud_level hud_huge.cfg
}
prepare_empty_repeat() {
  printf '%s\n' '{id: "empty_repeat", zorder: 30, has_feet: false, always_active: true,' \
    ' animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 0, 0], frames: 1, duration: -1}],' \
    ' on_process: "set(vars.n, size([] * (2147483000 + level.cycle)))"}' >"$probe/data/objects/empty_repeat.cfg"
  level empty_repeat.cfg "$(char empty_repeat 400 160 repeat)$(clock)"
}
portal_to() { echo "portal: {rect: [0, 400, 200, 511], level: \"$1\", dest: \"0,0\", automatic: true, transition: \"instant\"}"; }
prepare_missing_portal() { level missing_portal.cfg "$(clock)" "$(portal_to nowhere.cfg)"; }
prepare_broken_portal() {
  printf '{id: "broken_dest.cfg", dimensions: [0, 0, 799' >"$probe/data/level/broken_dest.cfg"
  level broken_portal.cfg "$(clock)" "$(portal_to broken_dest.cfg)"
}
hex_map() { echo "hex_tile_map: [{x: $1, y: 0, zorder: -1, tiles: \"$2\"}]"; }
prepare_hex_huge() {
  python3 -c 'print("hex_tile_map: [{x: 0, y: 0, zorder: -1, tiles: \"%s\"}]" % ",".join(["Gg"] * 10000000))' \
    >"$probe/hex_huge_keys"
  level hex_huge.cfg "$(clock)" "@$probe/hex_huge_keys"
}
prepare_hex_far() { level hex_far.cfg "$(clock)" "$(hex_map 2147483600 "Gg,Gg")"; }
prepare_hex_wrapped() { level hex_wrapped.cfg "$(clock)" "$(hex_map -99999999999999999999 "Gg,Gg")"; }
# Two thousand maps of a thousand cells.
prepare_hex_many() {
  python3 -c 'print("hex_tile_map: [%s]" % ", ".join("{x: 0, y: 0, zorder: %d, tiles: \"%s\"}" % (z, ",".join(["Gg"] * 1000)) for z in range(2000)))' \
    >"$probe/hex_many_keys"
  level hex_many.cfg "$(clock)" "@$probe/hex_many_keys"
}
prepare_hex_unknown() { level hex_unknown.cfg "$(clock)" "$(hex_map 0 $'Gg,Qq,Ww\nQq,Gg,Zz')"; }
prepare_shared_rows() {
  printf '%s\n' '{id: "shared_rows", zorder: 30, has_feet: false,' \
    ' animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 0, 0], frames: 1, duration: -1}],' \
    ' vars: {text: "@eval size(str([[1] * 100000] * 100000))"}}' >"$probe/data/objects/shared_rows.cfg"
  level shared_rows.cfg "$(char shared_rows 400 160 rows)$(clock)"
}
prepare_shared_save() {
  printf '%s\n' '{id: "shared_save", zorder: 30, has_feet: false, always_active: true,' \
    ' animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 0, 0], frames: 1, duration: -1}],' \
    ' on_process: "if(level.cycle = 30, [set(vars.rows, [[1] * 100000] * 100000), save_game()])"}' \
    >"$probe/data/objects/shared_save.cfg"
  level shared_save.cfg "$(char shared_save 400 160 saver)$(clock)"
}
prepare_broken_type() {
  printf '{id: "broken_type", zorder: 30, animation: [{id: "normal", image: "objects/obj' \
    >"$probe/data/objects/broken_type.cfg"
  level broken_type.cfg "$(char broken_type 400 160 broken)$(clock)"
}

# check NAME LEVEL UNTIL EXPECTED...: plays LEVEL until the output has a
# line matching UNTIL (30 s at most), ends the game with SIGTERM and checks
# the status, the time the quit took, and each EXPECTED pattern: in the
# output, or, as "once:PATTERN", on exactly one line, or, as
# "never:PATTERN", nowhere. prepare_NAME, when
# there is one, adds the case's files to the probe module; ARGS are more
# options for the game. The cycles per second from the line matching
# RATE_FROM (by default the clock's "CYCLE 20") to UNTIL, and the game's
# peak memory, are shown; fewer cycles a second than MIN_RATE fail, and so
# does a peak above MAX_PEAK_KB.
check() {
  local name=$1 level=$2 until=$3 case=$work/$1
  shift 3
  copy_game "$root" "$case/game" "$tests/data/modules/hostile_probe"
  probe=$case/game/modules/hostile_probe
  mkdir -p "$probe/sounds" "$probe/images/objects"
  mkfifo "$probe/sounds/hang.wav" "$probe/images/objects/hang.png"
  if declare -F "prepare_$name" >/dev/null; then "prepare_$name"; fi
  export HOME=$case/home
  mkdir -p "$HOME"
  cd "$case/game" || exit 1
  # shellcheck disable=SC2086
  start_game "$case" --no-tests --module=hostile_probe --level "$level" ${ARGS:-} || { failures=$((failures + 1)); return; }
  local start=$SECONDS at20="" at_until="" now
  while [ $((SECONDS - start)) -lt 30 ]; do
    now=$(date +%s%N)
    [ -z "$at20" ] && grep -q -- "${RATE_FROM:-^CONSOLE: 'CYCLE 20'}" "$case/err" && at20=$now
    grep -q -- "$until" "$case/err" && { at_until=$now; break; }
    sleep 0.05
  done
  local played=$((SECONDS - start)) peak
  peak=$(awk '/^VmHWM/ {print $2}' "/proc/$game/status" 2>/dev/null)
  ( sleep 20; kill -KILL "$game" 2>/dev/null ) &
  local watchdog=$!
  local quit_at=$(date +%s%N)
  end_game "$case"
  local quit_ms=$((($(date +%s%N) - quit_at) / 1000000))
  kill "$watchdog" 2>/dev/null
  local why="" rate=""
  [ -n "$at_until" ] || why="$why; no '$until' in 30 s"
  [ "$(cat "$case/status")" = 0 ] || why="$why; exit status $(cat "$case/status")"
  [ "$quit_ms" -lt 5000 ] || why="$why; the quit took $quit_ms ms"
  grep -q "^WRITE PREFS: " "$case/out" "$case/err" || why="$why; no preferences written"
  grep -q "terminate called" "$case/err" && why="$why; terminated"
  if [ -n "$at20" ] && [ -n "$at_until" ] && [[ "$until" =~ CYCLE\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 20 ]; then
    rate=$(((BASH_REMATCH[1] - 20) * 1000000000 / (at_until - at20 + 1)))
    [ -n "${MIN_RATE:-}" ] && [ "$rate" -lt "$MIN_RATE" ] && why="$why; $rate cycles a second, fewer than $MIN_RATE"
  fi
  [ -n "${MAX_PEAK_KB:-}" ] && [ "${peak:-0}" -gt "$MAX_PEAK_KB" ] && why="$why; peak memory $peak kB"
  local pattern
  for pattern in "$@"; do
    if [[ "$pattern" == once:* ]]; then
      [ "$(grep -c -- "${pattern#once:}" "$case/err")" = 1 ] || why="$why; not once: '${pattern#once:}'"
    elif [[ "$pattern" == never:* ]]; then
      grep -q -- "${pattern#never:}" "$case/err" && why="$why; '${pattern#never:}' seen"
    else
      grep -q -- "$pattern" "$case/err" || why="$why; no '$pattern'"
    fi
  done
  if [ -n "$why" ]; then
    echo "FAIL: $name$why"
    grep -v "^CONSOLE: 'CYCLE" "$case/err" | tail -n 20 | cut -c 1-200
    failures=$((failures + 1))
  else
    echo "$name: '$until' after ${played} s${rate:+, $rate cycles a second}, peak memory ${peak:-?} kB, quit in $quit_ms ms"
  fi
}

# check_start NAME EXPECTED...: the game started on a copy of the bundled
# game broken by prepare_NAME must end by itself with status 255 and the
# message, never abort.
check_start() {
  local name=$1 case=$work/$1
  shift
  copy_game "$root" "$case/game"
  probe=$case/game/modules/tarnwick
  "prepare_$name"
  export HOME=$case/home
  mkdir -p "$HOME"
  cd "$case/game" || exit 1
  timeout 60 "$bin" --no-tests >"$case/out" 2>"$case/err"
  local status=$? why="" pattern
  [ "$status" = 255 ] || why="$why; exit status $status"
  for pattern in "$@"; do
    grep -q -- "$pattern" "$case/err" || why="$why; no '$pattern'"
  done
  if [ -n "$why" ]; then
    echo "FAIL: $name$why"
    tail -n 10 "$case/err" | cut -c 1-200
    failures=$((failures + 1))
  else
    echo "$name: exit status $status"
  fi
}
prepare_broken_preload() {
  local f=$probe/data/objects/tarnwick_playable.cfg
  head -c $(($(wc -c <"$f") / 2)) "$f" >"$f.half" && mv "$f.half" "$f"
}

# check_tbs: a turn-based game whose message rule loops, on the server
# utility, with the lobby asked all the while.
check_tbs() {
  local case=$work/tbs_loop
  mkdir -p "$case/game/modules/looping/data/tbs" "$case/home"
  cp -r "$root/data" "$case/game/data"
  printf '{ id: "looping", name: "Looping", min_engine_version: 1.2, dependencies: [] }\n' \
    >"$case/game/modules/looping/module.cfg"
  printf '%s\n' '{handlers: {create: "set(doc, {})", message: "def g(n) if(n <= 0, 1, g(n - 1) + g(n - 1)); g(40 + player)"}}' \
    >"$case/game/modules/looping/data/tbs/looping.cfg"
  source "$tests/net_tools.sh"
  local port
  port=$(free_port)
  cd "$case/game" || exit 1
  HOME=$case/home "$bin" --module=looping --utility=tbs_server --port "$port" >"$case/out" 2>"$case/err" &
  local server=$!
  for _ in $(seq 100); do grep -q "Listening on port $port" "$case/err" 2>/dev/null && break; sleep 0.1; done
  local url=http://127.0.0.1:$port/tbs why="" reply
  curl -s -m 30 -d '{"type": "create_game", "game_type": "looping", "users": [{"user": "a", "session_id": 7}]}' \
    "$url" | grep -q '"game_created"' || why="$why; the game was not created"
  # The lobby is asked all the while, each wait written down.
  (
    while [ ! -e "$case/done" ]; do
      curl -s -o /dev/null -m 60 -w '%{time_total}\n' -d '{"type": "get_status", "last_seen": -1}' "$url"
    done >"$case/lobby_waits"
  ) &
  local asking=$! i
  for i in 1 2 3 4 5; do
    reply=$(curl -s -m 60 -w '\n%{time_total}' --cookie "session=7" -d '{"type": "spin"}' "$url")
    echo "$reply" | tail -n 1 >>"$case/sender_waits"
    echo "$reply" | grep -q '"type": "error"' && echo "$reply" | grep -q -- "--tbs-handler-time-limit=MS" ||
      why="$why; reply $i: $(echo "$reply" | head -c 200)"
  done
  touch "$case/done"
  wait "$asking"
  local lobby_worst sender_worst
  lobby_worst=$(sort -g "$case/lobby_waits" | tail -n 1)
  sender_worst=$(sort -g "$case/sender_waits" | tail -n 1)
  awk -v w="$lobby_worst" 'BEGIN { exit !(w < 1.0) }' || why="$why; the lobby waited $lobby_worst s"
  awk -v w="$sender_worst" 'BEGIN { exit !(w < 2.0) }' || why="$why; the sender waited $sender_worst s"
  if [ -n "$why" ]; then
    echo "FAIL: tbs_loop$why"
    tail -n 10 "$case/err" | cut -c 1-200
    failures=$((failures + 1))
  else
    echo "tbs_loop: the sender's error in $sender_worst s at worst; the lobby's worst wait $lobby_worst s over" \
      "$(wc -l <"$case/lobby_waits") requests"
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

# Twenty cycles in 30 s at the slowest; under the long evaluation limit each
# cycle of this level took 30 s. Without the cycle's budget, which would
# end the handler first.
ARGS=--cycle-time-limit=0 check runaway_handler runaway.cfg "^CONSOLE: 'CYCLE 20'" \
  "ASSERTION FAILED: Formula evaluation took longer than 0.05 s of processor time (the time limit of a handler in play; --handler-time-limit=MS)"
# One cycle a second with a handler limit per handler only; at least ten a
# second even on a loaded machine (50, the frame rate, when it is not: the
# budget is half a frame). The display counts the cycles. The same failure
# and the same skipped handlers, every cycle, are said once, and counted
# once the runaways stop; every cycle, before.
MIN_RATE=10 RATE_FROM="^CONSOLE: 'HUD CYCLE 20'" check runaway_crowd runaway_crowd.cfg "^CONSOLE: 'HUD CYCLE 200'" \
  "once:^ASSERT FAIL: .*ran past the budget of this cycle's handlers, 0.01 s of processor time" \
  "once:^CYCLE [0-9]* OF runaway_crowd.cfg SKIPPED HANDLERS: its handlers used up their 10 ms of processor time (--cycle-time-limit=MS), so these did not run: runaway_while process (19 times)$" \
  "once:^HANDLER runaway_while process OF 'runaway[0-9]*' FAILED THE SAME WAY [0-9]* MORE TIMES: .*ran past the budget" \
  "once:^CYCLES [0-9]* TO 149 OF runaway_crowd.cfg SKIPPED THE SAME HANDLERS AGAIN ([0-9]* CYCLES)" \
  "never:SKIPPED HANDLERS: .*tarnwick_playable"
# While a level loads its scripts have the limits of play: a constant that
# runs away as its type loads ends the load within a cycle's budget (it
# stalled the load for the 30 s of the evaluation limit, without a frame);
# without the limits, SIGTERM ends it at once (it waited for those 30 s).
check load_runaway load_runaway.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL load_runaway.cfg: .*ran past the budget of this cycle's handlers, 0.01 s" \
  "^GOING ON FROM titlescreen.cfg"
ARGS="--cycle-time-limit=0 --handler-time-limit=0" check load_sigterm load_runaway.cfg "^CREATE OBJ: load_runaway" \
  "^ERROR LOADING LEVEL load_runaway.cfg: .*Formula evaluation stopped: the program was asked to end" \
  "never:^GOING ON FROM"
# Bad content ends the load, not the game (each ended in the C++ runtime's
# terminate, status 134): a frame count no image holds, and a display's
# image that is truncated, a directory, or a 60000 x 60000 header.
check many_frames many_frames.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^IMAGE RECT FOR FRAME 'normal' #8: " \
  "^ERROR LOADING LEVEL many_frames.cfg: .*ERROR LOADING FRAME IN OBJECT 'many_frames'" "^GOING ON FROM titlescreen.cfg"
for kind in truncated directory huge; do
  MAX_PEAK_KB=600000 check hud_$kind hud_$kind.cfg "^LEVEL titlescreen.cfg STARTS" \
    "^ERROR LOADING LEVEL hud_$kind.cfg: could not load the image 'objects/hud.png'" "^GOING ON FROM titlescreen.cfg"
done
# A cycle per 2.5 s when the repetition went through every empty copy.
MIN_RATE=10 check empty_repeat empty_repeat.cfg "^CONSOLE: 'CYCLE 120'"
check fifo_sound fifo_sound.cfg "^CONSOLE: 'CYCLE 50'" \
  "^refusing 'modules/hostile_probe/sounds/hang.wav': not a regular file"
check fifo_image fifo_image.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^refusing 'modules/hostile_probe/./images/objects/hang.png': not a regular file" \
  "^ERROR LOADING LEVEL fifo_image.cfg: .*Error loading object 'fifo_picture': could not load needed image" \
  "^GOING ON FROM titlescreen.cfg"
# 163 reloads a minute, and no frame, before.
check missing_portal missing_portal.cfg "^CONSOLE: 'CYCLE 100'" \
  "once:^PORTAL TO nowhere.cfg NOT TAKEN: NO SUCH LEVEL IN THE MODULES; THE PLAYER STAYS IN missing_portal.cfg"
check broken_portal broken_portal.cfg "^CONSOLE: 'CYCLE 100'" \
  "once:^ERROR LOADING LEVEL broken_dest.cfg: " "once:^PORTAL TO broken_dest.cfg NOT TAKEN: THE PLAYER STAYS IN broken_portal.cfg"
# 1.8 GB when each cell was made.
MAX_PEAK_KB=600000 check hex_huge hex_huge.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL hex_huge.cfg: .*Hex map too large: 10000000 cells, more than 1048576 (--max-layer-tiles)" \
  "^GOING ON FROM titlescreen.cfg"
check hex_far hex_far.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL hex_far.cfg: .*Coordinate out of range: x is 2147483600, beyond +/-16777216" \
  "^GOING ON FROM titlescreen.cfg"
# The number as written, not the int the reader stopped at (-2147483648).
check hex_wrapped hex_wrapped.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL hex_wrapped.cfg: .*Coordinate out of range: x is -99999999999999999999, beyond +/-16777216" \
  "^GOING ON FROM titlescreen.cfg"
# The bound holds for a level's maps together: 586 MB, before.
MAX_PEAK_KB=600000 check hex_many hex_many.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL hex_many.cfg: .*Hex maps too large: this one's 1000 cells after the level's other 1048000 make more than 1048576 (--max-layer-tiles)" \
  "^GOING ON FROM titlescreen.cfg"
check hex_unknown hex_unknown.cfg "^CONSOLE: 'CYCLE 50'" \
  "^HEX MAP: unknown tile id 'Qq' at cell (1, 0) at .*hex_unknown.cfg.* and 1 more cells" \
  "^HEX MAP: unknown tile id 'Zz' at cell (2, 1)"
# 11 GB, or an abort under a memory cap, when the text of a list whose rows
# share one row was written out in full. The budget of a loading object is
# raised (and so is the handler limit), so that the size limit, not the
# clock, is what stops the text.
ARGS="--cycle-time-limit=5000 --handler-time-limit=5000" MAX_PEAK_KB=600000 check shared_rows shared_rows.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL shared_rows.cfg: .*a string of 1[0-9]* would pass the value size limit of 16777216" \
  "^GOING ON FROM titlescreen.cfg"
# A save walked every copy of the shared row, for hours, before writing.
ARGS=--max-file-size=20000000 MAX_PEAK_KB=600000 check shared_save shared_save.cfg "^CONSOLE: 'CYCLE 60'" \
  "a document of more than 20000000 bytes would pass the file size limit (--max-file-size=BYTES)"
check broken_type broken_type.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^ERROR LOADING LEVEL broken_type.cfg: .*Error parsing VOD for custom object 'broken_type'" \
  "^GOING ON FROM titlescreen.cfg"
check_start broken_preload \
  "ASSERTION FAILED: Error parsing VOD for custom object 'tarnwick_playable'" "^ERROR LOADING THE GAME'S DATA"
check_tbs
exit $failures
RUN

timeout 600 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." "$root" || exit 1
echo "hostile_content: ok"
