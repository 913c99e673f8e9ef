#!/usr/bin/env bash
# Two copies of the engine play the bundled game's two-player level in
# lock-step on loopback, seated by a rendezvous stand-in
# (tests/rendezvous_standin.py, on its fixed ports 17002 and 17001 of a
# loopback address of its own, so that runs at the same time never meet), with
# keys sent by xdotool to each window. The first copy, alone, shows the
# waiting room's level (a screenshot), and its player stays inside it when
# run into either side. Both copies' checksums of the same cycles agree;
# killing one makes the other end the networked game with "ERROR: REMOTE
# HOST TIMED OUT. GAME ABORTED." and go back to the title screen instead of
# aborting.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$out"' EXIT
fail() {
	echo "FAIL: $*"
	for n in a b; do [ -f "$out/$n/err" ] && { echo "--- copy $n"; grep -v "^CHECKSUM\|^SENDING\|^GOT MESSAGE" "$out/$n/err" | tail -n 15; }; done
	exit 1
}
mkdir -p "$out/game/modules"
for f in data images signature.cfg UbuntuMono-R.ttf; do
	[ -e "$root/$f" ] && cp -rL "$root/$f" "$out/game/$f"
done
cp -r "$root/modules/tarnwick" "$out/game/modules/"
cd "$out/game" || exit 1

# Any address of 127.0.0.0/8 is this machine; the copies still send from
# 127.0.0.1.
for _ in 1 2 3; do
	host=127.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 2))
	python3 "$root/tests/rendezvous_standin.py" 17002 17001 2 "$host" >"$out/standin" 2>&1 &
	standin=$!
	for _ in $(seq 50); do
		grep -q LISTENING "$out/standin" && break
		kill -0 $standin 2>/dev/null || break
		sleep 0.1
	done
	grep -q LISTENING "$out/standin" && break
done
pids+=($standin)
grep -q LISTENING "$out/standin" || fail "the rendezvous stand-in did not start on $host (ports 17002/17001 busy?)"

# The hole-punch test is a utility that starts the video and loads the
# game's data first, so it runs under Xvfb: two of them, seated by the
# stand-in. The first learns the second's address and sends it "peer";
# the second hears first from the stand-in or from its peer (it reads
# nothing more for ten seconds after that, as the test is made).
cat >"$out/punch.sh" <<'PUNCH'
set -u
for n in 1 2; do
	mkdir -p "$OUT/punch_home$n"
	HOME="$OUT/punch_home$n" "$BIN" --no-tests --utility=hole_punch_test "$HOST" >/dev/null 2>"$OUT/punch$n" &
	echo $! >>"$OUT/punch_pids"
	sleep 0.3
done
for _ in $(seq 300); do
	grep -q "^sending to 127.0.0.1 " "$OUT/punch1" && grep -q "^RECEIVED {{{" "$OUT/punch2" && break
	sleep 0.1
done
kill $(cat "$OUT/punch_pids") 2>/dev/null
wait
PUNCH
OUT="$out" BIN="$bin" HOST="$host" timeout 60 bash "$root/tests/xvfb_run.sh" bash "$out/punch.sh" >"$out/punch.log" 2>&1
grep -q "^RECEIVED {{{127.0.0.1 [0-9]*}}}$" "$out/punch1" || fail "the first hole-punch test learned no peer"
grep -q "^RECEIVED {{{\(peer\|127.0.0.1 [0-9]*\)}}}$" "$out/punch2" || fail "the second hole-punch test heard nothing"

