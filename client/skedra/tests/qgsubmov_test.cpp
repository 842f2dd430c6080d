// Block moves on the demo chart over a fresh copy of the demo database:
// the time-fence rule, the resource check, undo, the replay of the stored
// moves, the save and its failures, the fence markers and the question
// asked when a window with unsaved moves closes.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseConnection.h"
#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qggntdrw.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "qgsqlitefile.h"
#include "qgsqlmov.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "win/winshim.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;
using Lines = std::vector<std::string>;

std::vector<std::string>& DatabaseBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// Database error boxes are recorded and answered OK (or as a test says).
int g_databaseAnswer = IDOK;
int ConfirmBox(const char* text, const char*, unsigned) {
  DatabaseBoxes().push_back(text != nullptr ? text : "");
  return g_databaseAnswer;
}

// Reports through the error hook (the way a database error's Cancel ends
// the program), recorded instead.
std::vector<std::string>& EndReports() {
  static std::vector<std::string> reports;
  return reports;
}
void RecordEnd(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EndReports().push_back(text);
}

HVMoment At(int day, int hour) {
  struct tm t = {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = day;
  t.tm_hour = hour;
  return hvtmmmt(&t);
}

class Moves : public qgprogtest::Program {
 protected:
  Moves() : Program("moves", ConfirmBox, true) {}
  void SetUp() override {
    Program::SetUp();
    DatabaseBoxes().clear();
    // A fresh copy of the demo database (made at build time by its script).
    db = (folder / "demo.db").string();
    fs::copy_file(SKEDRA_DEMO_DB, db, fs::copy_options::overwrite_existing);
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  }
  // The program ends with the boxes still answered by the test: unsaved
  // moves are asked about.
  void TearDown() override {
    Close();
    Program::TearDown();
  }

  void Close() {
    Program::Close();
    doc = nullptr;
    ctl = nullptr;
  }

  // Runs SQL on the database file.
  void Sql(const std::string& sql) { qgsqlitefile::RunSql(db, sql); }
  Lines Rows(const std::string& sql) { return qgsqlitefile::QueryRows(db, sql); }
  Lines Stored() {
    return Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove ORDER BY MOStepID");
  }

  // Opens the demo chart as a planner (access level 2) logged on to the
  // database file without a password; the boxes of the companion library
  // take the answers given, in order.
  void Open(const Lines& answers = {}) {
    std::ofstream script(folder / "script");
    script << "GetZelvoInfo 1|" << db << "|planner||planner\nGanttAccess 2\n"
           << "GetLanguageList " << languages << "\n" << moreScript;
    for (const std::string& a : answers) script << "HMessageBox " << a << "\n";
    script.close();
    fs::remove(folder / "log");
    doc = Start({"/Open:demo.gna"});
    ASSERT_NE(doc, nullptr);
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
    data = doc->GetGanttData();
  }

  // Edit mode on (without stored moves to offer: the table is emptied
  // first unless kept), the time fence shown and move-block mode on.
  void StartEditing(bool keepStored = false, const Lines& answers = {}) {
    if (!keepStored) Sql("DELETE FROM M_UserMOStepMove");
    Open(answers);
    ASSERT_EQ(1, ctl->GetEditAllowed());
    ASSERT_EQ(1, ctl->MyDoMenuCommand(10100, false, false));
    ASSERT_EQ(1, ctl->MyDoMenuCommand(10300, false, false));
    ASSERT_EQ(1, ctl->MyDoMenuCommand(10500, false, false));
    ASSERT_EQ(1, ctl->GetMovesEnabled());
  }

  // The companion library's log: the boxes asked, in order.
  Lines AskedBoxes() {
    Lines boxes;
    std::ifstream in(folder / "log");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("HMessageBox(", 0) == 0) boxes.push_back(line);
    return boxes;
  }

  int Block(int id) { return data->FindBlockIndex(id); }
  int32_t Begin(int id) { return data->GetBlock(Block(id))->GetBeginDate(data->GetDateMode()); }
  int32_t End(int id) { return data->GetBlock(Block(id))->GetEndDate(data->GetDateMode()); }
  // The resource whose line group holds the block.
  int ResourceOf(int id) {
    for (int g = 0; g < data->CntConnection(); ++g)
      if (data->FindChildConnection_2(Block(id), g) >= 0)
        return data->GetConnectionLabel(g)->GetId();
    return -1;
  }
  int Line(int id) { return ctl->GetGraph()->FindRow(Block(id)); }
  // The first canvas line of a resource's label row.
  int LineOfResource(int resource) {
    QGSLabelList* list = ctl->GetLabelList();
    int line = 0;
    for (int r = 1; r < list->CntRow(); ++r) {
      const QGSLabelRow row = list->GetRow(r);
      if (data->GetLabel(row.labelIndex)->GetId() == resource) return line;
      line += row.height / 22;
    }
    return -1;
  }
  int Move(int id, int32_t begin, int resource = 0) {
    return ctl->MoveBlock(Block(id), begin, Line(id),
                          resource != 0 ? LineOfResource(resource) : Line(id));
  }
  bool SaveEnabled() {
    CMenuBar* bar = doc->GetChartWindow()->GetMenuBar();
    const bool menu = bar != nullptr && bar->FindItem(10900) != nullptr &&
                      bar->FindItem(10900)->IsEnabled();
    const QGSCtrlBar* controls = ctl->GetCtrlBar();
    const bool control = controls->GetCtrl(controls->FndCtrl(10900))->enabled != 0;
    EXPECT_EQ(bar != nullptr && bar->FindItem(10900) != nullptr ? menu : control, control);
    return control;
  }

  // The languages the companion library offers, and further lines of its
  // script, for the next Open.
  std::string languages = "English|ENU";
  std::string moreScript;
  std::string db;
  QGSDocument* doc = nullptr;
  QGSGanttSubview* ctl = nullptr;
  QGSGanttData* data = nullptr;
};

// The demo database's file needs no password: the window connects with the
// data source and the user and may edit the chart.
TEST_F(Moves, DatabaseFileConnectsWithoutPassword) {
  Open();
  EXPECT_NE(ctl->GetConnection(), nullptr);
  EXPECT_EQ(1, ctl->GetEditAllowed());
  EXPECT_EQ(-1, ctl->GetMovesState());
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// The PostgreSQL client library is loaded only for a server: a window on a
// database file runs without it in the process.
TEST_F(Moves, ADatabaseFileLeavesTheServerClientLibraryUnloaded) {
  Open();
  ASSERT_NE(ctl->GetConnection(), nullptr);
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.is_open());
  for (std::string line; std::getline(maps, line);)
    EXPECT_EQ(line.find("/libpq.so"), std::string::npos) << line;
}

