#!/usr/bin/env python3
"""Makes the demo database: the database behind the demo chart.

    python3 demo/make_demo_db.py [PATH | CONNECTION] [--moves-of demo|plant|none]

PATH, a SQLite database file, defaults to demo.db beside the demo chart; an
existing file at PATH is replaced. CONNECTION, a PostgreSQL connection
string ("host=... dbname=..." or "postgresql://host/db"), fills that
database with psql instead: the demo's tables are dropped there and made
anew, in one transaction. psql takes the password from PGPASSWORD or the
password file, never from the command line. The tables come from
db/schema.sql (db/schema-postgresql.sql); the rows agree with the demo
chart written by make_demo_chart.py: the steps 9001 to 9028 with their
orders and step numbers (order 000123, step 10 is the block "123:10"), the
resources 501 to 505, the schedule stamp 1042 (inter parameter 10), and the
time fence (system parameters 67 and 68, inter parameters 0 and 1).

Besides: items, processes and operations; statuses in English, French and
German; scheduled work teams (a setup and a production team per step, with
a machine, an employee and, at the assembly bench, a tool), historical work
teams for the steps done by Wednesday noon, leveled work teams; setup
states; qualifications that let some moves through and refuse others (see
QUALIFIED below); and a few stored moves.

The stored moves (the rows of M_UserMOStepMove, offered for replay when
editing starts) belong to one chart, since the table holds the moves of the
chart last saved: --moves-of demo (the default) stores three moves of
demo.gna, --moves-of plant three of plant.gna, --moves-of none leaves the
table empty. A chart offered moves of another chart cannot replay them.

Dates are written in the local standard time of the machine that runs the
viewer; moments count seconds from 1 January 1986 00:00 (moment 1).
"""
import datetime as dt
import os
import re
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import make_demo_chart as chart  # noqa: E402

SCHEMA = os.path.join(HERE, "..", "db", "schema.sql")
SCHEMA_PG = os.path.join(HERE, "..", "db", "schema-postgresql.sql")
STAMP = chart.STAMP
DONE_BY = dt.datetime(2024, 3, 6, 12, 0)  # steps ended by then are done
FENCE = dt.datetime(2024, 3, 6, 12, 0)    # the time-fence date
FENCE_OFFSET = 8 * 3600                   # the time-fence offset, seconds

# The operation of a step follows the resource it is scheduled on.
OPERATIONS = {  # resource: (operation id, code)
    501: (1, "TURN"),
    502: (2, "MILL"),
    503: (3, "DRILL"),
    504: (4, "ASSEMBLE"),
    505: (5, "PAINT"),
}

EMPLOYEES = [(601, "EMP-ANNA"), (602, "EMP-BRUNO"), (603, "EMP-CARLA")]
TOOLS = [(701, "TOOL-JIG-A"), (702, "TOOL-PRESS")]

# Qualified teams of each operation: resources named in the list itself,
# and resource models of machines, tools or employees.
#   TURN:     Lathe 1 itself, or a machine of the model "turning" (Mill 2).
#   MILL:     Mill 2 only.
#   DRILL:    a machine of the model "drilling" (Drill 3, Lathe 1).
#   ASSEMBLE: Assembly bench itself, or an employee of the fitter model
#             (Anna, Bruno), or the tool model (jig A).
#   PAINT:    Paint booth only.
# So, for example, a turning step may move to Mill 2 but not to Drill 3, and
# a drilling step to Lathe 1 but not to Mill 2.
QUALIFIED = {  # operation: [(model id or None, resource id or None)]
    1: [(None, 501), (11, None)],
    2: [(None, 502)],
    3: [(13, None)],
    4: [(None, 504), (14, None), (15, None)],
    5: [(None, 505)],
}
MACHINE_MODELS = [(11, 502), (13, 503), (13, 501)]
EMPLOYEE_MODELS = [(14, 601), (14, 602)]
TOOL_MODELS = [(15, 701)]

