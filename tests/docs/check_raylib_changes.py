#!/usr/bin/env python3
"""Checks that deps/raylib/README.md lists every patch and every added file
there, each in a row of its own saying what its header's first line says, and
no file that is not there. Usage: check_raylib_changes.py SOURCE_DIR; prints
each row missing, stale or left over, and exits 1 when there is one."""

import os
import re
import sys


def first_line(path):
    """A patch's title, or an added file's opening comment without its //."""
    with open(path, encoding="utf-8") as text:
        line = text.readline().rstrip("\n")
    return re.sub(r"^//\s*", "", line)


def main():
    folder = os.path.join(sys.argv[1], "deps", "raylib")
    page = open(os.path.join(folder, "README.md"), encoding="utf-8").read()
    rows = dict(re.findall(r"^\| \[`([^`]+)`\]\([^)]+\) \| (.*?) \|$", page, re.M))
    files = {}
    for kind in ("patches", "additions"):
        for name in sorted(os.listdir(os.path.join(folder, kind))):
            files[name] = first_line(os.path.join(folder, kind, name))
    problems = [f"{name}: no row" for name in files if name not in rows]
    problems += [f"{name}: a row, but no such file" for name in rows if name not in files]
    problems += [f"{name}: the row says {rows[name]!r}, its header {files[name]!r}"
                 for name in files if name in rows and rows[name] != files[name]]
    for problem in problems:
        print(problem)
    print(f"{len(problems)} problems in {len(rows)} rows for {len(files)} files")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
