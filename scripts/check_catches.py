#!/usr/bin/env python3
"""The failure-policy check: only the guard catches every failure.

A handler that catches every failure (`catch (...)`, `catch (const std::exception&)`,
`catch (std::exception&)` with or without a name) decides what a failure means: that is
the guard's to decide (ui/failure.h: ignoreFailure, handleFailure, valueOr, runStep), so
that a programming error is never swallowed nor relabelled as an expected failure.
Allowed outside the guard:
  - the outermost frame of a program: runProgram (ui/program.cpp), a program's main()
    (a file whose name ends in main.cpp), and the UI-script runner (ui/script.cpp),
    which reports the failure of a script line as the script's failure;
  - a handler that does not decide: it cleans up and rethrows (`throw;`), or hands the
    failure on to another thread or frame (`std::current_exception()`).
Production code only: the folders of layers.txt, without their tests/.

  scripts/check_catches.py [REPOSITORY]     exit code 0 when no other broad handler stands
"""
import os
import re
import subprocess
import sys

CODE = (".h", ".hpp", ".cc", ".cpp", ".cxx", ".inl", ".ipp")
GUARD = ("ui/failure.h", "ui/failure.cpp")
OUTERMOST = ("ui/program.cpp", "ui/script.cpp")
BROAD = re.compile(r"\bcatch\s*\(\s*(?:\.\.\.|(?:const\s+)?std::exception\s*&\s*\w*|std::exception\s+const\s*&\s*\w*)\s*\)")
HANDS_ON = re.compile(r"\bthrow\s*;|\bstd::current_exception\s*\(")


def layer_folders(root):
    folders = []
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([a-z]+):(.*)$", line.strip())
            if m:
                folders += m.group(2).split()
    return folders


def code_files(root, folders):
    out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    for p in out:
        top = p.split("/", 1)[0]
        if top in folders and p.endswith(CODE) and "/tests/" not in p and os.path.isfile(os.path.join(root, p)):
            yield p


def strip_comments_and_strings(text):
    """The text with comments, string and character literals blanked (lengths and lines kept)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def handler_body(text, start):
    """The text of the handler's block that follows position start (the end of its catch clause)."""
    open_at = text.find("{", start)
    if open_at < 0:
        return ""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
    return text[open_at + 1:]


def broad_handlers(path, text):
    """(line, clause) of each broad handler of one file that decides what a failure means."""
    if path in GUARD or path in OUTERMOST or os.path.basename(path).endswith("main.cpp"):
        return []
    code = strip_comments_and_strings(text)
    found = []
    for m in BROAD.finditer(code):
        if HANDS_ON.search(handler_body(code, m.end())):
            continue
        found.append((code.count("\n", 0, m.start()) + 1, text[m.start():m.end()]))
    return found


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print("usage: python3 scripts/check_catches.py [REPOSITORY]\n")
        print(__doc__)
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    for path in code_files(root, layer_folders(root)):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            faults += [(path, line, clause) for line, clause in broad_handlers(path, f.read())]
    for path, line, clause in faults:
        print(f"{path}:{line}: {clause}: a failure is the guard's to decide (ui/failure.h: ignoreFailure, "
              "handleFailure), or catch the failure's own type")
    if faults:
        print(f"check_catches: {len(faults)} broad handler(s) outside the guard and the programs' outermost frames")
        return 1
    print("check_catches: only the guard and the programs' outermost frames catch every failure")
    return 0


if __name__ == "__main__":
    sys.exit(main())