STATUSES = {  # number: (ENU, FRA, DEU)
    0: ("Planned", "Planifié", "Geplant"),
    1: ("Released", "Lancé", "Freigegeben"),
    2: ("Started", "Commencé", "Begonnen"),
    3: ("Completed", "Terminé", "Abgeschlossen"),
}

SETUP_TIME = dt.timedelta(minutes=30)


def moment(when):
    """The viewer's moment of a local standard-time date."""
    return int((when - dt.datetime(1986, 1, 1)).total_seconds()) + 1


def text(when):
    return when.strftime("%Y-%m-%d %H:%M:%S") if when else None


# A connection string of a PostgreSQL server, as the viewer tells it from a
# database file path.
SERVER = re.compile(r"\s*(postgres(ql)?://|(host|hostaddr|port|dbname|user|password|passfile|"
                    r"service|sslmode|connect_timeout|options|application_name)\s*=)")


class SqliteTarget:
    """A new SQLite database file."""

    def __init__(self, path):
        self.name = path
        if os.path.exists(path):
            os.remove(path)
        self.db = sqlite3.connect(path)
        with open(SCHEMA, encoding="utf-8") as f:
            self.db.executescript(f.read())

    def q(self, sql, params=()):
        self.db.execute(sql, params)

    def insert_move(self, ident, when, rid):
        self.q("INSERT INTO M_UserMOStepMove VALUES ((SELECT last_value + 1 FROM "
               "skedra_sequences WHERE name = 'UserMOStepMove_S'), ?, ?, ?)",
               (ident, when, rid))
        self.q("UPDATE skedra_sequences SET last_value = last_value + 1 "
               "WHERE name = 'UserMOStepMove_S'")

    def finish(self):
        self.db.commit()
        self.db.close()


class PostgresTarget:
    """A PostgreSQL database: one psql script, run in one transaction."""

    def __init__(self, conninfo):
        self.name = re.sub(r"(password\s*=\s*)('[^']*'|\S+)", r"\1*****", conninfo)
        self.conninfo = conninfo
        with open(SCHEMA_PG, encoding="utf-8") as f:
            schema = f.read()
        tables = re.findall(r"CREATE TABLE (\w+)", schema)
        sequences = re.findall(r"CREATE SEQUENCE (\w+)", schema)
        body = schema.replace("BEGIN;", "").replace("COMMIT;", "")
        self.script = ["DROP TABLE IF EXISTS " + ", ".join(tables) + " CASCADE;",
                       "DROP SEQUENCE IF EXISTS " + ", ".join(sequences) + ";", body]

    @staticmethod
    def literal(value):
        if value is None:
            return "NULL"
        if isinstance(value, (int, float)):
            return repr(value)
        return "'" + str(value).replace("'", "''") + "'"

    def q(self, sql, params=()):
        pieces = sql.split("?")
        assert len(pieces) == len(params) + 1, sql
        text = pieces[0]
        for value, piece in zip(params, pieces[1:]):
            text += self.literal(value) + piece
        self.script.append(text + ";")

    def insert_move(self, ident, when, rid):
        self.q("INSERT INTO M_UserMOStepMove VALUES (nextval('UserMOStepMove_S'), ?, ?, ?)",
               (ident, when, rid))

    def finish(self):
        script = "SET client_min_messages = warning;\n" + "\n".join(self.script) + "\n"
        run = subprocess.run(["psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "--single-transaction",
                              "-d", self.conninfo, "-f", "-"],
                             input=script, text=True, capture_output=True)
        if run.returncode != 0:
            sys.exit(f"psql failed on {self.name}: {run.stderr.strip()}")


