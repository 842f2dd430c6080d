// The program end to end, as a planner uses it: the real binary on an X
// server of its own, the scripted companion library answering its dialogs,
// keys and clicks from xdotool, on a copy of the plant demo chart and its
// database. Each test is one run of the program through one group of the
// planner's steps; what the program did is read from the screen, the
// companion library's log, the database and the files it wrote.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "e2edesk.h"
#include "e2eplant.h"
#include "e2eplantdb.h"

namespace {

using namespace e2e;

class PlantWalk : public PlantDesktopTest {
 protected:

  // Starts the program with the script's answers after the start-up ones.
  void Start(const std::string& answers, std::vector<std::string> arguments = {},
             std::map<std::string, std::string> environment = {},
             const std::string& login = "1") {
    std::ofstream(folder_ / "script") << StartAnswers(login) << answers;
    if (arguments.empty())
      arguments = {"/dsn:" + (folder_ / "plant.db").string(), "/user:planner", "/login:planner",
                   "/Open:plant.gna"};
    environment.emplace("SKEDRA_COMPANION_SCRIPT", (folder_ / "script").string());
    environment.emplace("SKEDRA_COMPANION_LOG", (folder_ / "log").string());
    environment.emplace("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY);
    environment.emplace("GANTTFILEPATH", (folder_ / "charts").string());
    environment.emplace("ZELVOLOGFILES", folder_.string());
    environment.emplace("TZ", "UTC");
    program_ = std::make_unique<Program>(folder_, arguments, environment, fileSizeLimit_);
    ASSERT_TRUE(program_->WaitWindow("ZELVO Gantt")) << program_->Err();
    desk_ = Desk(*program_);
  }

  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder_ / "plant.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
          std::string row;
          for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* v = sqlite3_column_text(st, c);
            row += (c ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
          }
          rows.push_back(row);
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
  }
  std::vector<std::string> StoredMoves() {
    return Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove ORDER BY MOStepID");
  }

