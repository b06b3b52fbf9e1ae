#!/usr/bin/env python3
"""scripts/check_layers.py beside a build folder inside the repository, whatever
its name: a folder that holds CMake's cache (CMakeCache.txt) is no code of the
repository, in a git checkout and in a plain copy alike; a build folder without
its cache is left out when named with --build; any other folder with code that
the layer table does not list is still an error.

  python3 scripts/tests/check_layers_build_test.py
"""
import contextlib
import io
import os
import shutil
import subprocess
import tempfile
import unittest
import unittest.mock

from script_support import load_script

check_layers = load_script("check_layers")

LAYERS = "base: core\n"
LIMIT_SECONDS = 300  # for git's start: a hang
SOURCES = {"core/a.cpp": '#include "core/a.h"\n', "core/a.h": "#pragma once\n"}
# What CMake leaves in a build folder: its cache, the compiler's probe and a unity batch.
BUILD = {"CMakeCache.txt": "CMAKE_HOME_DIRECTORY:INTERNAL=x\n",
         "CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp": "int main() {}\n",
         "core/CMakeFiles/core.dir/Unity/unity_0_cxx.cxx": '#include "/x/core/a.cpp"\n'}


def run(root, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), unittest.mock.patch("sys.argv", ["check_layers.py", root, *args]):
        code = check_layers.main()
    return code, out.getvalue()


def tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


class BuildFolder(unittest.TestCase):
    def repository(self, with_git, build_files, name="out"):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        tree(root, {"layers.txt": LAYERS, **SOURCES})
        tree(os.path.join(root, name), build_files)
        if with_git:
            if shutil.which("git") is None:
                self.skipTest("git absent")
            subprocess.run(["git", "init", "-q", root], check=True, timeout=LIMIT_SECONDS)
        return root

    def test_a_folder_with_cmakes_cache_is_left_out_whatever_its_name(self):
        for with_git in (True, False):
            with self.subTest("git checkout" if with_git else "plain copy"):
                root = self.repository(with_git, BUILD)
                code, out = run(root)
                self.assertEqual(code, 0, out)

    def test_a_build_folder_without_its_cache_is_left_out_when_named(self):
        without_cache = {p: t for p, t in BUILD.items() if p != "CMakeCache.txt"}
        for with_git in (True, False):
            with self.subTest("git checkout" if with_git else "plain copy"):
                root = self.repository(with_git, without_cache)
                code, out = run(root)
                self.assertEqual(code, 1, out)
                self.assertIn("out/: a top folder with code that layers.txt does not list", out)
                code, out = run(root, "--build", os.path.join(root, "out"))
                self.assertEqual(code, 0, out)

    def test_a_folder_of_code_is_still_checked(self):
        for with_git in (True, False):
            with self.subTest("git checkout" if with_git else "plain copy"):
                root = self.repository(with_git, {"b.cpp": "int b;\n"}, name="extra")
                code, out = run(root, "--build", os.path.join(root, "out"))
                self.assertEqual(code, 1, out)
                self.assertIn("extra/: a top folder with code that layers.txt does not list", out)


if __name__ == "__main__":
    unittest.main()
