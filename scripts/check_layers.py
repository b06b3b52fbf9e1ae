#!/usr/bin/env python3
"""The include check: no folder includes a folder above it.

The layer table (layers.txt at the top of the repository) lists the top
folders, lowest first. The code of a folder may include only its own folder
and the folders listed before it. Tests (any <folder>/tests/), tools/, bench/
and tests/, fuzz/ stand outside the order: they may include every listed folder,
tools/samplegen/, tests/ and their own folder (a tool its own tools/<name>/). A top folder that holds code and is neither
listed nor one of those is an error.

The steps (the folders of the layer "steps") reach the run record only through
one bridge per folder, <folder>/run_bridge.cpp and .h: no other product file
of a step folder includes common/run_state.h or a bridge, names RunState, or
calls run(), calculationBook(), calculationSheet(), resetRunState() or
frame::runGeometry() (the geometry as the record holds it), nor a helper of
the frame layer (common/, frame/) that reaches the record itself or through
another such helper (commonParameterFile(), which reads the record's program
folder, QuitSpreadsheet(), ...): the check reads those helpers' definitions.

The steps talk to the analyst only through the Talk of their inputs
(common/talk.h): no product file of a step folder, its bridge included,
calls showMessage(), msgBox(), endProgram(), failProgram(), QuitSpreadsheet(),
endRun(), stopRun() or withdrawRun(), or names ui::ProgramEnd or
ui::RunWithdrawn; only a bridge takes the run's talk (frame::runTalk()).

The steps keep no state of the process and reach none but through their
inputs: no file of a step folder, its bridge included, names StartState (what
lasts a run is the record's, a program's hook the driver's above the steps);
no file but a bridge calls frame::spreadsheetView(), ui::app() (nor
ui::notify() or ui::reportNotice(), which show through it) or
frame::programHooks(): the bridge reads them into the step's inputs.

  scripts/check_layers.py [REPOSITORY] [--build DIR]...
                                           exit code 0 when every include keeps the order,
                                           no step file outside the bridges reaches the record,
                                           no step file shows a message or ends the run, and
                                           no step file keeps or reaches state of the process

The code is the repository's files (scripts/repo_files.py): a build folder inside
it is left out, found by CMake's cache in it (CMakeCache.txt) or named by --build.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from repo_files import code_files  # noqa: E402  (beside this script)

OUTSIDE = ("tools", "bench", "tests", "fuzz")  # test, tool and fuzz code: its own rule
FOR_TESTS = ("tools/samplegen/", "tests/")   # what only test and tool code may use
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STEPS = "steps"                               # the layer whose folders reach the record through a bridge
BRIDGE = ("run_bridge.cpp", "run_bridge.h")   # the one file pair of a step folder that may
RECORD_HEADER = "common/run_state.h"
RECORD_NAME = re.compile(r"\b(?:Fresh)?RunState\b")
RECORD_ACCESSOR = re.compile(r"\b(calculationBook|calculationSheet|resetRunState|runGeometry)\s*\(")
RUN_CALL = re.compile(r"\brun\s*\(\s*\)")
# A word before "run()" that makes it a call still (else the word is a type and "run()" a declaration).
CALLING_WORDS = {"return", "co_return", "co_await", "throw", "case", "else", "do", "and", "or", "not"}
DIRECT = {"run", "calculationBook", "calculationSheet", "resetRunState", "runGeometry"}  # found by name as they are
FRAME = "frame"                               # the layer of the run-wide helpers the check follows
# What only the drivers and windows do: show a message box, end the program or the run.
TALK_CALL = re.compile(r"\b(showMessage|msgBox|endProgram|failProgram|QuitSpreadsheet|endRun|stopRun|withdrawRun)"
                       r"\s*\(")
TALK_NAME = re.compile(r"\b(ProgramEnd|RunWithdrawn)\b")
RUN_TALK = re.compile(r"\brunTalk\s*\(")
# The state of the process that only a bridge reads into a step's inputs: the spreadsheet view, the
# application of the window layer (its title, front end, answers) and the programs' hooks.
PROCESS_CALL = re.compile(r"\b(spreadsheetView|app|programHooks)\s*\(\s*\)")
# The application's words that need no answer (ui/notice.h): a step's go through Talk::inform.
NOTICE_CALL = re.compile(r"\b(notify|reportNotice)\s*\(")
PROCESS_SCOPES = ("", "peltrix", "frame", "ui")
START_STATE = re.compile(r"\bStartState\b")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof", "alignas",
                 "static_assert", "noexcept", "requires", "defined"}


def read_layers(root):
    order = []  # (folder, layer)
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([a-z]+):(.*)$", line.strip())
            if m:
                order += [(d, m.group(1)) for d in m.group(2).split()]
    return order


def included_path(root, path, quote, text):
    """The repository path an include names, or None when it is no file of ours."""
    here = os.path.normpath(os.path.join(os.path.dirname(path), text))
    if quote == '"' and os.path.isfile(os.path.join(root, here)):
        return here.replace(os.sep, "/")
    top = text.split("/", 1)[0]
    if "/" in text and os.path.isdir(os.path.join(root, top)):
        return os.path.normpath(text).replace(os.sep, "/")
    return None


def code_only(text):
    """The text with comments, string and character literals blanked (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or (c == "'" and (i == 0 or not text[i - 1].isalnum())):
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                m = re.match(r'"([^()\\ ]{0,16})\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j = min(j + 1, n)
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + text[j - 1] if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_at(code, start, scopes=("", "peltrix")):
    """Whether the name at `start`, followed by "(", calls the free function of that name: not a member
    (".", "->"), not another scope's, not a declaration or definition (a type word before it)."""
    before = code[:start].rstrip()
    if before.endswith(".") or before.endswith("->"):
        return False
    if before.endswith("::"):
        scope = re.search(r"(\w*)$", before[:-2].rstrip()).group(1)
        return scope in scopes
    word = re.search(r"(\w+)$", before)
    return word is None or word.group(1) in CALLING_WORDS


def run_call_at(code, start):
    """Whether the "run()" at `start` calls the record's run() (not a member, another scope's, a declaration)."""
    return call_at(code, start)


def block_end(code, start):
    """The index of the brace that closes the one opened at `start`."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(code) - 1


def function_definitions(code):
    """(name, body, file_local) of each free function defined in `code` (comments and texts blanked): a body
    at namespace scope after a parameter list. Members defined in a class, a name qualified by its class,
    and other blocks are left out; file_local: inside an anonymous namespace."""
    out, scopes, i = [], [], 0
    while i < len(code):
        c = code[i]
        if c == "}":
            if scopes:
                scopes.pop()
        elif c == "{":
            before = code[:i].rstrip()
            ns = re.search(r"\bnamespace\s*([\w:]*)\s*$", before)
            if ns or re.search(r'\bextern\s*"C"\s*$', before):
                scopes.append("anonymous" if ns and not ns.group(1) else "named")
                i += 1
                continue
            end = block_end(code, i)
            close = re.search(r"\)\s*(?:const\b|noexcept\b|override\b|final\b|->[\w:<>,&*\s]+|\s)*$", before)
            if close:
                depth, k = 0, close.start()
                while k >= 0:
                    depth += code[k] == ")"
                    depth -= code[k] == "("
                    if depth == 0:
                        break
                    k -= 1
                name = re.search(r"([~\w]+(?:\s*::\s*[~\w]+)*)\s*$", code[:max(k, 0)])
                initializer = re.search(r"(?<!:):$|,$", code[:name.start()].rstrip()) if name else None
                if k > 0 and name and not initializer and "::" not in name.group(1) and name.group(1) not in NOT_FUNCTIONS:
                    out.append((name.group(1), code[i:end + 1], "anonymous" in scopes))
            i = end + 1
            continue
        i += 1
    return out


def calls_of(code, names, scopes=("", "peltrix")):
    """(line, name) of each call in `code` of a free function named in `names`."""
    if not names:
        return []
    found = []
    pattern = re.compile(r"\b(" + "|".join(re.escape(n) for n in sorted(names)) + r")\s*\(")
    for m in pattern.finditer(code):
        if call_at(code, m.start(), scopes):
            found.append((code.count("\n", 0, m.start()) + 1, m.group(1)))
    return found


HELPER_SCOPES = ("", "peltrix", "frame", "common")


def record_helpers(root, files, frame_folders):
    """The free functions of the frame layer that reach the run record, by name, each with the file and line
    of its definition: those whose body reaches it, then those that call one of them (in their own file, its
    functions of the anonymous namespace too)."""
    exported, local = {}, {}   # name -> [(path, line, body)]; (path, name) -> [(line, body)]
    for path in files:
        parts = path.split("/")
        if parts[0] not in frame_folders or "tests" in parts[1:-1]:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            code = code_only(f.read())
        for name, body, file_local in function_definitions(code):
            line = code.count("\n", 0, code.find(body)) + 1
            if file_local:
                local.setdefault((path, name), []).append((line, body))
            else:
                exported.setdefault(name, []).append((path, line, body))

    def direct(path, body):
        return bool(record_findings(path, body))

    reaching = {}          # exported name -> (path, line)
    reaching_local = set()  # (path, name)
    changed = True
    while changed:
        changed = False
        for (path, name), bodies in local.items():
            if (path, name) in reaching_local:
                continue
            names = set(reaching) | {n for p, n in reaching_local if p == path}
            if any(direct(path, b) or calls_of(b, names, HELPER_SCOPES) for _, b in bodies):
                reaching_local.add((path, name))
                changed = True
        for name, bodies in exported.items():
            if name in reaching:
                continue
            for path, line, body in bodies:
                names = set(reaching) | {n for p, n in reaching_local if p == path}
                if direct(path, body) or calls_of(body, names, HELPER_SCOPES):
                    reaching[name] = (path, line)
                    changed = True
                    break
    return reaching


def talk_findings(path, text, bridge):
    """(line, what) for each way the step file `path` shows a message or ends the run itself."""
    code = code_only(text)
    findings = [(code.count("\n", 0, m.start()) + 1, f"calls {m.group(1)}()") for m in TALK_CALL.finditer(code)
                if call_at(code, m.start(), ("", "peltrix", "ui", "frame", "import", "detail"))]
    findings += [(code.count("\n", 0, m.start()) + 1, f"names {m.group(1)}") for m in TALK_NAME.finditer(code)]
    if not bridge:
        findings += [(code.count("\n", 0, m.start()) + 1, "calls runTalk()") for m in RUN_TALK.finditer(code)
                     if call_at(code, m.start(), ("", "peltrix", "frame"))]
    return sorted(findings)


def process_findings(text, bridge):
    """(line, what) for each way the step file reaches state of the process: a StartState it keeps, and
    (outside a bridge) the spreadsheet view, the application or the programs' hooks it reads."""
    code = code_only(text)
    findings = [(code.count("\n", 0, m.start()) + 1, "names StartState") for m in START_STATE.finditer(code)]
    if not bridge:
        findings += [(code.count("\n", 0, m.start()) + 1, f"calls {m.group(1)}()")
                     for pattern in (PROCESS_CALL, NOTICE_CALL) for m in pattern.finditer(code)
                     if call_at(code, m.start(), PROCESS_SCOPES)]
    return sorted(findings)


def record_findings(path, text):
    """(line, what) for each way the file `path` reaches the run record."""
    findings = []
    code = code_only(text)
    for number, line in enumerate(text.split("\n"), 1):
        m = INCLUDE.match(line)
        if m and (m.group(2) == RECORD_HEADER or m.group(2).rsplit("/", 1)[-1] in BRIDGE):
            findings.append((number, f'includes "{m.group(2)}"'))
    for m in RECORD_NAME.finditer(code):
        findings.append((code.count("\n", 0, m.start()) + 1, f"names {m.group(0)}"))
    for m in RECORD_ACCESSOR.finditer(code):
        findings.append((code.count("\n", 0, m.start()) + 1, f"calls {m.group(1)}()"))
    for m in RUN_CALL.finditer(code):
        if run_call_at(code, m.start()):
            findings.append((code.count("\n", 0, m.start()) + 1, "calls run()"))
    return sorted(findings)


def step_problems(root, files, step_folders, frame_folders):
    """The step files outside the bridges that reach the run record (themselves or through a helper of the
    frame layer), the step files that show a message or end the run themselves, and those that keep or reach
    state of the process."""
    helpers = record_helpers(root, files, frame_folders)
    errors = []
    for path in files:
        parts = path.split("/")
        if len(parts) < 2 or parts[0] not in step_folders or "tests" in parts[1:-1]:
            continue
        bridge = len(parts) == 2 and parts[1] in BRIDGE
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if not bridge:
            found = record_findings(path, text)
            found += [(number, f"calls {name}(), which reaches the run record ({helpers[name][0]}:"
                               f"{helpers[name][1]})") for number, name in calls_of(code_only(text), helpers, HELPER_SCOPES)
                      if name not in DIRECT]
            errors += [f"{path}:{number}: {what}: only {parts[0]}/run_bridge.cpp and .h of a step folder "
                       "reach the run record" for number, what in sorted(found)]
        errors += [f"{path}:{number}: {what}: a step talks through the Talk of its inputs (common/talk.h); "
                   "the drivers and windows show the messages and end the run" for number, what in
                   talk_findings(path, text, bridge)]
        errors += [f"{path}:{number}: {what}: " + (
            "a step keeps no state of the process (what lasts a run is the record's, a program's hook the driver's)"
            if what == "names StartState" else
            f"a step takes the spreadsheet view, the application and the programs' hooks through its inputs, which "
            f"{parts[0]}/run_bridge.cpp fills") for number, what in process_findings(text, bridge)]
    return errors


def main():
    ap = argparse.ArgumentParser(usage="python3 scripts/check_layers.py [REPOSITORY] [--build DIR]...",
                                 description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("repository", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    ap.add_argument("--build", action="append", default=[], help="a build folder inside the repository")
    args = ap.parse_args()
    root = os.path.abspath(args.repository)
    table = read_layers(root)
    rank = {d: i for i, (d, _) in enumerate(table)}
    layer = dict(table)
    errors = []
    unknown = set()
    files = code_files(root, args.build)
    for path in files:
        parts = path.split("/")
        if len(parts) == 1:
            errors.append(f"{path}: code outside a folder")
            continue
        top = parts[0]
        if top not in rank and top not in OUTSIDE:
            unknown.add(top)
            continue
        test_code = top in OUTSIDE or "tests" in parts[1:-1]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = included_path(root, path, m.group(1), m.group(2))
                if target is None:
                    continue
                where = f"{path}:{number}: includes \"{m.group(2)}\""
                to = target.split("/")[0]
                if test_code:
                    own = "/".join(parts[:2] if top == "tools" else parts[:1]) + "/"
                    if to not in rank and not target.startswith(FOR_TESTS + (own,)):
                        errors.append(f"{where}: tests, tools and benchmarks use only the layers, "
                                      "tools/samplegen/ and tests/")
                elif to in OUTSIDE or "tests" in target.split("/")[1:-1]:
                    errors.append(f"{where}: only tests, tools and benchmarks use test and tool code")
                elif to not in rank:
                    unknown.add(to)
                elif rank[to] > rank[top]:
                    errors.append(f"{where}: {top}/ ({layer[top]}) may not include {to}/ ({layer[to]}), "
                                  "which lies above it in layers.txt")
    for top in sorted(unknown):
        errors.append(f"{top}/: a top folder with code that layers.txt does not list: add it to the layer table")
    step_folders = {d for d, kind in table if kind == STEPS}
    frame_folders = {d for d, kind in table if kind == FRAME}
    errors += step_problems(root, files, step_folders, frame_folders)
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} problem(s)")
        return 1
    print(f"check_layers: the includes keep the order of layers.txt ({len(table)} folders); "
          "the steps reach the run record through their bridges only, talk through their inputs and keep no "
          "state of the process")
    return 0


if __name__ == "__main__":
    sys.exit(main())