def main(argv):
    args = argv[1:]
    moves_of = "demo"
    if "--moves-of" in args:
        at = args.index("--moves-of")
        if at + 1 >= len(args) or args[at + 1] not in ("demo", "plant", "none"):
            sys.exit("--moves-of takes demo, plant or none")
        moves_of = args[at + 1]
        del args[at:at + 2]
    where = args[0] if args else os.path.join(HERE, "demo.db")
    target = PostgresTarget(where) if SERVER.match(where) else SqliteTarget(where)
    steps = chart.schedule()
    q = target.q

    for number, texts in STATUSES.items():
        for language, description in zip(("ENU", "FRA", "DEU"), texts):
            q("INSERT INTO M_MOStatus VALUES (?, ?, ?)", (number, language, description))
            q("INSERT INTO M_MOStepStatus VALUES (?, ?, ?)", (number, language, description))

    for rid, code, _ in chart.RESOURCES:
        q("INSERT INTO M_Resource VALUES (?, ?, 0)", (rid, code))
    for rid, code in EMPLOYEES:
        q("INSERT INTO M_Resource VALUES (?, ?, 1)", (rid, code))
    for rid, code in TOOLS:
        q("INSERT INTO M_Resource VALUES (?, ?, 2)", (rid, code))

    for rid, (oid, code) in OPERATIONS.items():
        q("INSERT INTO M_Operation VALUES (?, ?)", (oid, code))
        q("INSERT INTO M_OperationBlock VALUES (?)", (oid,))
        q("INSERT INTO M_Setup VALUES (?, ?)", (oid, f"SETUP-{code}"))
        q("INSERT INTO M_OprBlkSetup VALUES (?, ?)", (oid, oid))
        q("INSERT INTO M_QualifiedTeam VALUES (?)", (oid,))
        q("INSERT INTO M_QualTeamList VALUES (?, ?)", (oid, oid))
        for model, resource in QUALIFIED[oid]:
            q("INSERT INTO M_RscModelList VALUES (?, ?, ?)", (oid, model, resource))
    # A second setup state for assembly: the fixture.
    q("INSERT INTO M_Setup VALUES (6, 'SETUP-FIXTURE')")
    q("INSERT INTO M_OprBlkSetup VALUES (4, 6)")
    q("INSERT INTO M_MchModel VALUES (?, ?)", MACHINE_MODELS[0])
    q("INSERT INTO M_MchModel VALUES (?, ?)", MACHINE_MODELS[1])
    q("INSERT INTO M_MchModel VALUES (?, ?)", MACHINE_MODELS[2])
    for row in EMPLOYEE_MODELS:
        q("INSERT INTO M_EmpModel VALUES (?, ?)", row)
    for row in TOOL_MODELS:
        q("INSERT INTO M_ToolModel VALUES (?, ?)", row)

    for order, release, due, priority, ops in chart.ORDERS:
        mine = [s for s in steps if s[1] == order]
        qty = 10.0 * priority
        done = sum(1 for s in mine if s[5] <= DONE_BY)
        status = 3 if done == len(mine) else 2 if done else 1
        q("INSERT INTO M_Item VALUES (?, ?, ?)", (order, f"ITEM-{order}", f"Housing {order}"))
        q("INSERT INTO M_Process VALUES (?, ?, ?)", (order, f"PROC-{order}", f"Route {order}"))
        q("INSERT INTO M_MO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          (order, f"000{order}", order, order, status, text(mine[0][4]), text(mine[-1][5]),
           text(release), text(due), text(release), qty, qty if not done else 0.0,
           qty if done == len(mine) else 0.0))

    team = 1
    for ident, order, step, rid, begin, end, pbegin, pend in steps:
        qty = 10.0 * next(o[3] for o in chart.ORDERS if o[0] == order)
        done = end <= DONE_BY
        started = begin <= DONE_BY
        status = 3 if done else 2 if started else 1
        oid = OPERATIONS[rid][0]
        prev = (begin - dt.timedelta(hours=1), end - dt.timedelta(hours=1))
        q("INSERT INTO M_MOStep VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          (ident, order, oid, oid, status, step, text(begin), text(end), text(pbegin),
           text(pend), text(begin), text(end), text(prev[0]), text(prev[1]), text(pbegin),
           qty, 0.0 if done else qty, 1.0, qty if done else 0.0, 1.0 if done else 0.0))
        employee = EMPLOYEES[(ident + (rid == 504)) % len(EMPLOYEES)][0]
        for kind, (b, e) in ((0, (begin, begin + SETUP_TIME)), (1, (begin + SETUP_TIME, end))):
            seconds = int((e - b).total_seconds())
            q("INSERT INTO M_SchWorkTeam VALUES (?, ?, ?, ?, ?, ?, ?)",
              (team, ident, text(b), text(e), seconds, qty if kind else 0.0, kind))
            q("INSERT INTO M_SchRsc VALUES (?, ?)", (team, rid))
            q("INSERT INTO M_SchRsc VALUES (?, ?)", (team, employee))
            if rid == 504:
                q("INSERT INTO M_SchRsc VALUES (?, ?)", (team, 701))
            if done:
                q("INSERT INTO M_HstWorkTeam VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  (team, ident, text(b), text(e), seconds, qty if kind else 0.0, kind,
                   1.0 if kind else 0.0))
                q("INSERT INTO M_HstRsc VALUES (?, ?)", (team, rid))
                q("INSERT INTO M_HstRsc VALUES (?, ?)", (team, employee))
            q("INSERT INTO M_LvlWorkTeam VALUES (?, ?, ?, ?, ?)",
              (team, ident, rid, text(b), text(e)))
            team += 1

    q("UPDATE M_SysParam SET ParamValue = ? WHERE paramNumber = 67", (str(moment(FENCE)),))
    q("UPDATE M_SysParam SET ParamValue = ? WHERE paramNumber = 68", (str(FENCE_OFFSET),))
    q("UPDATE M_InterParam SET ParamValue = ? WHERE paramNumber = 0",
      (str(moment(chart.START)),))
    q("UPDATE M_InterParam SET ParamValue = '0' WHERE paramNumber = 1")
    q("UPDATE M_InterParam SET ParamValue = ? WHERE paramNumber = 10", (str(STAMP),))

    moves = []
    if moves_of == "demo":
        # Stored moves waiting for the scheduler: a turning step of order 126
        # moved to Mill 2, and a drilling step of order 125 moved to Lathe 1 a
        # day later; a move without a date.
        by_code = {(s[1], s[2]): s for s in steps}
        moves = [
            (by_code[(126, 10)][0], by_code[(126, 10)][4], 502),
            (by_code[(125, 10)][0], by_code[(125, 10)][4] + dt.timedelta(days=1), 501),
            (by_code[(128, 50)][0], None, 503),
        ]
    plant_steps = add_plant(q)
    if moves_of == "plant":
        moves = plant_moves(plant_steps)
    for ident, when, rid in moves:
        target.insert_move(ident, text(when), rid)
    target.finish()
    print(f"Demo database written to {target.name}.")


