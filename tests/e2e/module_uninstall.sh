#!/usr/bin/env bash
# Uninstalling a downloaded module from the debug console (--debug, Ctrl+D,
# "module_uninstall('victim')" and Return, typed as a developer types them)
# removes its whole folder, dot files and folders that hold only a ".keep"
# included. Twice: with the downloaded modules in the home folder, and with
# "--config-path" naming another folder, which then holds the downloaded
# modules (the game's own module is found there too) while a module of the
# same name in the home folder is left alone. Runs under its own Xvfb.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$work/home

# The game: the bundled module with a one-screen level and a still hero.
game_module() {
  local dir=$1/e2e_uninstall
  mkdir -p "$dir"
  cp -r "$root/modules/tarnwick/." "$dir/"
  cat >"$dir/module.cfg" <<'CFG'
{id: "e2e_uninstall", name: "Tarnwick", abbreviation: "eu", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}
CFG
  cat >"$dir/data/objects/uninstall_hero.cfg" <<'CFG'
{
	id: "uninstall_hero",
	has_feet: false,
	animation: [{id: "normal", image: "objects/objects.png", rect: [0, 0, 31, 31], frames: 1, duration: -1}],
}
CFG
  cat >"$dir/data/level/uninstall_level.cfg" <<'CFG'
{
	id: "uninstall_level.cfg",
	title: "Uninstall",
	dimensions: [0, 0, 799, 599],
	preloads: "",
	auto_move_camera: [0, 0],
	background: "meadow",
	background_offset: [0, 0],
	gui: ["default"],
	character: [
		{_addr: "0x1", type: "uninstall_hero", x: 96, y: 96, label: "hero", is_human: true, face_right: true},
	],
}
CFG
}

# The module to remove: files and folders whose names begin with '.', and
# folders that hold nothing else.
victim_module() {
  local dir=$1/victim
  mkdir -p "$dir/data/level" "$dir/images/empty" "$dir/.git/objects"
  printf '{id: "victim", name: "Victim", version: [1, 0, 0], min_engine_version: 1.2, dependencies: []}\n' >"$dir/module.cfg"
  : >"$dir/images/empty/.keep"
  : >"$dir/data/level/.keep"
  printf 'x\n' >"$dir/.hidden"
  printf 'y\n' >"$dir/.git/objects/pack"
}

cat >"$work/play.sh" <<'PLAY'
#!/usr/bin/env bash
set -u
bin=$1 run=$2 tests=$3
shift 3
source "$tests/game_start.sh"
start_game "$run" --no-tests --debug "$@" --module=e2e_uninstall --level uninstall_level.cfg || exit 1
sleep 0.3
xdotool keydown --window "$win" ctrl 2>/dev/null
sleep 0.1
xdotool key --window "$win" d 2>/dev/null
sleep 0.1
xdotool keyup --window "$win" ctrl 2>/dev/null
sleep 0.4
xdotool type --window "$win" --delay 120 "module_uninstall('victim')" 2>/dev/null
xdotool key --window "$win" Return 2>/dev/null
for _ in $(seq 50); do
  grep -q "^OUTPUT: " "$run/err" && break
  sleep 0.1
done
sleep 0.3
end_game "$run"
PLAY

# The downloaded modules in the home folder.
dlc=$HOME/.tarnwick/dlc
game_module "$dlc"
victim_module "$dlc"
mkdir -p "$work/home_run"
(cd "$root" && bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work/home_run" "$here/..") || exit 1
grep -q "^EVALUATING: module_uninstall('victim')$" "$work/home_run/err" || fail "the command was not typed into the console"
[ -e "$dlc/victim" ] && fail "the home folder's module is still there: $(cd "$dlc" && find victim | tr '\n' ' ')"
[ -f "$dlc/e2e_uninstall/module.cfg" ] || fail "the playing module went too"

# "--config-path" names the folder of the downloaded modules; a module of the
# same name in the home folder is not touched.
config=$work/config
game_module "$config/dlc"
victim_module "$config/dlc"
victim_module "$dlc"
rm -rf "$dlc/e2e_uninstall"
mkdir -p "$work/config_run"
(cd "$root" && bash "$here/../xvfb_run.sh" bash "$work/play.sh" "$bin" "$work/config_run" "$here/.." \
  "--config-path=$config") || fail "the game did not start from the config path's modules: $(tail -n 5 "$work/config_run/err")"
grep -q "^EVALUATING: module_uninstall('victim')$" "$work/config_run/err" || fail "the command was not typed (config path)"
[ -e "$config/dlc/victim" ] && fail "the config path's module is still there: $(cd "$config/dlc" && find victim | tr '\n' ' ')"
[ -f "$dlc/victim/module.cfg" ] && [ -f "$dlc/victim/images/empty/.keep" ] || fail "the home folder's module was touched"
echo "module uninstall: whole folders removed, in the home folder and under --config-path"
