#!/usr/bin/env python3
"""Every program of a build tree links with a traditional linker (GNU ld, the
system's default): the check of the link lines CMake writes, run on a tree built
with LLVM's linker (the CI trees), which would link them all the same.

GNU ld reads a program's libraries in the order of its link line and takes from
a static library only what the program needs by then: a library that calls a
function of another library links only while that library comes after it, and
CMake puts it after it only when the caller names it among its link libraries
(target_link_libraries), directly or through a library it names. LLVM's linker
finds a function in any library of the line, so a missing entry links there and
fails on a conventional build (`cmake -S . -B b && cmake --build b`).

For every program and shared library that the tree's build file links
(build.ninja, or the link.txt files of a Makefile tree), the check reads the
symbols of its objects and of the project's static libraries on its link line
(nm): each function or object that one of them uses and that a static library of
the tree defines (not weakly: an inline function every user has) must be defined
by the user itself or by a library that stands later on the line. A module
(MODULE: the desktop module, loaded by a program) takes what it uses from the
program that loads it and is not checked.

usage: check_links.py BUILD_DIR     (exit 1 naming each program, library and symbol)
       check_links.py --self-test   (the rule on small libraries compiled here)
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

STRONG = set("TDBRC")  # defined here; W, V, u (weak, unique) are every user's own copy


def symbols(path):
    """(defined strongly, undefined) global symbols of an object or a static library:
    a library's members resolve each other (the linker reads a library again until
    it takes nothing more from it)."""
    out = subprocess.run(["nm", "-g", "--format=posix", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit("check_links: nm cannot read %s: %s" % (path, out.stderr.strip()))
    defined, weak, undefined = set(), set(), set()
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in STRONG:
            defined.add(name)
        else:
            weak.add(name)
    return defined, undefined - defined - weak


def ninja_links(build):
    """[(output, objects, archives)] of the link statements of build.ninja."""
    links = []
    with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
        text = f.read()
    for m in re.finditer(r"^build ([^\n]*?): (C(?:XX)?_(EXECUTABLE|SHARED_LIBRARY)_LINKER__\S+)([^\n]*)\n((?:  [^\n]*\n)*)",
                         text, re.M):
        outputs, inputs, body = m.group(1), m.group(4), m.group(5)
        explicit = inputs.split("|")[0].split()
        objects = [os.path.join(build, x) for x in explicit if x.endswith(".o")]
        libs = re.search(r"^  LINK_LIBRARIES = (.*)$", body, re.M)
        archives = [os.path.normpath(os.path.join(build, x)) for x in (libs.group(1).split() if libs else [])
                    if x.endswith(".a")]
        links.append((outputs.split()[0].replace("$:", ":"), objects, archives))
    return links


def makefile_links(build):
    """The same from the link.txt files of a Makefile tree."""
    links = []
    for d, _, files in os.walk(build):
        if "link.txt" not in files or not d.endswith(".dir"):
            continue
        with open(os.path.join(d, "link.txt"), encoding="utf-8") as f:
            words = shlex.split(f.read())
        if any(w in ("-shared",) for w in words) and not any(w.startswith("-Wl,-soname") for w in words):
            continue  # a module
        if "ar" in os.path.basename(words[0]) or words[0].endswith("ranlib"):
            continue  # a static library's archive step
        work = os.path.dirname(os.path.dirname(d))  # the target's folder of the tree
        out = os.path.normpath(os.path.join(work, words[words.index("-o") + 1])) if "-o" in words else d
        objects = [os.path.normpath(os.path.join(work, w)) for w in words if w.endswith(".o")]
        archives = [os.path.normpath(os.path.join(work, w)) for w in words if w.endswith(".a")]
        links.append((out, objects, archives))
    return links


def check(build):
    """[(program, user, provider, symbol)] of every use that a traditional linker cannot resolve."""
    links = ninja_links(build) if os.path.exists(os.path.join(build, "build.ninja")) else makefile_links(build)
    build = os.path.realpath(build)
    ours = lambda p: os.path.realpath(p).startswith(build + os.sep)
    table = {}

    def syms(path):
        if path not in table:
            table[path] = symbols(path)
        return table[path]

    archives = sorted({a for _, _, arch in links for a in arch if ours(a) and os.path.exists(a)})
    ours_archives = set(archives)
    definer = {}
    for a in archives:
        for s in syms(a)[0]:
            definer.setdefault(s, set()).add(a)
    problems = []
    for program, objects, line in links:
        line = [a for a in line if a in ours_archives]
        last = {a: i for i, a in enumerate(line)}
        own_defined, own_undefined = set(), set()
        for o in objects:
            if os.path.exists(o):
                d, u = syms(o)
                own_defined |= d
                own_undefined |= u
        users = [("its own objects", -1, own_undefined - own_defined)] + \
                [(a, last[a], syms(a)[1]) for a in last]
        seen = set()
        for user, at, needs in users:
            for s in sorted(needs):
                providers = definer.get(s)
                if not providers or user in providers or (user == "its own objects" and s in own_defined):
                    continue
                if any(last.get(p, -2) > at for p in providers):
                    continue
                provider = sorted(providers)[0]
                if (user, provider) in seen:
                    continue
                seen.add((user, provider))
                problems.append((program, user, provider, s))
    return problems, len(links), len(archives)


def name(path, build):
    return os.path.relpath(path, build) if os.path.isabs(path) else path


def demangle(symbol):
    out = subprocess.run(["c++filt", symbol], capture_output=True, text=True)
    return out.stdout.strip() or symbol


def self_test():
    """Three libraries compiled here: top calls mid, mid calls low. Linked in the order of
    a mid that names low, all is well; a mid that does not name low is put after it."""
    tmp = tempfile.mkdtemp(prefix="check-links-")
    src = {"low.cpp": "int low() { return 1; }\ninline int shared() { return 7; }\nint useShared() { return shared(); }\n",
           "mid.cpp": "int low();\ninline int shared() { return 7; }\nint mid() { return low() + shared(); }\n",
           "main.cpp": "int mid();\nint main() { return mid(); }\n"}
    for f, text in src.items():
        with open(os.path.join(tmp, f), "w") as out:
            out.write(text)
        subprocess.run(["c++", "-c", "-O0", os.path.join(tmp, f), "-o", os.path.join(tmp, f[:-4] + ".o")], check=True)
    for lib in ("low", "mid"):
        subprocess.run(["ar", "rcs", os.path.join(tmp, "lib%s.a" % lib), os.path.join(tmp, lib + ".o")], check=True)

    def tree(order):
        with open(os.path.join(tmp, "build.ninja"), "w") as out:
            out.write("build prog: CXX_EXECUTABLE_LINKER__prog_Release main.o | libmid.a\n"
                      "  LINK_LIBRARIES = %s\n\n" % " ".join("lib%s.a" % x for x in order))
        return check(tmp)[0]

    good, bad = tree(["mid", "low"]), tree(["low", "mid"])
    subprocess.run(["rm", "-rf", tmp])
    ok = not good and len(bad) == 1 and bad[0][1].endswith("libmid.a") and bad[0][2].endswith("liblow.a") and \
        demangle(bad[0][3]) == "low()"
    if not ok:
        sys.exit("check_links self-test failed: in order %r, out of order %r" % (good, bad))
    print("check_links self-test: a library before the library it calls is found; in order, and an inline "
          "function both define, it links")


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__)
        return 0
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return 0
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    if not os.path.isdir(build):
        sys.exit("check_links: %s is no build folder" % sys.argv[1])
    problems, programs, archives = check(build)
    for program, user, provider, s in problems:
        print("check_links: %s: %s uses %s of %s, which its link line does not put after it: %s must link %s "
              "(target_link_libraries)" % (name(program, build), name(user, build), demangle(s), name(provider, build),
                                           os.path.basename(user), os.path.basename(provider)))
    if problems:
        return 1
    print("check_links: the %d programs and libraries of %s link with a traditional linker (%d static libraries)"
          % (programs, build, archives))
    return 0


if __name__ == "__main__":
    sys.exit(main())
