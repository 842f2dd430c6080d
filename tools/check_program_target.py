#!/usr/bin/env python3
"""Checks what the build target of ./run ("program") builds: the program and
what it needs when it runs (the companion library, its translations, the
message files, phrasebox), and no test or benchmark program.

    python3 tools/check_program_target.py NINJA BUILD_DIR

Reads the commands Ninja would run for the target (ninja -t commands), so
it builds nothing. Exit code 0 when the target is as it should be.
"""

import re
import subprocess
import sys

# What the program needs at run time: a command producing each.
NEEDED = [
    ("the program", re.compile(r" -o bin/skedra(\s|$)")),
    ("the companion library", re.compile(r" -o bin/libskedra\.so(\s|$)")),
    ("phrasebox", re.compile(r" -o bin/libphrasebox\.so(\s|$)")),
    ("the message files", re.compile(r"msgc compile \S+/ENU\.txt \S+/ENU\.msg")),
    ("the companion library's translations", re.compile(r"lrelease\S* .*libskedra_fr\.qm")),
]
# What only the tests and benchmarks need: no command may mention it.
UNWANTED = [
    ("the test framework", re.compile(r"gtest|gmock")),
    ("the benchmark library", re.compile(r"benchmark")),
    ("the tests' precompiled header", re.compile(r"test_pch")),
    ("a test source", re.compile(r"/tests?/")),
    ("a benchmark source", re.compile(r"(^|[\s/])bench/")),
    ("a test program", re.compile(r" -o bin/\S*_tests(\s|$)")),
]


def faults(commands):
    """The faults of the target's commands, as texts."""
    found = []
    for what, pattern in NEEDED:
        if not any(pattern.search(c) for c in commands):
            found.append("nothing builds %s" % what)
    for what, pattern in UNWANTED:
        for command in commands:
            if pattern.search(command):
                found.append("%s is built: %s" % (what, command[:200]))
                break
    return found


def main():
    ninja, build = sys.argv[1], sys.argv[2]
    result = subprocess.run([ninja, "-C", build, "-t", "commands", "program"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            check=False)
    if result.returncode != 0:
        print("ninja cannot list the commands of the target program: " + result.stderr,
              file=sys.stderr)
        return 1
    found = faults(result.stdout.splitlines())
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
