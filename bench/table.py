#!/usr/bin/env python3
"""The speed figures of skedra in one table.

    python3 bench/table.py build/release [--no-2m] [--min-time SECONDS]

Runs the benchmark programs of the build folder (bin/) with
--benchmark_format=json on charts of 5,000, 50,000, 500,000 and 2,000,000
blocks (--no-2m leaves the largest out) and prints every figure beside its
reference, with the ratio and the goal. A figure whose benchmark the build
does not have, or which failed, shows "missing". Exit code 0 when every
figure was measured and every goal met, 1 otherwise.
"""

import argparse
import json
import os
import subprocess
import sys

SIZES = [5000, 50000, 500000, 2000000]


class Figure:
    """One line kind of the table: a benchmark, its reference benchmark (or
    none) and the goal, either on the ratio or on the value itself."""

    def __init__(self, title, program, name, ref_program=None, ref_name=None,
                 sized=True, unit="ms", goal_ratio=None, goal_value=None, goal_size=None,
                 own_size=None):
        self.title = title
        self.program = program
        self.name = name
        self.ref_program = ref_program
        self.ref_name = ref_name
        self.sized = sized
        self.unit = unit
        self.goal_ratio = goal_ratio
        self.goal_value = goal_value
        # The chart size the goal is set for; the other sizes are reported
        # beside it (None: the goal holds at every size).
        self.goal_size = goal_size
        # A figure measured at one size of its own (links, not blocks).
        self.own_size = own_size


FIGURES = [
    Figure("load", "chart_bench", "BM_LoadChart", "chart_bench", "BM_WcLines", goal_ratio=10,
           goal_size=500000),
    Figure("redraw, whole chart", "canvas_bench", "BM_CanvasRedrawAll", goal_value=8),
    Figure("redraw, 80 days", "canvas_bench", "BM_CanvasRedrawDays80", "canvas_bench",
           "BM_CanvasRedrawWeek", goal_ratio=2),
    Figure("scroll one line", "canvas_bench", "BM_CanvasScrollLine", "canvas_bench",
           "BM_CanvasRedrawSameView"),
    Figure("filter change", "display_bench", "BM_FilterChange", "chart_bench", "BM_LoadChart",
           goal_ratio=0.25, goal_size=500000),
    Figure("date-kind change", "display_bench", "BM_DateKindChange", "chart_bench",
           "BM_LoadChart", goal_ratio=0.25, goal_size=500000),
    Figure("focus, chain of links", "focus_bench", "BM_FocusChainSelect", "focus_bench",
           "BM_SelectWithoutFocus", goal_value=200, own_size=100000),
    Figure("start-up", "startup_bench", "BM_ProgramStart", "startup_bench", "BM_BareQtStart",
           sized=False),
    Figure("traced call", "trace_bench", "BM_TracedDefaultLevel", "trace_bench", "BM_Untraced",
           sized=False, unit="ns", goal_value=10),
]

TO_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def program_path(build, program):
    path = os.path.join(build, "bin", program)
    return path if os.access(path, os.X_OK) else None


def run_program(path, names, sizes, min_time):
    """Runs the named benchmarks of one program at the sizes; returns
    {(name, size or None): seconds}."""
    size_part = "|".join(str(s) for s in sizes)
    # The name, one of the sizes or none, then only option parts such as
    # real_time or iterations:3 (which start with a letter).
    pattern = "^(%s)(/(%s))?(/[a-z][^/]*)*$" % ("|".join(sorted(names)), size_part)
    command = [path, "--benchmark_format=json", "--benchmark_filter=" + pattern]
    if min_time is not None:
        command.append("--benchmark_min_time=%s" % min_time)
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    print("running " + " ".join(command), file=sys.stderr, flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                            text=True, check=False)
    text = result.stdout
    start = text.find("{")
    if start < 0:
        return {}
    try:
        report = json.loads(text[start:])
    except json.JSONDecodeError:
        return {}
    times = {}
    for bench in report.get("benchmarks", []):
        if bench.get("error_occurred") or bench.get("run_type", "iteration") != "iteration":
            continue
        parts = bench["name"].split("/")
        numbers = [p for p in parts[1:] if p.isdigit()]
        size = int(numbers[0]) if numbers else None
        seconds = bench["real_time"] * TO_UNIT[bench.get("time_unit", "ns")]
        times[(parts[0], size)] = seconds
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder, e.g. build/release")
    parser.add_argument("--no-2m", action="store_true", help="leave out the 2,000,000 blocks")
    parser.add_argument("--min-time", help="--benchmark_min_time for every benchmark")
    args = parser.parse_args()
    sizes = [s for s in SIZES if not (args.no_2m and s == 2000000)]

    # Each program runs once, for all the benchmarks the table reads of it.
    wanted = {}
    program_sizes = {}
    for f in FIGURES:
        wanted.setdefault(f.program, set()).add(f.name)
        if f.ref_program:
            wanted.setdefault(f.ref_program, set()).add(f.ref_name)
        for program in (f.program, f.ref_program):
            if program:
                program_sizes.setdefault(program, set()).update(
                    [f.own_size] if f.own_size else sizes)
    times = {}
    for program in sorted(wanted):
        path = program_path(args.build, program)
        if path is None:
            print("%s: not built" % program, file=sys.stderr)
            continue
        for (name, size), seconds in run_program(path, wanted[program],
                                                 sorted(program_sizes[program]),
                                                 args.min_time).items():
            times[(program, name, size)] = seconds

    def shown(seconds, unit):
        if seconds is None:
            return "missing"
        value = seconds / TO_UNIT[unit]
        return ("%.1f %s" if value < 100 else "%.0f %s") % (value, unit)

    header = ["figure", "blocks", "value", "reference", "ref. value", "ratio", "goal", "met"]
    rows = []
    all_met = True
    for f in FIGURES:
        for size in ([f.own_size] if f.own_size else sizes if f.sized else [None]):
            value = times.get((f.program, f.name, size))
            ref = times.get((f.ref_program, f.ref_name, size)) if f.ref_program else None
            ratio = value / ref if value is not None and ref else None
            if f.goal_ratio is not None:
                goal = "ratio <= %g" % f.goal_ratio
                met = None if ratio is None else ratio <= f.goal_ratio
            elif f.goal_value is not None:
                goal = "<= %g %s" % (f.goal_value, f.unit)
                met = None if value is None else value / TO_UNIT[f.unit] <= f.goal_value
            else:
                goal = "(reported)"
                met = True if value is not None else None
            if f.goal_size is not None and size != f.goal_size:
                # Measured beside the goal's size: shown, not judged.
                goal = "(%s at %s)" % (goal, "{:,}".format(f.goal_size))
                met = "-" if value is not None else None
            if met is not True and met != "-":
                all_met = False
            rows.append([
                f.title,
                "{:,}".format(size) if size else "-",
                shown(value, f.unit),
                "%s %s" % (f.ref_name, "") if f.ref_name else "-",
                shown(ref, f.unit) if f.ref_name else "-",
                "%.2f" % ratio if ratio is not None else ("missing" if f.ref_name else "-"),
                goal,
                {True: "yes", False: "NO", None: "missing", "-": "-"}[met],
            ])
            rows[-1][3] = rows[-1][3].strip()
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    for r in rows:
        print(line(r))
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