// The fence at F: a block before F moves anywhere but onto F, a block after
// F only before it, a block on F not at all.
TEST_F(Moves, TimeFenceRule) {
  const HVMoment fence = At(6, 6);  // the begin of 126:10 (9015)
  Sql("UPDATE M_SysParam SET ParamValue = '" + std::to_string(fence) + "' WHERE paramNumber = 67");
  StartEditing();
  ASSERT_EQ(fence, ctl->GetFenceDate());
  struct Case {
    int block;
    int32_t target;
    int accepted;
  };
  const int before = 9001, on = 9015, after = 9020;
  const int32_t earlier = At(5, 0), later = At(10, 0);
  const Case cases[] = {
      {before, earlier, 1}, {before, fence, 0}, {before, later, 1},
      {on, earlier, 0},     {on, fence, 0},     {on, later, 0},
      {after, earlier, 1},  {after, fence, 0},  {after, later, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.block) + " to " + std::to_string(c.target));
    const int32_t begin = Begin(c.block), end = End(c.block);
    EXPECT_EQ(c.accepted, Move(c.block, c.target));
    if (c.accepted == 1) {
      EXPECT_EQ(c.target, Begin(c.block));
      EXPECT_EQ(end - begin, End(c.block) - Begin(c.block));  // the duration is kept
      EXPECT_EQ(1, ctl->MoveBlockCount());
      EXPECT_EQ(1, ctl->MoveBlockUndo());
    }
    EXPECT_EQ(begin, Begin(c.block));
    EXPECT_EQ(0, ctl->MoveBlockCount());
  }
  EXPECT_TRUE(AskedBoxes().empty());
}

// With the constraint markers on, a block dragged before its constraint is
// raised to it and keeps its duration; with them off it goes where dropped.
TEST_F(Moves, ConstraintRaiseKeepsTheDuration) {
  Sql("UPDATE M_SysParam SET ParamValue = '" + std::to_string(At(10, 0)) +
      "' WHERE paramNumber = 67");
  StartEditing();
  const int32_t duration = End(9019) - Begin(9019);  // constraint 2024.03.07 06:00
  ctl->SetConstraintOptions(1);
  EXPECT_EQ(1, Move(9019, At(7, 2)));
  EXPECT_EQ(At(7, 6), Begin(9019));
  EXPECT_EQ(duration, End(9019) - Begin(9019));
  ASSERT_EQ(1, ctl->MoveBlockUndo());
  ctl->SetConstraintOptions(0);
  EXPECT_EQ(1, Move(9019, At(7, 2)));
  EXPECT_EQ(At(7, 2), Begin(9019));
  EXPECT_EQ(duration, End(9019) - Begin(9019));
}

// A turning step may go to Mill 2 (a machine of the turning model) but not
// to Drill 3: the refusal is shown and the block stays in time and line.
TEST_F(Moves, ChangeOfResourceNeedsQualification) {
  StartEditing();
  const int32_t begin = Begin(9001);
  EXPECT_EQ(1, Move(9001, At(5, 0), 503));
  EXPECT_EQ(begin, Begin(9001));
  EXPECT_EQ(501, ResourceOf(9001));
  EXPECT_EQ(0, ctl->MoveBlockCount());
  const Lines boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("The resource is not qualified")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("Invalid move.")) << boxes[0];

  EXPECT_EQ(1, Move(9001, At(5, 0), 502));
  EXPECT_EQ(At(5, 0), Begin(9001));
  EXPECT_EQ(502, ResourceOf(9001));
  ASSERT_EQ(1, ctl->MoveBlockCount());
  const QGSMoveRecord* record = ctl->GetMoveRecord(0);
  EXPECT_EQ(9001, record->blockId);
  EXPECT_EQ(begin, record->moment);
  EXPECT_EQ(501, record->fromLabel);
  EXPECT_EQ(502, record->toLabel);
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_TRUE(SaveEnabled());
}

// A line whose identifier lies beyond the range of identifiers (4294967797
// would wrap to 501, Lathe 1) goes with its blocks when the chart is read:
// no line is left whose identifier fails its checks as a block is moved.
TEST_F(Moves, ALineBeyondTheIdentifiersLeavesNoLineToFailAMove) {
  const fs::path chart = folder / "charts" / "demo.gna";
  std::string text;
  {
    std::ifstream in(chart, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string line = "\r\n0\r\n501\r\n";
  const size_t at = text.find(line);
  ASSERT_NE(std::string::npos, at);
  text.replace(at, line.size(), "\r\n0\r\n4294967797\r\n");
  std::ofstream(chart, std::ios::binary | std::ios::trunc) << text;
  StartEditing();
  for (int i = 0; i < data->CntLabel(); ++i) {
    EXPECT_STRNE("MCH-01", data->GetLabel(i)->GetCode()) << i;
  }
  // A block of that line, were it kept, moved in time on its line.
  if (Block(9001) >= 0) Move(9001, At(5, 0));
  EXPECT_EQ(-1, Block(9001));
  EXPECT_EQ(1, Move(9002, At(5, 2)));
  EXPECT_EQ(At(5, 2), Begin(9002));
  ASSERT_EQ(1, ctl->MoveBlockCount());
  EXPECT_EQ(502, ctl->GetMoveRecord(0)->fromLabel);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A block moved twice is saved once, with its begin now and the labels of
// its second move; the save commits and the moves count as saved.
TEST_F(Moves, BlockMovedTwiceSavesOneRow) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (90, 4242, NULL, 501)");  // replaced by the save
  StartEditing(true, {"No", "OK"});
  EXPECT_EQ(1, Move(9001, At(5, 0)));
  EXPECT_EQ(1, Move(9002, At(5, 2)));
  EXPECT_EQ(1, Move(9001, At(5, 4), 502));
  ASSERT_EQ(3, ctl->MoveBlockCount());
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10900, false, false));
  EXPECT_EQ((Lines{"9001|2024-03-05 04:00:00|502", "9002|2024-03-05 02:00:00|502"}), Stored());
  EXPECT_EQ(0, ctl->GetMovesState());
  EXPECT_FALSE(SaveEnabled());
  // Saved moves can still be undone.
  EXPECT_EQ(3, ctl->MoveBlockCount());
  EXPECT_EQ(1, ctl->MoveBlockUndo());
  EXPECT_EQ(501, ResourceOf(9001));
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// Undo takes back the last move, or the last move of each selected block;
// Undo All every move.
TEST_F(Moves, UndoAndUndoAll) {
  StartEditing();
  const int32_t b1 = Begin(9001), b2 = Begin(9002), b3 = Begin(9003);
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  ASSERT_EQ(1, Move(9002, At(5, 1)));
  ASSERT_EQ(1, Move(9001, At(5, 2), 502));
  ASSERT_EQ(1, Move(9003, At(5, 3)));
  // Without a selection: the last move.
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10200, false, false));
  EXPECT_EQ(b3, Begin(9003));
  EXPECT_EQ(3, ctl->MoveBlockCount());
  // With 9001 and 9003 selected: 9001's last move; 9003 has none left.
  ctl->GetGraph()->SelectBlock(false, false, Block(9003));
  ctl->GetGraph()->SelectBlock(false, true, Block(9001));
  EXPECT_EQ(1, ctl->MoveBlockUndo());
  EXPECT_EQ(501, ResourceOf(9001));
  EXPECT_EQ(At(5, 0), Begin(9001));
  EXPECT_EQ(2, ctl->MoveBlockCount());
  ctl->GetGraph()->DeSelectBlock(false, false);
  // Undo All.
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10250, false, false));
  EXPECT_EQ(0, ctl->MoveBlockCount());
  EXPECT_EQ(b1, Begin(9001));
  EXPECT_EQ(b2, Begin(9002));
  EXPECT_EQ(0, data->GetBlock(Block(9001))->GetSequenceKey());
  EXPECT_EQ(1, ctl->GetMovesState());
  // An index outside the list is a contract failure and changes nothing.
  Reports().clear();
  EXPECT_EQ(0, ctl->MoveBlockUndo(0));
  ASSERT_FALSE(Reports().empty());
  EXPECT_NE(std::string::npos, Reports()[0].find("prmUndoIndex < MoveBlockCount()"));
}

