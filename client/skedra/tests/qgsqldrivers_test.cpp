// The chart's queries and the moves save on both drivers: a SQLite file and
// a database of the private PostgreSQL test server, each filled by the demo
// script. The same calls must give the same answers on both; and the
// program opens the demo chart with the server as its data source.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "oci/postgres_driver.h"
#include "pg_server.h"
#include "qgdta.h"
#include "qgsqlmov.h"
#include "qgsqlitefile.h"
#include "qgsqltest.h"

namespace {

namespace fs = std::filesystem;
using qgsqltest::Boxes;
using qgsqltest::Cell;
using qgsqltest::Checks;
using qgsqltest::Dump;
using Lines = std::vector<std::string>;

// One kind of database behind the chart.
struct Backend {
  const char* name;
  // A database filled by the demo script; returns its data source.
  std::string (*makeDemo)(const fs::path& dir);
  // Runs SQL on it directly ("" or the error).
  std::string (*exec)(const std::string& source, const std::string& sql);
  Lines (*rows)(const std::string& source, const std::string& sql);
  // Statements after which inserting a move of step 9999 fails.
  std::vector<std::string> refuseStep9999;
};

int RunDemoScript(const std::string& target, const std::string& environment = "") {
  std::string command = environment + "python3 " + SKEDRA_DEMO_DIR + "/make_demo_db.py '" +
                        target + "' > /dev/null";
  return std::system(command.c_str());
}

std::string SqliteDemo(const fs::path& dir) {
  std::string path = (dir / "demo.db").string();
  EXPECT_EQ(0, RunDemoScript(path));
  return path;
}

std::string SqliteExec(const std::string& source, const std::string& sql) {
  return qgsqlitefile::ExecSql(source, sql);
}

Lines SqliteRows(const std::string& source, const std::string& sql) {
  return qgsqlitefile::QueryRows(source, sql);
}

std::string PostgresDemo(const fs::path&) {
  std::string source = pgtest::NewDatabase();
  EXPECT_EQ(0, RunDemoScript(source + " user=" + pgtest::kUser,
                             std::string("PGPASSWORD=") + pgtest::kPassword + " "));
  return source;
}

const Backend kSqlite{"SQLite", SqliteDemo, SqliteExec, SqliteRows,
                      {"CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove "
                       "WHEN NEW.MOStepID = 9999 BEGIN SELECT RAISE(ABORT, 'step refused'); END"}};

const Backend kPostgres{
    "PostgreSQL",
    PostgresDemo,
    pgtest::Exec,
    pgtest::Rows,
    {"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
     "'BEGIN IF NEW.MOStepID = 9999 THEN RAISE EXCEPTION ''step refused''; END IF; "
     "RETURN NEW; END'",
     "CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove FOR EACH ROW "
     "EXECUTE FUNCTION refuse()"}};

// A connection of the chart window's kind to the data source.
DatabaseConnection* OpenConnection(const std::string& source) {
  testing::internal::CaptureStdout();
  DatabaseConnection* c = QGSOpenInfoConnection(source.c_str(), pgtest::kUser, pgtest::kPassword);
  testing::internal::GetCapturedStdout();
  return c;
}

HVMoment MomentOf(int year, int month, int day, int hour, int minute) {
  struct tm broken = {};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  return hvtmmmt(&broken);
}

// The demo database of one backend, with a connection of the chart window's
// kind to it, and the demo chart.
class OnDriver : public qgsqltest::DbTest, public ::testing::WithParamInterface<const Backend*> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    source_ = GetParam()->makeDemo(dir_);
    connection_.reset(OpenConnection(source_));
    ASSERT_NE(nullptr, connection_);
    EXPECT_EQ(GetParam()->name, connection_->GetDriverName());
    ASSERT_EQ(1, chart_.Load((std::string(SKEDRA_DEMO_DIR) + "/demo.gna").c_str()));
    hvvecini(&moves_, 10);
  }
  void TearDown() override {
    QGSFreeUserMoves(&moves_);
    DbTest::TearDown();
  }
  Lines Stored() {
    return GetParam()->rows(source_, "SELECT UserMOStepMoveID, MOStepID, NewDate, ResourceID "
                                     "FROM M_UserMOStepMove ORDER BY UserMOStepMoveID");
  }
  void Add(int32_t block, int32_t moment, int32_t from, int32_t to) {
    hvvecadd(&moves_, QGSMoveRecord{block, moment, from, to});
  }

  std::string source_;
  QGSGanttData chart_;
  HVVector moves_ = {};
};

