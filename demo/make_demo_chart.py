#!/usr/bin/env python3
"""Writes the demo chart: demo.gna and its companion files.

Five resources carry six manufacturing orders (123 to 128) over the two
weeks from Monday 4 March 2024 to Sunday 17 March 2024. Work runs in two
shifts, 06:00 to 22:00, Monday to Friday; weekends and two maintenance
periods are down times. Step identifiers are 9001 upwards, step codes
"order:step"; resources are 501 to 505; down times 7001 upwards; the
schedule stamp is 1042. The demo database uses the same identifiers.

Run it from this folder; the files are written with CR LF line ends.
"""
import datetime as dt

DATE = "%Y.%m.%d %H:%M"
START = dt.datetime(2024, 3, 4)
END = dt.datetime(2024, 3, 18)
STAMP = 1042

RESOURCES = [
    (501, "MCH-01", "Lathe 1"),
    (502, "MCH-02", "Mill 2"),
    (503, "MCH-03", "Drill 3"),
    (504, "ASM-01", "Assembly bench"),
    (505, "PNT-01", "Paint booth"),
]

# Maintenance periods besides the weekends: resource, begin, end.
MAINTENANCE = [
    (502, dt.datetime(2024, 3, 6, 6, 0), dt.datetime(2024, 3, 6, 14, 0)),
    (504, dt.datetime(2024, 3, 12, 6, 0), dt.datetime(2024, 3, 12, 22, 0)),
]

# Orders: code, release, due date, priority, steps (step, resource, hours).
ORDERS = [
    (123, dt.datetime(2024, 3, 4, 6), dt.datetime(2024, 3, 8, 22), 3,
     [(10, 501, 4), (20, 502, 6), (30, 503, 3), (40, 504, 8), (50, 505, 5)]),
    (124, dt.datetime(2024, 3, 4, 6), dt.datetime(2024, 3, 7, 22), 5,
     [(10, 502, 5), (20, 501, 7), (30, 504, 6), (40, 505, 4)]),
    (125, dt.datetime(2024, 3, 5, 6), dt.datetime(2024, 3, 12, 22), 2,
     [(10, 503, 6), (20, 501, 5), (30, 502, 8), (40, 504, 10), (50, 505, 6)]),
    (126, dt.datetime(2024, 3, 6, 6), dt.datetime(2024, 3, 13, 22), 4,
     [(10, 501, 8), (20, 503, 4), (30, 504, 7), (40, 505, 3)]),
    (127, dt.datetime(2024, 3, 7, 6), dt.datetime(2024, 3, 14, 22), 1,
     [(10, 502, 7), (20, 501, 6), (30, 503, 5), (40, 504, 9), (50, 505, 8)]),
    (128, dt.datetime(2024, 3, 11, 6), dt.datetime(2024, 3, 15, 22), 3,
     [(10, 501, 5), (20, 502, 6), (30, 504, 8), (40, 505, 6), (50, 503, 2)]),
]


def down_times():
    """Weekends of every resource and the maintenance periods."""
    result = []
    for rid, _, _ in RESOURCES:
        day = START
        while day < END:
            if day.weekday() == 5:
                result.append((rid, day, day + dt.timedelta(days=2) - dt.timedelta(minutes=1)))
            day += dt.timedelta(days=1)
    result += MAINTENANCE
    return sorted(result, key=lambda d: (d[0], d[1]))


def free(rid, begin, end, busy):
    """True when [begin, end) lies in one shift and meets no busy period."""
    if begin.weekday() >= 5 or begin.hour < 6:
        return False
    if end > begin.replace(hour=22, minute=0):
        return False
    return all(not (b < end and begin < e) for r, b, e in busy if r == rid)


