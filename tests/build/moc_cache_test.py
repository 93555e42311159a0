#!/usr/bin/env python3
"""moc through its cache (cmake/moc_cache.py): what it gives back is what moc writes, and never stale.

    moc_cache_test.py MOC
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CACHE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "moc_cache.py")
MOC = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else "/usr/lib/qt6/libexec/moc"

HEADER = """#pragma once
#include <QObject>
#include "names.h"
class Probe : public QObject {
  Q_OBJECT
  Q_PROPERTY(int level READ level CONSTANT)
public:
  int level() const { return 1; }
signals:
  void PROBE_SIGNAL();
};
"""


class MocCacheTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.cache = os.path.join(self.root, "cache")
        self.checkout("one")

    def checkout(self, name):
        """A checkout with its build folder inside, as the presets lay them out."""
        source = os.path.join(self.root, name)
        os.makedirs(os.path.join(source, "src"), exist_ok=True)
        self.write(os.path.join(source, "src", "probe.h"), HEADER)
        self.write(os.path.join(source, "src", "names.h"), "#define PROBE_SIGNAL firstName\n")
        return source

    @staticmethod
    def write(path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def moc(self, source, build, cached):
        out_dir = os.path.join(build, "probe_autogen", "include")
        os.makedirs(out_dir, exist_ok=True)
        output = os.path.join(out_dir, "moc_probe.cpp")
        for stale in (output, output + ".d"):
            if os.path.exists(stale):
                os.unlink(stale)
        args = ["-I" + os.path.join(source, "src"), "-I/usr/include/x86_64-linux-gnu/qt6",
                "-I/usr/include/x86_64-linux-gnu/qt6/QtCore", "--output-dep-file", "-o", output,
                os.path.join(source, "src", "probe.h")]
        if cached:
            command = [sys.executable, CACHE, MOC, source, build, self.cache, "--"] + args
        else:
            command = [MOC] + args
        done = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(output, encoding="utf-8") as f:
            text = f.read()
        with open(output + ".d", encoding="utf-8") as f:
            deps = f.read()
        return text, deps

    def entries(self):
        return sum(len(files) for _, _, files in os.walk(self.cache))

    def test_a_kept_output_is_what_moc_writes_in_another_build_folder_and_checkout(self):
        one = os.path.join(self.root, "one")
        first = self.moc(one, os.path.join(one, "build", "ci"), cached=True)
        self.assertEqual(first, self.moc(one, os.path.join(one, "build", "ci"), cached=False))
        self.assertEqual(self.entries(), 1)
        # Another build folder at the same depth, then another checkout: taken from the cache, with their
        # own paths in the dependency file.
        for source, build in [(one, os.path.join(one, "build", "asan")),
                              (self.checkout("two"), os.path.join(self.root, "two", "build", "ci"))]:
            kept = self.moc(source, build, cached=True)
            self.assertEqual(self.entries(), 1, "a second entry means moc ran again")
            self.assertEqual(kept, self.moc(source, build, cached=False))
            self.assertIn(build, kept[1])
            self.assertNotIn("@BUILD@", kept[1] + kept[0])

    def test_a_change_to_any_file_moc_read_runs_it_again(self):
        one = os.path.join(self.root, "one")
        build = os.path.join(one, "build", "ci")
        before = self.moc(one, build, cached=True)
        self.assertIn("firstName", before[0])
        # Same header, an included file of the checkout changed: the signal's name comes from it.
        self.write(os.path.join(one, "src", "names.h"), "#define PROBE_SIGNAL secondName\n")
        after = self.moc(one, build, cached=True)
        self.assertEqual(after, self.moc(one, build, cached=False))
        self.assertIn("secondName", after[0])
        self.assertNotIn("firstName", after[0])
        self.assertEqual(self.entries(), 2)
        # And back: the first entry fits again.
        self.write(os.path.join(one, "src", "names.h"), "#define PROBE_SIGNAL firstName\n")
        self.assertEqual(self.moc(one, build, cached=True), before)
        self.assertEqual(self.entries(), 2)

    def test_a_build_folder_at_another_depth_does_not_share_the_relative_include(self):
        one = os.path.join(self.root, "one")
        self.moc(one, os.path.join(one, "build", "ci"), cached=True)
        deeper = os.path.join(one, "build", "nested", "ci")
        self.assertEqual(self.moc(one, deeper, cached=True), self.moc(one, deeper, cached=False))
        self.assertEqual(self.entries(), 2)

    def test_moc_errors_are_passed_on_and_not_kept(self):
        one = os.path.join(self.root, "one")
        self.write(os.path.join(one, "src", "probe.h"), "#include <QObject>\nclass Probe : public QObject {\n  Q_OBJECT\n  Q_PROPERTY(int)\n};\n")
        out = os.path.join(one, "build", "ci", "probe_autogen", "include")
        os.makedirs(out, exist_ok=True)
        done = subprocess.run([sys.executable, CACHE, MOC, one, os.path.join(one, "build", "ci"), self.cache, "--",
                               "--output-dep-file", "-o", os.path.join(out, "moc_probe.cpp"),
                               os.path.join(one, "src", "probe.h")], capture_output=True, text=True)
        self.assertNotEqual(done.returncode, 0)
        self.assertTrue(done.stderr)
        self.assertEqual(self.entries(), 0)


if __name__ == "__main__":
    unittest.main()