// Control-Z is the Undo item: it takes back what Undo takes back, and does
// nothing while Undo is disabled (no move, or a selected block without one).
TEST_F(Moves, ControlZUndoesAsTheUndoItem) {
  StartEditing();
  CWindow* window = doc->GetChartWindow();
  auto controlZ = [&] {
    xvttest::key(window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    xvttest::processEvents();
  };
  const int32_t b1 = Begin(9001);
  controlZ();  // nothing to undo
  EXPECT_EQ(0, ctl->MoveBlockCount());
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  ASSERT_EQ(1, Move(9002, At(5, 1)));
  // 9003 selected has no move: Undo is disabled, and so is the key.
  ctl->GetGraph()->SelectBlock(false, false, Block(9003));
  ASSERT_FALSE(ctl->UndoEnabled());
  controlZ();
  EXPECT_EQ(2, ctl->MoveBlockCount());
  // 9001 selected: its move goes.
  ctl->GetGraph()->SelectBlock(false, false, Block(9001));
  controlZ();
  EXPECT_EQ(1, ctl->MoveBlockCount());
  EXPECT_EQ(b1, Begin(9001));
  // Nothing selected: the last move.
  ctl->GetGraph()->DeSelectBlock(false, false);
  controlZ();
  EXPECT_EQ(0, ctl->MoveBlockCount());
  EXPECT_FALSE(ctl->UndoEnabled());
}

// The demo database holds three stored moves: 126:10 to Mill 2, 125:10 to
// Lathe 1 a day later, and 128:50 on its own line without a date.
class Replay : public Moves {
 protected:
  void ExpectReplayed() {
    EXPECT_EQ(502, ResourceOf(9015));
    EXPECT_EQ(stored9015, Begin(9015));
    EXPECT_EQ(501, ResourceOf(9010));
    EXPECT_EQ(stored9010, Begin(9010));
    EXPECT_EQ(begin9028, Begin(9028));  // no date: it keeps its own
    EXPECT_EQ(3, ctl->MoveBlockCount());
    EXPECT_EQ(0, ctl->GetMovesState());
    EXPECT_EQ(1, ctl->GetEditMode());
  }
  void ExpectNotReplayed(int records = 0) {
    EXPECT_EQ(501, ResourceOf(9015));
    EXPECT_EQ(503, ResourceOf(9010));
    EXPECT_EQ(begin9010, Begin(9010));
    EXPECT_EQ(records, ctl->MoveBlockCount());
  }
  void Start(const Lines& answers) {
    Open(answers);
    begin9010 = Begin(9010);
    begin9028 = Begin(9028);
    stored9015 = Begin(9015);
    stored9010 = begin9010 + 86400;
    ASSERT_EQ(1, ctl->MyDoMenuCommand(10100, false, false));
  }
  int32_t begin9010 = 0, begin9028 = 0, stored9015 = 0, stored9010 = 0;
};

TEST_F(Replay, YesReplaysAndTheReplayCanBeUndone) {
  Start({"Yes"});
  ExpectReplayed();
  ASSERT_EQ(1u, AskedBoxes().size());
  EXPECT_NE(std::string::npos, AskedBoxes()[0].find("previously moved")) << AskedBoxes()[0];
  // The third record changed nothing: Undo All stops at it.
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10250, false, false));
  EXPECT_EQ(3, ctl->MoveBlockCount());
  // Undo of the two replayed blocks puts them back as they were.
  ctl->GetGraph()->SelectBlock(false, false, Block(9015));
  ctl->GetGraph()->SelectBlock(false, true, Block(9010));
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10200, false, false));
  ExpectNotReplayed(1);
  EXPECT_EQ(1, ctl->GetMovesState());
}

TEST_F(Replay, NoThenOkKeepsTheChartAndTheRows) {
  const Lines rows = Stored();
  Start({"No", "OK"});
  ExpectNotReplayed();
  EXPECT_EQ(0, ctl->GetMovesState());
  EXPECT_EQ(2u, AskedBoxes().size());
  EXPECT_EQ(rows, Stored());
}

TEST_F(Replay, NoThenCancelAsksAgain) {
  Start({"No", "Cancel", "Yes"});
  EXPECT_EQ(3u, AskedBoxes().size());
  ExpectReplayed();
}

// Boxes nobody answers (the script has no line: the cautious No, Cancel)
// never ask for ever: editing does not start, the stored rows stay.
TEST_F(Replay, UnansweredQuestionsEndWithoutEditing) {
  const Lines rows = Stored();
  Start({});
  EXPECT_EQ(40u, AskedBoxes().size());
  EXPECT_EQ(0, ctl->GetEditMode());
  EXPECT_EQ(-1, ctl->GetMovesState());
  EXPECT_EQ(0, ctl->MoveBlockCount());
  EXPECT_EQ(rows, Stored());
}