# The plant demo chart (make_plant_chart.py): its work centres, orders and
# steps, in identifiers of their own beside those of the first demo chart.
# Qualified teams of the plant's operations:
#   CUT:      Band saw only.
#   TURN:     a machine of the lathe model (CNC lathe 1, CNC lathe 2).
#   MILL:     Machining centre itself, or the mill-turn model (lathe 2).
#   GRIND:    Cylindrical grinder only.   HEAT: Heat-treat oven only.
#   ASSEMBLE: Assembly line itself, a fitter (Daniel, Elena) or the valve
#             fixture.
#   TEST:     Test bench or the assembly line.
# So a turning step may move between the lathes but not to the machining
# centre, a milling step to lathe 2 but not to lathe 1, a test step to the
# assembly line but not to the grinder.
PLANT_QUALIFIED = {  # operation: [(model id or None, resource id or None)]
    21: [(None, 801)],
    22: [(31, None)],
    23: [(None, 804), (32, None)],
    24: [(None, 805)],
    25: [(None, 806)],
    26: [(None, 807), (33, None), (34, None)],
    27: [(None, 808), (None, 807)],
}
PLANT_MACHINE_MODELS = [(31, 802), (31, 803), (32, 803)]
PLANT_EMPLOYEE_MODELS = [(33, 611), (33, 612)]
PLANT_TOOL_MODELS = [(34, 711)]
PLANT_EMPLOYEES = [(611, "EMP-DANIEL"), (612, "EMP-ELENA"), (613, "EMP-FRANZ"),
                   (614, "EMP-GRETA"), (615, "EMP-HUGO"), (616, "EMP-INES")]
