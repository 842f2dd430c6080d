// The planner's database steps end to end on the PostgreSQL driver: the real
// program, connected to a database of the tests' server that the demo
// script filled with the plant chart's objects and stored moves, replays
// the stored moves when editing starts and saves a new move with them.
// Without the test server every test here is skipped.
#include <gtest/gtest.h>

#include <memory>

#include "e2edesk.h"
#include "e2eplant.h"
#include "pg_server.h"

namespace {

using namespace e2e;

TEST(PlantOnPostgreSQL, StoredMovesReplayedAndSavedWithANewMove) {
  if (Xserver::Name().empty() || !HaveCommand("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh)";
  const fs::path folder = fs::temp_directory_path() / ("skedra_e2e_pg_" + std::to_string(getpid()));
  PlantFolder(folder);
  const std::string source = pgtest::NewDatabase();
  ASSERT_EQ(0, std::system(("PGPASSWORD=" + std::string(pgtest::kPassword) + " python3 " +
                            SKEDRA_DEMO_DIR + "/make_demo_db.py " +
                            Quote(source + " user=" + pgtest::kUser) + " --moves-of plant >/dev/null")
                               .c_str()));
  auto moves = [&] {
    return pgtest::Rows(source,
                        "SELECT MOStepID, ResourceID FROM M_UserMOStepMove ORDER BY MOStepID");
  };
  ASSERT_EQ(moves(), (std::vector<std::string>{"20020|803", "20023|803", "20036|802"}));

  // The password comes from the login dialog, never the command line.
  std::ofstream(folder / "script")
      << "GetZelvoInfo 1|" << source << "|" << pgtest::kUser << "|" << pgtest::kPassword
      << "|planner\nGanttAccess 2\nGetDBLanguage ENU\nGetLanguageList English|ENU\n"
      << Finds({kTurn, kMill, "4106:20", kTurn, kTurn, kMill, kMiddle, kTurn})
      << "HMessageBox Yes\nHMessageBox No\nHMessageBox Yes\n";
  auto program = std::make_unique<Program>(
      folder, std::vector<std::string>{"/dsn:" + source, "/user:" + std::string(pgtest::kUser),
                                       "/login:planner", "/Open:plant.gna"},
      std::map<std::string, std::string>{
          {"SKEDRA_COMPANION_SCRIPT", (folder / "script").string()},
          {"SKEDRA_COMPANION_LOG", (folder / "log").string()},
          {"SKEDRA_COMPANION_LIB", COMPANION_LIBRARY},
          {"GANTTFILEPATH", (folder / "charts").string()},
          {"ZELVOLOGFILES", folder.string()},
          {"TZ", "UTC"}});
  ASSERT_TRUE(program->WaitWindow("ZELVO Gantt")) << program->Err();
  Desk desk(*program);
  desk.MaximiseChart();

  // Editing on: the stored moves are offered, kept and replayed: the turning
  // step of order 4106 is on the second lathe, below the first lathe's
  // line and above the machining centre's (a work centre takes as many
  // lines as its blocks need).
  desk.Edit(Desk::kOn, true);
  ASSERT_TRUE(program->WaitLog("HMessageBox"));
  EXPECT_NE(program->LogLines("HMessageBox")[0].find("previously moved"), std::string::npos);
  const QRect turn = desk.FindBlock(), mill = desk.FindBlock(), replayed = desk.FindBlock();
  ASSERT_FALSE(turn.isEmpty());
  ASSERT_FALSE(mill.isEmpty());
  EXPECT_GT(replayed.center().y(), turn.center().y());
  EXPECT_LT(replayed.center().y(), mill.top());

  // A move of its own, onto the second lathe, saved with the replayed ones.
  desk.Edit(Desk::kTimeFence, true);
  desk.Edit(Desk::kMoveBlock, false);
  ASSERT_EQ(desk.FindBlock(), turn);  // selected, then dragged
  desk.DragBlock(turn, QPoint(turn.center().x(), replayed.center().y()));
  const QRect moved = desk.FindBlock(false), millNow = desk.FindBlock(),
              lathe1Now = desk.FindBlock();
  EXPECT_GT(moved.center().y(), lathe1Now.center().y());
  EXPECT_LT(moved.center().y(), millNow.top());
  desk.Edit(Desk::kSaveMoves, false);
  EXPECT_TRUE(WaitUntil([&] { return moves().size() == 4; }));
  EXPECT_EQ(moves(),
            (std::vector<std::string>{std::to_string(kTurnId) + "|803", "20020|803", "20023|803",
                                      "20036|802"}));

  // Another planner stores a move meanwhile. The next save (after an undo
  // of the own move, found and selected) names it and asks: No keeps the
  // table as it is and the moves unsaved; Yes replaces it.
  ASSERT_EQ("", pgtest::Exec(source, "INSERT INTO M_UserMOStepMove VALUES "
                                     "(nextval('UserMOStepMove_S'), 20050, NULL, 801)"));
  const std::vector<std::string> theirs = moves();
  ASSERT_FALSE(desk.FindBlock().isEmpty());
  desk.Edit(Desk::kUndo, true);
  desk.Edit(Desk::kSaveMoves, false);
  ASSERT_TRUE(WaitUntil([&] { return program->LogLines("HMessageBox").size() == 2; }));
  EXPECT_NE(program->LogLines("HMessageBox")[1].find("replaces 1 stored move(s)"),
            std::string::npos)
      << program->LogLines("HMessageBox")[1];
  EXPECT_EQ(moves(), theirs);
  desk.Edit(Desk::kSaveMoves, false);
  EXPECT_TRUE(WaitUntil([&] { return moves().size() == 3; }));
  EXPECT_EQ(moves(), (std::vector<std::string>{"20020|803", "20023|803", "20036|802"}));

  desk.Key("alt+f e");
  EXPECT_EQ(program->WaitExit(), 0) << program->Err();
  EXPECT_EQ(program->LogLines("HMessageBox").size(), 3u) << program->Log();
  // The password went to the server, never to a log.
  EXPECT_EQ(program->Log().find(pgtest::kPassword), std::string::npos);
  EXPECT_EQ(program->Err().find(pgtest::kPassword), std::string::npos);
  program.reset();
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
