#!/usr/bin/env python3
"""The include check of the layers (cmake/check_layers.py), on a small map of its own."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "check_layers.py")

# base <- ui <- feature_a <- app; feature_b uses only base.
MAP = ("lib_base\tcore/async;core/utils\t\n"
       "lib_ui\tcore/ui\tlib_base\n"
       "lib_a\tfeatures/a\tlib_base;lib_ui\n"
       "lib_b\tfeatures/b\tlib_base\n"
       "lib_app\tapp\tlib_a;lib_b;lib_base\n")


class CheckLayersTest(unittest.TestCase):
    def run_check(self, library, text):
        with tempfile.TemporaryDirectory() as folder:
            map_path = os.path.join(folder, "layers.map")
            with open(map_path, "w", encoding="utf-8") as f:
                f.write(MAP)
            source = os.path.join(folder, "probe.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            stamp = os.path.join(folder, "probe.checked")
            done = subprocess.run([sys.executable, CHECK, map_path, library, stamp, source],
                                  capture_output=True, text=True)
            return done.returncode, done.stderr, os.path.exists(stamp)

    def test_declared_and_foreign_includes_pass(self):
        cases = [
            ("lib_a", '#include "features/a/own.h"\n'),
            ("lib_a", '#include "core/ui/view.h"\n#include "core/async/clock.h"\n'),
            ("lib_app", '#include "features/b/thing.h"  // a comment\n'),
            # Not under any library's folder: generated files, Qt, the standard library.
            ("lib_b", '#include "vemba_build_settings.inc"\n#include <QWidget>\n#include "moc_probe.cpp"\n'),
            # Only include lines count, not text that mentions an include.
            ("lib_base", '// see #include "app/main.h"\nconst char* s = "#include \\"app/main.h\\"";\n'),
        ]
        for library, text in cases:
            with self.subTest(library=library, text=text):
                code, errors, stamped = self.run_check(library, text)
                self.assertEqual((code, errors), (0, ""))
                self.assertTrue(stamped)

    def test_an_include_across_an_undeclared_edge_fails_and_names_it(self):
        cases = [
            # A feature reaching up into the app.
            ("lib_a", '#include "app/shell.h"\n', 1, "app/shell.h", "lib_app"),
            # One feature including another it does not declare.
            ("lib_b", '\n#include "features/a/screen.h"\n', 2, "features/a/screen.h", "lib_a"),
            # Core reaching up, and an edge that exists only through another library.
            ("lib_base", '#include "core/ui/view.h"\n', 1, "core/ui/view.h", "lib_ui"),
            ("lib_b", '  # include "core/ui/view.h"\n', 1, "core/ui/view.h", "lib_ui"),
        ]
        for library, text, line, included, owner in cases:
            with self.subTest(library=library, included=included):
                code, errors, stamped = self.run_check(library, text)
                self.assertEqual(code, 1)
                self.assertFalse(stamped)
                self.assertIn(f'probe.cpp:{line}: error: includes "{included}" of {owner}, '
                              f"but {library} does not declare {owner}", errors)


if __name__ == "__main__":
    unittest.main()
