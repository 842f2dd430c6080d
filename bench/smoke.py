#!/usr/bin/env python3
"""Runs a benchmark program once on its smallest chart, so that the
benchmarks cannot rot: one iteration of each benchmark, and of a benchmark
run at several sizes only the smallest.

    python3 bench/smoke.py PROGRAM

Fails when the program lists no benchmark, ends with an error or reports
one.
"""

import re
import subprocess
import sys


def main():
    program = sys.argv[1]
    listed = subprocess.run([program, "--benchmark_list_tests"], stdout=subprocess.PIPE,
                            text=True, check=True).stdout.split()
    smallest = {}
    for name in listed:
        parts = name.split("/")
        numbers = [int(p) for p in parts[1:] if p.isdigit()]
        size = numbers[0] if numbers else -1
        family = parts[0]
        if family not in smallest or size < smallest[family][0]:
            smallest[family] = (size, name)
    if not smallest:
        print("%s lists no benchmark" % program, file=sys.stderr)
        return 1
    pattern = "^(%s)$" % "|".join(re.escape(n) for _, n in smallest.values())
    result = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_min_time=0"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            check=False)
    print(result.stdout)
    if result.returncode != 0 or "ERROR OCCURRED" in result.stdout:
        return 1
    ran = sum(1 for _, n in smallest.values() if n.split("/")[0] in result.stdout)
    return 0 if ran == len(smallest) else 1


if __name__ == "__main__":
    sys.exit(main())
