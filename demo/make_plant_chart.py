#!/usr/bin/env python3
"""Writes the plant demo chart: plant.gna and its companion files.

A machine shop over the five weeks from Monday 26 February 2024 to Sunday
31 March 2024: eight work centres (resources 801 to 808) carry eighty
manufacturing orders (4101 upwards) of five product families, some three
hundred and seventy steps; the machining centre is the bottleneck, and about a
quarter of the orders end late. Work runs in two shifts, 06:00 to 22:00,
Monday to Friday; weekends, Good Friday, maintenance, a breakdown and a
calibration are down times (identifiers 27001 upwards). Every step begins with a setup, short
when the work centre ran the same product family before, long otherwise.
Step identifiers are 20001 upwards, step codes "order:step"; the schedule
stamp is that of the demo database (1042). The demo database holds every
order, step and resource of this chart (make_demo_db.py).

    python3 demo/make_plant_chart.py [FOLDER]

The files are written with CR LF line ends into FOLDER, by default beside
this script; the plan is drawn from a fixed seed, so every run writes the
same files.
"""
import datetime as dt
import os
import random
import sys
from collections import namedtuple

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "plant"
DATE = "%Y.%m.%d %H:%M"
START = dt.datetime(2024, 2, 26)
END = dt.datetime(2024, 4, 1)
STAMP = 1042
SEED = 2024
# The viewer's constraint types used here (1 machine, 2 employee, 3 tool,
# 4 predecessor, 5 subassembly, 6 wait, 7 raw material, ...).
CONSTRAINT_WAIT = 6
CONSTRAINT_RAW_MATERIAL = 7
SHIFT_BEGIN, SHIFT_END = 6, 22

# Work centres: identifier, code, name, operation code.
RESOURCES = [
    (801, "SAW-1", "Band saw", "CUT"),
    (802, "LATHE-1", "CNC lathe 1", "TURN"),
    (803, "LATHE-2", "CNC mill-turn lathe 2", "TURN"),
    (804, "MILL-1", "Machining centre", "MILL"),
    (805, "GRIND-1", "Cylindrical grinder", "GRIND"),
    (806, "OVEN-1", "Heat-treat oven", "HEAT"),
    (807, "ASSY-1", "Assembly line", "ASSEMBLE"),
    (808, "TEST-1", "Test bench", "TEST"),
]

# Operations: code -> (operation identifier, work centres that run it).
OPERATIONS = {
    "CUT": (21, [801]),
    "TURN": (22, [802, 803]),
    "MILL": (23, [804]),
    "GRIND": (24, [805]),
    "HEAT": (25, [806]),
    "ASSEMBLE": (26, [807]),
    "TEST": (27, [808]),
}

# Product families: number, code, name, colour, routing of
# (operation, shortest hours, longest hours).
FAMILIES = [
    (1, "SHAFT", "Drive shaft", (70, 130, 180),
     [("CUT", 1, 3), ("TURN", 4, 7), ("HEAT", 5, 8), ("GRIND", 3, 5), ("TEST", 1, 2)]),
    (2, "VALVE", "Valve body", (220, 120, 40),
     [("CUT", 1, 2), ("MILL", 5, 8), ("TURN", 3, 5), ("ASSEMBLE", 4, 6), ("TEST", 2, 3)]),
    (3, "PUMP", "Pump housing", (60, 160, 80),
     [("MILL", 6, 9), ("TURN", 4, 6), ("ASSEMBLE", 6, 8), ("TEST", 2, 3)]),
    (4, "GEAR", "Gear wheel", (150, 90, 170),
     [("CUT", 1, 2), ("TURN", 3, 4), ("MILL", 4, 6), ("HEAT", 5, 7), ("GRIND", 3, 4)]),
    (5, "FLANGE", "Flange", (200, 180, 40),
     [("CUT", 1, 1), ("TURN", 2, 3), ("MILL", 2, 3), ("TEST", 1, 1)]),
]

CUSTOMERS = [
    (1, "Nordhydraulik"), (2, "Alpine Pumps"), (3, "Rhone Valves"), (4, "Baltic Marine"),
    (5, "Iberia Agro"), (6, "Danube Drives"), (7, "Tyne Motors"), (8, "Loire Energy"),
]

# Down times besides the weekends: resource (None: every one), begin, end,
# code.
DOWN_TIMES = [
    (804, dt.datetime(2024, 3, 5, 6), dt.datetime(2024, 3, 5, 14), "MAINTENANCE"),
    (802, dt.datetime(2024, 3, 7, 10), dt.datetime(2024, 3, 7, 16), "BREAKDOWN"),
    (806, dt.datetime(2024, 3, 13, 6), dt.datetime(2024, 3, 13, 22), "MAINTENANCE"),
    (805, dt.datetime(2024, 3, 18, 6), dt.datetime(2024, 3, 18, 10), "MAINTENANCE"),
    (808, dt.datetime(2024, 3, 22, 14), dt.datetime(2024, 3, 22, 22), "CALIBRATION"),
    (None, dt.datetime(2024, 3, 29, 0), dt.datetime(2024, 3, 29, 23, 59), "HOLIDAY"),
]

