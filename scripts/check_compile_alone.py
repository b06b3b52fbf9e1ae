#!/usr/bin/env python3
"""Every source file of a unity build compiles alone, as a plain build compiles it.

A unity build (the CI trees: PELTRIX_LEAN_BUILD) compiles the files of a target
together, one after another in one translation unit, so a file can lean on what
an earlier file of its batch declares or includes (a namespace alias, a helper,
a header) and still build there, while a plain build of the same tree fails.
Compiling each of the tree's 440 files alone costs about 12 CPU-minutes, so the
check compiles alone (-fsyntax-only, with its target's flags) only the files
that may have lost the ability since a recorded commit at which every file was
compiled alone (scripts/compile_alone_base.txt):

  - a source file that changed since that commit (or is new);
  - a source file whose includes, followed through the project's headers, reach
    a header that changed since that commit and lost an include that the file
    no longer reaches by another way, or lost a name of its namespace scope
    (not a member or a local of a class or function) that the file or one of
    its project headers still names while another file of its batch names it
    too, where a declaration could come from (names as words, outside comments
    and literals: an operator a header lost is not seen).

A file that neither changed nor lost anything its translation unit held still
compiles alone as it did at that commit. Without the recorded commit (a shallow
clone) every file is compiled alone. A batch of one file and a tree that is not
a unity build are compiled alone by the build itself.

    scripts/check_compile_alone.py BUILD_DIR [--jobs N] [--all] [--record] [--explain]

--all compiles every file of a batch alone; --record then (or after the usual
choice) writes the current commit into scripts/compile_alone_base.txt when every
file compiled (a working tree without changes to code: the commit is what was
compiled); --explain names why each file was chosen. Exits 1 when a file does
not compile alone, printing the compiler's first lines for it. When the files
changed since the recorded commit grow many (a compile alone costs 1.5 to 2 CPU
seconds), --record moves the record forward, compiling only those.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import repo_files  # noqa: E402  (beside this script)

ROOT = os.path.normpath(os.path.join(HERE, ".."))
BASE_FILE = os.path.join("scripts", "compile_alone_base.txt")
SOURCE = (".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
WORD = re.compile(r"[A-Za-z_]\w*")
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
KEYWORDS = set("""alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t class concept
const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default delete do double
dynamic_cast else enum explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not nullptr operator or private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while define include pragma once ifdef ifndef endif
elif undef""".split())
ERROR_LINES = 25  # the compiler's first lines shown for a file that does not compile alone
# A file's syntax-only compile takes 1 to 3 s (up to 10 at a load of twice the cores): a compile still running
# after five minutes hangs.
COMPILE_LIMIT_SECONDS = 300


def git(*args, check=True):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True, check=check)


def words(text):
    """The identifiers of a file's code (comments and literals left out), not the language's keywords."""
    return set(WORD.findall(COMMENT_OR_LITERAL.sub(" ", text))) - KEYWORDS


# The text since the last statement or block before a "{" that opens a block whose names belong to the
# enclosing namespace: a namespace, a linkage block, an unscoped enumeration (its enumerators).
NAMESPACE_LIKE = re.compile(r"(\bnamespace\b[^;{}]*|\bextern\s*|\benum\b(?!\s+(?:class|struct)\b)[^;{}]*)$")


def namespace_words(text):
    """The identifiers of a file's code that stand at namespace scope: outside the bodies of classes,
    functions and initializers (their members and locals no other file could declare for it)."""
    code = COMMENT_OR_LITERAL.sub(" ", text)
    kept, open_blocks, start = [], [], 0
    for m in re.finditer(r"[{}]", code):
        if all(open_blocks):
            kept.append(code[start:m.start()])
        if m.group() == "{":
            head = code[max(code.rfind(";", 0, m.start()), code.rfind("}", 0, m.start()),
                            code.rfind("{", 0, m.start())) + 1:m.start()]
            open_blocks.append(bool(NAMESPACE_LIKE.search(head.rstrip())))
        elif open_blocks:
            open_blocks.pop()
        start = m.end()
    if all(open_blocks):
        kept.append(code[start:])
    return set(WORD.findall(" ".join(kept))) - KEYWORDS


def includes(text):
    return INCLUDE.findall(text)


# --- the unity batches of a build ------------------------------------------------------------------------


def unity_batches(build):
    """{unity file: [source files, repository paths, in their order]} of the build's unity targets."""
    batches = {}
    for d, _, names in os.walk(build):
        if os.path.basename(d) != "Unity":
            continue
        for n in names:
            if n.startswith("unity_") and n.endswith(SOURCE):
                path = os.path.join(d, n)
                with open(path, encoding="utf-8") as f:
                    sources = [os.path.relpath(s, ROOT).replace(os.sep, "/") for s in UNITY_INCLUDE.findall(f.read())]
                batches[os.path.realpath(path)] = sources
    return batches