// A stored move of a block the chart does not have: what was replayed is
// undone, the list emptied, edit mode ended; the offer comes again.
TEST_F(Replay, FailedReplayUndoesWhatItApplied) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (99, 4242, NULL, 501)");
  Start({"Yes"});
  ExpectNotReplayed();
  EXPECT_EQ(0, ctl->GetEditMode());
  EXPECT_EQ(-1, ctl->GetMovesState());
  const Lines boxes = AskedBoxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[1].find("does not match")) << boxes[1];
  EXPECT_EQ(0, data->GetBlock(Block(9015))->GetSequenceKey());
}

// Stored moves that cannot be read: the failure is shown, editing does not
// start over them, and they are offered again next time.
TEST_F(Replay, UnreadableStoredMovesEndEditing) {
  Open();
  Sql("ALTER TABLE M_UserMOStepMove RENAME TO M_Gone");
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10100, false, false));
  EXPECT_EQ(1u, DatabaseBoxes().size());
  EXPECT_EQ(0, ctl->GetEditMode());
  EXPECT_EQ(-1, ctl->GetMovesState());
  EXPECT_TRUE(AskedBoxes().empty());
}

// A save after the replay writes each block's begin now and its resource.
TEST_F(Replay, SaveAfterReplayRoundTrip) {
  Start({"Yes"});
  // The replayed moves are the stored ones (Save is disabled): the save
  // itself, as the Save command runs it, writes them anew.
  int saved = 0;
  ctl->DoCommand(QGS_CMD_SAVE_MOVES, CommandData(static_cast<void*>(&saved)));
  EXPECT_EQ(1, saved);
  const std::string date9028 = hvMomentToString(begin9028, "%Y-%m-%d %H:%M:%S");
  const std::string date9015 = hvMomentToString(stored9015, "%Y-%m-%d %H:%M:%S");
  const std::string date9010 = hvMomentToString(stored9010, "%Y-%m-%d %H:%M:%S");
  EXPECT_EQ((Lines{"9010|" + date9010 + "|501", "9015|" + date9015 + "|502", "9028|NULL|503"}),
            Stored());
}

// A stored move without a date stays without one through the replay, an
// undo of a later move of its block and a save of other moves; moved in
// time, the block is saved with its date.
TEST_F(Replay, AStoredMoveWithoutADateKeepsNone) {
  Sql("UPDATE M_SysParam SET ParamValue = '" + std::to_string(At(10, 0)) +
      "' WHERE paramNumber = 67");
  Start({"Yes"});
  ExpectReplayed();
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10300, false, false));
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10500, false, false));
  const std::string date9015 = hvMomentToString(stored9015, "%Y-%m-%d %H:%M:%S");
  const std::string date9010 = hvMomentToString(stored9010, "%Y-%m-%d %H:%M:%S");
  ASSERT_EQ(1, Move(9028, At(5, 0)));
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10200, false, false));
  EXPECT_EQ(begin9028, Begin(9028));
  ASSERT_EQ(1, Move(9001, At(5, 2)));
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10900, false, false));
  EXPECT_EQ((Lines{"9001|2024-03-05 02:00:00|501", "9010|" + date9010 + "|501",
                   "9015|" + date9015 + "|502", "9028|NULL|503"}),
            Stored());
  ASSERT_EQ(1, Move(9028, At(5, 4)));
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10900, false, false));
  EXPECT_EQ("9028|2024-03-05 04:00:00|503", Stored().back());
  // Undone, it has no date again.
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10200, false, false));
  EXPECT_EQ(1, ctl->MyDoMenuCommand(10900, false, false));
  EXPECT_EQ("9028|NULL|503", Stored().back());
  EXPECT_EQ(1u, AskedBoxes().size());  // the offer only
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// Another planner stored moves after this window read the stored ones: the
// save says how many stored moves it would replace and asks. No keeps the
// stored moves and this window's moves unsaved; Yes replaces them. What the
// window saved it later saves over without a question.
TEST_F(Moves, ASaveAsksBeforeReplacingOtherPlannersMoves) {
  StartEditing(false, {"No", "Yes"});
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  Sql("INSERT INTO M_UserMOStepMove VALUES (90, 9002, NULL, 502), (91, 9003, NULL, 503)");
  const Lines theirs = Stored();
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(theirs, Stored());
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_TRUE(SaveEnabled());
  ASSERT_EQ(1u, AskedBoxes().size());
  EXPECT_NE(std::string::npos,
            AskedBoxes()[0].find(std::string("replaces 2 stored move(s), of ") +
                                 data->GetBlock(Block(9002))->GetCode() + ", " +
                                 data->GetBlock(Block(9003))->GetCode() + "."))
      << AskedBoxes()[0];
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ((Lines{"9001|2024-03-05 00:00:00|501"}), Stored());
  EXPECT_EQ(0, ctl->GetMovesState());
  EXPECT_EQ(2u, AskedBoxes().size());
  ASSERT_EQ(1, Move(9002, At(5, 1)));
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(2u, Stored().size());
  EXPECT_EQ(0, ctl->GetMovesState());
  EXPECT_EQ(2u, AskedBoxes().size());
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// The question names the blocks whose stored moves would be replaced: the
// first five by their codes (a step not in this chart by its number), each
// once, then how many more.
TEST_F(Moves, TheReplaceQuestionNamesTheBlocks) {
  StartEditing(false, {"No"});
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  Sql("INSERT INTO M_UserMOStepMove VALUES (90, 9002, NULL, 502), (91, 4242, NULL, 503), "
      "(92, 9002, NULL, 503), (93, 9003, NULL, 503), (94, 9004, NULL, 503), "
      "(95, 9005, NULL, 503), (96, 9006, NULL, 503), (97, 9007, NULL, 503)");
  ctl->MyDoMenuCommand(10900, false, false);
  ASSERT_EQ(1u, AskedBoxes().size());
  auto code = [this](int id) { return std::string(data->GetBlock(Block(id))->GetCode()); };
  EXPECT_NE(std::string::npos,
            AskedBoxes()[0].find("replaces 8 stored move(s), of " + code(9002) +
                                 ", step 4242 (not in this chart), " + code(9003) + ", " +
                                 code(9004) + ", " + code(9005) + " and 2 more."))
      << AskedBoxes()[0];
  EXPECT_EQ(8u, Stored().size());
}

// Another save holds the moves table longer than a save waits: the planner
// is told, nothing is written, the moves stay unsaved until a later save.
TEST_F(Moves, ASaveThatFindsTheTableTakenKeepsTheMoves) {
  StartEditing();
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  ctl->MyDoMenuCommand(10900, false, false);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_TRUE(SaveEnabled());
  ASSERT_EQ(1u, AskedBoxes().size());
  EXPECT_NE(std::string::npos, AskedBoxes()[0].find("another planner is saving moves"))
      << AskedBoxes()[0];
  EXPECT_TRUE(DatabaseBoxes().empty());
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(1u, Stored().size());
  EXPECT_EQ(0, ctl->GetMovesState());
}

// A row the database refuses: nothing of the save is stored, the failure
// is shown, the moves stay unsaved, undoable and Save enabled.
TEST_F(Moves, FailedSaveKeepsTheStoredRowsAndTheMoves) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (90, 4242, NULL, 501);"
      "CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove WHEN NEW.MOStepID = 9002 "
      "BEGIN SELECT RAISE(ABORT, 'step 9002 refused'); END;");
  const Lines before = Stored();
  StartEditing(true, {"No", "OK"});
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  ASSERT_EQ(1, Move(9002, At(5, 1)));
  ASSERT_EQ(1, Move(9003, At(5, 2)));
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(before, Stored());
  ASSERT_EQ(1u, DatabaseBoxes().size());
  EXPECT_NE(std::string::npos, DatabaseBoxes()[0].find("step 9002 refused"));
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(3, ctl->MoveBlockCount());
  // Once the database takes the rows, the save goes through.
  Sql("DROP TRIGGER refuse");
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(3u, Stored().size());
  EXPECT_EQ(0, ctl->GetMovesState());
}