def schedule():
    """Places the steps order by order, each as early as it fits."""
    busy = [(r, b, e + dt.timedelta(minutes=1)) for r, b, e in down_times()]
    steps = []
    ident = 9001
    for order, release, _, _, ops in ORDERS:
        ready = release
        for step, rid, hours in ops:
            begin = ready
            while True:
                if begin.minute:
                    begin = begin.replace(minute=0) + dt.timedelta(hours=1)
                end = begin + dt.timedelta(hours=hours)
                if free(rid, begin, end, busy):
                    break
                begin += dt.timedelta(hours=1)
            busy.append((rid, begin, end))
            # The plan the scheduler started from: two hours earlier on the
            # later steps of the late orders.
            shift = dt.timedelta(hours=2 if step >= 30 and order in (125, 127) else 0)
            steps.append((ident, order, step, rid, begin, end, begin - shift, end - shift))
            ident += 1
            ready = end
    return steps


def write(name, lines):
    with open(name, "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))


def main():
    steps = schedule()
    lines = ["ZELVO Manufacturing Scheduling - Gantt Chart", "1.00", "4 8 1",
             "Manufacturing Order Steps / Resources (Scheduled)", f"#{STAMP}", DATE,
             START.strftime(DATE), END.strftime(DATE)]
    downs = down_times()
    # Lines by code, down times first, then steps by begin: the order in
    # which the viewer writes a chart.
    for rid, code, name in sorted(RESOURCES, key=lambda r: r[1]):
        lines += ["0", str(rid), code, name]
        for n, (r, b, e) in enumerate(downs):
            if r == rid:
                lines += ["2", str(7001 + n), f"DT-{code}", b.strftime(DATE), e.strftime(DATE)]
        for ident, order, step, r, b, e, pb, pe in sorted(steps, key=lambda s: s[4]):
            if r == rid:
                lines += ["1", str(ident), f"{order}:{step}", b.strftime(DATE), e.strftime(DATE),
                          pb.strftime(DATE), pe.strftime(DATE)]
    write("demo.gna", lines)

    header = ["ZELVO Gantt", "1.00"]
    priority = {o[0]: o[3] for o in ORDERS}
    due = {o[0]: o[2] for o in ORDERS}
    last = {}
    for s in steps:
        last[s[1]] = s
    # Views: the order's priority, the lateness of each step's order in
    # hours, a status colour and, as a custom view, the operation number.
    write("demo.V01", header + ["Priority", "1 3"] +
          [f"{s[0]} {priority[s[1]]}" for s in steps])
    lateness = {o: int((last[o][5] - due[o]).total_seconds() // 3600) for o in due}
    write("demo.V02", header + ["Lateness (hours)", "2 8"] +
          [f"{s[0]} {lateness[s[1]]}" for s in steps])
    status = []
    for s in steps:
        if s[5] <= dt.datetime(2024, 3, 6, 12):
            status.append(f"{s[0]} 0 160 0")      # done
        elif s[4] <= dt.datetime(2024, 3, 6, 12):
            status.append(f"{s[0]} 255 200 0")    # started
        else:
            status.append(f"{s[0]} 128 128 255")  # waiting
    write("demo.V03", header + ["Status", "3 20"] + status)
    write("demo.C01", header + ["Operation", "1 10"] + [f"{s[0]} {s[2]}" for s in steps])

    # Constraints: the release of each order on its first step, as a wait
    # (type 6). The constraint types name no due date: the due dates are
    # shown by the lateness view.
    constraints = []
    for order, release, _, _, _ in ORDERS:
        first = next(s for s in steps if s[1] == order)
        constraints.append(f"{first[0]} {release.strftime(DATE)} 6")
    constraints.sort(key=lambda line: int(line.split()[0]))
    write("demo.sch", header + ["Schedule Constraints", "0"] + constraints)

    # Links: the precedence of the steps of each order, with the waiting
    # time in minutes; custom links between steps that share a fixture.
    precedence = []
    for a, b in zip(steps, steps[1:]):
        if a[1] == b[1]:
            precedence.append(f"{a[0]} {b[0]} {int((b[4] - a[5]).total_seconds() // 60)}")
    write("demo.L01", header + ["Precedence", "1 4", "255 0 0"] + precedence)
    fixture = [s for s in steps if s[3] == 504]
    write("demo.N01", header + ["Shared fixture", "1 10", "5"] +
          [f"{a[0]} {b[0]} 0" for a, b in zip(fixture, fixture[1:])])


if __name__ == "__main__":
    main()
