#!/usr/bin/env bash
# Runs a command under a private Xvfb, as every test that opens a window does:
# no display is assumed. The server picks a free display number itself and
# reports it (-displayfd), so parallel runs never race for one; -noreset keeps
# it from resetting while SDL closes its probe connection. XVFB_SCREEN sets
# the screen (default 1024x768x24).
set -u
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -noreset -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
# A server that ignores the first signal (one caught while it still probes
# for a free display) is killed outright after two seconds, so a finished test
# never waits on it.
stop_server() {
  kill "$server" 2>/dev/null
  for _ in $(seq 1 20); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop_server EXIT
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb reported no display" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