// Closing a window with unsaved moves asks: Yes saves, No discards,
// Cancel keeps the window; a failed save keeps it too.
TEST_F(Moves, ClosingQuestion) {
  struct Case {
    const char* answer;
    bool closed;
    size_t rows;
  };
  const Case cases[] = {{"Yes", true, 1}, {"No", true, 0}, {"Cancel", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StartEditing(false, {c.answer, c.answer, c.answer});
    ASSERT_EQ(1, Move(9001, At(5, 0)));
    CWindow* window = doc->GetChartWindow();
    EXPECT_EQ(c.closed, window->Close());
    xvttest::processEvents();
    const Lines boxes = AskedBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("have not been saved")) << boxes[0];
    EXPECT_EQ(c.rows, Stored().size());
    if (!c.closed) {
      EXPECT_EQ(1, ctl->GetMovesState());
      EXPECT_EQ(1, ctl->MoveBlockCount());
      // Exit and Close All ask again and, refused, keep the window.
      EXPECT_FALSE(app->RequestQuit());
      app->DoMenuCommand(QGS_CMD_CLOSE_ALL, false, false);
      xvttest::processEvents();
      EXPECT_EQ(3u, AskedBoxes().size());
      EXPECT_EQ(window, doc->GetChartWindow());
      EXPECT_EQ(1, ctl->MoveBlockCount());
    }
    Close();
  }
}

// Cancel in the box of a failed save ends the program only after one more
// question that says how many moves would be lost; No (and a box nobody
// sees) goes on with the moves unsaved. Without unsaved moves Cancel ends
// the program at once.
TEST_F(Moves, CancelOnAFailedSaveAsksBeforeLosingTheMoves) {
  struct Case {
    const char* name;
    bool moved;
    const char* answer;  // to the second question; nullptr: none asked
    bool ends;
  };
  const Case cases[] = {
      {"No keeps the program and the moves", true, "No", false},
      {"Yes ends it", true, "Yes", true},
      {"nothing unsaved: no question", false, nullptr, true},
  };
  hvseterr(RecordEnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndReports().clear();
    DatabaseBoxes().clear();
    StartEditing(false, c.answer != nullptr ? Lines{c.answer} : Lines{});
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    if (c.moved) {
      ASSERT_EQ(1, Move(9001, At(5, 0)));
      ASSERT_EQ(1, Move(9002, At(5, 1)));
    }
    g_databaseAnswer = IDCANCEL;
    // The save fails; when nothing was moved a look-up fails instead.
    if (c.moved) {
      ctl->MyDoMenuCommand(10900, false, false);
    } else {
      Sql("ALTER TABLE M_UserMOStepMove RENAME TO Gone");
      HVVector stored;
      hvvecini(&stored, 10);
      EXPECT_EQ(0, QGSQueryUserMoves(ctl->GetConnection(), &stored));
      hvvecfre(&stored);
      Sql("ALTER TABLE Gone RENAME TO M_UserMOStepMove");
    }
    g_databaseAnswer = IDOK;
    EXPECT_EQ(1u, DatabaseBoxes().size());
    const Lines boxes = AskedBoxes();
    if (c.answer != nullptr) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_NE(std::string::npos,
                boxes[0].find("Ending the program now loses 2 unsaved block move(s) in 1 chart "
                              "window(s)."))
          << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(c.ends, !EndReports().empty());
    if (c.moved) {
      EXPECT_EQ(1, ctl->GetMovesState());
      EXPECT_EQ(2, ctl->MoveBlockCount());
      EXPECT_TRUE(SaveEnabled());
    }
    Sql("DROP TRIGGER refuse");
    if (c.moved) {
      // The moves are still there to be saved.
      ctl->MyDoMenuCommand(10900, false, false);
      EXPECT_EQ(2u, Stored().size());
    }
    Close();
  }
  hvseterr(nullptr);
}

// How many moves would be lost: one per block moved and not saved.
TEST_F(Moves, UnsavedMovesAreCountedByBlock) {
  StartEditing();
  EXPECT_EQ(0, ctl->UnsavedMoveCount());
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  ASSERT_EQ(1, Move(9001, At(5, 2)));
  ASSERT_EQ(1, Move(9002, At(5, 1)));
  EXPECT_EQ(2, ctl->UnsavedMoveCount());
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(0, ctl->UnsavedMoveCount());
  ASSERT_EQ(1, Move(9003, At(5, 3)));
  EXPECT_EQ(1, ctl->UnsavedMoveCount());
  // An undo after the save is unsaved work too.
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ(0, ctl->UnsavedMoveCount());
  ctl->MyDoMenuCommand(10200, false, false);
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_EQ(1, ctl->UnsavedMoveCount());
}

