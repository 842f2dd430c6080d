#!/usr/bin/env python3
"""The speed figures of skedra in one table.

    python3 bench/table.py build/release [--no-2m] [--min-time SECONDS] [--rounds N]
                           [--figure TEXT]...

Runs the benchmark programs of the build folder (bin/) with
--benchmark_format=json on charts of 5,000, 50,000, 500,000 and 2,000,000
blocks (--no-2m leaves the largest out) and prints every figure beside its
reference, with the ratio and the goal (--figure: only the figures whose
title holds the text, and only their benchmarks run). Every program runs
once a round, one chart size at a time, so that a figure and its reference
are measured side by side in each round (3 rounds unless told); the table
shows the median of
the rounds and their spread (lowest-highest). A figure whose benchmark the
build does not have, or which failed, shows "missing". Exit code 0 when
every figure was measured and every goal met, 1 otherwise.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SIZES = [5000, 50000, 500000, 2000000]


class Figure:
    """One line kind of the table: a benchmark, its reference benchmark (or
    none) and the goal, either on the ratio or on the value itself."""

    def __init__(self, title, program, name, ref_program=None, ref_name=None,
                 sized=True, unit="ms", goal_ratio=None, goal_value=None, goal_size=None,
                 own_size=None, counter=None, shown_counter=None, clock="real", below=False):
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
        # A figure measured at sizes of its own (links, not blocks): one
        # size or a tuple of them.
        self.own_size = own_size
        # The figure is this counter of the benchmark instead of its time.
        self.counter = counter
        # A counter of the benchmark shown beside the figure ("scrolled").
        self.shown_counter = shown_counter
        # The time of both sides: "real" (wall time) or "cpu" (processor
        # time of all the process's threads, for the benchmarks that measure
        # it).
        self.clock = clock
        # The goal is a ratio below goal_ratio, not at most.
        self.below = below


FIGURES = [
    # The load on all cores against the one-thread floor, in wall time, and
    # on equal terms: the processor time of all their threads.
    Figure("load, wall time", "chart_bench", "BM_LoadChart", "chart_bench", "BM_LoadFloor",
           goal_ratio=2, goal_size=(500000, 2000000)),
    Figure("load, processor time", "chart_bench", "BM_LoadChart", "chart_bench", "BM_LoadFloor",
           goal_ratio=2, goal_size=(500000, 2000000), clock="cpu"),
    Figure("load, wall time", "chart_bench", "BM_LoadChart", "chart_bench", "BM_WcLines",
           goal_ratio=5, goal_size=(500000, 2000000)),
    # Confined to two processors (taskset -c 0,1, CI on two cores), the load
    # against the load on one of them, on one thread: faster, and not much
    # more work.
    Figure("load on 2 processors, wall time", "chart_bench", "BM_LoadChartOn2Processors",
           "chart_bench", "BM_LoadChartOn1Processor", goal_ratio=1, below=True,
           goal_size=(500000,)),
    Figure("load on 2 processors, processor time", "chart_bench", "BM_LoadChartOn2Processors",
           "chart_bench", "BM_LoadChartOn1Processor", goal_ratio=1.3, goal_size=(500000,),
           clock="cpu"),
    # The peak of a first load in a fresh process, beside the bytes held
    # after it.
    Figure("load, peak memory, cold", "chart_bench", "BM_LoadChart",
           counter="peak_bytes_per_block", unit="B/block", goal_value=110,
           goal_size=(2000000,), shown_counter="bytes_per_block"),
    Figure("load, peak memory, warm", "chart_bench", "BM_LoadChart",
           counter="warm_peak_bytes_per_block", unit="B/block"),
    Figure("load, memory held", "chart_bench", "BM_LoadChart", counter="bytes_per_block",
           unit="B/block"),
    Figure("redraw, whole chart", "canvas_bench", "BM_CanvasRedrawAll", goal_value=8),
    Figure("redraw, 80 days", "canvas_bench", "BM_CanvasRedrawDays80", "canvas_bench",
           "BM_CanvasRedrawWeek", goal_ratio=2),
    Figure("scroll one line", "canvas_bench", "BM_CanvasScrollLine", "canvas_bench",
           "BM_CanvasRedrawSameView", shown_counter="scrolled"),
    Figure("filter change", "display_bench", "BM_FilterChange", "chart_bench", "BM_LoadChart",
           goal_ratio=0.25, goal_size=(500000,)),
    Figure("date-kind change", "display_bench", "BM_DateKindChange", "chart_bench",
           "BM_LoadChart", goal_ratio=0.25, goal_size=(500000,)),
    Figure("focus, chain of links", "focus_bench", "BM_FocusChainSelect", "focus_bench",
           "BM_SelectWithoutFocus", goal_value=200, goal_size=(500000,),
           own_size=(50000, 100000, 500000)),
    # The planner's first click after the chart opened: nothing the search
    # keeps from an earlier one is there yet.
    Figure("focus, first select", "focus_bench", "BM_FocusChainFirstSelect", "focus_bench",
           "BM_SelectWithoutFocus", goal_value=200, goal_size=(500000,),
           own_size=(50000, 100000, 500000)),
    Figure("focus, deselect", "focus_bench", "BM_FocusChainDeselect", "focus_bench",
           "BM_SelectWithoutFocus", goal_value=200, goal_size=(500000,),
           own_size=(50000, 100000, 500000)),
    Figure("focus, growth", "focus_bench", "BM_FocusChainSelect", "focus_bench",
           "BM_FocusChainSelectScaled", goal_ratio=1.5, goal_size=(100000, 500000),
           own_size=(50000, 100000, 500000)),
    Figure("start-up", "startup_bench", "BM_ProgramStart", "startup_bench", "BM_BareQtStart",
           sized=False, goal_ratio=1.3),
    Figure("start-up", "startup_bench", "BM_ProgramStart", "startup_bench",
           "BM_ChartTextQtStart", sized=False, goal_ratio=1.3),
    Figure("traced call", "trace_bench", "BM_TracedDefaultLevel", "trace_bench", "BM_Untraced",
           sized=False, unit="ns", goal_value=10),
]

TO_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0, "B/block": 1.0}


def own_sizes(figure):
    """The sizes of a figure measured at sizes of its own, [] for none."""
    if not figure.own_size:
        return []
    if isinstance(figure.own_size, tuple):
        return list(figure.own_size)
    return [figure.own_size]


def program_path(build, program):
    path = os.path.join(build, "bin", program)
    return path if os.access(path, os.X_OK) else None


def run_program(path, names, sizes, min_time, env):
    """Runs the named benchmarks of one program at the sizes; returns
    {(name, size or None): (seconds, counters)}."""
    size_part = "|".join(str(s) for s in sizes)
    # The name, one of the sizes or none, then only option parts such as
    # real_time or iterations:3 (which start with a letter).
    pattern = "^(%s)(/(%s))?(/[a-z][^/]*)*$" % ("|".join(sorted(names)), size_part)
    command = [path, "--benchmark_format=json", "--benchmark_filter=" + pattern]
    if min_time is not None:
        command.append("--benchmark_min_time=%s" % min_time)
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
    results = {}
    for bench in report.get("benchmarks", []):
        if bench.get("error_occurred") or bench.get("run_type", "iteration") != "iteration":
            continue
        parts = bench["name"].split("/")
        numbers = [p for p in parts[1:] if p.isdigit()]
        size = int(numbers[0]) if numbers else None
        unit = TO_UNIT[bench.get("time_unit", "ns")]
        seconds = {"real": bench["real_time"] * unit, "cpu": bench["cpu_time"] * unit}
        counters = {k: v for k, v in bench.items() if isinstance(v, (int, float))}
        results[(parts[0], size)] = (seconds, counters)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder, e.g. build/release")
    parser.add_argument("--no-2m", action="store_true", help="leave out the 2,000,000 blocks")
    parser.add_argument("--min-time", help="--benchmark_min_time for every benchmark")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of every benchmark")
    parser.add_argument("--figure", action="append", default=[],
                        help="only the figures whose title holds this text (repeatable)")
    args = parser.parse_args()
    sizes = [s for s in SIZES if not (args.no_2m and s == 2000000)]
    figures = [f for f in FIGURES
               if not args.figure or any(text in f.title for text in args.figure)]
    if not figures:
        parser.error("no figure's title holds " + " or ".join(repr(t) for t in args.figure))

    # Each program runs once a round and a size, for all the benchmarks the
    # table reads of it at that size.
    wanted = {}
    program_sizes = {}
    for f in figures:
        wanted.setdefault(f.program, set()).add(f.name)
        if f.ref_program:
            wanted.setdefault(f.ref_program, set()).add(f.ref_name)
        for program in (f.program, f.ref_program):
            if program:
                program_sizes.setdefault(program, set()).update(
                    own_sizes(f) or (sizes if f.sized else [None]))
    # The charts are written once, for every round (see chart_bench).
    charts = tempfile.mkdtemp(prefix="skedra_bench_charts_")
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["SKEDRA_BENCH_CHARTS"] = charts
    samples = {}  # (program, name, size) -> [({clock: seconds}, counters)] a round
    try:
        for _ in range(args.rounds):
            for program in sorted(wanted):
                path = program_path(args.build, program)
                if path is None:
                    continue
                for size in sorted(program_sizes[program], key=lambda s: s or 0):
                    run_sizes = [size] if size is not None else []
                    for (name, got), value in run_program(path, wanted[program], run_sizes,
                                                          args.min_time, env).items():
                        samples.setdefault((program, name, got), []).append(value)
    finally:
        shutil.rmtree(charts, ignore_errors=True)
    for program in sorted(wanted):
        if program_path(args.build, program) is None:
            print("%s: not built" % program, file=sys.stderr)

    def values(program, name, size, counter=None, clock="real"):
        found = samples.get((program, name, size), [])
        if counter is None:
            return [seconds[clock] for seconds, _ in found]
        return [c[counter] for _, c in found if counter in c]

    def shown(seconds, unit):
        if seconds is None:
            return "missing"
        value = seconds / TO_UNIT[unit]
        return ("%.1f %s" if value < 100 else "%.0f %s") % (value, unit)

    def spread(found, unit):
        if len(found) < 2:
            return ""
        low, high = min(found) / TO_UNIT[unit], max(found) / TO_UNIT[unit]
        return (" (%.1f-%.1f)" if high < 100 else " (%.0f-%.0f)") % (low, high)

    header = ["figure", "blocks", "value (lowest-highest)", "reference", "ref. value", "ratio",
              "goal", "met"]
    rows = []
    all_met = True
    for f in figures:
        for size in (own_sizes(f) or (sizes if f.sized else [None])):
            found = values(f.program, f.name, size, f.counter, f.clock)
            value = statistics.median(found) if found else None
            ref_found = values(f.ref_program, f.ref_name, size, clock=f.clock) \
                if f.ref_program else []
            ref = statistics.median(ref_found) if ref_found else None
            # The ratio of each round, of the rounds both sides were measured.
            ratios = [a / b for a, b in zip(found, ref_found) if b]
            ratio = statistics.median(ratios) if ratios else None
            if f.goal_ratio is not None:
                goal = "ratio %s %g" % ("<" if f.below else "<=", f.goal_ratio)
                met = None if ratio is None else \
                    (ratio < f.goal_ratio if f.below else ratio <= f.goal_ratio)
            elif f.goal_value is not None:
                goal = "<= %g %s" % (f.goal_value, f.unit)
                met = None if value is None else value / TO_UNIT[f.unit] <= f.goal_value
            else:
                goal = "(reported)"
                met = True if value is not None else None
            if f.goal_size is not None and size not in f.goal_size:
                # Measured beside the goal's sizes: shown, not judged.
                goal = "(%s at %s)" % (goal, ", ".join("{:,}".format(g) for g in f.goal_size))
                met = "-" if value is not None else None
            if met is not True and met != "-":
                all_met = False
            text = shown(value, f.unit) + (spread(found, f.unit) if value is not None else "")
            if f.shown_counter:
                counted = values(f.program, f.name, size, f.shown_counter)
                text += ", %s=%s" % (f.shown_counter,
                                     "%.4g" % statistics.median(counted) if counted else "missing")
            rows.append([
                f.title,
                "{:,}".format(size) if size else "-",
                text,
                f.ref_name or "-",
                (shown(ref, f.unit) + (spread(ref_found, f.unit) if ref is not None else ""))
                if f.ref_name else "-",
                ("%.2f" % ratio + (" (%.2f-%.2f)" % (min(ratios), max(ratios))
                                   if len(ratios) > 1 else ""))
                if ratio is not None else ("missing" if f.ref_name else "-"),
                goal,
                {True: "yes", False: "NO", None: "missing", "-": "-"}[met],
            ])
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    for r in rows:
        print(line(r))
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
