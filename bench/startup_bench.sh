#!/usr/bin/env bash
# Start-up to the first drawn frame of the title screen: the engine with
# --no-tests against LOVE 11 and Godot 3 showing a comparable title screen,
# in one run under one private Xvfb. Goal: the engine at most 500 ms. A
# second engine binary (an older build, say) runs in the same session for a
# before-and-after figure. The load average is printed before and after, as
# the figures depend on it.
#
#   bash bench/startup_bench.sh [BUILD_DIR] [RUNS] [OTHER_ENGINE_BINARY]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
other=${3:-}
[ -n "$other" ] && other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
cd "$root" || exit 1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
sky=78aaeb
bench="$build/bench/startup_bench"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
bash tests/xvfb_run.sh bash -c "
  '$bench' tarnwick $sky $runs -- '$build/tarnwick' --no-tests
  [ -n '$other' ] && '$bench' tarnwick-other $sky $runs -- '$other' --no-tests
  command -v love >/dev/null && (cd bench/startup_love && '$bench' love11 $sky $runs -- love .)
  command -v godot3 >/dev/null && '$bench' godot3 $sky $runs -- godot3 --path bench/startup_godot
"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
