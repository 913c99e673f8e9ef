#!/usr/bin/env python3
"""The layer check: names each include the table does not allow and each
listed link that no include uses, and refuses a table with a cycle."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402

# A small graph with a fork: low <- {left, right} <- top, and a planned folder.
TABLE = {"low": [], "left": ["low"], "right": ["low"], "top": ["left", "right"], "later": ["top"]}
PLANNED = {"later"}

# A tree that matches TABLE exactly: every link used, nothing else included.
GOOD = {
    "low/a.hpp": '#include <vector>\n#include "low/b.hpp"\n',
    "left/l.cpp": '#include "left/l.hpp"\n#include "low/a.hpp"\n',
    "right/r.cpp": '#include "low/a.hpp"\n',
    "top/t.cpp": '#include "left/l.hpp"\n#include "right/r.hpp"\n#include "low/a.hpp"\n',
}


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def check(self, changes):
        files = dict(GOOD)
        files.update(changes)
        return check_layers.check(self.tree(files), TABLE, PLANNED)

    def test_listed_own_and_transitive_includes_pass(self):
        self.assertEqual(self.check({}), [])

    def test_disallowed_includes_are_named_with_file_and_line(self):
        cases = [
            ("low/c.cpp", '// x\n  #  include "top/t.hpp"\n', 'low/c.cpp:2: low includes "top/t.hpp"'),
            ("left/s.cpp", '#include "right/r.hpp"\n', 'left/s.cpp:1: left includes "right/r.hpp"'),
            ("top/u.cpp", '#include "extras/x.hpp"\n', "(extras: unknown folder)"),
            # The angle form of a project file is checked as the quoted one.
            ("low/d.cpp", "#include <top/t.cpp>\n", "low/d.cpp:1: low includes <top/t.cpp>"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                errors = self.check({path: text})
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(expected, errors[0])

    def test_system_headers_sharing_a_folder_name_pass(self):
        # <left/missing.h> names no file of the tree, so it is a system header.
        self.assertEqual(self.check({"low/e.cpp": "#include <left/missing.h>\n#include <sys/stat.h>\n"}), [])

    def test_a_listed_link_no_include_uses_fails(self):
        errors = self.check({"top/t.cpp": '#include "left/l.hpp"\n'})
        self.assertEqual(errors, ["check_layers.py: table: top lists right, but no include of top uses it"])

    def test_planned_folders(self):
        # Unbuilt, a planned folder's links are not checked; built, it must be unmarked.
        self.assertEqual(self.check({}), [])
        errors = self.check({"later/x.cpp": '#include "top/t.hpp"\n'})
        self.assertEqual(len(errors), 1, errors)
        self.assertIn("folder exists but the table marks it planned", errors[0])

    def test_unknown_folder_in_the_tree_fails(self):
        errors = self.check({"extras/x.hpp": ""})
        self.assertEqual(len(errors), 1, errors)
        self.assertIn("folder not in the layer table", errors[0])

    def test_bad_tables_are_refused(self):
        self.assertEqual(check_layers.find_cycle({"a": ["b"], "b": ["c"], "c": ["a"]}), ["a", "b", "c", "a"])
        root = self.tree(GOOD)
        self.assertIn("table: cycle", check_layers.check(root, {"a": ["b"], "b": ["a"]}, set())[0])
        self.assertIn("unknown folder 'z'", check_layers.check(root, {"a": ["z"]}, set())[0])

    def test_the_real_table_is_a_sound_graph(self):
        self.assertEqual(check_layers.table_errors(check_layers.LAYERS, check_layers.PLANNED), [])

    def test_the_documented_table_must_match(self):
        doc = "| folder | includes directly |\n|---|---|\n| low | – |\n| left | low |\n| right | low |\n"
        doc += "| top | left, right |\n| *later* | top |\n"
        self.assertEqual(check_layers.document_errors(doc, TABLE, PLANNED), [])
        for wrong in [doc.replace("| top | left, right |", "| top | left |"), doc.replace("*later*", "later"),
                      doc.replace("| right | low |\n", "")]:
            with self.subTest(wrong=wrong):
                self.assertEqual(len(check_layers.document_errors(wrong, TABLE, PLANNED)), 1)

    def test_main_reports_failure(self):
        root = self.tree({"core/a.cpp": '#include "app/main.hpp"\n'})
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            sys.argv = ["check_layers.py", root]
            self.assertEqual(check_layers.main(), 1)
        self.assertIn("1 error(s) in the layering", out.getvalue())


if __name__ == "__main__":
    unittest.main()
