"""The repository's code files as the checks of scripts/ read them: the files git
tracks and the new ones it does not ignore, less every build folder inside the
repository, whatever its name: a folder that holds CMake's cache
(CMakeCache.txt), or one named to the check. Without git (a copy of the tree),
the files of the folders, the same build folders left out.
"""
import os
import subprocess

CODE = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
CACHE = "CMakeCache.txt"


def build_folders(root, paths, named=()):
    """The build folders among `paths` (repository paths: the folders of a CMake cache) and `named` (paths as
    given), as repository paths; a folder outside the repository, or the repository itself, is none of them."""
    found = {os.path.dirname(p) for p in paths if os.path.basename(p) == CACHE}
    for folder in named:
        rel = os.path.relpath(os.path.abspath(folder), root).replace(os.sep, "/")
        if not rel.startswith(".."):
            found.add(rel)
    return {f for f in found if f not in ("", ".")}


def under_any(path, folders):
    return any(path.startswith(f + "/") for f in folders)


def code_files(root, named_builds=()):
    """The repository paths of the code files (sorted), build folders left out."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, text=True, check=True).stdout.split("\n")
        builds = build_folders(root, out, named_builds)
        files = [p for p in out if p.endswith(CODE) and not under_any(p, builds)
                 and os.path.isfile(os.path.join(root, p))]
    except (OSError, subprocess.CalledProcessError):
        named = build_folders(root, [], named_builds)
        files = []
        for d, subdirs, names in os.walk(root):
            rel = os.path.relpath(d, root).replace(os.sep, "/")
            subdirs[:] = [s for s in subdirs if not s.startswith(".")
                          and not os.path.exists(os.path.join(d, s, CACHE))
                          and (s if rel == "." else rel + "/" + s) not in named]
            files += [os.path.relpath(os.path.join(d, n), root) for n in names if n.endswith(CODE)]
    return sorted({p.replace(os.sep, "/") for p in files})