// The database file replaced under its name (a restore from a copy): the
// next save reaches the file now on disk. Gone, the save says so in those
// words and keeps the moves; back, it saves them.
TEST_F(Moves, ASaveReachesTheFileNowOnDisk) {
  StartEditing();
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  const std::string copy = db + ".copy";
  fs::copy_file(db, copy);
  qgsqlitefile::RunSql(copy, "INSERT INTO M_UserMOStepMove VALUES (90, 9002, NULL, 502)");
  // The window read no stored move; the copy's one is another planner's.
  ASSERT_EQ(0, rename(copy.c_str(), db.c_str()));
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_TRUE(DatabaseBoxes().empty());
  EXPECT_EQ(1u, AskedBoxes().size());  // the replace question, answered No
  EXPECT_EQ((Lines{"9002|NULL|502"}), Stored());

  const std::string away = db + ".away";
  ASSERT_EQ(0, rename(db.c_str(), away.c_str()));
  ctl->MyDoMenuCommand(10900, false, false);
  ASSERT_EQ(1u, DatabaseBoxes().size());
  EXPECT_NE(std::string::npos, DatabaseBoxes()[0].find("the database file is gone: " + db))
      << DatabaseBoxes()[0];
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_TRUE(SaveEnabled());

  ASSERT_EQ(0, rename(away.c_str(), db.c_str()));
  Sql("DELETE FROM M_UserMOStepMove");
  ctl->MyDoMenuCommand(10900, false, false);
  EXPECT_EQ((Lines{"9001|2024-03-05 00:00:00|501"}), Stored());
  EXPECT_EQ(0, ctl->GetMovesState());
  EXPECT_EQ(1u, DatabaseBoxes().size());
}

// A database file the planner may read but not write: the chart opens
// with it for reading, says so once, looks details up, and offers no move
// and no save. (A superuser writes every file: it is made an ordinary user
// while the window connects.)
TEST_F(Moves, AReadOnlyDatabaseFileIsRead) {
  ASSERT_EQ(0, chmod(db.c_str(), 0444));
  fs::permissions(folder, fs::perms::all);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, seteuid(65534));
  }
  Open();
  if (root) {
    ASSERT_EQ(0, seteuid(0));
  }
  ASSERT_NE(ctl->GetConnection(), nullptr);
  EXPECT_TRUE(ctl->GetConnection()->IsReadOnly());
  const Lines boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos,
            boxes[0].find("The database " + db + " can be read but not written"))
      << boxes[0];
  // A click on a step shows its details from the database.
  ctl->MyDoMenuCommand(14500, false, false);
  ctl->GetGraph()->SelectBlock(false, false, Block(9001));
  EXPECT_GT(ctl->GetTextBox()->GetRows()->count, 0);
  // Neither editing nor a save is offered.
  EXPECT_EQ(0, ctl->GetEditAllowed());
  EXPECT_LT(ctl->GetCtrlBar()->FndCtrl(10900), 0);
  EXPECT_LT(ctl->GetCtrlBar()->FndCtrl(10100), 0);
  if (CMenuBar* bar = doc->GetChartWindow()->GetMenuBar()) {
    for (long item : {10100L, 10900L}) {
      if (bar->FindItem(item) != nullptr) {
        EXPECT_FALSE(bar->FindItem(item)->IsEnabled()) << item;
      }
    }
  }
  EXPECT_TRUE(DatabaseBoxes().empty());
  EXPECT_EQ(1u, AskedBoxes().size());
}

TEST_F(Moves, FailedSaveOnCloseKeepsTheWindow) {
  Sql("CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  StartEditing(false, {"Yes"});
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  EXPECT_FALSE(doc->GetChartWindow()->Close());
  EXPECT_EQ(1u, DatabaseBoxes().size());
  EXPECT_EQ(1, ctl->GetMovesState());
  EXPECT_EQ(1, ctl->MoveBlockCount());
}

// The fence markers: the fence date (labelled, draggable) and base +
// offset; switched off they are hidden and moves are disabled.
TEST_F(Moves, FenceMarkers) {
  StartEditing();
  QGSGraph* graph = ctl->GetGraph();
  const int fence = graph->FndDateMarker_1(-1001);
  const int offset = graph->FndDateMarker_1(-1000);
  ASSERT_GE(fence, 0);
  ASSERT_GE(offset, 0);
  const HVMoment base = At(4, 0);
  EXPECT_EQ(At(6, 12), graph->GetDateMarkerDate(fence));
  EXPECT_EQ(base + 8 * 3600, graph->GetDateMarkerDate(offset));
  EXPECT_TRUE(graph->GetDateMarkerEdit(fence));
  EXPECT_FALSE(graph->GetDateMarkerEdit(offset));
  EXPECT_TRUE(graph->GetDateMarkerShown(fence));
  EXPECT_TRUE(graph->GetDateMarkerShown(offset));

  // Dropped before base + offset it goes back there, and is stored.
  graph->SetDateMarkerDate(fence, base, 0);
  int index = fence;
  ctl->DoCommand(QGS_CMD_DATE_MARKER_DROPPED, CommandData(&index));
  EXPECT_EQ(base + 8 * 3600, graph->GetDateMarkerDate(fence));
  EXPECT_EQ(base + 8 * 3600, ctl->GetFenceDate());
  EXPECT_EQ((Lines{std::to_string(base + 8 * 3600)}),
            Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67"));
  // Dropped later, it is stored where it was dropped.
  graph->SetDateMarkerDate(fence, At(7, 0), 0);
  ctl->DoCommand(QGS_CMD_DATE_MARKER_DROPPED, CommandData(&index));
  EXPECT_EQ(At(7, 0), ctl->GetFenceDate());
  EXPECT_EQ((Lines{std::to_string(At(7, 0))}),
            Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67"));

  // The offset marker dropped before the base goes to the base: offset 0.
  graph->SetDateMarkerDate(offset, base - 3600, 0);
  int offsetIndex = offset;
  ctl->DoCommand(QGS_CMD_DATE_MARKER_DROPPED, CommandData(&offsetIndex));
  EXPECT_EQ(base, graph->GetDateMarkerDate(offset));
  EXPECT_EQ(0, ctl->GetFenceOffset());
  EXPECT_EQ(At(7, 0), ctl->GetFenceDate());

  EXPECT_EQ(1, ctl->MyDoMenuCommand(10300, false, false));
  EXPECT_FALSE(graph->GetDateMarkerShown(fence));
  EXPECT_FALSE(graph->GetDateMarkerShown(offset));
  EXPECT_EQ(0, ctl->GetMovesEnabled());
  EXPECT_EQ(0, Move(9001, At(5, 0)));
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// The canvas's texts as the drawing primitives draw them (the way the
// printout draws the canvas), one after the other, blanks left out.
std::string CanvasTexts(QGSGanttSubview* prmController) {
  QGSGraph* graph = prmController->GetGraph();
  xvt::RecordingDevice recorder(prmController->GetFrame().ToXvt());
  QGSSetDrawWindow(&recorder);
  graph->Draw(graph->GetFrame());
  QGSSetDrawWindow(nullptr);
  std::string texts;
  for (const xvt::DrawCall& call : recorder.calls)
    if (call.kind == xvt::DrawCall::TEXT)
      for (char c : call.text)
        if (c != ' ') texts += c;
  return texts;
}

// The characters a PDF page shows alone (as a vertical label shows its
// characters, one under the other), column by column from the left, each
// column from the top, blanks left out.
std::vector<std::string> PdfColumns(const std::string& prmPdf) {
  FILE* p = popen(("pdftotext -bbox '" + prmPdf + "' - 2>/dev/null").c_str(), "r");
  std::string html;
  if (p != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) html.append(buffer, n);
    pclose(p);
  }
  struct Glyph {
    double x, y;
    std::string text;
  };
  std::vector<Glyph> glyphs;
  auto number = [&](size_t from, const char* name) {
    const size_t at = html.find(std::string(" ") + name + "=\"", from);
    return at == std::string::npos ? -1.0
                                   : std::strtod(html.c_str() + at + std::strlen(name) + 3, nullptr);
  };
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t open = html.find('>', at), close = html.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    std::string text = html.substr(open + 1, close - open - 1);
    // One character of UTF-8.
    if (text.empty() || text.size() > 4 ||
        (text.size() > 1 && (static_cast<unsigned char>(text[0]) & 0xC0) != 0xC0))
      continue;
    glyphs.push_back({(number(at, "xMin") + number(at, "xMax")) / 2, number(at, "yMin"), text});
  }
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) {
    return a.x < b.x - 2 || (a.x <= b.x + 2 && a.y < b.y);
  });
  std::vector<std::string> columns;
  double x = -100;
  for (const Glyph& g : glyphs) {
    if (g.x > x + 2 || columns.empty()) columns.emplace_back();
    x = g.x;
    columns.back() += g.text;
  }
  return columns;
}

