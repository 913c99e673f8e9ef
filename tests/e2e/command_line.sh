#!/usr/bin/env bash
# The executable's command line: tests, benchmarks and utilities by name.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Tests and benchmarks run once the window is open and the data loaded.
export HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
xvfb() { bash "$here/../xvfb_run.sh" "$@"; }
xvfb "$bin" --tests 2>"$out/tests" || fail "--tests exited non-zero"
grep -q "^TEST decimal_div PASSED$" "$out/tests" || fail "decimal_div did not run"
grep -Eq "^ALL [0-9]+ TESTS PASSED IN [0-9]+ms$" "$out/tests" || fail "no summary line"

xvfb "$bin" --no-tests --benchmarks=decimal_div_bench 2>"$out/bench" || fail "benchmark exited non-zero"
grep -Eq "^BENCH decimal_div_bench: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)$" \
  "$out/bench" || fail "no BENCH line"

if "$bin" --benchmarks=no_such_bench 2>"$out/badbench"; then fail "unknown benchmark exited 0"; fi
grep -q "Unknown benchmark: 'no_such_bench'" "$out/badbench" || fail "unknown benchmark not named"

# Mistakes on the command line: arguments, exit status, a line of the error.
# None of them may crash (status 134) or queue a crash report.
while IFS='|' read -r args status message; do
  # shellcheck disable=SC2086
  "$bin" $args >"$out/cl.out" 2>"$out/cl.err"
  got=$?
  [ "$got" -eq "$status" ] || fail "'$args' exited $got, expected $status"
  grep -qF -- "$message" "$out/cl.err" || fail "'$args' did not say: $message"
  grep -q "CRASH REPORT" "$out/cl.err" && fail "'$args' sent a crash report"
  [ "$status" -eq 1 ] && grep -q "ASSERT" "$out/cl.err" && fail "'$args' printed an assertion"
done <<'EOF_CASES'
--utility=no_such_utility|1|unknown utility 'no_such_utility'; known utilities: 
--max-file-size=10 --utility=nosuch|1|unknown utility 'nosuch'
--max-value-size=lots|255|unrecognized arg: '--max-value-size=lots'
--evaluation-time-limit=|255|unrecognized arg: '--evaluation-time-limit='
EOF_CASES

# A level on the command line that no module holds: a line that names it
# and status 1, before the window opens, not a failed assertion (134).
xvfb "$bin" --no-tests --level nosuch.cfg >"$out/nolevel.out" 2>"$out/nolevel.err"
got=$?
[ "$got" -eq 1 ] || fail "--level nosuch.cfg exited $got, expected 1"
grep -qx "no level nosuch.cfg in the level folders of the modules" "$out/nolevel.err" ||
  fail "--level nosuch.cfg did not name the level"
grep -q "OpenGL vendor" "$out/nolevel.err" && fail "--level nosuch.cfg opened the window first"

# A level directory given on the command line: a level that only it holds
# plays by its name (without the option, no module has it).
mkdir -p "$out/given" && cp modules/tarnwick/data/level/titlescreen.cfg "$out/given/only_here.cfg"
cat >"$out/given.sh" <<'EOF_GIVEN'
bin=$1 work=$2 tests=$3
source "$tests/game_start.sh"
start_game "$work" --no-tests "--level-path=$work/given/" --level only_here.cfg || exit 1
for _ in $(seq 1 400); do
  grep -q "^LEVEL .* STARTS$" "$work/err" && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
end_game "$work"
EOF_GIVEN
xvfb bash "$out/given.sh" "$bin" "$out" "$here/.." || fail "--level-path: the game did not start"
grep -q "^LEVEL .* STARTS$" "$out/err" || fail "--level-path: the given directory's level did not play: $(tail -n 3 "$out/err")"

"$bin" --help >"$out/help" || fail "--help"
grep -q -- "--utility=NAME" "$out/help" || fail "help text"
# The difficulty table is read before the options, even for --help: without
# it the run ends at once, with one line and status -1.
root=$PWD
# Only the module's description: the module has no difficulty table either.
mkdir -p "$out/empty/data" "$out/empty/modules/tarnwick" && cp modules/tarnwick/module.cfg "$out/empty/modules/tarnwick/" \
  && cd "$out/empty" || fail "no empty directory"
"$bin" --help >/dev/null 2>"$out/nodiff"; status=$?
[ "$status" = 255 ] || fail "missing data/difficulty.cfg exited $status"
grep -qx "PARSE ERROR: data/difficulty.cfg: Could not find file data/difficulty.cfg" "$out/nodiff" \
  || fail "missing data/difficulty.cfg not named"
printf '{"difficulties": [' >data/difficulty.cfg
"$bin" --help >/dev/null 2>"$out/baddiff"; status=$?
[ "$status" = 255 ] || fail "broken data/difficulty.cfg exited $status"
grep -q "^PARSE ERROR: data/difficulty.cfg: line 1 col" "$out/baddiff" || fail "broken data/difficulty.cfg not named"
cd "$root" || fail "no repository root"

# An unknown difficulty name ends the run with its message, no crash report.
"$bin" --difficulty=impossible --help >/dev/null 2>"$out/unknown"; status=$?
[ "$status" = 255 ] || fail "unknown difficulty exited $status"
grep -q 'ASSERTION FAILED: Unrecognised difficulty value: "impossible", please see the file data/difficulty.cfg for a list' \
  "$out/unknown" || fail "unknown difficulty message"
"$bin" --difficulty=hard --help >/dev/null 2>&1 || fail "a known difficulty name refused"
"$bin" --set-fps=0 --help >/dev/null 2>"$out/fps"; status=$?
[ "$status" = 255 ] || fail "--set-fps=0 exited $status"
grep -q "ASSERTION FAILED: --set-fps needs a positive whole number of frames per second, not '0'" "$out/fps" \
  || fail "--set-fps=0 message"
echo "command line: ok"