PLANT_TOOLS = [(711, "TOOL-VALVE-FIXTURE"), (712, "TOOL-COLLET-SET"), (713, "TOOL-LEAK-GAUGE")]
PLANT_ITEMS = {1: "SH-100", 2: "VB-200", 3: "PH-300", 4: "GW-400", 5: "FL-500"}
PLANT_FIRST_TEAM = 1001


def plant_status(begin, end):
    """The status of a plant step by the time it was done, as in the chart."""
    return 3 if end <= DONE_BY else 2 if begin <= DONE_BY else 1


def add_plant_resources(q, plant):
    for rid, code, _, _ in plant.RESOURCES:
        q("INSERT INTO M_Resource VALUES (?, ?, 0)", (rid, code))
    for rid, code in PLANT_EMPLOYEES:
        q("INSERT INTO M_Resource VALUES (?, ?, 1)", (rid, code))
    for rid, code in PLANT_TOOLS:
        q("INSERT INTO M_Resource VALUES (?, ?, 2)", (rid, code))


def add_plant_operations(q, plant):
    """Operations, their setup states and qualified teams."""
    for code, (oid, _) in plant.OPERATIONS.items():
        q("INSERT INTO M_Operation VALUES (?, ?)", (oid, code))
        q("INSERT INTO M_OperationBlock VALUES (?)", (oid,))
        q("INSERT INTO M_Setup VALUES (?, ?)", (oid, f"SETUP-{code}"))
        q("INSERT INTO M_OprBlkSetup VALUES (?, ?)", (oid, oid))
        q("INSERT INTO M_QualifiedTeam VALUES (?)", (oid,))
        q("INSERT INTO M_QualTeamList VALUES (?, ?)", (oid, oid))
        for model, resource in PLANT_QUALIFIED[oid]:
            q("INSERT INTO M_RscModelList VALUES (?, ?, ?)", (oid, model, resource))
    # The valve bodies are assembled in their fixture: a second setup state.
    q("INSERT INTO M_Setup VALUES (28, 'SETUP-VALVE-FIXTURE')")
    q("INSERT INTO M_OprBlkSetup VALUES (26, 28)")
    for row in PLANT_MACHINE_MODELS:
        q("INSERT INTO M_MchModel VALUES (?, ?)", row)
    for row in PLANT_EMPLOYEE_MODELS:
        q("INSERT INTO M_EmpModel VALUES (?, ?)", row)
    for row in PLANT_TOOL_MODELS:
        q("INSERT INTO M_ToolModel VALUES (?, ?)", row)


def add_plant_orders(q, plant, steps):
    """Items and processes of the families, the orders and their steps."""
    for number, code, name, _, _ in plant.FAMILIES:
        q("INSERT INTO M_Item VALUES (?, ?, ?)", (3000 + number, PLANT_ITEMS[number], name))
        q("INSERT INTO M_Process VALUES (?, ?, ?)",
          (3000 + number, f"ROUTE-{code}", f"{name} routing"))
    waiting_from = FENCE + dt.timedelta(days=7)  # later releases are only planned
    for o in plant.orders():
        mine = [s for s in steps if s.order == o.order]
        qty = 10.0 * (o.order % 7 + 1)
        done = sum(1 for s in mine if s.end <= DONE_BY)
        started = any(s.begin <= DONE_BY for s in mine)
        status = (3 if done == len(mine) else 2 if started else
                  1 if o.release <= waiting_from else 0)
        q("INSERT INTO M_MO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          (o.order, f"{o.order:06d}", 3000 + o.family, 3000 + o.family, status,
           text(mine[0].begin), text(mine[-1].end), text(o.release), text(o.due),
           text(o.release), qty, 0.0 if done == len(mine) else qty,
           qty if done == len(mine) else 0.0))
        for s in mine:
            status = plant_status(s.begin, s.end)
            done = status == 3
            prev = (s.pbegin - dt.timedelta(hours=1), s.pend - dt.timedelta(hours=1))
            q("INSERT INTO M_MOStep VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              (s.ident, s.order, s.operation, s.operation, status, s.step, text(s.begin),
               text(s.end), text(s.pbegin), text(s.pend), text(s.begin), text(s.end),
               text(prev[0]), text(prev[1]), text(min(s.begin, DONE_BY)), qty,
               0.0 if done else qty, 1.0, qty if done else 0.0, 1.0 if done else 0.0))


