-- The M_ tables the viewer reads and writes, its sequences and its
-- parameter rows, in the SQLite form (schema-postgresql.sql holds the
-- PostgreSQL form, with the same tables and columns). Apply it to a new
-- database file:
--     sqlite3 FILE < db/schema.sql
--
-- Dates are DATE columns holding 'YYYY-MM-DD HH:MM:SS' text in local time;
-- identifiers are INTEGER; quantities REAL. Text widths are those the
-- viewer reads: codes of orders, processes, items and operations 50
-- characters, descriptions 30, codes of resources and setups 127.

PRAGMA foreign_keys = OFF;
BEGIN;

-- Sequences, drawn with NAME.NEXTVAL: the table name without its "M_", then
-- "_S". A value once drawn is never drawn again.
CREATE TABLE skedra_sequences (
  name       TEXT PRIMARY KEY COLLATE NOCASE,
  last_value INTEGER NOT NULL
);
INSERT INTO skedra_sequences (name, last_value) VALUES ('UserMOStepMove_S', 0);

-- Parameter tables: numbered parameters kept as text.
CREATE TABLE M_UserParam  (paramNumber INTEGER NOT NULL PRIMARY KEY, ParamValue VARCHAR(249));
CREATE TABLE M_SysParam   (paramNumber INTEGER NOT NULL PRIMARY KEY, ParamValue VARCHAR(249));
CREATE TABLE M_InterParam (paramNumber INTEGER NOT NULL PRIMARY KEY, ParamValue VARCHAR(249));

-- System parameters: 67 the time-fence date (a moment of the viewer:
-- seconds from 1 January 1986 00:00 local time, 0 for none), 68 the
-- time-fence offset in seconds.
INSERT INTO M_SysParam (paramNumber, ParamValue) VALUES (67, '0'), (68, '0');
-- Inter parameters: 0 the base date of the time fence (a moment), 1 read
-- with it, 10 the stamp of the schedule in the database (block moves are
-- allowed only on a chart with the same stamp).
INSERT INTO M_InterParam (paramNumber, ParamValue) VALUES (0, '0'), (1, '0'), (10, '0');

-- Moves of manufacturing-order steps stored by the viewer for the
-- scheduler: every save replaces all rows.
CREATE TABLE M_UserMOStepMove (
  UserMOStepMoveID INTEGER NOT NULL PRIMARY KEY,
  MOStepID         INTEGER NOT NULL,
  NewDate          DATE,
  ResourceID       INTEGER
);

-- Manufacturing orders, their items, processes and statuses.
CREATE TABLE M_Item (
  ItemID      INTEGER NOT NULL PRIMARY KEY,
  Code        VARCHAR(50),
  Description VARCHAR(30)
);
CREATE TABLE M_Process (
  ProcessID   INTEGER NOT NULL PRIMARY KEY,
  Code        VARCHAR(50),
  Description VARCHAR(30)
);
CREATE TABLE M_MOStatus (
  StatusNumber      INTEGER NOT NULL,
  StatusLanguage    CHAR(3) NOT NULL,
  StatusDescription VARCHAR(30),
  PRIMARY KEY (StatusNumber, StatusLanguage)
);
CREATE TABLE M_MO (
  MOID             INTEGER NOT NULL PRIMARY KEY,
  Code             VARCHAR(50),
  ItemID           INTEGER,
  ProcessID        INTEGER,
  MOStatus         INTEGER,
  SchStartDate     DATE,
  SchEndDate       DATE,
  PlannedStartDate DATE,
  PlannedEndDate   DATE,
  StatusDate       DATE,
  TotalQty         REAL,
  ToProcessQty     REAL,
  ProcessedQty     REAL
);