// The fence's label is an interface text: after a change of language the
// canvas and the printout show it in the new language, also when the fence
// was hidden at the change and shown again.
TEST_F(Moves, FenceLabelFollowsTheLanguage) {
  languages = "English|ENU|Français|FRA|Deutsch|DEU";
  const std::string pdf = (folder / "fence.pdf").string();
  moreScript = "AskSave 1|" + pdf + "\n";
  StartEditing();
  doc->GetChartWindow()->SetDesktopFrame(CRect(0, 0, 1100, 600));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  const int fence = graph->FndDateMarker_1(-1001);
  ASSERT_GE(fence, 0);
  ASSERT_TRUE(graph->GetDateMarkerShown(fence));
  EXPECT_STREQ(graph->GetDateMarkerLabel(fence), "TIME FENCE");
  EXPECT_NE(CanvasTexts(ctl).find("TIMEFENCE"), std::string::npos) << CanvasTexts(ctl);

  auto language = [&](const std::string& code) {
    const auto& list = app->GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].code == code) return QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    return 0L;
  };
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), language("FRA")));
  xvttest::processEvents();
  ASSERT_STREQ(QGSGetInterfaceLanguage(), "FRA");
  EXPECT_STREQ(graph->GetDateMarkerLabel(fence), "ZONE DE GEL");
  const std::string french = CanvasTexts(ctl);
  EXPECT_NE(french.find("ZONEDEGEL"), std::string::npos) << french;
  EXPECT_EQ(french.find("TIMEFENCE"), std::string::npos) << french;

  // On paper, in a column of its own.
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_PRINT));
  xvttest::processEvents();
  ASSERT_TRUE(fs::exists(pdf));
  const std::vector<std::string> columns = PdfColumns(pdf);
  EXPECT_TRUE(std::count(columns.begin(), columns.end(), "ZONEDEGEL") == 1)
      << ::testing::PrintToString(columns);
  EXPECT_TRUE(std::count(columns.begin(), columns.end(), "TIMEFENCE") == 0)
      << ::testing::PrintToString(columns);

  // Hidden at the change, shown again in the language in force.
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10300, false, false));
  ASSERT_FALSE(graph->GetDateMarkerShown(fence));
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), language("DEU")));
  xvttest::processEvents();
  ASSERT_EQ(1, ctl->MyDoMenuCommand(10300, false, false));
  ASSERT_TRUE(graph->GetDateMarkerShown(fence));
  EXPECT_STREQ(graph->GetDateMarkerLabel(fence), "ZEITGRENZE");
  EXPECT_NE(CanvasTexts(ctl).find("ZEITGRENZE"), std::string::npos) << CanvasTexts(ctl);
  EXPECT_TRUE(DatabaseBoxes().empty());
}

// A stored fence beyond the chart's end: Yes puts it in the middle of the
// displayed period; No leaves the fence off.
TEST_F(Moves, FenceOutsideTheChartAsks) {
  Sql("UPDATE M_SysParam SET ParamValue = '" + std::to_string(At(28, 0)) +
      "' WHERE paramNumber = 67");
  Sql("DELETE FROM M_UserMOStepMove");
  Open({"No", "Yes"});
  ctl->MyDoMenuCommand(10100, false, false);
  ctl->MyDoMenuCommand(10300, false, false);
  EXPECT_EQ(0, ctl->GetTimeFenceShown());
  EXPECT_EQ(0, ctl->GetMovesEnabled());
  ctl->MyDoMenuCommand(10300, false, false);
  EXPECT_EQ(1, ctl->GetTimeFenceShown());
  QGSGraph* graph = ctl->GetGraph();
  const int32_t middle = graph->GetDisplayBeginDate() +
                         (graph->GetDisplayEndDate() - graph->GetDisplayBeginDate()) / 2;
  EXPECT_EQ(middle, ctl->GetFenceDate());
  EXPECT_EQ(middle, graph->GetDateMarkerDate(graph->FndDateMarker_1(-1001)));
  EXPECT_EQ(2u, AskedBoxes().size());
}

