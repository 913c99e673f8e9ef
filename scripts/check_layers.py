#!/usr/bin/env python3
"""Checks that every folder under src/ includes only the folders it may.

The table below is the architecture: each folder with the folders below it
that it uses directly. A folder may include itself, the folders it lists,
and (transitively) whatever those may include. A later need from a lower
folder to a higher one goes through an interface in the lower folder that
the higher one fills, never through an include the table does not list.

Usage: check_layers.py [SOURCE_ROOT]   (default: the repository's src/)
"""

import os
import re
import sys

# folder: the folders it builds on (lowest first in the file).
LAYERS = {
    "core": [],
    "values": ["core"],
    "formula": ["values"],
    "functions": ["formula"],
    "graphics": ["functions"],
    "tiles": ["graphics"],
    "scenery": ["tiles"],
    "gui": ["scenery"],
    "objects": ["gui"],
    "object_functions": ["objects"],
    "level": ["object_functions"],
    "ingame": ["level"],
    "editing_widgets": ["ingame"],
    "editor": ["editing_widgets"],
    "editor_dialogs": ["editor"],
    "net": ["editor_dialogs"],
    "multiplayer": ["net"],
    "hex": ["multiplayer"],
    "testing": ["hex"],
    "app": ["testing"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def find_cycle(layers):
    """A list of folders forming a cycle in the table, or None."""
    state = {}

    def visit(name, path):
        state[name] = "open"
        for below in layers.get(name, []):
            if state.get(below) == "open":
                return path[path.index(below):] + [below]
            if below not in state:
                found = visit(below, path + [below])
                if found:
                    return found
        state[name] = "done"
        return None

    for name in layers:
        if name not in state:
            found = visit(name, [name])
            if found:
                return found
    return None


def reachable(layers):
    """For each folder, every folder it may include (itself included)."""
    result = {}

    def below(name):
        if name not in result:
            result[name] = {name}
            for lower in layers[name]:
                result[name] |= below(lower)
        return result[name]

    for name in layers:
        below(name)
    return result


def check(root):
    errors = []
    unknown = sorted({b for deps in LAYERS.values() for b in deps} - set(LAYERS))
    for name in unknown:
        errors.append(f"check_layers.py: table: unknown folder '{name}'")
    cycle = find_cycle(LAYERS)
    if cycle:
        errors.append("check_layers.py: table: cycle " + " -> ".join(cycle))
    if errors:
        return errors

    allowed = reachable(LAYERS)
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LAYERS:
            errors.append(f"{os.path.relpath(path)}: folder not in the layer table")
            continue
        for dirpath, _, files in os.walk(path):
            for file in sorted(files):
                if not file.endswith((".hpp", ".cpp", ".h", ".inl")):
                    continue
                source = os.path.join(dirpath, file)
                with open(source, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = match.group(1).split("/", 1)[0]
                        if target in allowed[folder]:
                            continue
                        why = "unknown folder" if target not in LAYERS else "not below it in the layer table"
                        errors.append(
                            f"{os.path.relpath(source)}:{number}: {folder} includes "
                            f'"{match.group(1)}" ({target}: {why})'
                        )
    return errors


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} include(s) break the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