  Desk desk_;
  // The limit on the size of the files the program writes (ulimit -f).
  rlim_t fileSizeLimit_ = RLIM_INFINITY;
};

// Opened from the command line, the chart shows its blocks where their
// dates and work centres put them; a click selects a block as finding it by
// its code does (status bar and information panel alike); moves to a
// qualified work centre go through, to another are refused with the
// message, across the time fence refused without one; undo and undo all put
// the blocks back; the save writes the moves to the database; closing with
// unsaved moves asks, and Cancel keeps the window; the chart opened again
// from the File menu offers the stored moves and replays them.
TEST_F(PlantWalk, OpenSelectMoveUndoSaveCloseAndReplay) {
  Start(Finds({kTurn, kLathe2, kMill, kMiddle, kLate, kTurn, kTurn, kTurn, kLate, kTurn, kTurn,
               kTurn, kTurn, kTurn, kTurn}) +
        "HMessageBox OK\n"       // the refused move's error
        "HMessageBox Cancel\n"   // closing with an unsaved move: keep the window
        "HMessageBox No\n"       // closing again: drop the move
        "HMessageBox Yes\n"      // the stored moves, offered when editing starts
        "AskFile 1|" + (folder_ / "charts" / "plant.gna").string() + "\n");
  desk_.MaximiseChart();
  desk_.Menu("question", true);  // the information panel

  // Blocks where the chart puts them: a found block shows selected on its
  // work centre's line (the lines in the order of the codes, two lines a
  // work centre), and x follows the time across the chart.
  const QRect turn = desk_.FindBlock();
  const QImage turnFound = desk_.Last();
  const QRect lathe2 = desk_.FindBlock();
  const QImage lathe2Found = desk_.Last();
  const QRect mill = desk_.FindBlock();
  const QRect middle = desk_.FindBlock();
  const QRect late = desk_.FindBlock();
  ASSERT_FALSE(turn.isEmpty());
  ASSERT_FALSE(lathe2.isEmpty());
  ASSERT_FALSE(mill.isEmpty());
  ASSERT_FALSE(middle.isEmpty());
  ASSERT_FALSE(late.isEmpty());
  const int line = lathe2.center().y() - turn.center().y();
  EXPECT_EQ(line, 44);
  EXPECT_EQ(mill.center().y() - lathe2.center().y(), line);
  EXPECT_EQ(turn.center().y() - late.center().y(), line);  // the grinder's line
  EXPECT_EQ(middle.center().y(), turn.center().y());
  const double perHour = (late.left() - turn.left()) / (kLateHour - kTurnHour);
  EXPECT_NEAR(middle.left(), turn.left() + perHour * (kMiddleHour - kTurnHour), 2.0);
  EXPECT_NEAR(turn.width(), perHour * kTurnHours, 2.0);

  // A click selects as finding does: the status bar and the information
  // panel show the same block's code and details.
  desk_.ClickAt(QPoint(turn.center().x(), turn.center().y() + line * 6));  // no block there
  const QImage clicked = desk_.ClickAt(turn.center());
  EXPECT_TRUE(SameScreen(Crop(clicked, desk_.Details()), Crop(turnFound, desk_.Details()), folder_,
                         "click"));
  EXPECT_FALSE(Crop(lathe2Found, desk_.Details()) == Crop(turnFound, desk_.Details()));
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();

  // Editing on (no stored moves yet), the time fence shown, move mode on.
  desk_.Edit(Desk::kOn, false);
  desk_.Edit(Desk::kTimeFence, true);
  desk_.Edit(Desk::kMoveBlock, false);
  const QRect turnEditing = desk_.FindBlock(false);
  const QImage before = desk_.Last();
  ASSERT_EQ(turnEditing, turn);

  // Onto the second lathe: qualified, no message.
  desk_.DragBlock(turn, QPoint(turn.center().x(), lathe2.center().y()));
  QRect moved = desk_.FindBlock(false);
  EXPECT_EQ(moved.center().y(), lathe2.center().y());
  EXPECT_EQ(moved.left(), turn.left());
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();

  // Onto the machining centre: refused with the message, the block stays.
  desk_.DragBlock(moved, QPoint(moved.center().x(), mill.center().y()), false);
  ASSERT_TRUE(program_->WaitLog("HMessageBox"));
  EXPECT_NE(program_->LogLines("HMessageBox")[0].find("The resource is not qualified"),
            std::string::npos);
  EXPECT_EQ(desk_.FindBlock(false), moved);

  // A block after the time fence cannot move later: nothing changes, and
  // nothing is said.
  const QRect lateAgain = desk_.FindBlock();
  const QImage lateFound = desk_.Last();
  desk_.DragBlock(lateAgain, lateAgain.center() + QPoint(40, 0), false);
  EXPECT_TRUE(SameScreen(Crop(desk_.Last(), desk_.Canvas()), Crop(lateFound, desk_.Canvas()),
                         folder_, "fence"));
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 1u);

  // Undo (nothing selected) puts the block back on its lathe; undo all takes
  // back every move.
  desk_.ClickAt(QPoint(turn.center().x(), turn.center().y() + line * 6));
  desk_.Edit(Desk::kUndo, true);
  EXPECT_EQ(desk_.FindBlock(), turn);
  desk_.DragBlock(turn, QPoint(turn.center().x(), lathe2.center().y()));
  desk_.DragBlock(desk_.FindBlock(false), QPoint(turn.center().x() - 10, turn.center().y()));
  EXPECT_NE(desk_.FindBlock(false), turn);
  desk_.Edit(Desk::kUndoAll, true);
  EXPECT_EQ(desk_.FindBlock(false), turn);
  EXPECT_TRUE(SameScreen(desk_.Last(), before, folder_, "undoall"));

