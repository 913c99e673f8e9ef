#!/usr/bin/env python3
"""Checks that every folder under src/ includes only the folders it may.

The table below is the architecture (docs/architecture.md draws it): each
folder with the folders it includes directly. A folder may include itself,
the folders it lists and, through them, whatever those may include. Every
listed link must be used by at least one include, so the table cannot drift
from the code: a link that no include needs any more is an error too, and
is taken out of the table. A lower folder that needs a higher one gets an
interface of its own that the higher one fills, never an include the table
does not allow.

Folders not built yet stand in PLANNED with the links they will need; their
links are not checked for use until the folder exists, and an existing
folder must not stay planned.

Usage: check_layers.py [SOURCE_ROOT]   (default: the repository's src/)
"""

import os
import re
import sys

# folder: the folders it includes directly.
LAYERS = {
    "core": [],
    "values": ["core"],
    "formula": ["values"],
    "functions": ["formula"],
    "graphics": ["formula"],
    "input": ["values"],
    "audio": ["values"],
    "net": ["values"],
    "servers": ["formula", "net"],
    "multiplayer": ["input"],
    "tiles": ["graphics"],
    "scenery": ["graphics"],
    "gui": ["functions", "graphics", "input"],
    "objects": ["tiles", "scenery", "gui", "input", "audio"],
    "object_functions": ["objects", "net"],
    "level": ["multiplayer", "object_functions"],
    "tbs": ["net", "object_functions"],
    "hex": ["level"],
    "ingame": ["level", "net"],
    "editing_widgets": ["level", "object_functions"],
    "editor": ["editing_widgets", "hex", "level", "net"],
    "editor_dialogs": ["editor", "editing_widgets"],
    "testing": ["formula"],
    "app": ["ingame", "editing_widgets", "editor", "editor_dialogs", "hex", "multiplayer", "net", "testing"],
}

# Folders the table already places but that do not exist yet.
PLANNED = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inl")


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


def table_errors(layers, planned):
    errors = []
    unknown = sorted({b for deps in layers.values() for b in deps} - set(layers))
    for name in unknown:
        errors.append(f"check_layers.py: table: unknown folder '{name}'")
    for name in sorted(set(planned) - set(layers)):
        errors.append(f"check_layers.py: table: planned folder '{name}' is not in the table")
    cycle = find_cycle(layers)
    if cycle:
        errors.append("check_layers.py: table: cycle " + " -> ".join(cycle))
    return errors


def includes(path, root):
    """(file, line number, included path, as written) for each include of a
    project file below path. The angle form counts as the quoted one when it
    names a file of the tree (<editor/editor.hpp>); a system header that
    shares a folder's name (<net/if.h>) names no file there."""
    for dirpath, _, files in sorted(os.walk(path)):
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            source = os.path.join(dirpath, file)
            with open(source, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    if match.group(1) is not None:
                        if "/" in match.group(1):
                            yield source, number, match.group(1), f'"{match.group(1)}"'
                    elif "/" in match.group(2) and os.path.isfile(os.path.join(root, match.group(2))):
                        yield source, number, match.group(2), f"<{match.group(2)}>"


def check(root, layers=None, planned=None):
    layers = LAYERS if layers is None else layers
    planned = PLANNED if planned is None else planned
    errors = table_errors(layers, planned)
    if errors:
        return errors

    allowed = reachable(layers)
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in layers:
            errors.append(f"{os.path.relpath(path)}: folder not in the layer table")
            continue
        if folder in planned:
            errors.append(f"{os.path.relpath(path)}: folder exists but the table marks it planned")
        used = set()
        for source, number, included, written in includes(path, root):
            target = included.split("/", 1)[0]
            used.add(target)
            if target in allowed[folder]:
                continue
            why = "unknown folder" if target not in layers else "not below it in the layer table"
            errors.append(f'{os.path.relpath(source)}:{number}: {folder} includes {written} ({target}: {why})')
        if folder not in planned:
            for link in layers[folder]:
                if link not in used:
                    errors.append(f"check_layers.py: table: {folder} lists {link}, but no include of {folder} uses it")
    return errors


def document_errors(text, layers=None, planned=None):
    """The layer table of docs/architecture.md against this one: the same
    folders in the same order, the same links, planned ones in italics."""
    layers = LAYERS if layers is None else layers
    planned = PLANNED if planned is None else planned
    rows = []
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not line.lstrip().startswith("|") or cells[0] in ("folder", "---"):
            continue
        name = cells[0].strip("*")
        links = [] if cells[1] in ("", "–", "-") else [link.strip() for link in cells[1].split(",")]
        rows.append((name, cells[0].startswith("*"), links))
    expected = [(name, name in planned, links) for name, links in layers.items()]
    if rows == expected:
        return []
    for row, want in zip(rows + [None] * len(expected), expected + [None] * len(rows)):
        if row != want:
            return [f"docs/architecture.md: layer table row {row} differs from check_layers.py's {want}"]
    return []


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    errors = check(root)
    document = os.path.join(root, "..", "docs", "architecture.md")
    if os.path.exists(document):
        with open(document) as f:
            errors += document_errors(f.read())
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} error(s) in the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
