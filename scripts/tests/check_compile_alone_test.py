#!/usr/bin/env python3
"""The choice of scripts/check_compile_alone.py, on small trees of its own: a
changed source file is compiled alone; an unchanged one only where a header it
reaches lost an include it no longer reaches by another way, or lost a name of
its namespace (not a member or a local of a class or function there) that it or
one of its headers names while another file of its batch names it too; and the
compile itself, on a real pair of files, fails a file that leans on its
neighbour.

  python3 scripts/tests/check_compile_alone_test.py
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from script_support import load_script

check = load_script("check_compile_alone")

# The tree at the recorded commit: two headers, a source per header and one that uses a name of its neighbour.
BEFORE = {
    "lib/paths.h": "#pragma once\n#include <filesystem>\n#include <string>\nnamespace fs = std::filesystem;\n"
                   "std::string home();\n",
    "lib/values.h": "#pragma once\n#include <vector>\nstd::vector<double> values();\n",
    "lib/both.h": '#pragma once\n#include "lib/values.h"\n#include <filesystem>\n',
    "lib/paths.cpp": '#include "lib/paths.h"\nstd::string home() { return fs::path("/").string(); }\n',
    "lib/values.cpp": '#include "lib/values.h"\nstd::vector<double> values() { return {1.0}; }\n',
    "lib/reader.cpp": '#include "lib/paths.h"\nint size() { return static_cast<int>(home().size()); }\n',
    "lib/walker.cpp": '#include "lib/both.h"\n#include "lib/paths.h"\nbool there() { return fs::exists("/"); }\n',
}
LIMIT_SECONDS = 300  # for a compile of a few lines: past it, a hang
BATCH = ["lib/paths.cpp", "lib/reader.cpp", "lib/values.cpp", "lib/walker.cpp"]


def choice(changes, batch=BATCH, before=BEFORE):
    """{source: why} for the tree `before` changed by `changes` (path: new text, None for a removed file)."""
    now = {**before, **changes}
    now = {p: t for p, t in now.items() if t is not None}
    changed = {p for p in changes}
    return check.chosen([batch], changed, lambda p: before.get(p, ""), lambda p: now.get(p, ""), lambda p: p in now)


class Choice(unittest.TestCase):
    def test_nothing_changed_compiles_nothing(self):
        self.assertEqual(choice({}), {})

    def test_a_changed_or_new_source_is_compiled_alone(self):
        why = choice({"lib/values.cpp": BEFORE["lib/values.cpp"] + "int more() { return 2; }\n",
                      "lib/extra.cpp": '#include "lib/values.h"\n'}, batch=BATCH + ["lib/extra.cpp"])
        self.assertEqual(why, {"lib/values.cpp": "changed", "lib/extra.cpp": "changed"})

    def test_a_header_that_only_gains_leaves_its_users_alone(self):
        self.assertEqual(choice({"lib/paths.h": BEFORE["lib/paths.h"] + "int count();\n"}), {})

    def test_a_lost_include_chooses_the_files_that_no_longer_reach_it(self):
        # paths.h no longer includes <filesystem>: walker.cpp still reaches it through both.h.
        why = choice({"lib/paths.h": BEFORE["lib/paths.h"].replace("#include <filesystem>\n", "")})
        self.assertEqual(set(why), {"lib/paths.cpp", "lib/reader.cpp"})
        self.assertIn("<filesystem>", why["lib/reader.cpp"])

    def test_a_lost_name_chooses_its_users_where_another_file_of_the_batch_names_it(self):
        # The alias leaves paths.h and moves into paths.cpp: reader.cpp does not name it, walker.cpp does
        # (and would now compile only after paths.cpp in the batch).
        why = choice({"lib/paths.h": BEFORE["lib/paths.h"].replace("namespace fs = std::filesystem;\n", ""),
                      "lib/paths.cpp": "namespace fs = std::filesystem;\n" + BEFORE["lib/paths.cpp"]})
        self.assertEqual(why["lib/walker.cpp"].split()[-1], "fs")
        self.assertNotIn("lib/reader.cpp", why)
        # Alone in its batch, nothing could declare it for walker.cpp but walker.cpp itself.
        alone = choice({"lib/paths.h": BEFORE["lib/paths.h"].replace("namespace fs = std::filesystem;\n", "")},
                       batch=["lib/walker.cpp"])
        self.assertEqual(alone, {})

    def test_a_lost_member_chooses_nothing_a_lost_enumerator_its_users(self):
        # A member or a local of a header no other file can declare for its users; an enumerator of an
        # unscoped enumeration stands in the namespace, where another file of the batch may declare the name.
        paths = BEFORE["lib/paths.h"] + "struct Holder { int text_; };\nenum Side { Left };\n"
        before = {**BEFORE, "lib/paths.h": paths,
                  "lib/values.cpp": BEFORE["lib/values.cpp"] + "int text_ = 0, Left = 1;\n",
                  "lib/reader.cpp": BEFORE["lib/reader.cpp"] + "int both(Holder h) { return h.text_ + Left; }\n"}
        self.assertEqual(choice({"lib/paths.h": paths.replace("text_", "value_")}, before=before), {})
        why = choice({"lib/paths.h": paths.replace("enum Side { Left };\n", "")}, before=before)
        self.assertEqual(why["lib/reader.cpp"].split()[-1], "Left")

    def test_a_name_left_in_a_comment_is_lost(self):
        why = choice({"lib/paths.h": BEFORE["lib/paths.h"].replace("namespace fs = std::filesystem;",
                                                                  "// namespace fs = std::filesystem;")})
        self.assertIn("lib/walker.cpp", why)


class Compile(unittest.TestCase):
    """A unity batch of two files compiled alone each: the one that uses its neighbour's alias fails."""

    def test_a_file_that_leans_on_its_neighbour_does_not_compile_alone(self):
        compiler = shutil.which("c++")
        if compiler is None:
            self.skipTest("no C++ compiler")
        with tempfile.TemporaryDirectory() as d:
            sources = {"first.cpp": "#include <filesystem>\nnamespace fs = std::filesystem;\n"
                                    "bool a() { return fs::exists(\"/\"); }\n",
                       "second.cpp": "bool b() { return fs::exists(\"/\"); }\n"}
            for name, text in sources.items():
                with open(os.path.join(d, name), "w", encoding="utf-8") as f:
                    f.write(text)
            unity = os.path.join(d, "unity.cxx")
            with open(unity, "w", encoding="utf-8") as f:
                f.write("".join(f'#include "{os.path.join(d, n)}"\n' for n in sources))
            unity_compile = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", unity], timeout=LIMIT_SECONDS)
            self.assertEqual(unity_compile.returncode, 0)
            results = {n: check.compile_alone(d, [compiler, "-std=c++20", "-fsyntax-only", os.path.join(d, n)])
                       for n in sources}
            self.assertEqual(results["first.cpp"][0], 0, results["first.cpp"][1])
            self.assertNotEqual(results["second.cpp"][0], 0)
            self.assertIn("fs", results["second.cpp"][1])


if __name__ == "__main__":
    unittest.main()
