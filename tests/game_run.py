"""Reads what an end-to-end run of the bundled game left in its work folder:
the engine's exit status ("status") and output ("err"), with the checks of
an orderly end (status 0, "EXITING WITH VERIFIED SESSION" last), and the
hero's position in a saved game. Shared by the scripts that play the game."""

import json
import os
import sys


class game_run:
    """orderly_end False leaves the last line unchecked; report shows the
    last `tail` lines of the output."""

    def __init__(self, work, orderly_end=True, tail=8):
        self.fail = []
        self.tail = tail
        status = open(os.path.join(work, "status")).read().strip()
        if status != "0":
            self.fail.append("exit status %s" % status)
        self.lines = [l for l in open(os.path.join(work, "err")).read().splitlines() if l.strip()]
        if orderly_end and (not self.lines or self.lines[-1] != "EXITING WITH VERIFIED SESSION"):
            self.fail.append("last line %r" % (self.lines[-1] if self.lines else None))

    def report(self):
        """Prints the failures and the end of the engine's output; exits 1."""
        print("FAIL: " + "; ".join(self.fail))
        print("last lines of the engine's output:\n  " + "\n  ".join(self.lines[-self.tail:]))
        sys.exit(1)


def hero_position(save_path):
    """(x, y) of the hero, the object of type tarnwick_playable, in a saved
    game; None when the file or the hero is missing. The save is read as
    the JSON it is (the hero's node holds his checkpoint copy, a node of
    the same type, inside it)."""
    if not os.path.exists(save_path):
        return None
    try:
        doc = json.load(open(save_path))
    except ValueError:
        return None
    for node in doc.get("character", []):
        if isinstance(node, dict) and node.get("type") == "tarnwick_playable":
            return (node["x"], node["y"])
    return None
