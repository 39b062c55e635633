#!/usr/bin/env python3
"""Fails when tests/ and bench/ reach into each other, or drive/ into either.

drive/ holds what both drive the real program with; tests/ and bench/ stand
on it and on the program, never on each other, and drive/ stands on neither.
A reach is any path into the other folder in code (comments aside): a Python
sys.path entry or file name, a JavaScript require or path, a shell source or
copy, a CMake source file.

  tests/drive_check.py SOURCE_DIR
"""
import os
import re
import sys

# The folders each may name, of the three.
ALLOWED = {folder: set(names.split()) for folder, names in
           dict(tests="tests drive", bench="bench drive", drive="drive").items()}
# A folder named as a path part: after a slash, a quote or a parenthesis
# and before a slash or a quote ("tests", '../bench/x', $ROOT/tests/...).
REACH = re.compile(r"""(?<=[/"'(])(tests|bench|drive)(?=[/"'])""")
CODE = (".py", ".js", ".sh", ".cpp", ".hpp", ".txt", ".cmake")


def code_lines(path):
    """(number, line) of a file's lines that are not whole-line comments."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            stripped = line.lstrip()
            if not stripped.startswith(("#", "//", "*", "/*")):
                yield number, line


def reaches(root, folder):
    """'file:line: names X' for each path into a folder `folder` may not name."""
    wrong = []
    for top, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = [d for d in dirs if d != "node_modules"]
        for name in sorted(files):
            if not name.endswith(CODE):
                continue
            path = os.path.join(top, name)
            for number, line in code_lines(path):
                for m in REACH.finditer(line):
                    if m.group(1) not in ALLOWED[folder]:
                        wrong.append("%s:%d: %s/ names %s/: %s" % (
                            os.path.relpath(path, root), number, folder, m.group(1), line.strip()))
    return wrong


def main():
    root = sys.argv[1]
    wrong = [w for folder in ALLOWED for w in reaches(root, folder)]
    for line in wrong:
        print(line)
    print("%d paths run between tests/, bench/ and drive/ the wrong way" % len(wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
