"""Reads what an end-to-end dialog run left: the engine's exit status and
output, and the variables of the "dialog_opener" object in its quick save.
Shared by the scripts whose level opens a dialog and saves afterwards."""

import glob
import os
import re
import sys


class dialog_run:
    def __init__(self, work):
        self.fail = []
        status = open(os.path.join(work, "status")).read().strip()
        if status != "0":
            self.fail.append("exit status %s" % status)
        self.lines = [l for l in open(os.path.join(work, "err")).read().splitlines() if l.strip()]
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

    def report(self):
        print("FAIL: " + "; ".join(self.fail))
        print("last lines of the engine's output:\n  " + "\n  ".join(self.lines[-12:]))
        sys.exit(1)

    def finish(self, what):
        if self.fail:
            self.report()
        print(what + ": ok")
