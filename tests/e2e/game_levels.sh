#!/usr/bin/env bash
# The bundled game's level files are what scripts/make_game_levels.py makes
# of its maps with this engine's level writer: the script's --check (it
# writes nothing) lists any level that differs, as after a map was changed
# without running the script, or a level edited in the editor that running
# the script would overwrite.
set -u
bin=$1
out=$(python3 "$PWD/scripts/make_game_levels.py" --check --engine "$bin" 2>&1)
status=$?
if [ "$status" != 0 ]; then
	echo "$out" | tail -n 20
	echo "FAIL: the level files are not what make_game_levels.py writes (exit status $status)"
	exit 1
fi
echo "game levels: ok (every level file is its map through the engine's level writer)"