  // Moved again and saved: one row, the block's begin on the second lathe.
  desk_.DragBlock(turn, QPoint(turn.center().x(), lathe2.center().y()));
  desk_.Edit(Desk::kSaveMoves, false);
  ASSERT_TRUE(WaitUntil([&] { return !StoredMoves().empty(); }));
  // The begin the block's left pixel stands for: within a pixel of its own.
  const std::vector<std::string> saved = Rows(
      "SELECT MOStepID, ResourceID, abs(strftime('%s', NewDate) - strftime('%s', '" +
      std::string(kTurnBegin) + "')) FROM M_UserMOStepMove");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].substr(0, saved[0].rfind('|')), std::to_string(kTurnId) + "|803");
  EXPECT_LE(std::stod(saved[0].substr(saved[0].rfind('|') + 1)), 3600 / perHour);

  // One more move, unsaved: closing asks, Cancel keeps the window; closing
  // again without saving drops it.
  desk_.DragBlock(desk_.FindBlock(false), QPoint(turn.center().x(), turn.center().y()));
  const QImage unsaved = desk_.Settled();
  desk_.Menu("alt+f c", false);
  ASSERT_TRUE(program_->WaitLog("HMessageBox", 2));
  EXPECT_NE(program_->LogLines("HMessageBox")[1].find("have not been saved"), std::string::npos);
  EXPECT_EQ(desk_.Settled(), unsaved);
  desk_.Menu("alt+f c", true);
  ASSERT_TRUE(program_->WaitLog("HMessageBox", 3));
  EXPECT_NE(desk_.Settled(), unsaved);
  EXPECT_EQ(StoredMoves().size(), 1u);

  // Opened again from the File menu: editing on offers the stored move,
  // which is replayed: the block is on the second lathe again.
  desk_.Menu("alt+f o", true);
  ASSERT_TRUE(program_->WaitLog("AskFile"));
  desk_.MaximiseChart();
  desk_.Edit(Desk::kOn, true);
  ASSERT_TRUE(program_->WaitLog("HMessageBox", 4));
  EXPECT_NE(program_->LogLines("HMessageBox")[3].find("previously moved"), std::string::npos);
  const QRect replayed = desk_.FindBlock();
  EXPECT_EQ(replayed.center().y(), lathe2.center().y());
  EXPECT_EQ(replayed.left(), turn.left());
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 4u) << program_->Log();

  // Exit: nothing left unsaved, no question.
  desk_.Key("alt+f e");
  EXPECT_EQ(program_->WaitExit(), 0) << program_->Err();
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 4u) << program_->Log();
}

// A save fails because the database file is gone: the Database Error box
// says so, and Escape there (Cancel) ends nothing while a move is unsaved:
// one more question says how many moves would be lost, and No goes on with
// the move. The file put back, the save stores it, and Exit asks nothing.
TEST_F(PlantWalk, CancelOnAFailedSaveAsksBeforeLosingTheMoves) {
  Start(Finds({kTurn, kLathe2, kTurn, kTurn}) + "HMessageBox No\n");
  desk_.MaximiseChart();
  const QRect turn = desk_.FindBlock();
  const QRect lathe2 = desk_.FindBlock();
  ASSERT_FALSE(turn.isEmpty());
  ASSERT_FALSE(lathe2.isEmpty());
  desk_.Edit(Desk::kOn, false);
  desk_.Edit(Desk::kTimeFence, true);
  desk_.Edit(Desk::kMoveBlock, false);
  ASSERT_EQ(desk_.FindBlock(false), turn);
  desk_.DragBlock(turn, QPoint(turn.center().x(), lathe2.center().y()));
  ASSERT_EQ(desk_.FindBlock(false).center().y(), lathe2.center().y());

  const std::filesystem::path db = folder_ / "plant.db", away = folder_ / "plant.db.away";
  std::filesystem::rename(db, away);
  desk_.Edit(Desk::kSaveMoves, false);
  ASSERT_TRUE(program_->WaitDialog("Database Error"))
      << program_->Windows() << program_->Log() << program_->Out() << program_->Err();
  program_->Keys("Escape");
  ASSERT_TRUE(program_->WaitLog("HMessageBox")) << program_->Log();
  const std::string question = program_->LogLines("HMessageBox")[0];
  EXPECT_NE(question.find("Ending the program now loses 1 unsaved block move(s) in 1 chart "
                          "window(s)."),
            std::string::npos)
      << question;
  // The box's text, as the program's output repeats it.
  EXPECT_NE((program_->Out() + program_->Err()).find("the database file is gone: " + db.string()),
            std::string::npos)
      << program_->Out() << program_->Err();
  ASSERT_TRUE(WaitUntil([&] { return !program_->DialogShown("Database Error"); }));
  EXPECT_TRUE(program_->Running());

  std::filesystem::rename(away, db);
  desk_.Edit(Desk::kSaveMoves, false);
  ASSERT_TRUE(WaitUntil([&] { return !StoredMoves().empty(); }));
  EXPECT_EQ(StoredMoves().size(), 1u);
  desk_.Key("alt+f e");
  EXPECT_EQ(program_->WaitExit(), 0) << program_->Err();
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 1u) << program_->Log();
}

