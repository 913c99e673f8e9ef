"""Reads what an end-to-end dialog run left: the engine's exit status and
output, and the variables of the "dialog_opener" object in its quick save.
Shared by the scripts whose level opens a dialog and saves afterwards."""

import glob
import os
import re

from game_run import game_run


class dialog_run(game_run):
    def __init__(self, work):
        game_run.__init__(self, work, orderly_end=False, tail=12)
        saves = glob.glob(os.path.join(work, "home", ".*", "save.cfg"))
        if not saves:
            self.fail.append("no save.cfg")
            self.report()
        text = open(saves[0]).read()
        node = re.search(r"\{[^{}]*\"type\"\s*:\s*\"dialog_opener\"[^{}]*(\{[^{}]*\}[^{}]*)*\}", text)
        if node is None:
            self.fail.append("no dialog_opener in the save")
            self.report()
        self.node = node.group(0)

    def var(self, name):
        m = re.search(r"\"%s\"\s*:\s*([^,}\s]+)" % name, self.node)
        return m.group(1) if m else None

    def finish(self, what):
        if self.fail:
            self.report()
        print(what + ": ok")
