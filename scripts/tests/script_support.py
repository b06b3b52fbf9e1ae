"""What the tests of the checks of scripts/ share: a check script loaded as a
module, and scripts/check_layers.py run on a small repository of a test's own
(no git: the files of the folder).
"""
import contextlib
import importlib
import io
import os
import sys
import tempfile
import unittest.mock

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def load_script(name):
    """scripts/<name>.py as a module."""
    scripts = os.path.join(ROOT, "scripts")
    if scripts not in sys.path:
        sys.path.insert(0, scripts)
    return importlib.import_module(name)


def check_layers_on(check_layers, layers, files):
    """check_layers.main on a repository of layers.txt `layers` and `files` (path: text): its exit code and output."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {"layers.txt": layers, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out), unittest.mock.patch("sys.argv", ["check_layers.py", root]):
            code = check_layers.main()
        return code, out.getvalue()
