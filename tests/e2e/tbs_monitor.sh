#!/usr/bin/env bash
# The turn-based monitor page in a real browser: headless Chromium, driven
# by Selenium, follows a bot's published states as they change. The page's
# last view is saved as e2e_output/tbs_monitor.png beside the executable.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
shots="$(dirname "$bin")/e2e_output"
out=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$out"' EXIT
fail() {
	echo "FAIL: $*"
	grep -v handle_incoming "$out/err" | tail -n 20
	exit 1
}
[ -x /usr/bin/chromium ] && [ -x /usr/bin/chromedriver ] || fail "chromium or chromium-driver is missing (scripts/setup.sh)"
/usr/bin/python3 -c 'import selenium' 2>/dev/null || fail "python3-selenium is missing (scripts/setup.sh)"
. "$root/tests/tbs_module.sh"
mkdir -p "$shots"

"$bin" --module=tbs_games --utility=tbs_server --port "$port" --bot lobby_watcher >"$out/out" 2>"$out/err" &
server=$!
wait_for_line "$out/err" "^SET STATE: " || fail "the bot published nothing"
url=$(sed -n 's/^MONITOR URL: //p' "$out/err")
[ "$url" = "http://localhost:$port/tbs_monitor.html" ] || fail "monitor URL: $url"
timeout 60 /usr/bin/python3 "$root/tests/tbs_monitor_browser.py" "$url" "$shots/tbs_monitor.png" ||
	fail "the browser run failed"
[ -s "$shots/tbs_monitor.png" ] || fail "no screenshot"