// Missing fence parameters: an error box, no fence, the program goes on.
TEST_F(Moves, MissingFenceParametersLeaveTheFenceOff) {
  Sql("DELETE FROM M_SysParam WHERE paramNumber = 68; DELETE FROM M_UserMOStepMove");
  Open();
  ctl->MyDoMenuCommand(10100, false, false);
  ctl->MyDoMenuCommand(10300, false, false);
  EXPECT_EQ(0, ctl->GetTimeFenceShown());
  EXPECT_EQ(0, ctl->GetMovesEnabled());
  EXPECT_LT(ctl->GetGraph()->FndDateMarker_1(-1001), 0);
  // The chart opened read-only and said so once.
  EXPECT_EQ(0, ctl->GetEditMode());
  EXPECT_EQ(0, ctl->GetEditAllowed());
  const Lines boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("cannot be edited")) << boxes[0];
}

TEST_F(Moves, IsDuplicatedOnlyForParallelTeams) {
  Open();
  EXPECT_FALSE(ctl->IsDuplicated(Block(9001)));
  EXPECT_TRUE(AskedBoxes().empty());
  // A step shown twice (on parallel work teams) may not move.
  data->GetBlock(Block(9002))->SetId(9001);
  data->SortBlockId();
  EXPECT_TRUE(ctl->IsDuplicated(Block(9001)));
  ASSERT_EQ(1u, AskedBoxes().size());
  EXPECT_NE(std::string::npos, AskedBoxes()[0].find("parallel work teams"));
}

// Label rows of 22, 44 and 10 pixels cover one, two and no canvas lines.
TEST_F(Moves, LineToLabelIndexOverRowHeights) {
  Open();
  QGSLabelList* list = ctl->GetLabelList();
  list->ResetRows(0);
  list->SetRow(0, -1, 35);  // the header
  list->SetRow(1, 3, 22);
  list->SetRow(2, 1, 44);
  list->SetRow(3, 4, 10);
  list->SetRow(4, 2, 22);
  const int expected[] = {3, 1, 1, 2, -1};
  for (int line = 0; line < 5; ++line)
    EXPECT_EQ(expected[line], ctl->LineToLabelIndex(line)) << line;
  EXPECT_EQ(-1, ctl->LineToLabelIndex(-1));
}

// Moves are undone and saved in the date kind they were made in, whatever
// the chart shows meanwhile; no move is made in another kind.
TEST_F(Moves, MovesKeepTheirDateKind) {
  StartEditing();
  const int32_t begin = Begin(9001);
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  ctl->SetDateMode(QGSLEVELEDDATE);
  ctl->ResetDataDateMode();
  EXPECT_EQ(0, Move(9002, At(5, 1)));
  EXPECT_EQ(1, ctl->MoveBlockCount());
  EXPECT_EQ(1, ctl->MoveBlockUndo());
  EXPECT_EQ(begin, data->GetBlock(Block(9001))->GetBeginDate(QGSCALCULATEDDATE));
}

}  // namespace

// An open that cannot get the memory it needs, at each point where a large
// chart meets the end of it (the reader's lists, a job of the load's pool on
// a helper thread, the layout of the new window's lines, the buffer the file
// is read into, the room the new window and the toolkit need), ends with one box
// naming the chart; the program goes on: the window already open keeps its
// unsaved move, nothing of the chart stays, and the next open works. The
// chart is read and laid out in small pieces, so that the load's and the
// layout's helper threads take part as they do for a large chart.
struct MemoryFaultCase {
  const char* name;
  QGSMemoryFault point;
};

class MovesBesideAnOpenOutOfMemory : public Moves,
                                     public ::testing::WithParamInterface<MemoryFaultCase> {
 protected:
  void TearDown() override {
    QGSSetMemoryFault(QGSMemoryFault::kNone);
    QGSGanttData::SetReadPieceSize(0);
    QGSGanttSubview::SetDisplayPieceSize(0);
    Moves::TearDown();
  }
};

TEST_P(MovesBesideAnOpenOutOfMemory, OneBoxNamingTheChartAndTheProgramGoesOn) {
  const std::string chart = (folder / "charts" / "demo.gna").string();
  moreScript = "AskFile 1|" + chart + "\nAskFile 1|" + chart + "\n";
  StartEditing();
  ASSERT_EQ(1, Move(9001, At(5, 0)));
  const int unsaved = ctl->UnsavedMoveCount();
  ASSERT_GT(unsaved, 0);
  const size_t boxesBefore = AskedBoxes().size();

  QGSGanttData::SetReadPieceSize(4096);
  QGSGanttSubview::SetDisplayPieceSize(64);
  QGSSetMemoryFault(GetParam().point);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_OPEN));
  xvttest::processEvents();
  // Said once, with the chart's name.
  const Lines boxes = AskedBoxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 1);
  EXPECT_NE(boxes.back().find("There is not enough memory to open the chart"), std::string::npos)
      << boxes.back();
  EXPECT_NE(boxes.back().find(chart), std::string::npos) << boxes.back();
  // Nothing of the chart stays: one document, one window, the first one's.
  std::vector<QGSDocument*> charts;
  for (CDocument* d : app->GetDocuments())
    if (auto* q = dynamic_cast<QGSDocument*>(d)) charts.push_back(q);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0], doc);
  EXPECT_EQ(app->GetWindowList().size(), 1u);
  EXPECT_EQ(app->GetCurrentDocument(), doc);
  // The window open before keeps its move, and can still move blocks.
  EXPECT_EQ(ctl->UnsavedMoveCount(), unsaved);
  ASSERT_EQ(1, Move(9002, At(5, 2)));

  // The next open of the same chart works.
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_OPEN));
  xvttest::processEvents();
  size_t opened = 0;
  for (CDocument* d : app->GetDocuments())
    if (auto* q = dynamic_cast<QGSDocument*>(d); q != nullptr && q->GetController() != nullptr)
      ++opened;
  EXPECT_EQ(opened, 2u);
  EXPECT_EQ(app->GetWindowList().size(), 2u);
  EXPECT_EQ(ctl->UnsavedMoveCount(), unsaved + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MovesBesideAnOpenOutOfMemory,
    ::testing::Values(MemoryFaultCase{"ReaderLists", QGSMemoryFault::kReaderArrays},
                      MemoryFaultCase{"JobOnAHelperOfTheLoadsPool", QGSMemoryFault::kPoolHelper},
                      MemoryFaultCase{"LayoutOfTheLines", QGSMemoryFault::kLayout},
                      MemoryFaultCase{"BufferOfTheReader", QGSMemoryFault::kReaderBuffer},
                      MemoryFaultCase{"RoomOfTheWindowAndTheToolkit",
                                      QGSMemoryFault::kWindowRoom}),
    [](const auto& prmInfo) { return std::string(prmInfo.param.name); });
