# Sourced by the turn-based end-to-end scripts: a scratch game folder under
# $out/game holding the repository's data and the module "tbs_games" (the
# game types and bot scripts of tests/data/tbs), with HOME in $out, and a
# free loopback port in $port. Needs $out and $root.
export HOME="$out/home"
mkdir -p "$HOME" "$out/game/modules/tbs_games"
cp -r "$root/data" "$out/game/data"
cp -r "$root/tests/data/tbs/data" "$out/game/modules/tbs_games/"
printf '{ id: "tbs_games", name: "Turn-based test games", min_engine_version: 1.2, dependencies: [] }\n' \
	>"$out/game/modules/tbs_games/module.cfg"
cd "$out/game" || exit 1
source "$root/tests/net_tools.sh"
port=$(free_port)

# Waits until a line matching the pattern is in the file (up to 10 s).
wait_for_line() {
	for _ in $(seq 100); do
		grep -q "$2" "$1" 2>/dev/null && return 0
		sleep 0.1
	done
	return 1
}