def compile_commands(build, batches):
    """{source: (directory, argument list)} compiling each source of a batch of two or more alone, syntax only."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = {os.path.realpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    commands = {}
    for unity, sources in batches.items():
        entry = entries.get(unity)
        if entry is None or len(sources) < 2:
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        kept, skip = [], False
        for a in args:
            if skip:
                skip = False
            elif a == "-o":
                skip = True
            elif a != "-c" and os.path.realpath(os.path.join(entry["directory"], a)) != unity:
                kept.append(a)
        for s in sources:
            commands[s] = (entry["directory"], kept + ["-fsyntax-only", os.path.join(ROOT, s)])
    return commands


# --- what changed since the recorded commit ----------------------------------------------------------------


def recorded_base():
    """The recorded commit, or None when the file or the commit is not there (a shallow clone)."""
    try:
        with open(os.path.join(ROOT, BASE_FILE), encoding="utf-8") as f:
            lines = [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return None
    if not lines or git("cat-file", "-e", lines[0] + "^{commit}", check=False).returncode != 0:
        return None
    return lines[0]


def changed_since(base):
    """The repository's code files that differ from `base` in the working tree (new ones included)."""
    tracked = git("diff", "--name-only", "--no-renames", base, "--").stdout.split()
    untracked = git("ls-files", "--others", "--exclude-standard").stdout.split()
    build_dirs = repo_files.build_folders(ROOT, untracked)
    return {p for p in tracked + untracked
            if p.endswith(repo_files.CODE) and not repo_files.under_any(p, build_dirs)}


def code_changes():
    """The working tree's changed and new code files, build folders left out."""
    paths = [line[3:] for line in git("status", "--porcelain", "--untracked-files=all").stdout.splitlines()]
    builds = repo_files.build_folders(ROOT, paths)
    return [p for p in paths if p.endswith(repo_files.CODE) and not repo_files.under_any(p, builds)]


def base_text(base, path):
    r = git("show", f"{base}:{path}", check=False)
    return r.stdout if r.returncode == 0 else ""


def read(path):
    try:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def exists(path):
    return os.path.isfile(os.path.join(ROOT, path))


class IncludeGraph:
    """The includes of the repository's files, each resolved as the compiler does with the repository as an
    include folder: a project header by its path, anything else (the system's) by the name written."""

    def __init__(self, text, is_file):
        self.text, self.is_file = text, is_file  # path -> text, path -> whether it is a file of the tree
        self._edges = {}

    def edges(self, path):
        if path not in self._edges:
            out = []
            for quote, name in includes(self.text(path)):
                here = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
                top = os.path.normpath(name).replace(os.sep, "/")
                if quote == '"' and self.is_file(here):
                    out.append(here)
                elif self.is_file(top):
                    out.append(top)
                else:
                    out.append("<" + name + ">")
            self._edges[path] = out
        return self._edges[path]

    def closure(self, path):
        """The project headers and the system headers (by name) that `path` reaches."""
        seen, stack = set(), [path]
        while stack:
            for e in self.edges(stack.pop()):
                if e not in seen:
                    seen.add(e)
                    if not e.startswith("<"):
                        stack.append(e)
        return seen