cat >"$out/play.sh" <<'PLAY'
# Under one Xvfb: both copies, each with its own home; the window of each
# is found as the one that appears after it starts.
set -u
windows() { xdotool search --name '^Tarnwick$' 2>/dev/null | sort; }
start_copy() {
	mkdir -p "$OUT/$1/home"
	HOME="$OUT/$1/home" "$BIN" --no-tests --fps --host "$HOST" --level meadow_for_two.cfg >"$OUT/$1/out" 2>"$OUT/$1/err" &
	echo $! >"$OUT/$1/pid"
	for _ in $(seq 200); do
		win=$(comm -13 <(echo "$2") <(windows) | head -n 1)
		[ -n "$win" ] && break
		sleep 0.05
	done
	echo "$win" >"$OUT/$1/win"
}
mkdir -p "$OUT/a" "$OUT/b"
start_copy a ""
# Alone, copy a waits for its peer in the waiting room (it has said READY
# to the stand-in): the screen a second later is the waiting room's.
for _ in $(seq 300); do
	grep -q "^LOCAL ENDPOINT: " "$OUT/a/err" && break
	sleep 0.1
done
sleep 1.5
xwd -root -silent >"$OUT/waiting.xwd"
# Its player runs and jumps into either side of it, and stays inside (out
# of the level the player dies, which would end the wait).
for key in Left Right; do
	xdotool keydown --window "$(cat "$OUT/a/win")" $key a
	sleep 4
	xdotool keyup --window "$(cat "$OUT/a/win")" $key a
done
sleep 0.5
grep -q "PLAYER DIES\|NETWORK GAME ENDED" "$OUT/a/err" && echo died >"$OUT/a/waiting_died"
start_copy b "$(windows)"
# Both seated and started: each plays its first cycles.
for _ in $(seq 300); do
	grep -q "HANDSHAKING" "$OUT/a/err" && grep -q "HANDSHAKING" "$OUT/b/err" && break
	sleep 0.1
done
for _ in $(seq 100); do
	[ "$(grep -c '^CHECKSUM MATCH' "$OUT/a/err")" -gt 20 ] && break
	sleep 0.1
done
# Each player walks and jumps with its own keys.
wa=$(cat "$OUT/a/win"); wb=$(cat "$OUT/b/win")
for step in 1 2 3 4; do
	xdotool keydown --window "$wa" Right; xdotool keydown --window "$wb" Left
	sleep 0.8
	xdotool key --window "$wa" a; xdotool key --window "$wb" a
	sleep 0.6
	xdotool keyup --window "$wa" Right; xdotool keyup --window "$wb" Left
	sleep 0.4
done
# Forged datagrams at copy a from another socket: too short, copy b's id
# and slot, an unknown id, a late confirmation of a slot that does not
# exist. None may reach the game.
port=$(sed -n 's/^LOCAL ENDPOINT: 127.0.0.1://p' "$OUT/a/err" | head -n 1)
python3 - "$port" <<'FORGE'
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
to = ("127.0.0.1", int(sys.argv[1]))
packet = struct.pack(">biiii", 1, 5, 0, 0, 1) + b"\x7f"
for datagram in (b"C\0\0", b"C" + struct.pack("<I", 1002) + packet,
                 b"C" + struct.pack("<I", 4242) + packet, b"A" + struct.pack("<I", 1002) + b"\x05"):
    s.sendto(datagram, to)
FORGE
# 600 cycles or more compared on copy a.
for _ in $(seq 200); do
	last=$(grep '^CHECKSUM MATCH FOR' "$OUT/a/err" | tail -n 1 | sed 's/CHECKSUM MATCH FOR \([0-9]*\):.*/\1/')
	[ -n "$last" ] && [ "$last" -ge 620 ] && break
	sleep 0.1
done
kill -KILL "$(cat "$OUT/b/pid")"
for _ in $(seq 200); do
	grep -q "NETWORK GAME ENDED" "$OUT/a/err" && break
	sleep 0.1
done
sleep 3
kill -0 "$(cat "$OUT/a/pid")" && echo alive >"$OUT/a/alive"
kill -TERM "$(cat "$OUT/a/pid")"
wait
PLAY
OUT="$out" BIN="$bin" HOST="$host" timeout 150 bash "$root/tests/xvfb_run.sh" bash "$out/play.sh" >"$out/play.log" 2>&1