TEST_P(OnDriver, EveryBlockOfTheChartHasItsDetails) {
  int steps = 0;
  for (int i = 0; i < chart_.CntBlock(); ++i) {
    QGSGanttBlock* block = chart_.GetBlock(i);
    if (block->GetType() != QGSWORKBLOCK) continue;
    ++steps;
    QGSFreeInfoTable(&table_);
    EXPECT_EQ(1, QGSQueryInfo(connection_.get(), chart_.GetObjectKind(), "ENU", block->GetId(),
                              block->GetCode(), &table_))
        << block->GetId() << " " << block->GetCode();
  }
  EXPECT_EQ(28, steps);
  // A block whose code differs from the database's: the chart is outdated.
  QGSFreeInfoTable(&table_);
  EXPECT_EQ(0, QGSQueryInfo(connection_.get(), 4, "ENU", 9001, "999:10", &table_));
  const char* const statuses[][2] = {{"ENU", "Completed"}, {"FRA", "Terminé"},
                                     {"DEU", "Abgeschlossen"}};
  for (const auto& status : statuses) {
    QGSFreeInfoTable(&table_);
    ASSERT_EQ(1, QGSQueryInfo(connection_.get(), 4, status[0], 9001, "123:10", &table_));
    EXPECT_EQ(status[1], Cell(&table_, 3, 6));
  }
  QGSFreeInfoTable(&table_);
  QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
  EXPECT_EQ("Global Schedule Metrics", Cell(&table_, 1, 1));
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_TRUE(Checks().empty()) << Checks().front();
}

