#!/usr/bin/env python3
"""The layer check: names each include the table does not allow, and refuses
a table with a cycle."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def test_downward_and_own_includes_pass(self):
        root = self.tree({
            "core/a.hpp": '#include <vector>\n#include "core/b.hpp"\n',
            "formula/f.cpp": '#include "values/variant.hpp"\n#include "core/a.hpp"\n#include "formula/f.hpp"\n',
            "app/main.cpp": '#include "testing/unit_test.hpp"\n#include "core/a.hpp"\n',
        })
        self.assertEqual(check_layers.check(root), [])

    def test_upward_include_is_named_with_file_and_line(self):
        root = self.tree({"values/variant.cpp": '// x\n#include "values/variant.hpp"\n  #  include "formula/formula.hpp"\n'})
        errors = check_layers.check(root)
        self.assertEqual(len(errors), 1)
        self.assertIn("values/variant.cpp:3: values includes \"formula/formula.hpp\"", errors[0])

    def test_unknown_folders_fail(self):
        root = self.tree({"core/a.cpp": '#include "extras/x.hpp"\n', "extras/x.hpp": ""})
        errors = check_layers.check(root)
        self.assertEqual(len(errors), 2)
        self.assertTrue(any("folder not in the layer table" in e for e in errors))
        self.assertTrue(any("unknown folder" in e for e in errors))

    def test_table_cycle_is_refused(self):
        self.assertEqual(check_layers.find_cycle({"a": ["b"], "b": ["c"], "c": ["a"]}), ["a", "b", "c", "a"])
        self.assertIsNone(check_layers.find_cycle(check_layers.LAYERS))

    def test_main_reports_failure(self):
        root = self.tree({"core/a.cpp": '#include "app/main.hpp"\n'})
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            sys.argv = ["check_layers.py", root]
            self.assertEqual(check_layers.main(), 1)
        self.assertIn("1 include(s) break the layering", out.getvalue())


if __name__ == "__main__":
    unittest.main()