def chosen(batches, changed, old_text, text=read, is_file=exists):
    """{source: why} of the sources of `batches` (lists of the sources compiled together) to compile alone:
    `changed` the code files changed since the recorded commit, `old_text` a changed file's text at that
    commit ("" for a new one), `text` and `is_file` the tree's now."""
    why = {s: "changed" for batch in batches for s in batch if s in changed}
    headers = {h for h in changed if not h.endswith(SOURCE)}
    if not headers:
        return why
    old = {h: old_text(h) for h in headers}
    now = IncludeGraph(text, is_file)
    then = IncludeGraph(lambda p: old[p] if p in old else text(p), lambda p: is_file(p) or bool(old.get(p)))
    lost_names = {h: namespace_words(old[h]) - namespace_words(text(h)) for h in headers}
    word_cache = {}

    def words_of(paths):
        for p in paths:
            if p not in word_cache:
                word_cache[p] = words(text(p)) if not p.startswith("<") else set()
        return set().union(*(word_cache[p] for p in paths))

    for batch in batches:
        reach = {s: now.closure(s) for s in batch}
        for s in batch:
            if s in why:
                continue
            before = then.closure(s)
            lost = sorted(before - reach[s])
            if lost:
                why[s] = "no longer reaches " + ", ".join(lost[:3]) + (" ..." if len(lost) > 3 else "")
                continue
            gone = set().union(*(lost_names[h] for h in headers & before))
            if not gone:
                continue
            # A lost name matters where the file or its headers name it and another file of the batch, or a
            # header only those reach, names it too (where a declaration of it could come from).
            others = [o for o in batch if o != s]
            beside = set(others).union(*(reach[o] for o in others)) - reach[s] - {s}
            risky = sorted(gone & words_of([s, *reach[s]]) & words_of(sorted(beside)))
            if risky:
                why[s] = "its headers no longer name " + ", ".join(risky[:3]) + (" ..." if len(risky) > 3 else "")
    return why


# --- compiling --------------------------------------------------------------------------------------------


def compile_alone(directory, args):
    """The compiler's exit code and output (a compile past its limit counts as failed)."""
    try:
        r = subprocess.run(args, cwd=directory, capture_output=True, text=True, errors="replace",
                           timeout=COMPILE_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        return 1, f"the compile did not end within {COMPILE_LIMIT_SECONDS} s: {shlex.join(args)}"
    return r.returncode, r.stdout + r.stderr


def record(build_commit):
    with open(os.path.join(ROOT, BASE_FILE), "w", encoding="utf-8") as f:
        f.write("# The commit at which every source file of the tree compiled alone: the files changed since\n"
                "# are compiled alone by scripts/check_compile_alone.py (scripts/test.sh). Written by\n"
                "# scripts/check_compile_alone.py BUILD_DIR --record.\n"
                f"{build_commit}\n")


def main():
    ap = argparse.ArgumentParser(usage="scripts/check_compile_alone.py BUILD_DIR [--jobs N] [--all] [--record] "
                                       "[--explain]", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--all", action="store_true", help="compile every file of a batch alone")
    ap.add_argument("--record", action="store_true", help="record the commit when every chosen file compiles")
    ap.add_argument("--explain", action="store_true", help="name why each file was chosen")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    batches = unity_batches(build)
    commands = compile_commands(build, batches) if batches else {}
    if not commands:
        print("check_compile_alone: no unity batch of two files or more in the build: every file is compiled "
              "alone by the build itself")
        return 0
    base = None if args.all else recorded_base()
    head = git("rev-parse", "HEAD").stdout.strip()
    if args.record and code_changes():
        print("check_compile_alone: the working tree holds changes to code: commit them before --record")
        return 2
    if base is None:
        why = {s: "every file" for s in commands}
        scope = ("every file (--all)" if args.all else
                 f"every file ({BASE_FILE} names no commit of this clone)")
    else:
        alone = [[s for s in batch if s in commands] for batch in batches.values()]
        why = chosen(alone, changed_since(base), lambda p: base_text(base, p))
        scope = (f"the files changed since {base[:12]} and those whose headers lost an include or a name "
                 "they use")
    if args.explain:
        for s in sorted(why):
            print(f"  {s}: {why[s]}")
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for s, (code, out) in zip(sorted(why), pool.map(lambda s: compile_alone(*commands[s]), sorted(why))):
            if code != 0:
                failures.append(s)
                print(f"{s}: does not compile alone (it compiles only beside the other files of its unity batch):")
                print("\n".join("    " + line for line in out.splitlines()[:ERROR_LINES]), flush=True)
    if failures:
        print(f"check_compile_alone: {len(failures)} of {len(why)} files do not compile alone "
              f"({len(commands)} files in unity batches; {scope}): a plain build of the tree fails")
        return 1
    print(f"check_compile_alone: {len(why)} of {len(commands)} files compiled alone, each compiles ({scope})")
    if args.record:
        if code_changes() or git("rev-parse", "HEAD").stdout.strip() != head:
            print("check_compile_alone: the tree changed while it was compiled: nothing recorded")
            return 2
        record(head)
        print(f"check_compile_alone: {head} recorded in {BASE_FILE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
