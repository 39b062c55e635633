#!/usr/bin/env python3
"""Every C++ source of the build compiles for a 32-bit target.

Takes each compile command of the build (compile_commands.json), with its
flags, and runs it again with -m32 -fsyntax-only: a 64-bit-only construct (a
128-bit integer, a size that only fits in a 64-bit long) fails here as on
Debian's 32-bit architectures. Skipped (status 77) with a notice when the
compiler cannot build for -m32 (g++-multilib missing).

    m32_syntax_test.py BUILD_DIR
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

SKIP = 77


def m32_works(compiler):
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "probe.cpp")
        with open(probe, "w") as f:
            f.write("#include <cstdint>\n#include <string>\nstatic_assert(sizeof(void*) == 4);\n")
        result = subprocess.run([compiler, "-m32", "-fsyntax-only", probe], capture_output=True, text=True)
        return result.returncode == 0, result.stderr.strip()


def native_include_dir(compiler):
    # Libraries' headers that differ by architecture (SDL's configuration)
    # lie in the native multiarch folder only, which -m32 does not search;
    # taken last, they stand in (SDL's own picks its word size itself).
    result = subprocess.run([compiler, "-print-multiarch"], capture_output=True, text=True)
    folder = os.path.join("/usr/include", result.stdout.strip())
    return ["-idirafter", folder] if result.returncode == 0 and result.stdout.strip() and os.path.isdir(folder) else []


def syntax_command(entry, extra=()):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
        elif arg in ("-MD", "-MMD") or arg.startswith("-fsanitize"):
            pass
        else:
            out.append(arg)
    return out[:1] + ["-m32", "-fsyntax-only"] + out[1:] + list(extra)


def check(entry, extra):
    command = syntax_command(entry, extra)
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if e["file"].endswith(".cpp")]
    if not entries:
        print("FAIL  no compile commands in", build)
        return 1
    compiler = syntax_command(entries[0])[0]
    works, why = m32_works(compiler)
    if not works:
        print(f"SKIP  {compiler} -m32 cannot compile here (install g++-multilib): {why.splitlines()[-1] if why else ''}")
        return SKIP
    extra = native_include_dir(compiler)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for source, status, errors in pool.map(lambda e: check(e, extra), entries):
            if status != 0:
                failed += 1
                print(f"FAIL  {source}\n{errors}")
    print(f"{len(entries) - failed} of {len(entries)} sources compile with -m32")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
