"""Reads what an editor end-to-end run (tests/e2e/lib/editor_session.sh)
left in its scratch folder: the engine's exit status and output (as
game_run reads them), the files the run wrote there, its screens, and
"fault", where the driving noted what it could not do."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

import xwd_screen  # noqa: E402
from game_run import game_run  # noqa: E402


class editor_run(game_run):
    def __init__(self, work, tail=15):
        game_run.__init__(self, work, orderly_end=False, tail=tail)
        self.work = work
        fault = self.read("fault").strip()
        if fault:
            self.fail.append(fault.replace("\n", "; "))

    def read(self, name):
        """The text of a file of the scratch folder; "" when it is missing."""
        path = os.path.join(self.work, name)
        return open(path).read() if os.path.exists(path) else ""

    def screen(self, name):
        """The (red, green, blue) of a screen pixel of NAME.xwd, or None."""
        path = os.path.join(self.work, name + ".xwd")
        return xwd_screen.load(path) if os.path.exists(path) else None

    def finish(self, what):
        """Reports the failures and exits 1, or prints WHAT as passed."""
        if self.fail:
            self.report()
        print(what)
