#!/usr/bin/env bash
# A game script's clipboard copy can be pasted in another program: the hero
# of a fixture level copies a line when the player presses the attack key
# ('d'), with no text field anywhere, and xclip, another X client, reads it
# from CLIPBOARD while the game plays on. A later copy by xclip takes the
# clipboard back, and the game's next copy takes it again. Runs under its
# own Xvfb.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
fixture=$HOME/.tarnwick/dlc/e2e_clipboard
mkdir -p "$fixture"
cp -r "$root/modules/tarnwick/." "$fixture/"
cat >"$fixture/module.cfg" <<'CFG'
{id: "e2e_clipboard", name: "Tarnwick", abbreviation: "eb", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}
CFG
cat >"$fixture/data/objects/clip_hero.cfg" <<'CFG'
{
	id: "clip_hero",
	has_feet: false,
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}],
	on_ctrl_attack: "[add(vars.copies, 1), set_clipboard_text('copied by the game ' + str(vars.copies + 1))]",
	vars: {copies: 0},
}
CFG
cat >"$fixture/data/level/clip_level.cfg" <<'CFG'
{
	id: "clip_level.cfg",
	title: "Clipboard",
	dimensions: [0, 0, 799, 599],
	preloads: "",
	auto_move_camera: [0, 0],
	background: "meadow",
	background_offset: [0, 0],
	gui: ["default"],
	character: [
		{_addr: "0x1", type: "clip_hero", x: 96, y: 96, label: "hero", is_human: true, face_right: true},
	],
}
CFG

cat >"$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
attack() {
  xdotool keydown --window "$win" d 2>/dev/null
  sleep 0.2
  xdotool keyup --window "$win" d 2>/dev/null
  sleep 0.3
}
paste() { timeout 5 xclip -o -selection clipboard >"$work/$1" 2>"$work/$1.err"; echo $? >"$work/$1.status"; }
start_game "$work" --no-tests --module=e2e_clipboard --level clip_level.cfg || exit 1
sleep 0.3
attack
paste first
printf 'from xclip' | xclip -selection clipboard
sleep 0.3
paste taken
attack
paste second
kill -0 "$game" 2>/dev/null && echo alive >"$work/alive"
end_game "$work"
PLAY

cd "$root" || exit 1
bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work" "$here/.." || exit 1

fail() { echo "FAIL: $*"; tail -n 15 "$work/err"; exit 1; }
[ "$(cat "$work/first.status")" = 0 ] || fail "xclip got no answer from the game (status $(cat "$work/first.status"))"
[ "$(cat "$work/first")" = "copied by the game 1" ] || fail "xclip pasted '$(cat "$work/first")'"
[ "$(cat "$work/taken")" = "from xclip" ] || fail "xclip's own copy did not take the clipboard: '$(cat "$work/taken")'"
[ "$(cat "$work/second.status")" = 0 ] && [ "$(cat "$work/second")" = "copied by the game 2" ] \
  || fail "the game's second copy pasted '$(cat "$work/second")'"
[ -f "$work/alive" ] || fail "the game did not play on"
echo "script clipboard: pasted in another program"