# The waiting room on copy a's screen (its window, at the top left, the
# only one yet): the player and the ant stand on its floor, each a figure of
# the character sheet's skin, cap and coat, on the level's black.
python3 - "$out/waiting.xwd" "$root/tests" <<'PY' || fail "copy a did not show the waiting room while it waited"
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen  # noqa: E402
rgb = xwd_screen.load(sys.argv[1])
FIGURE = {(250, 212, 170), (200, 50, 50), (40, 140, 90)}
BLACK = (0, 0, 0)
# (name, x1, x2) of each figure; both span the rows 480 to 550.
figures = [("the player", 200, 252), ("the ant", 392, 444)]
inside = {name: 0 for name, _, _ in figures}
stray = 0
# Below the heads-up display, the level's area of the window.
for y in range(100, 600):
    for x in range(800):
        c = rgb(x, y)
        where = next((n for n, x1, x2 in figures if x1 <= x <= x2 and 480 <= y <= 550), None)
        if where and c in FIGURE:
            inside[where] += 1
        elif not where and c != BLACK:
            stray += 1
print("waiting room: figure pixels %s, other pixels not black %d" % (inside, stray))
if min(inside.values()) < 300 or stray > 0:
    sys.exit(1)
PY
[ -f "$out/a/waiting_died" ] && fail "the waiting room's player left it and died"
grep -q "^ID: " "$out/a/err" && grep -q "^ID: " "$out/b/err" || fail "a copy got no id"
grep -q "^SLOT: 0" "$out/a/err" && grep -q "^SLOT: 1" "$out/b/err" || fail "the slots were not 0 and 1"
grep -q "^CONFIRMED PLAYER: 1/ 0" "$out/a/err" && grep -q "^CONFIRMED PLAYER: 0/ 1" "$out/b/err" || fail "no confirmations"
grep -q "^RANDOM SEED: 0" "$out/a/err" && grep -q "^RANDOM SEED: 0" "$out/b/err" || fail "no random seed 0"
grep -q "CHECKSUM DID NOT MATCH" "$out/a/err" "$out/b/err" && fail "the copies' games diverged"
python3 - "$out/a/err" "$out/b/err" <<'PY' || fail "the checksums do not agree"
import re, sys
sums = []
for path in sys.argv[1:]:
    found = {}
    for line in open(path, errors="replace"):
        m = re.match(r"CHECKSUM MATCH FOR (\d+): (-?\d+)", line)
        if m:
            found[int(m.group(1))] = int(m.group(2))
    sums.append(found)
a, b = sums
common = sorted(set(a) & set(b))
print("cycles compared: copy a %d, copy b %d, on both %d, last %d" % (len(a), len(b), len(common), max(a)))
if max(a) < 600 or len(common) < 400:
    sys.exit(1)
if any(a[c] != b[c] for c in common):
    sys.exit(1)
# The heroes moved: the positions behind the checksums changed.
if len(set(a.values())) < 10:
    print("only %d distinct checksums" % len(set(a.values())))
    sys.exit(1)
PY
grep -q "^UDP PACKET TOO SHORT: 3$" "$out/a/err" || fail "the short datagram was not reported"
[ "$(grep -c '^DROPPED CONTROL DATAGRAM FROM ' "$out/a/err")" = 2 ] || fail "forged control datagrams were not dropped"
grep -q "ERROR: REMOTE HOST TIMED OUT. GAME ABORTED." "$out/a/err" || fail "no time-out after the other copy died"
grep -q "NETWORK GAME ENDED: meadow_for_two.cfg" "$out/a/err" || fail "the networked game did not end"
[ -f "$out/a/alive" ] || fail "copy a did not survive the end of the networked game"
grep -q "terminate called\|ASSERT FAIL" "$out/a/err" && fail "copy a aborted"
echo "multiplayer: ok"