TEST_P(OnDriver, ParametersAndQualifications) {
  long stamp = 0, fence = 0, offset = 0;
  EXPECT_EQ(1, QGSReadScheduleStamp(connection_.get(), &stamp));
  EXPECT_EQ(1042, stamp);
  EXPECT_EQ(1, QGSReadTimeFenceDate(connection_.get(), &fence));
  EXPECT_EQ(1, QGSReadTimeFenceOffset(connection_.get(), &offset));
  EXPECT_GT(offset, 0);
  // The qualification query's outer joins: a turning step may go to the
  // mill but not to the drill; the assembly step to no machine but the
  // bench.
  EXPECT_EQ(1, QGSIsResourceQualified(connection_.get(), 9001, 502));
  EXPECT_EQ(0, QGSIsResourceQualified(connection_.get(), 9001, 503));
  EXPECT_EQ(0, QGSIsResourceQualified(connection_.get(), 9004, 501));
  // The time fence written back, committed.
  EXPECT_EQ(1, QGSWriteTimeFenceDate(connection_.get(), 1204804801));
  EXPECT_EQ((Lines{"1204804801"}),
            GetParam()->rows(source_, "SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67"));
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

TEST_P(OnDriver, SavedMovesReplaceTheStoredOnesAndReadBack) {
  ASSERT_EQ(1, QGSQueryUserMoves(connection_.get(), &moves_));
  EXPECT_EQ(3, moves_.count) << "the demo's stored moves";
  QGSFreeUserMoves(&moves_);

  HVMoment when = MomentOf(2024, 3, 5, 14, 30);
  Add(9001, when, 501, 502);
  Add(9002, 0, 503, 504);  // no date: stored as NULL
  ASSERT_EQ(1, QGSSaveUserMoves(connection_.get(), &moves_));
  EXPECT_EQ((Lines{"4|9001|2024-03-05 14:30:00|502", "5|9002|NULL|504"}), Stored());

  QGSFreeUserMoves(&moves_);
  ASSERT_EQ(1, QGSQueryUserMoves(connection_.get(), &moves_));
  ASSERT_EQ(2, moves_.count);
  const QGSMoveRecord* read = hvvecdat<QGSMoveRecord>(&moves_);
  EXPECT_EQ(9001, read[0].blockId);
  EXPECT_EQ(when, read[0].moment);
  EXPECT_EQ(502, read[0].toLabel);
  EXPECT_EQ(9002, read[1].blockId);
  EXPECT_EQ(0, read[1].moment);

  QGSFreeUserMoves(&moves_);
  ASSERT_EQ(1, QGSSaveUserMoves(connection_.get(), &moves_));
  EXPECT_TRUE(Stored().empty());
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// The database refuses one row of a save: the save fails once, shown, and
// the rows stored before it stay whole; the connection goes on.
TEST_P(OnDriver, AFailedSaveLeavesTheStoredMovesWhole) {
  for (const std::string& sql : GetParam()->refuseStep9999)
    ASSERT_EQ("", GetParam()->exec(source_, sql)) << sql;
  Lines before = Stored();
  ASSERT_EQ(3u, before.size());
  Add(9001, MomentOf(2024, 3, 5, 14, 30), 501, 502);
  Add(9999, 0, 503, 504);
  Add(9003, 0, 503, 504);
  EXPECT_EQ(0, QGSSaveUserMoves(connection_.get(), &moves_));
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_NE(std::string::npos, Boxes()[0].find("step refused")) << Boxes()[0];
  EXPECT_EQ(before, Stored());

  QGSFreeUserMoves(&moves_);
  Add(9003, 0, 503, 504);
  EXPECT_EQ(1, QGSSaveUserMoves(connection_.get(), &moves_));
  Lines after = Stored();
  ASSERT_EQ(1u, after.size());
  EXPECT_NE(std::string::npos, after[0].find("|9003|NULL|504")) << after[0];
}

std::string BackendName(const ::testing::TestParamInfo<const Backend*>& info) {
  return info.param->name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, OnDriver, ::testing::Values(&kSqlite, &kPostgres), BackendName);

// Every detail query of the chart answers alike on both drivers.
class BothDrivers : public qgsqltest::DbTest {};

TEST_F(BothDrivers, TheChartQueriesAnswerAlike) {
  std::string lite = kSqlite.makeDemo(dir_);
  std::string server = kPostgres.makeDemo(dir_);
  std::unique_ptr<DatabaseConnection> a(OpenConnection(lite)), b(OpenConnection(server));
  ASSERT_TRUE(a && b);
  QGSGanttData chart;
  ASSERT_EQ(1, chart.Load((std::string(SKEDRA_DEMO_DIR) + "/demo.gna").c_str()));
  auto both = [&](const std::function<void(DatabaseConnection*, QGSInfoStruct*)>& query,
                  const std::string& what) {
    QGSInfoStruct ta = {}, tb = {};
    hvvecini(&ta, 10);
    hvvecini(&tb, 10);
    query(a.get(), &ta);
    query(b.get(), &tb);
    Lines da = Dump(&ta), db = Dump(&tb);
    EXPECT_FALSE(da.empty()) << what;
    EXPECT_EQ(da, db) << what;
    QGSFreeInfoTable(&ta);
    QGSFreeInfoTable(&tb);
    hvvecfre(&ta);
    hvvecfre(&tb);
  };
  for (int i = 0; i < chart.CntBlock(); ++i) {
    QGSGanttBlock* block = chart.GetBlock(i);
    if (block->GetType() != QGSWORKBLOCK) continue;
    for (const char* language : {"ENU", "FRA"}) {
      both([&](DatabaseConnection* c, QGSInfoStruct* t) {
        QGSQueryInfo(c, 4, language, block->GetId(), block->GetCode(), t);
      }, block->GetCode());
    }
  }
  for (int kind : {QGS_INFO_HSTTEAM, QGS_INFO_SCHTEAM, QGS_INFO_LVLTEAM}) {
    for (int team : {1, 2, 7}) {
      both([&](DatabaseConnection* c, QGSInfoStruct* t) {
        QGSQueryWorkTeamInfo(c, 1, "ENU", team, nullptr, t, kind);
      }, "team " + std::to_string(team) + " of kind " + std::to_string(kind));
    }
  }
  both([&](DatabaseConnection* c, QGSInfoStruct* t) { QGSQueryGlobalScheduleMetrics(c, 1, t); },
       "metrics");
  for (int32_t step : {9001, 9004, 9010, 9015}) {
    for (int32_t resource = 501; resource <= 505; ++resource) {
      EXPECT_EQ(QGSIsResourceQualified(a.get(), step, resource),
                QGSIsResourceQualified(b.get(), step, resource))
          << step << " on " << resource;
    }
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// The schema's two forms keep the same tables, columns, date columns and
// parameter rows.
TEST_F(BothDrivers, TheTwoSchemasAgree) {
  std::string server = pgtest::NewDatabase();
  ASSERT_EQ("", pgtest::Exec(server, qgsqltest::ReadFile(SKEDRA_SCHEMA_PG)));
  Lines lite = Rows(
      "SELECT lower(m.name) || '.' || lower(p.name) || ' ' || "
      "(CASE WHEN upper(p.type) LIKE '%DATE%' THEN 'date' ELSE '' END) "
      "FROM sqlite_master m, pragma_table_info(m.name) p "
      "WHERE m.type = 'table' AND m.name LIKE 'M!_%' ESCAPE '!' ORDER BY 1");
  Lines pg = pgtest::Rows(
      server, "SELECT table_name || '.' || column_name || ' ' || "
              "(CASE WHEN data_type LIKE 'timestamp%' THEN 'date' ELSE '' END) "
              "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY 1");
  EXPECT_GT(lite.size(), 100u);
  EXPECT_EQ(lite, pg);
  for (const char* table : {"M_SysParam", "M_InterParam", "M_UserParam"}) {
    std::string sql = std::string("SELECT paramNumber, ParamValue FROM ") + table + " ORDER BY 1";
    EXPECT_EQ(Rows(sql), pgtest::Rows(server, sql)) << table;
  }
  EXPECT_EQ((Lines{"1"}), pgtest::Rows(server, "SELECT nextval('UserMOStepMove_S')"));
}

// Planners saving moves at once on one server, each in a process of its
// own, each saving its own steps again and again. The saves follow one
// another: no step is ever stored twice, the table holds one planner's save
// whole, and a planner's save deletes another planner's stored move only
// when it had read that very row before, or had asked about it and been
// told Yes. Planners of odd number answer No.
TEST_F(BothDrivers, PlannersSavingAtOnceLoseNoMoveWithoutTheQuestion) {
  std::string server = pgtest::NewDatabase();
  ASSERT_EQ("", pgtest::Exec(server, qgsqltest::ReadFile(SKEDRA_SCHEMA_PG)));
  ASSERT_EQ("", pgtest::Exec(server,
                             "CREATE TABLE deleted (step integer, newdate text, planner text);"
                             "CREATE FUNCTION note_delete() RETURNS trigger LANGUAGE plpgsql AS "
                             "'BEGIN INSERT INTO deleted VALUES (OLD.MOStepID, OLD.NewDate::text, "
                             "current_setting(''application_name'')); RETURN OLD; END';"
                             "CREATE TRIGGER note_delete AFTER DELETE ON M_UserMOStepMove "
                             "FOR EACH ROW EXECUTE FUNCTION note_delete()"));
  constexpr int kPlanners = 6;
  constexpr int kRounds = 6;
  const HVMoment base = MomentOf(2024, 3, 5, 0, 0);
  auto text = [](const QGSMoveRecord& r) {
    return std::to_string(r.blockId) + "|" + hvMomentToString(r.moment, "%Y-%m-%d_%H:%M:%S");
  };
  int start[2], ready[2];
  ASSERT_EQ(0, pipe(start));
  ASSERT_EQ(0, pipe(ready));
  std::vector<pid_t> children;
  for (int p = 1; p <= kPlanners; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid > 0) {
      children.push_back(pid);
      continue;
    }
    // The planner: its log names each question (the rows it named), each
    // answer and each save.
    close(start[1]);
    close(ready[0]);
    std::freopen("/dev/null", "w", stdout);
    std::ofstream log(dir_ / ("planner" + std::to_string(p)));
    const std::string source = server + " application_name=planner" + std::to_string(p);
    std::unique_ptr<DatabaseConnection> c(
        QGSOpenInfoConnection(source.c_str(), pgtest::kUser, pgtest::kPassword));
    if (c == nullptr) _exit(2);
    HVVector expected, unseen, rows;
    hvvecini(&expected, 10);
    hvvecini(&unseen, 10);
    hvvecini(&rows, 10);
    if (QGSQueryUserMoves(c.get(), &expected) != 1) _exit(3);
    log << "read";
    for (int i = 0; i < expected.count; ++i)
      log << " " << text(hvvecdat<QGSMoveRecord>(&expected)[i]);
    log << "\n";
    char go = 0;
    if (write(ready[1], &go, 1) != 1 || read(start[0], &go, 1) < 0) _exit(4);
    for (int round = 1; round <= kRounds; ++round) {
      hvvecfre(&rows);
      for (int k = 1; k <= 3; ++k)
        hvvecadd(&rows, QGSMoveRecord{p * 100 + k, base + round * 3600 + p * 60, 0, 500 + p});
      for (;;) {
        hvvecfre(&unseen);
        const int result = QGSSaveUserMoves(c.get(), &rows, &expected, &unseen);
        if (result == QGS_SAVE_DONE) {
          log << "saved " << round << "\n";
          hvvecfre(&expected);
          for (int i = 0; i < rows.count; ++i)
            hvvecadd(&expected, hvvecdat<QGSMoveRecord>(&rows)[i]);
          break;
        }
        if (result != QGS_SAVE_CHANGED) {
          log << "not saved " << result << "\n";
          break;
        }
        log << "asked";
        for (int i = 0; i < unseen.count; ++i)
          log << " " << text(hvvecdat<QGSMoveRecord>(&unseen)[i]);
        log << "\n" << (p % 2 == 0 ? "yes" : "no") << "\n";
        if (p % 2 != 0) break;
        for (int i = 0; i < unseen.count; ++i)
          hvvecadd(&expected, hvvecdat<QGSMoveRecord>(&unseen)[i]);
      }
      log.flush();
    }
    hvvecfre(&expected);
    hvvecfre(&unseen);
    hvvecfre(&rows);
    log.close();
    c.reset();
    _exit(0);
  }
  close(start[0]);
  close(ready[1]);
  // All start at once, once each has read the stored moves.
  char signal = 0;
  for (size_t i = 0; i < children.size(); ++i) ASSERT_EQ(1, read(ready[0], &signal, 1));
  close(ready[0]);
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
  }

  EXPECT_TRUE(pgtest::Rows(server, "SELECT MOStepID FROM M_UserMOStepMove GROUP BY MOStepID "
                                   "HAVING count(*) > 1")
                  .empty());
  const Lines stored = pgtest::Rows(
      server, "SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove ORDER BY 1");
  ASSERT_EQ(3u, stored.size());
  const int last = std::stoi(stored[0]) / 100;
  int questions = 0, saves = 0;
  for (int p = 1; p <= kPlanners; ++p) {
    SCOPED_TRACE("planner " + std::to_string(p));
    std::ifstream in(dir_ / ("planner" + std::to_string(p)));
    std::set<std::string> named, agreed;  // rows asked about; those agreed to
    std::string line;
    int lastSaved = 0;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word == "read") {
        while (words >> word) agreed.insert(word);
      } else if (word == "asked") {
        ++questions;
        named.clear();
        while (words >> word) named.insert(word);
        EXPECT_FALSE(named.empty());
      } else if (word == "yes") {
        agreed.insert(named.begin(), named.end());
      } else if (word == "saved") {
        ++saves;
        words >> lastSaved;
      }
    }
    // Every stored move of another planner that this planner's saves
    // deleted had been read by it or named in a question it said Yes to.
    for (const std::string& row :
         pgtest::Rows(server,
                      "SELECT step || '|' || replace(newdate, ' ', '_') FROM deleted WHERE planner "
                      "= 'planner" +
                          std::to_string(p) + "' AND step / 100 <> " + std::to_string(p)))
      EXPECT_EQ(1u, agreed.count(row)) << row;
    if (p == last) {
      // The table holds this planner's last save whole.
      for (int k = 1; k <= 3; ++k) {
        const HVMoment when = base + lastSaved * 3600 + p * 60;
        EXPECT_EQ(std::to_string(p * 100 + k) + "|" +
                      hvMomentToString(when, "%Y-%m-%d %H:%M:%S") + "|" + std::to_string(500 + p),
                  stored[k - 1]);
      }
    }
  }
  EXPECT_GT(questions, 0);
  EXPECT_GT(saves, kPlanners / 2);
}

