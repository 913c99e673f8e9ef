#!/usr/bin/env bash
# Start-up and shutdown of the real executable: the usage text, the option
# table with its exit statuses, master-config.cfg, a missing module and an
# orderly end on SIGTERM, each with its own preferences directory.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$out/err" ] && tail -n 30 "$out/err"
  exit 1
}
export HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
xvfb() { bash "$root/tests/xvfb_run.sh" "$@"; }

"$bin" --help >"$out/help" 2>"$out/err" || fail "--help exited non-zero"
[ "$(head -n 1 "$out/err")" = "Tarnwick engine version 1.2" ] || fail "no version line first"
[ "$(head -n 1 "$out/help")" = "Usage: $bin [OPTIONS]" ] || fail "usage line: $(head -n 1 "$out/help")"
grep -qxF "      --utility=NAME           runs the specified UTILITY( NAME ) code block," "$out/help" \
  || fail "utility entry"
[ "$(grep -c "options:$" "$out/help")" = 4 ] || fail "four sections"

# Arguments | exit status | a line of standard error. Run under Xvfb, since
# the tests-only and benchmark rows open the window.
while IFS='|' read -r args status message; do
  # shellcheck disable=SC2086
  xvfb "$bin" $args >"$out/cl.out" 2>"$out/err"
  got=$?
  [ "$got" -eq "$status" ] || fail "'$args' exited $got, expected $status"
  grep -qF -- "$message" "$out/err" || fail "'$args' did not say: $message"
  grep -q "CRASH REPORT" "$out/err" && fail "'$args' sent a crash report"
done <<'EOF_CASES'
--bogus|255|unrecognized arg: '--bogus'
--module|255|unrecognized arg: '--module'
--width=1024|255|unrecognized arg: '--width=1024'
--width wide --tests|255|--width needs a positive whole number, not 'wide'
--module=nowhere|255|FAILED TO LOAD MODULE: nowhere
--tests --no-tests|0|Stencil bits: 8
--tests|0|done tile_map::init()
--width 640 --height 480 --no-tests --benchmarks=decimal_div_bench|0|BENCH decimal_div_bench:
--no-tests --utility=object_definition tarnwick_playable|0|tarnwick_playable
--compiled --no-tests|255|Could not find file for object 'tarnwick_playable': no tarnwick_playable.cfg under data/compiled/objects in any module
--compiled --utility=object_definition tarnwick_playable|255|no tarnwick_playable.cfg under data/compiled/objects
EOF_CASES

# The start-up lines in their order.
xvfb "$bin" --tests --no-tests >/dev/null 2>"$out/err" || fail "--tests --no-tests"
order=$(grep -nE "^(Preferences dir: |Stencil bits: 8$|JOYSTICKS: |SDL_GetVideoSurface\(\)$|done tile_map::init\(\)$)" \
  "$out/err" | cut -d: -f2 | sed 's/^Preferences dir.*/P/; s/^Stencil.*/S/; s/^JOYSTICKS.*/J/; s/^SDL_Get.*/V/; s/^done tile.*/T/' | tr -d '\n')
[ "$order" = "PSJVT" ] || fail "start-up lines out of order: $order"

# No module at all: run from a directory without one.
mkdir -p "$out/bare/data" && cp data/difficulty.cfg "$out/bare/data/"
(cd "$out/bare" && "$bin" --help >/dev/null 2>"$out/err"); status=$?
[ "$status" = 255 ] || fail "missing module exited $status"
grep -qx "FAILED TO LOAD MODULE: tarnwick" "$out/err" || fail "missing module not named"

# master-config.cfg goes in front, logins masked; a broken one stops start-up.
mkdir -p "$out/mc" && cp -r data modules "$out/mc/"
printf '{arguments: ["--no-sound", "--pass=hunter2"]}' >"$out/mc/master-config.cfg"
(cd "$out/mc" && "$bin" --help >/dev/null 2>"$out/err") || fail "master-config run"
grep -qx "ADDING ARGUMENTS FROM master-config.cfg: --no-sound --pass=\*\*\*\*" "$out/err" || fail "master-config echo"
grep -q hunter2 "$out/err" && fail "the password was echoed"
printf '{arguments: "--no-sound"}' >"$out/mc/master-config.cfg"
(cd "$out/mc" && "$bin" --help >/dev/null 2>"$out/err"); status=$?
[ "$status" = 255 ] || fail "malformed master-config exited $status"

# A missing start-up document ends with -1 and names the parse error.
rm "$out/mc/master-config.cfg" "$out/mc/modules/tarnwick/data/tiles.cfg"
(cd "$out/mc" && xvfb "$bin" --tests >/dev/null 2>"$out/err"); status=$?
[ "$status" = 255 ] || fail "missing tiles.cfg exited $status"
grep -q "^ERROR PARSING: " "$out/err" || fail "missing tiles.cfg not reported"

echo "start-up: ok"