// Zoom and scroll keys change what the canvas shows and back; Save As
// writes the chart under a new name, which opens again as the same chart
// (saved once more, every file comes out the same); the chart prints on one
// PDF page; French switched on with the chart open re-texts the menus and
// the panes.
TEST_F(PlantWalk, ZoomScrollSaveAsPrintAndFrench) {
  const fs::path charts = folder_ / "charts";
  Start(Finds({kTurn, kTurn, kTurn}) +
        "AskSave 1|" + (charts / "copy.gna").string() + "|Plant copy\n"
        "AskSave 1|" + (charts / "again.gna").string() + "|Plant copy\n"
        "AskFile 1|" + (charts / "copy.gna").string() + "\n",
        {}, {{"HOME", folder_.string()}});
  desk_.MaximiseChart();

  // Zoom in: the block grows; the arrow keys scroll in time and back; zoom
  // out: the block is as long as before.
  const QRect turn = desk_.FindBlock();
  ASSERT_FALSE(turn.isEmpty());
  desk_.Menu("plus", true);
  const QRect zoomed = desk_.FindBlock(false);
  EXPECT_GE(zoomed.width(), turn.width() * 3 / 2) << zoomed.width() << " " << turn.width();
  const QImage beforeScroll = desk_.Settled();
  const QImage scrolled = desk_.Menu("Right", true);
  EXPECT_FALSE(Crop(scrolled, desk_.Canvas()) == Crop(beforeScroll, desk_.Canvas()));
  EXPECT_TRUE(SameScreen(Crop(desk_.Menu("Left", true), desk_.Canvas()),
                         Crop(beforeScroll, desk_.Canvas()), folder_, "scroll"));
  desk_.Menu("minus", true);
  EXPECT_NEAR(desk_.FindBlock(false).width(), turn.width(), 1);

  // Save As, opened again, saved again: the same files.
  desk_.Menu("alt+f s", false);
  ASSERT_TRUE(program_->WaitLog("AskSave"));
  const std::vector<std::string> kinds = {".gna", ".sch", ".V01", ".V02", ".V03", ".V04", ".C01",
                                          ".C02", ".C03", ".C04", ".C05", ".L01", ".L02", ".N01"};
  for (const std::string& kind : kinds)
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(charts / ("copy" + kind)); })) << kind;
  desk_.Menu("alt+f o", true);
  ASSERT_TRUE(program_->WaitLog("AskFile"));
  desk_.Menu("alt+f s", false);
  ASSERT_TRUE(program_->WaitLog("AskSave", 2));
  for (const std::string& kind : kinds) {
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(charts / ("again" + kind)); })) << kind;
    EXPECT_EQ(ReadAll(charts / ("again" + kind)), ReadAll(charts / ("copy" + kind))) << kind;
  }
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();

  // Print: the print dialog's PDF file, one page.
  desk_.Key("alt+f r");
  ASSERT_TRUE(program_->WaitDialog("Print"));
  program_->Keys("Return");
  const fs::path pdf = charts / "print.pdf";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(pdf); }, 30)) << program_->Err();
  if (HaveCommand("pdfinfo")) {
    const std::string info = Output("pdfinfo " + Quote(pdf.string()));
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  }

  // French: the language menu's second entry (English, French, German).
  const QImage english = desk_.Settled();
  const QImage french = desk_.Menu("alt+g Down Return", true);
  ASSERT_TRUE(program_->WaitLog("SetLanguage(\"FRA\")"));
  const QRect menuBar(desk_.Task().left(), desk_.Task().top(), desk_.Task().width(), 18);
  EXPECT_FALSE(Crop(french, menuBar) == Crop(english, menuBar));
  EXPECT_FALSE(Crop(french, desk_.Details()) == Crop(english, desk_.Details()));
  const QRect scale(desk_.Canvas().left(), desk_.Task().top() + 50, desk_.Canvas().width(), 36);
  EXPECT_FALSE(Crop(french, scale) == Crop(english, scale));

  // Quitter.
  desk_.Key("alt+f q");
  EXPECT_EQ(program_->WaitExit(), 0) << program_->Err();
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();
}