// The program itself, headless, on the demo chart with a database of the
// server as its data source; with a wrong password it reports the failed
// log-on and ends without a crash.
class ProgramOnServer : public qgsqltest::DbTest {
 protected:
  // arguments: the command line's own login (the script's login then
  // answers only what it leaves out).
  int Run(const std::string& password, std::string* out, const std::string& arguments = "") {
    fs::path charts = dir_ / "charts";
    fs::create_directories(charts);
    for (const auto& entry : fs::directory_iterator(SKEDRA_DEMO_DIR))
      if (entry.path().filename().string().rfind("demo.", 0) == 0 &&
          entry.path().extension() != ".db")
        fs::copy_file(entry.path(), charts / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    std::ofstream(dir_ / "script") << "GetZelvoInfo 1|" << source_ << "|" << pgtest::kUser << "|"
                                   << password << "|planner\nGanttAccess 2\n"
                                   << "GetLanguageList English|ENU\n";
    fs::path output = dir_ / "out";
    std::string command =
        "cd " + dir_.string() +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u HDAEMON QT_QPA_PLATFORM=offscreen "
        "SKEDRA_QUIT_AFTER_OPEN=1 SKEDRA_COMPANION_SCRIPT=" + (dir_ / "script").string() +
        " SKEDRA_COMPANION_LOG=" + (dir_ / "log").string() + " GANTTFILEPATH=" + charts.string() +
        " " SKEDRA_EXE " " + arguments + " /Open:demo.gna >" + output.string() + " 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(output);
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return status;
  }
  std::string source_;
};

TEST_F(ProgramOnServer, OpensTheDemoChart) {
  source_ = kPostgres.makeDemo(dir_);
  std::string out;
  int status = Run(pgtest::kPassword, &out);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(0, WEXITSTATUS(status)) << out;
  EXPECT_NE(std::string::npos, out.find("Connected to the database")) << out;
  EXPECT_NE(std::string::npos,
            out.find("skedra: opened demo.gna : Manufacturing Order Steps / Resources "
                     "(Scheduled): 1 window(s), 5 labels, 40 blocks"))
      << out;
  EXPECT_EQ(std::string::npos, out.find(pgtest::kPassword)) << out;
}

TEST_F(ProgramOnServer, AWrongPasswordIsAFailedLogOnNotACrash) {
  source_ = kPostgres.makeDemo(dir_);
  std::string out;
  int status = Run("Wrong-Password-1", &out);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_NE(std::string::npos, out.find("Log-on to the database failed")) << out;
  EXPECT_EQ(std::string::npos, out.find("Connected to the database")) << out;
  EXPECT_EQ(std::string::npos, out.find("Wrong-Password-1")) << out;
  // One box names the server, says the log-on was refused and why, and the
  // chart opens without the database.
  std::ifstream in(dir_ / "log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> boxes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("HMessageBox(", 0) == 0) boxes.push_back(line);
  ASSERT_EQ(1u, boxes.size()) << log;
  EXPECT_NE(std::string::npos,
            boxes[0].find("The database " + oci::DataSourceForDisplay(source_) +
                          " cannot be used: the log-on was refused ("))
      << boxes[0];
  EXPECT_EQ(std::string::npos, boxes[0].find("Wrong-Password-1")) << boxes[0];
  EXPECT_NE(std::string::npos, out.find("skedra: opened demo.gna")) << out;
}

// A password written into the data source counts as given, in both of
// the connection string's forms: the window logs on with it (no login asked,
// no "no password" box), and it shows in no output or log.
TEST_F(ProgramOnServer, APasswordInTheDataSourceLogsOn) {
  const std::string demo = kPostgres.makeDemo(dir_);
  // host=DIR port=P dbname=D
  const std::string host = demo.substr(5, demo.find(' ') - 5);
  std::string port = demo.substr(demo.find("port=") + 5);
  port = port.substr(0, port.find(' '));
  const std::string db = demo.substr(demo.find("dbname=") + 7);
  const std::string forms[] = {
      demo + " password=" + pgtest::kPassword,
      std::string("postgresql://") + pgtest::kUser + ":" + pgtest::kPassword + "@/" + db +
          "?host=" + host + "&port=" + port,
  };
  for (const std::string& source : forms) {
    SCOPED_TRACE(source);
    source_ = "unused";
    fs::remove(dir_ / "log");
    std::string out;
    const int status = Run("", &out,
                           "'/dsn:" + source + "' /user:" + pgtest::kUser + " /login:planner");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(0, WEXITSTATUS(status)) << out;
    EXPECT_NE(std::string::npos, out.find("Connected to the database")) << out;
    EXPECT_NE(std::string::npos, out.find("skedra: opened demo.gna")) << out;
    EXPECT_EQ(std::string::npos, out.find(pgtest::kPassword)) << out;
    std::ifstream in(dir_ / "log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, log.find("GetZelvoInfo(")) << log;
    EXPECT_EQ(std::string::npos, log.find("HMessageBox(")) << log;
    EXPECT_EQ(std::string::npos, log.find(pgtest::kPassword)) << log;
  }
}

}  // namespace
