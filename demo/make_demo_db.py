#!/usr/bin/env python3
"""Makes the demo database: the database behind the demo chart.

    python3 demo/make_demo_db.py [PATH | CONNECTION]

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
    where = argv[1] if len(argv) > 1 else os.path.join(HERE, "demo.db")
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

    # Stored moves waiting for the scheduler: a turning step of order 126
    # moved to Mill 2, and a drilling step of order 125 moved to Lathe 1 a
    # day later; a move without a date.
    by_code = {(s[1], s[2]): s for s in steps}
    moves = [
        (by_code[(126, 10)][0], by_code[(126, 10)][4], 502),
        (by_code[(125, 10)][0], by_code[(125, 10)][4] + dt.timedelta(days=1), 501),
        (by_code[(128, 50)][0], None, 503),
    ]
    for ident, when, rid in moves:
        target.insert_move(ident, text(when), rid)
    target.finish()
    print(f"Demo database written to {target.name}.")


if __name__ == "__main__":
    main(sys.argv)