-- Operations, operation blocks and their setup states.
CREATE TABLE M_Operation (
  OperationID INTEGER NOT NULL PRIMARY KEY,
  Code        VARCHAR(50)
);
CREATE TABLE M_OperationBlock (OperationBlockID INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE M_Setup (
  SetupID INTEGER NOT NULL PRIMARY KEY,
  Code    VARCHAR(127)
);
CREATE TABLE M_OprBlkSetup (
  OperationBlockID INTEGER NOT NULL,
  SetupID          INTEGER NOT NULL
);

-- Steps of the orders and their statuses.
CREATE TABLE M_MOStepStatus (
  StatusNumber      INTEGER NOT NULL,
  StatusLanguage    CHAR(3) NOT NULL,
  StatusDescription VARCHAR(30),
  PRIMARY KEY (StatusNumber, StatusLanguage)
);
CREATE TABLE M_MOStep (
  MOStepID         INTEGER NOT NULL PRIMARY KEY,
  MOID             INTEGER,
  OperationID      INTEGER,
  OperationBlockID INTEGER,
  MOStepStatus     INTEGER,
  StepNumber       INTEGER,
  SchStartDate     DATE,
  SchEndDate       DATE,
  PlannedStartDate DATE,
  PlannedEndDate   DATE,
  LeveledStartDate DATE,
  LeveledEndDate   DATE,
  PrevSchStartDate DATE,
  PrevSchEndDate   DATE,
  StatusDate       DATE,
  TotalQty         REAL,
  ToProcessQty     REAL,
  ForecastedReject REAL,
  ProcessedQty     REAL,
  RejectedQty      REAL
);

-- Resources: RscType 0 machine, 1 employee, 2 tool.
CREATE TABLE M_Resource (
  ResourceID INTEGER NOT NULL PRIMARY KEY,
  Code       VARCHAR(127),
  RscType    INTEGER
);

-- Work teams of the historical, scheduled and leveled schedules, and the
-- resources of the historical and scheduled ones. TeamStatus: 0 setup,
-- 1 production; Duration in seconds; RejectQty the quantity a historical
-- team rejected.
CREATE TABLE M_HstWorkTeam (
  HstWorkTeamID INTEGER NOT NULL PRIMARY KEY,
  MOStepID      INTEGER,
  StartDate     DATE,
  EndDate       DATE,
  Duration      INTEGER,
  Qty           REAL,
  TeamStatus    INTEGER,
  RejectQty     REAL
);
CREATE TABLE M_SchWorkTeam (
  SchWorkTeamID INTEGER NOT NULL PRIMARY KEY,
  MOStepID      INTEGER,
  StartDate     DATE,
  EndDate       DATE,
  Duration      INTEGER,
  Qty           REAL,
  TeamStatus    INTEGER
);
CREATE TABLE M_LvlWorkTeam (
  LvlWorkTeamID INTEGER NOT NULL PRIMARY KEY,
  MOStepID      INTEGER,
  ResourceID    INTEGER,
  StartDate     DATE,
  EndDate       DATE
);
CREATE TABLE M_HstRsc (
  HstWorkTeamID INTEGER NOT NULL,
  ResourceID    INTEGER NOT NULL
);
CREATE TABLE M_SchRsc (
  SchWorkTeamID INTEGER NOT NULL,
  ResourceID    INTEGER NOT NULL
);

-- Qualification: the qualified teams of an operation, the resource models
-- of a team (a resource of its own, or a model standing for machines,
-- tools or employees), and the resources of each model.
CREATE TABLE M_QualifiedTeam (QualifiedTeamID INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE M_QualTeamList (
  QualifiedTeamID INTEGER NOT NULL,
  OperationID     INTEGER NOT NULL
);
CREATE TABLE M_RscModelList (
  QualifiedTeamID INTEGER NOT NULL,
  RscModelID      INTEGER,
  ResourceID      INTEGER
);
CREATE TABLE M_MchModel  (RscModelID INTEGER NOT NULL, ResourceID INTEGER NOT NULL);
CREATE TABLE M_ToolModel (RscModelID INTEGER NOT NULL, ResourceID INTEGER NOT NULL);
CREATE TABLE M_EmpModel  (RscModelID INTEGER NOT NULL, ResourceID INTEGER NOT NULL);

COMMIT;