// Under a limit on the size of the files it writes (ulimit -f) smaller
// than the chart's main file, Save As fails as on a full disk instead of
// ending the program: one box with the system's reason for each save, under
// a new name and onto the chart itself (after its question), and not a
// file of the folder changes. The program goes on and ends as usual.
TEST_F(PlantWalk, SaveAsUnderAFileSizeLimitFailsInOneBox) {
  const fs::path charts = folder_ / "charts";
  fileSizeLimit_ = 16 * 1024;
  ASSERT_GT(fs::file_size(charts / "plant.gna"), fileSizeLimit_);
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(charts))
    before[e.path().filename().string()] = ReadAll(e.path());
  Start("AskSave 1|" + (charts / "copy.gna").string() + "|Plant copy\nHMessageBox OK\n" +
            "AskSave 1|" + (charts / "plant.gna").string() +
            "|Plant copy\nHMessageBox Yes\nHMessageBox OK\n",
        {}, {{"HOME", folder_.string()}});
  // Each save ends in its boxes, or the program ends.
  auto saveAs = [&](size_t boxes) {
    desk_.Menu("alt+f s", false);
    WaitUntil([&] {
      return program_->LogLines("HMessageBox").size() >= boxes || !program_->Running();
    });
    return program_->Running();
  };
  ASSERT_TRUE(saveAs(1)) << "ended with " << program_->WaitExit(0) << "\n" << program_->Err();
  ASSERT_TRUE(saveAs(3)) << "ended with " << program_->WaitExit(0) << "\n" << program_->Err();
  const std::vector<std::string> boxes = program_->LogLines("HMessageBox");
  ASSERT_EQ(boxes.size(), 3u) << program_->Log();
  const std::string tooLarge = std::strerror(EFBIG);
  EXPECT_NE(boxes[0].find((charts / "copy.gna").string()), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(tooLarge), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("A chart of this name exists"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[2].find((charts / "plant.gna").string()), std::string::npos) << boxes[2];
  EXPECT_NE(boxes[2].find(tooLarge), std::string::npos) << boxes[2];
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(charts))
    after[e.path().filename().string()] = ReadAll(e.path());
  EXPECT_EQ(after, before);
  desk_.Key("alt+f e");
  EXPECT_EQ(program_->WaitExit(), 0) << program_->Err();
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 3u) << program_->Log();
}

// Never the developer's contract box, in any form.
::testing::AssertionResult NoContractBox(const std::string& err) {
  if (err.find("precondition") != std::string::npos ||
      err.find("Abort = abort pgm") != std::string::npos)
    return ::testing::AssertionFailure() << err;
  return ::testing::AssertionSuccess();
}