Order = namedtuple("Order", "order family customer priority release due steps")
Step = namedtuple("Step", "ident order step rid begin end pbegin pend setup operation family")


def orders():
    """The orders: releases on the working days of the first four weeks."""
    rnd = random.Random(SEED)
    days = [START + dt.timedelta(days=d) for d in range(26)
            if (START + dt.timedelta(days=d)).weekday() < 5]
    result = []
    number = 4101
    for n in range(80):
        day = days[min(n * len(days) // 80, len(days) - 1)]
        release = day.replace(hour=rnd.choice((6, 6, 8, 10, 14)))
        family = FAMILIES[rnd.randrange(len(FAMILIES))]
        steps = [(10 * (i + 1), op, rnd.randint(lo, hi)) for i, (op, lo, hi) in enumerate(family[4])]
        work = sum(h for _, _, h in steps)
        due_days = max(2, (work + 2 * len(steps)) // 12 + rnd.randint(0, 3))
        due = release.replace(hour=SHIFT_END, minute=0)
        while due_days:
            due += dt.timedelta(days=1)
            due_days -= due.weekday() < 5
        result.append(Order(number, family[0], rnd.randint(1, len(CUSTOMERS)),
                            rnd.choice((1, 2, 3, 3, 4, 5)), release, due, steps))
        number += 1
    # Rush orders first within a day, as a planner would load them.
    return sorted(result, key=lambda o: (o.release.date(), o.priority, o.order))


def down_times():
    """Weekends of every resource, then the other down times, by resource."""
    result = []
    for rid, _, _, _ in RESOURCES:
        day = START
        while day < END:
            if day.weekday() == 5:
                result.append((rid, day, day + dt.timedelta(days=2) - dt.timedelta(minutes=1),
                               "WEEKEND"))
            day += dt.timedelta(days=1)
        for r, b, e, code in DOWN_TIMES:
            if r in (None, rid):
                result.append((rid, b, e, code))
    return sorted(result, key=lambda d: (d[0], d[1]))


def free(rid, begin, end, busy):
    """True when [begin, end) lies in one shift and meets no busy period."""
    if begin.weekday() >= 5 or begin.hour < SHIFT_BEGIN:
        return False
    if end > begin.replace(hour=SHIFT_END, minute=0):
        return False
    return all(not (b < end and begin < e) for b, e in busy[rid])


def earliest(rid, ready, hours, busy):
    """The earliest full hour from ready at which the step fits on rid."""
    begin = ready
    if begin.minute:
        begin = begin.replace(minute=0) + dt.timedelta(hours=1)
    while True:
        end = begin + dt.timedelta(hours=hours)
        if free(rid, begin, end, busy):
            return begin, end
        begin += dt.timedelta(hours=1)


def schedule():
    """Places the steps order by order, each as early as it fits, one hour
    of transport after the step before; a turning step goes to the lathe
    that finishes it first. Then gives each step its setup (in minutes) by
    the family that ran before it on its work centre, and the plan that the
    scheduler started from: late orders were planned a few hours earlier."""
    rnd = random.Random(SEED + 1)
    busy = {rid: [] for rid, _, _, _ in RESOURCES}
    for rid, b, e, _ in down_times():
        busy[rid].append((b, e + dt.timedelta(minutes=1)))
    placed = []
    ident = 20001
    for o in orders():
        ready = o.release
        for step, op, hours in o.steps:
            options = [(earliest(rid, ready, hours, busy), rid) for rid in OPERATIONS[op][1]]
            (begin, end), rid = min(options, key=lambda x: (x[0][1], x[1]))
            if end > END:
                raise SystemExit(f"order {o.order} step {step} ends after the chart")
            busy[rid].append((begin, end))
            placed.append([ident, o.order, step, rid, begin, end, OPERATIONS[op][0], o.family])
            ident += 1
            ready = end + dt.timedelta(hours=1)
    setup = {}
    for rid, _, _, _ in RESOURCES:
        before = None
        for s in sorted((s for s in placed if s[3] == rid), key=lambda s: s[4]):
            setup[s[0]] = 15 if before == s[7] else rnd.choice((45, 60, 90))
            before = s[7]
    due = {o.order: o.due for o in orders()}
    last_end = {}
    for s in placed:
        last_end[s[1]] = max(last_end.get(s[1], s[5]), s[5])
    steps = []
    for ident, order, step, rid, begin, end, op, family in placed:
        slip = dt.timedelta(hours=rnd.choice((2, 3, 4))) if last_end[order] > due[order] else None
        if slip is None or step == 10:
            slip = dt.timedelta(0)
        steps.append(Step(ident, order, step, rid, begin, end, begin - slip, end - slip,
                          min(setup[ident], int((end - begin).total_seconds() // 180)), op,
                          family))
    return steps


def write(name, lines):
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    with open(os.path.join(folder, name), "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))


def main():
    steps = schedule()
    plan = {o.order: o for o in orders()}
    lines = ["ZELVO Manufacturing Scheduling - Gantt Chart", "1.00", "4 8 1",
             "Manufacturing Order Steps / Resources (Scheduled)", f"#{STAMP}", DATE,
             START.strftime(DATE), END.strftime(DATE)]
    downs = down_times()
    for rid, code, name, _ in sorted(RESOURCES, key=lambda r: r[1]):
        lines += ["0", str(rid), code, name]
        for n, (r, b, e, what) in enumerate(downs):
            if r == rid:
                lines += ["2", str(27001 + n), what, b.strftime(DATE), e.strftime(DATE)]
        for s in sorted(steps, key=lambda s: s.begin):
            if s.rid == rid:
                lines += ["1", str(s.ident), f"{s.order}:{s.step}", s.begin.strftime(DATE),
                          s.end.strftime(DATE), s.pbegin.strftime(DATE), s.pend.strftime(DATE)]
    write(f"{NAME}.gna", lines)

    header = ["ZELVO Gantt", "1.00"]
    last = {}
    for s in steps:
        last[s.order] = s
    late_hours = {o: int((last[o].end - plan[o].due).total_seconds() // 3600) for o in plan}

    def rgb(colour):
        return " ".join(str(c) for c in colour)

    # Views: the order (each its own colour), the due-date status, the step
    # status and the product family, as colours; custom views of the
    # operation, the setup minutes, the priority, the customer and the
    # lateness in hours.
    write(f"{NAME}.V01", header + ["Manufacturing order", "1 3"] +
          [f"{s.ident} {s.order}" for s in steps])
    due_status = []
    for s in steps:
        late = late_hours[s.order]
        colour = (220, 40, 40) if late > 0 else (250, 190, 0) if late > -24 else (40, 170, 70)
        due_status.append(f"{s.ident} {rgb(colour)}")
    write(f"{NAME}.V02", header + ["Due date status", "3 21"] + due_status)
    fence = dt.datetime(2024, 3, 6, 12)
    status = []
    for s in steps:
        if s.end <= fence:
            status.append(f"{s.ident} 0 160 0")      # done
        elif s.begin <= fence:
            status.append(f"{s.ident} 255 200 0")    # started
        elif plan[s.order].release <= fence + dt.timedelta(days=7):
            status.append(f"{s.ident} 128 128 255")  # released, waiting
        else:
            status.append(f"{s.ident} 190 190 190")  # planned
    write(f"{NAME}.V03", header + ["Status", "3 20"] + status)
    colours = {f[0]: f[3] for f in FAMILIES}
    write(f"{NAME}.V04", header + ["Product family", "3 22"] +
          [f"{s.ident} {rgb(colours[s.family])}" for s in steps])
    write(f"{NAME}.C01", header + ["Operation", "1 10"] + [f"{s.ident} {s.operation}" for s in steps])
    write(f"{NAME}.C02", header + ["Setup (minutes)", "1 23"] + [f"{s.ident} {s.setup}" for s in steps])
    write(f"{NAME}.C03", header + ["Priority", "1 24"] +
          [f"{s.ident} {plan[s.order].priority}" for s in steps])
    write(f"{NAME}.C04", header + ["Customer", "1 25"] +
          [f"{s.ident} {plan[s.order].customer}" for s in steps])
    write(f"{NAME}.C05", header + ["Lateness (hours)", "1 26"] +
          [f"{s.ident} {late_hours[s.order]}" for s in steps])

    # Constraints, by the viewer's constraint types: the release of each
    # order on its first step is a wait (type 6), the arrival of the
    # castings on the first step of a pump housing its raw material (type
    # 7). The types name no due date (every one of them bounds a start):
    # the due dates are shown by the due-date status view instead.
    constraints = []
    for o in plan.values():
        first = next(s for s in steps if s.order == o.order)
        constraints.append((first.ident, CONSTRAINT_WAIT, o.release))
        if o.family == 3:
            constraints.append((first.ident, CONSTRAINT_RAW_MATERIAL,
                                o.release + dt.timedelta(hours=2)))
    constraints.sort(key=lambda c: (c[0], c[1]))
    write(f"{NAME}.sch", header + ["Schedule Constraints", "0"] +
          [f"{i} {when.strftime(DATE)} {kind}" for i, kind, when in constraints])

    # Links: the precedence of the steps of each order with the waiting time
    # in minutes; the same for the late orders only; custom links between the
    # valve bodies that share the assembly fixture, one after the other.
    precedence = []
    late = []
    for a, b in zip(steps, steps[1:]):
        if a.order == b.order:
            line = f"{a.ident} {b.ident} {int((b.begin - a.end).total_seconds() // 60)}"
            precedence.append(line)
            if late_hours[a.order] > 0:
                late.append(line)
    write(f"{NAME}.L01", header + ["Precedence", "1 4", "255 0 0"] + precedence)
    write(f"{NAME}.L02", header + ["Late orders", "2 21", "255 128 0"] + late)
    fixture = sorted((s for s in steps if s.family == 2 and s.operation == 26),
                     key=lambda s: s.begin)
    write(f"{NAME}.N01", header + ["Valve fixture", "1 10", "5"] +
          [f"{a.ident} {b.ident} 0" for a, b in zip(fixture, fixture[1:])])


if __name__ == "__main__":
    main()