def add_plant_work_teams(q, plant, steps):
    """A setup and a production team per step: the work centre, the operator
    of its shift (the fitters at the assembly line) and the tool of the
    operation; historical teams of the steps done, leveled teams of all."""
    operators = [e[0] for e in PLANT_EMPLOYEES]
    tools = {26: 711, 22: 712, 27: 713}
    qty = {o.order: 10.0 * (o.order % 7 + 1) for o in plant.orders()}
    team = PLANT_FIRST_TEAM
    for s in steps:
        late_shift = s.begin.hour >= 14
        if s.rid == 807:
            employee = operators[1 if late_shift else 0]
        else:
            employee = operators[2 + (s.rid + late_shift) % 4]
        done = s.end <= DONE_BY
        setup_end = s.begin + dt.timedelta(minutes=s.setup)
        for kind, (b, e) in ((0, (s.begin, setup_end)), (1, (setup_end, s.end))):
            seconds = int((e - b).total_seconds())
            amount = qty[s.order] if kind else 0.0
            q("INSERT INTO M_SchWorkTeam VALUES (?, ?, ?, ?, ?, ?, ?)",
              (team, s.ident, text(b), text(e), seconds, amount, kind))
            resources = [s.rid, employee] + ([tools[s.operation]] if s.operation in tools else [])
            for rid in resources:
                q("INSERT INTO M_SchRsc VALUES (?, ?)", (team, rid))
            if done:
                q("INSERT INTO M_HstWorkTeam VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  (team, s.ident, text(b), text(e), seconds, amount, kind,
                   1.0 if kind else 0.0))
                for rid in resources:
                    q("INSERT INTO M_HstRsc VALUES (?, ?)", (team, rid))
            q("INSERT INTO M_LvlWorkTeam VALUES (?, ?, ?, ?, ?)",
              (team, s.ident, s.rid, text(b), text(e)))
            team += 1


def add_plant(q):
    """Every object of the plant demo chart. The chart shares the schedule
    stamp and the time fence set by main()."""
    import make_plant_chart as plant
    if plant.STAMP != STAMP:
        raise SystemExit("the plant chart's stamp differs from the database's")
    steps = plant.schedule()
    add_plant_resources(q, plant)
    add_plant_operations(q, plant)
    add_plant_orders(q, plant, steps)
    add_plant_work_teams(q, plant, steps)
    return steps


def plant_moves(steps):
    """Stored moves of the plant chart, as the viewer saves them: each block's
    new begin and the work centre it went to. Their blocks begin before the
    time fence, where the viewer lets a planner move them: a turning step of
    order 4106 moved from CNC lathe 1 to lathe 2, a turning step of order 4109
    moved a day later on its lathe, and a milling step of order 4105 moved to
    the mill-turn lathe 2 (a move without a date)."""
    by_code = {(s.order, s.step): s for s in steps}
    turn, later, mill = by_code[(4106, 20)], by_code[(4109, 20)], by_code[(4105, 30)]
    return [
        (turn.ident, turn.begin, 803),
        (later.ident, later.begin + dt.timedelta(days=1), later.rid),
        (mill.ident, None, 803),
    ]


if __name__ == "__main__":
    main(sys.argv)