// A chart whose database file is missing opens without its details and
// says why; a corrupt chart file opened from the File menu is refused with
// its reason; the program goes on and ends normally.
TEST_F(PlantWalk, MissingDatabaseAndCorruptChart) {
  const fs::path charts = folder_ / "charts";
  std::string binary(3000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919 + 13) % 256);
  std::ofstream(charts / "broken.gna", std::ios::binary) << binary;
  // The login dialog completes the command line with a password.
  const std::string gone = (folder_ / "gone.db").string();
  Start("AskFile 1|" + (charts / "broken.gna").string() + "\n" + Finds({kTurn}),
        {"/dsn:" + gone, "/user:planner", "/login:planner", "/Open:plant.gna"}, {},
        "1|" + gone + "|planner|secret|planner");
  // One box names the database and what is lost; the chart opens without it.
  ASSERT_TRUE(program_->WaitLog("HMessageBox"));
  EXPECT_NE(program_->LogLines("HMessageBox")[0].find("The database " + gone +
                                                     " cannot be used: there is no such file."),
            std::string::npos)
      << program_->LogLines("HMessageBox")[0];
  desk_.MaximiseChart();
  EXPECT_FALSE(fs::exists(folder_ / "gone.db"));  // not made anew, empty, by the log-on

  // The chart is there: a block is found and selected.
  EXPECT_FALSE(desk_.FindBlock().isEmpty());

  desk_.Menu("alt+f o", false);
  ASSERT_TRUE(WaitUntil([&] { return program_->LogLines("HMessageBox").size() >= 2; }))
      << program_->Log();
  EXPECT_NE(program_->LogLines("HMessageBox")[1].find("holds a NUL byte"), std::string::npos)
      << program_->LogLines("HMessageBox")[1];

  desk_.Key("alt+f e");
  EXPECT_EQ(program_->WaitExit(), 0) << program_->Err();
  EXPECT_EQ(program_->LogLines("HMessageBox").size(), 2u) << program_->Log();
  EXPECT_TRUE(NoContractBox(program_->Err()));
}

// A message file cut inside its records: nothing is said while it is not
// the interface language; French chosen from the Language menu names the
// damaged file in one box, and the program goes on in English.
TEST_F(PlantWalk, TruncatedMessageFile) {
  const std::string bytes = ReadAll(fs::path(SKEDRA_MSG_DIR) / "FRA.msg");
  size_t at = 4;
  auto be32 = [&bytes](size_t i) {
    size_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[i + k]);
    return v;
  };
  while (at + 8 <= bytes.size() && at < bytes.size() / 2) at += 8 + be32(at + 4);
  std::ofstream(folder_ / "FRA.msg", std::ios::binary) << bytes.substr(0, at + 5);
  const std::string msg = SKEDRA_MSG_DIR;
  std::ofstream(folder_ / "phrasebin.ini")
      << "[Language Files]\nENU=" << msg << "/ENU.msg\nFRA=" << (folder_ / "FRA.msg").string()
      << "\nDEU=" << msg << "/DEU.msg\n\n[Language Fonts]\nENU=DejaVu Sans\nFRA=DejaVu Sans\n"
      << "DEU=DejaVu Sans\n";
  Start("", {}, {{"MSGLIBINI", (folder_ / "phrasebin.ini").string()}});
  desk_.MaximiseChart();
  // French is not the interface language: nothing is said of its file yet.
  const std::string damaged =
      "FRA.msg is damaged and cannot be used: the program goes on in English.";
  EXPECT_EQ(program_->Err().find("damaged"), std::string::npos) << program_->Err();
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();

  // Chosen, the file is named in one box and the program stays in English.
  const QImage english = desk_.Current();
  desk_.Key("alt+g Down Return");
  ASSERT_TRUE(program_->WaitLog("HMessageBox"));
  const QImage after = desk_.Settled();
  const QRect menuBar(desk_.Task().left(), desk_.Task().top(), desk_.Task().width(), 18);
  EXPECT_TRUE(Crop(after, menuBar) == Crop(english, menuBar));
  const std::vector<std::string> boxes = program_->LogLines("HMessageBox");
  ASSERT_EQ(boxes.size(), 1u) << program_->Log();
  EXPECT_NE(boxes[0].find(damaged), std::string::npos) << boxes[0];
  EXPECT_TRUE(program_->LogLines("SetLanguage(\"FRA\")").empty()) << program_->Log();
  EXPECT_EQ(program_->Err().find("damaged"), std::string::npos) << program_->Err();

  // The program goes on: File > Exit, in French or in English.
  desk_.Key("alt+f q");
  int code = program_->WaitExit(5);
  if (code == -1) {
    desk_.Key("Escape Escape alt+f e");
    code = program_->WaitExit();
  }
  EXPECT_EQ(code, 0) << program_->Err();
  EXPECT_TRUE(NoContractBox(program_->Err()));
}

}  // namespace
