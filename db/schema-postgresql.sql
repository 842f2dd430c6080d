-- The M_ tables the viewer reads and writes, its sequences and its
-- parameter rows, in the PostgreSQL form (schema.sql holds the SQLite
-- form; the two keep the same tables and columns). Apply it to a new
-- database, as a user that may create tables there:
--     psql -v ON_ERROR_STOP=1 -d "host=... dbname=..." -f db/schema-postgresql.sql
--
-- Dates are timestamp(0) columns in local time (the viewer's sessions read
-- and write them day first, DD/MM/YYYY HH:MM:SS); identifiers are integer;
-- quantities double precision. Text widths are those the viewer reads:
-- codes of orders, processes, items and operations 50 characters,
-- descriptions 30, codes of resources and setups 127.

BEGIN;

-- Sequences, drawn with NAME.NEXTVAL: the table name without its "M_", then
-- "_S". A value once drawn is never drawn again.
CREATE SEQUENCE UserMOStepMove_S;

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
  NewDate          timestamp(0),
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
  SchStartDate     timestamp(0),
  SchEndDate       timestamp(0),
  PlannedStartDate timestamp(0),
  PlannedEndDate   timestamp(0),
  StatusDate       timestamp(0),
  TotalQty         double precision,
  ToProcessQty     double precision,
  ProcessedQty     double precision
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
  SchStartDate     timestamp(0),
  SchEndDate       timestamp(0),
  PlannedStartDate timestamp(0),
  PlannedEndDate   timestamp(0),
  LeveledStartDate timestamp(0),
  LeveledEndDate   timestamp(0),
  PrevSchStartDate timestamp(0),
  PrevSchEndDate   timestamp(0),
  StatusDate       timestamp(0),
  TotalQty         double precision,
  ToProcessQty     double precision,
  ForecastedReject double precision,
  ProcessedQty     double precision,
  RejectedQty      double precision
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
  StartDate     timestamp(0),
  EndDate       timestamp(0),
  Duration      INTEGER,
  Qty           double precision,
  TeamStatus    INTEGER,
  RejectQty     double precision
);
CREATE TABLE M_SchWorkTeam (
  SchWorkTeamID INTEGER NOT NULL PRIMARY KEY,
  MOStepID      INTEGER,
  StartDate     timestamp(0),
  EndDate       timestamp(0),
  Duration      INTEGER,
  Qty           double precision,
  TeamStatus    INTEGER
);
CREATE TABLE M_LvlWorkTeam (
  LvlWorkTeamID INTEGER NOT NULL PRIMARY KEY,
  MOStepID      INTEGER,
  ResourceID    INTEGER,
  StartDate     timestamp(0),
  EndDate       timestamp(0)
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
