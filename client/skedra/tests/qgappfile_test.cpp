// The chart file commands and the start-up on Linux: Open, Save As and
// Delete through the menus with the scripted companion library, the
// language call-back, and the program started the way a planner starts it.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgchartnames.h"
#include "qgdta.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "qglockholder.h"
#include "qgopenwatch.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

// Set in a child process that saves: it ends as soon as its save's journal
// is in place, as a kill would end it.
bool stopAfterJournal = false;
// From this move of a file on (renameat2, counted from 0), every move
// fails with an input/output error; -1: none.
int failMovesFrom = -1;
int movesSeen = 0;

}  // namespace

extern "C" int renameat2(int prmFromDir, const char* prmFrom, int prmToDir, const char* prmTo,
                         unsigned prmFlags) {
  static auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(
      dlsym(RTLD_NEXT, "renameat2"));
  if (failMovesFrom >= 0 && movesSeen++ >= failMovesFrom) {
    errno = EIO;
    return -1;
  }
  return real(prmFromDir, prmFrom, prmToDir, prmTo, prmFlags);
}

extern "C" int renameat(int prmFromDir, const char* prmFrom, int prmToDir, const char* prmTo) {
  static auto real =
      reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
  const int result = real(prmFromDir, prmFrom, prmToDir, prmTo);
  if (stopAfterJournal && result == 0 && std::string(prmTo) == "journal") _exit(77);
  return result;
}

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

const std::string kDemoTitle = "demo.gna : Manufacturing Order Steps / Resources (Scheduled)";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A QGSApplication over the scripted companion library, in a folder of its
// own, started the way the program entry starts it (without the event loop).
class FileCommands : public qgprogtest::Program {
 protected:
  FileCommands() : Program("files", ConfirmBox) {}
  void Script(const std::string& text) { std::ofstream(folder / "script") << text; }
  static std::string DefaultScript() {
    return "GetZelvoInfo 1||planner|secret|planner\n"
           "GanttAccess 2\n"
           "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n";
  }
  std::string Log() const { return ReadFile(folder / "log"); }

  std::vector<QGSDocument*> Charts() const {
    std::vector<QGSDocument*> charts;
    for (CDocument* d : app->GetDocuments())
      if (auto* q = dynamic_cast<QGSDocument*>(d)) charts.push_back(q);
    return charts;
  }
  bool Choose(long command) {
    const bool chosen = xvttest::chooseMenu(app.get(), command);
    xvttest::processEvents();
    return chosen;
  }

  WinBoxAnswerer previousAnswerer = nullptr;
};

// ---- Open ----

// A Save As of the demo chart over plan.gna of the folder, cut short in a
// child process as soon as its journal is in place; then the chart written
// anew by the scheduler.
void CutSaveThenRewrite(const fs::path& prmDemo, const fs::path& prmFolder) {
  fs::create_directories(prmFolder);
  std::ofstream(prmFolder / "plan.gna") << "ZELVO Gantt\n1.00\n1 2 3\nOld plan\n%Y.%m.%d %H:%M\n";
  std::ofstream(prmFolder / "plan.V01") << "old view\n";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QGSGanttData demo;
    if (demo.Load(prmDemo.c_str()) != 1) _exit(2);
    stopAfterJournal = true;
    demo.SaveAs((prmFolder / "plan.gna").c_str());
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 77);
  ASSERT_TRUE(fs::exists(prmFolder / ".~plan.saving" / "journal"));
  std::ofstream(prmFolder / "plan.gna", std::ios::binary)
      << "ZELVO Gantt\n1.00\n1 2 3\nNew plan\n%Y.%m.%d %H:%M\n0\n1\nL1\nLine\n1\n9001\nB1\n"
         "2024.03.04 08:00\n2024.03.04 09:00\n";
  std::ofstream(prmFolder / "plan.V01", std::ios::binary) << "new view\n";
  std::ofstream(prmFolder / "plan.L07", std::ios::binary) << "new links\n";
}

size_t Count(const std::string& prmText, const std::string& prmPart) {
  size_t n = 0;
  for (size_t at = prmText.find(prmPart); at != std::string::npos; at = prmText.find(prmPart, at + 1))
    ++n;
  return n;
}


TEST_F(FileCommands, FailedOpenKeepsTheChartInFrontWithItsMenus) {
  std::ofstream(folder / "charts" / "broken.gna") << "not a chart\n";
  Script(DefaultScript() + "AskFile 1|" + (folder / "charts" / "broken.gna").string() +
         "\nHMessageBox OK\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_EQ(Charts().size(), 1u);
  QGSDocument* demo = Charts()[0];
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  EXPECT_EQ(Charts().size(), 1u);
  EXPECT_EQ(app->GetWindowList().size(), 1u);
  // The chart in front is still the current document, with its menus and Close.
  EXPECT_EQ(app->GetCurrentDocument(), demo);
  EXPECT_NE(app->GetMenuBar()->FindMenu(QGS_MENU_EDIT), nullptr);
  ASSERT_NE(app->GetMenuBar()->FindItem(QGS_CMD_CLOSE), nullptr);
  EXPECT_TRUE(app->GetMenuBar()->FindItem(QGS_CMD_CLOSE)->IsEnabled());
  // The planner is told which file could not be opened, and why.
  const std::string log = Log();
  EXPECT_NE(log.find("The chart could not be opened:\\n" +
                     (folder / "charts" / "broken.gna").string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Error: the file ends inside its header"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Error : Open file\""), std::string::npos) << log;
  // Close still closes the demo chart.
  ASSERT_TRUE(Choose(QGS_CMD_CLOSE));
  EXPECT_TRUE(Charts().empty());
}

// Open on a pipe or a folder says what the path is and keeps the chart in
// front; the pipe is never opened, so nothing waits for a writer.
TEST_F(FileCommands, OpenOnAPipeOrAFolderSaysWhatThePathIs) {
  ASSERT_EQ(mkfifo((folder / "charts" / "pipe.gna").c_str(), 0600), 0);
  fs::create_directory(folder / "charts" / "folder.gna");
  Script(DefaultScript() + "AskFile 1|" + (folder / "charts" / "pipe.gna").string() +
         "\nHMessageBox OK\nAskFile 1|" + (folder / "charts" / "folder.gna").string() +
         "\nHMessageBox OK\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts().at(0);
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  EXPECT_EQ(Charts().size(), 1u);
  EXPECT_EQ(app->GetCurrentDocument(), demo);
  const std::string log = Log();
  EXPECT_NE(log.find("The chart could not be opened:\\n" + (folder / "charts" / "pipe.gna").string() +
                     "\\n\\nThe path names no regular file"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("The chart could not be opened:\\n" +
                     (folder / "charts" / "folder.gna").string() +
                     "\\n\\nThe path names a folder, not a chart file."),
            std::string::npos)
      << log;
}

TEST_F(FileCommands, CancelledOpenSaysNothing) {
  Script(DefaultScript() + "AskFile 1|" + (folder / "charts" / "demo.gna").string() +
         "\nPBIsCancelled 1\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  EXPECT_TRUE(Charts().empty());
  EXPECT_EQ(app->GetCurrentDocument(), nullptr);
  EXPECT_EQ(Log().find("HMessageBox"), std::string::npos) << Log();
}

// An open that runs out of memory says so in one box, which speaks of the
// other charts only when one is open; so does the file dialog of Open and
// Delete when there is not the room to show it, and nothing is asked then.
struct OutOfMemoryBox {
  const char* name;
  long command;
  QGSMemoryFault point;
  bool chartOpen;   // the demo chart is open before
  const char* box;  // the box's text, as the log writes it ("\\n": a new line)
  const char* caption;
};

class OutOfMemoryBoxes : public FileCommands,
                         public ::testing::WithParamInterface<OutOfMemoryBox> {
 protected:
  void TearDown() override {
    QGSSetMemoryFault(QGSMemoryFault::kNone);
    FileCommands::TearDown();
  }
};

TEST_P(OutOfMemoryBoxes, SpeakOfOtherChartsOnlyWhenOneIsOpen) {
  const OutOfMemoryBox& c = GetParam();
  const std::string chart = (folder / "charts" / "demo.gna").string();
  Script(DefaultScript() + "AskFile 1|" + chart + "\nHMessageBox OK\n");
  ASSERT_EQ(Begin(c.chartOpen ? std::vector<std::string>{"/Open:demo.gna"}
                              : std::vector<std::string>{}),
            1);
  const size_t asked = Count(Log(), "AskFile(");
  QGSSetMemoryFault(c.point);
  ASSERT_TRUE(Choose(c.command));
  const std::string log = Log();
  ASSERT_EQ(Count(log, "HMessageBox("), 1u) << log;
  const std::string box = log.substr(log.find("HMessageBox("));
  std::string text = c.box;
  if (c.point == QGSMemoryFault::kWindowRoom) text += "\\n" + chart;
  EXPECT_EQ(box.rfind("HMessageBox(0, \"" + text + "\", \"" + c.caption + "\", ", 0), 0u) << box;
  // The file dialog is not shown without its room.
  EXPECT_EQ(Count(log, "AskFile("), asked + (c.point == QGSMemoryFault::kWindowRoom ? 1 : 0))
      << log;
  EXPECT_EQ(Charts().size(), c.chartOpen ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfMemoryBoxes,
    ::testing::Values(
        OutOfMemoryBox{"OpenAlone", QGS_CMD_OPEN, QGSMemoryFault::kWindowRoom, false,
                       "There is not enough memory to open the chart:", "Error : Open file"},
        OutOfMemoryBox{"OpenBesideAChart", QGS_CMD_OPEN, QGSMemoryFault::kWindowRoom, true,
                       "There is not enough memory to open the chart; the other charts stay open:",
                       "Error : Open file"},
        OutOfMemoryBox{"OpenDialogAlone", QGS_CMD_OPEN, QGSMemoryFault::kFileDialogRoom, false,
                       "There is not enough memory to show the file dialog.", "Error : Open file"},
        OutOfMemoryBox{"DeleteDialogBesideAChart", QGS_CMD_DELETE, QGSMemoryFault::kFileDialogRoom,
                       true,
                       "There is not enough memory to show the file dialog; the other charts "
                       "stay open.",
                       "Error : Delete file"}),
    [](const auto& prmInfo) { return std::string(prmInfo.param.name); });

// ---- Save As ----

TEST_F(FileCommands, FailedSaveAsKeepsTitleAndNameAndSaysSo) {
  const fs::path target = folder / "missing" / "copy.gna";
  Script(DefaultScript() + "AskSave 1|" + target.string() + "|New description\nHMessageBox OK\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_EQ(Charts().size(), 1u);
  QGSDocument* demo = Charts()[0];
  const std::string title = demo->GetGanttData()->GetTitle();
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  EXPECT_EQ(demo->GetGanttData()->GetTitle(), title);
  EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
  EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  EXPECT_EQ(app->GetWindowList()[0].fileName, "demo");
  EXPECT_FALSE(fs::exists(target));
  const std::string log = Log();
  EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                     target.string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Error : Save file\""), std::string::npos) << log;
}

TEST_F(FileCommands, SaveAsRetitlesTheWindowAndTheWindowMenu) {
  const fs::path target = folder / "charts" / "copy.gna";
  Script(DefaultScript() + "AskSave 1|" + target.string() + "|New description\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  EXPECT_EQ(demo->GetChartWindow()->GetTitle(), "copy.gna : New description");
  EXPECT_EQ(app->GetWindowList()[0].fileName, "copy");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(Log().find("HMessageBox"), std::string::npos) << Log();
}

// A name without an extension is saved as a chart file, which the Open
// dialog lists; a name ending in a dot gets the extension in its place.
TEST_F(FileCommands, SaveAsGivesANameWithoutExtensionTheChartExtension) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  const Case cases[] = {{"copy", "copy.gna"}, {"dotted.", "dotted.gna"}, {"kept.txt", "kept.txt"}};
  std::string script = DefaultScript();
  for (const Case& c : cases)
    script += "AskSave 1|" + (folder / "charts" / c.typed).string() + "|Saved\n";
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    EXPECT_TRUE(fs::exists(folder / "charts" / c.saved));
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), std::string(c.saved) + " : Saved");
  }
  EXPECT_FALSE(fs::exists(folder / "charts" / "copy"));
  EXPECT_FALSE(fs::exists(folder / "charts" / "dotted."));
  EXPECT_EQ(Log().find("HMessageBox"), std::string::npos) << Log();
}

// A failed Save As says why, in the system's words.
TEST_F(FileCommands, FailedSaveAsNamesTheSystemsReason) {
  fs::create_directories(folder / "charts" / "taken.gna");  // a folder has the name
  struct Case {
    fs::path target;
    std::string said;
  };
  const Case cases[] = {{folder / "missing" / "copy.gna",
                         (folder / "missing").string() + "/: " + strerror(ENOENT)},
                        {folder / "charts" / "taken.gna", "taken.gna: it is a folder"}};
  std::string script = DefaultScript();
  for (const Case& c : cases) script += "AskSave 1|" + c.target.string() + "|Saved\nHMessageBox OK\n";
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  const std::string log = Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    EXPECT_NE(log.find(c.target.string() + "\\n\\n" + c.said), std::string::npos) << log;
  }
  EXPECT_TRUE(fs::is_directory(folder / "charts" / "taken.gna"));
  for (const auto& e : fs::directory_iterator(folder / "charts"))
    EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
}

// ---- Delete ----

TEST_F(FileCommands, DeleteTakesTheNameLiterally) {
  const fs::path charts = folder / "charts";
  // "a*" is a name, not a pattern: the charts "abc", "axe" and "a" keep
  // their files.
  for (const char* name : {"a*.gna", "a*.V01", "a*.L02", "a*.C01", "a*.N01", "a*.sch", "abc.V01",
                           "axe.L01", "a.C01", "a?.V01", "a*b.V01", "a*.gnb"})
    std::ofstream(charts / name) << "x\n";
  for (const char* name : {"[x].gna", "[x].V01", "x.V01"}) std::ofstream(charts / name) << "x\n";
  // A backslash is a character of the name too.
  for (const char* name : {"a\\b.gna", "a\\b.V01", "a\\b.L01", "a\\b.sch", "b.V01"})
    std::ofstream(charts / name) << "x\n";
  Script(DefaultScript() + "AskFile 1|" + (charts / "a*.gna").string() + "\nHMessageBox Yes\n" +
         "AskFile 1|" + (charts / "[x].gna").string() + "\nHMessageBox Yes\n" + "AskFile 1|" +
         (charts / "a\\b.gna").string() + "\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  for (const char* gone : {"a*.gna", "a*.V01", "a*.L02", "a*.C01", "a*.N01", "a*.sch"})
    EXPECT_FALSE(fs::exists(charts / gone)) << gone;
  for (const char* kept : {"abc.V01", "axe.L01", "a.C01", "a?.V01", "a*b.V01", "a*.gnb"})
    EXPECT_TRUE(fs::exists(charts / kept)) << kept;
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  EXPECT_FALSE(fs::exists(charts / "[x].V01"));
  EXPECT_TRUE(fs::exists(charts / "x.V01"));
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  for (const char* gone : {"a\\b.gna", "a\\b.V01", "a\\b.L01", "a\\b.sch"})
    EXPECT_FALSE(fs::exists(charts / gone)) << gone;
  EXPECT_TRUE(fs::exists(charts / "b.V01"));
}

// Delete removes the chart's own files and none of the other files that
// share its base name: the names of qgchartnames.h, and more of each kind.
// A folder or a pipe of a companion's name is no file of the chart: it
// stays; a link goes, and the file it names stays.
TEST_F(FileCommands, DeleteRemovesOnlyTheChartsOwnFiles) {
  const fs::path charts = folder / "charts";
  std::vector<std::string> own = {"plan.gna", "plan.V01", "plan.V12", "plan.C03", "plan.L01",
                                  "plan.N99", "plan.sch", "plan.v12", "plan.n99", "plan.V001"};
  std::vector<std::string> others = {"plan.notes", "plan.Vx1", "plan.sched", "plan.gnb", "plan",
                                     "PLAN.V02", "elsewhere.txt"};
  for (const auto& n : qgchartnames::kNames) (n.kind != 0 ? own : others).push_back(n.entry);
  for (const std::string& name : own) std::ofstream(charts / name) << "x\n";
  for (const std::string& name : others) std::ofstream(charts / name) << "x\n";
  // Unreadable for anyone but root, and still the chart's.
  ASSERT_EQ(chmod((charts / "plan.V12").c_str(), 0), 0);
  fs::create_directory(charts / "plan.V02");
  ASSERT_EQ(mkfifo((charts / "plan.L02").c_str(), 0600), 0);
  fs::create_symlink(charts / "elsewhere.txt", charts / "plan.C07");
  own.push_back("plan.C07");
  Script(DefaultScript() + "AskFile 1|" + (charts / "plan.gna").string() + "\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  for (const std::string& name : own)
    EXPECT_FALSE(fs::exists(fs::symlink_status(charts / name))) << name;
  for (const std::string& name : others) EXPECT_EQ(ReadFile(charts / name), "x\n") << name;
  EXPECT_TRUE(fs::is_directory(charts / "plan.V02"));
  EXPECT_TRUE(fs::is_fifo(charts / "plan.L02"));
}

// A save cut short after its journal never acts on the chart written
// since, whether the chart is opened or deleted next: the open reads the
// chart as written, Delete deletes it, and both say once where the save's
// files are kept; nothing of the save stays hidden to act on a later chart
// of the name.
TEST_F(FileCommands, ACutSaveNeverActsOnTheChartWrittenSince) {
  const fs::path demo = folder / "charts" / "demo.gna";
  const fs::path open = folder / "open", erase = folder / "erase";
  CutSaveThenRewrite(demo, open);
  CutSaveThenRewrite(demo, erase);
  const std::string saved = ReadFile(open / ".~plan.saving" / "plan.gna");
  // The open says where the save's files are, then offers the warnings of
  // the companion files that the test writes as no real ones.
  Script(DefaultScript() + "AskFile 1|" + (open / "plan.gna").string() +
         "\nHMessageBox OK\nHMessageBox No\n" +
         "AskFile 1|" + (erase / "plan.gna").string() + "\nHMessageBox Yes\nHMessageBox OK\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  ASSERT_EQ(Charts().size(), 1u);
  EXPECT_EQ(Charts()[0]->GetGanttData()->GetTitle(), std::string("New plan"));
  EXPECT_EQ(ReadFile(open / "plan.V01"), "new view\n");
  EXPECT_EQ(ReadFile(open / "plan.L07"), "new links\n");
  EXPECT_EQ(ReadFile(open / "plan.interrupted-save" / "plan.gna"), saved);
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  for (const char* name : {"plan.gna", "plan.V01", "plan.L07"})
    EXPECT_FALSE(fs::exists(erase / name)) << name;
  EXPECT_EQ(ReadFile(erase / "plan.interrupted-save" / "plan.gna"), saved);
  for (const fs::path& place : {open, erase}) {
    EXPECT_FALSE(fs::exists(place / ".~plan.saving")) << place;
    const std::string said = "All of that save's files are kept in this folder:\\n" + (place / "plan.interrupted-save").string();
    EXPECT_EQ(Count(Log(), said), 1u) << Log();
  }
}

// A cut save whose journal cannot be trusted (one byte changed) leaves its
// folder where Save As makes its own: Save As asks nothing, says so in one
// box naming that folder, and changes no file; one whose chart was written
// since is taken back first, said, and the save then goes on.
TEST_F(FileCommands, SaveAsOverACutSaveSaysWhatTheRecoveryFoundFirst) {
  const fs::path demo = folder / "charts" / "demo.gna";
  const fs::path damaged = folder / "damaged", written = folder / "written";
  CutSaveThenRewrite(demo, damaged);
  CutSaveThenRewrite(demo, written);
  const fs::path journal = damaged / ".~plan.saving" / "journal";
  std::string text = ReadFile(journal);
  text[14] = text[14] == '*' ? '-' : '*';
  std::ofstream(journal, std::ios::binary) << text;
  std::map<std::string, std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(damaged))
    if (e.is_regular_file()) before[e.path().string()] = ReadFile(e.path());
  Script(DefaultScript() + "AskSave 1|" + (damaged / "plan.gna").string() + "|Saved\nHMessageBox OK\n" +
         "AskSave 1|" + (written / "plan.gna").string() + "|Saved\nHMessageBox OK\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  std::map<std::string, std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(damaged))
    if (e.is_regular_file()) after[e.path().string()] = ReadFile(e.path());
  EXPECT_EQ(after, before);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
  EXPECT_EQ(Count(log, "Do you want to replace it?"), 0u) << log;
  EXPECT_EQ(Count(log, (damaged / ".~plan.saving").string()), 1u) << log;
  // Written since: the cut save is taken back and said, then the question.
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  const std::string said = "All of that save's files are kept in this folder:\\n" + (written / "plan.interrupted-save").string();
  const std::string more = Log().substr(log.size());
  EXPECT_EQ(Count(more, said), 1u) << more;
  EXPECT_LT(more.find(said), more.find("Do you want to replace it?")) << more;
  EXPECT_NE(ReadFile(written / "plan.gna").find("\nSaved"), std::string::npos) << more;
  EXPECT_FALSE(fs::exists(written / ".~plan.saving"));
}

// Another program's save of the target's folder holds its lock, its
// hidden folder there: Save As waits for it once, then says so in one box,
// asks nothing and changes no file; File > Delete of that chart, the same.
TEST_F(FileCommands, SaveAsWhileAnotherSaveIsUnderWaySaysSoInOneBox) {
  const fs::path target = folder / "busy";
  fs::create_directories(target / ".~plan.saving");
  chmod((target / ".~plan.saving").c_str(), 0700);
  std::ofstream(target / "plan.gna") << "the chart in place\n";
  std::ofstream(target / "plan.V01") << "its view\n";
  qglocktest::FolderLockHolder holder(target.string());
  ASSERT_TRUE(holder.Holding());
  Script(DefaultScript() + "AskSave 1|" + (target / "plan.gna").string() + "|Saved\nHMessageBox OK\n" +
         "AskFile 1|" + (target / "plan.gna").string() + "\nHMessageBox Yes\nHMessageBox OK\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
  EXPECT_EQ(Count(log, "Another save of this chart is under way: try again when it ends."), 1u) << log;
  EXPECT_EQ(Count(log, "Do you want to replace it?"), 0u) << log;
  EXPECT_EQ(ReadFile(target / "plan.gna"), "the chart in place\n");
  EXPECT_EQ(ReadFile(target / "plan.V01"), "its view\n");
  // Delete: asked, then said, and nothing deleted.
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  const std::string more = Log().substr(log.size());
  EXPECT_EQ(Count(more, "nothing was deleted"), 1u) << more;
  EXPECT_EQ(ReadFile(target / "plan.gna"), "the chart in place\n");
  EXPECT_EQ(ReadFile(target / "plan.V01"), "its view\n");
}

// A save whose moves fail (an input/output error) after it placed its main
// file, its taking back too: its box says that the chart could not be
// saved and that files of the chart were changed, naming the file that is
// now the save's and where the old one lies; never that no file of that
// name was changed. The next opening takes the save back.
TEST_F(FileCommands, ASaveThatLeftTheChartChangedSaysSo) {
  const fs::path target = folder / "mixed";
  fs::create_directories(target);
  const std::string oldMain = ReadFile(folder / "charts" / "demo.gna");
  std::ofstream(target / "plan.gna", std::ios::binary) << oldMain;
  Script(DefaultScript() + "AskSave 1|" + (target / "plan.gna").string() +
         "|Saved\nHMessageBox Yes\nHMessageBox OK\nAskFile 1|" + (target / "plan.gna").string() +
         "\nHMessageBox OK\nHMessageBox OK\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  movesSeen = 0;
  failMovesFrom = 1;
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  failMovesFrom = -1;
  const std::string log = Log();
  EXPECT_EQ(Count(log, "The chart could not be saved, and files of the chart were changed:"), 1u) << log;
  EXPECT_EQ(Count(log, "no file of that name was changed"), 0u) << log;
  EXPECT_EQ(Count(log, "Input/output error"), 1u) << log;
  EXPECT_EQ(Count(log, "\\nplan.gna\\n"), 1u) << log;
  EXPECT_EQ(Count(log, (target / ".~plan.saving" / "old" / "plan.gna").string()), 1u) << log;
  EXPECT_NE(ReadFile(target / "plan.gna"), oldMain);
  ASSERT_TRUE(Choose(QGS_CMD_OPEN));
  EXPECT_EQ(ReadFile(target / "plan.gna"), oldMain);
  EXPECT_FALSE(fs::exists(target / ".~plan.saving"));
}

// A chart open in a window is deleted only when the planner answers the
// question that says so; the cautious answer keeps every file.
TEST_F(FileCommands, DeleteOfAnOpenChartAsksFirst) {
  const fs::path charts = folder / "charts";
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(charts)) files.push_back(e.path().filename().string());
  const std::string openText = "This chart is open in a window";
  struct Case {
    const char* answer;  // "" : nobody answers
    bool deleted;
  };
  // A box nobody answers takes the next scripted answer: it comes last.
  const Case cases[] = {{"No", false}, {"Yes", true}, {"", false}};
  std::string script = DefaultScript();
  for (const Case& c : cases) {
    script += "AskFile 1|" + (charts / "demo.gna").string() + "\n";
    if (c.answer[0] != '\0') script += std::string("HMessageBox ") + c.answer + "\n";
  }
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_EQ(Charts().size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The chart's files are there each time; the window still shows it.
    for (const auto& e : fs::directory_iterator(SKEDRA_DEMO_DIR))
      if (std::find(files.begin(), files.end(), e.path().filename().string()) != files.end())
        fs::copy_file(e.path(), charts / e.path().filename(), fs::copy_options::skip_existing);
    ASSERT_TRUE(Choose(QGS_CMD_DELETE));
    for (const std::string& f : files) {
      const bool own = f != "demo.script";  // not one of the chart's files
      EXPECT_EQ(fs::exists(charts / f), !(c.deleted && own)) << f;
    }
  }
  // Every question named the open window; the window stays.
  const std::string log = Log();
  size_t asked = 0;
  for (size_t at = log.find(openText); at != std::string::npos; at = log.find(openText, at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u) << log;
  EXPECT_EQ(Charts().size(), 1u);
}

// A chart that no window shows is deleted without that warning, also when
// a chart of another folder has its name.
TEST_F(FileCommands, DeleteOfAChartNoWindowShowsDoesNotWarn) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  std::ofstream(other / "demo.gna") << "x\n";
  std::ofstream(other / "demo.V01") << "x\n";
  Script(DefaultScript() + "AskFile 1|" + (other / "demo.gna").string() + "\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  EXPECT_FALSE(fs::exists(other / "demo.gna"));
  EXPECT_FALSE(fs::exists(other / "demo.V01"));
  EXPECT_TRUE(fs::exists(folder / "charts" / "demo.V01"));
  EXPECT_EQ(Log().find("This chart is open in a window"), std::string::npos) << Log();
}

// Two charts whose names differ only in case are two charts: deleting one
// leaves every file of the other byte for byte, and the question does not
// call it the chart that a window shows.
TEST_F(FileCommands, DeleteOfAChartLeavesTheChartOfTheSameNameInAnotherCase) {
  const fs::path charts = folder / "charts";
  std::map<std::string, std::string> demo;
  for (const auto& e : fs::directory_iterator(charts))
    if (e.path().filename().string().rfind("demo.", 0) == 0)
      demo[e.path().filename().string()] = ReadFile(e.path());
  ASSERT_GE(demo.size(), 5u);
  for (const char* name : {"DEMO.gna", "DEMO.V01", "DEMO.sch", "Demo.V01"})
    std::ofstream(charts / name) << name << "\n";
  Script(DefaultScript() + "AskFile 1|" + (charts / "DEMO.gna").string() + "\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_DELETE));
  for (const char* gone : {"DEMO.gna", "DEMO.V01", "DEMO.sch"})
    EXPECT_FALSE(fs::exists(charts / gone)) << gone;
  EXPECT_EQ(ReadFile(charts / "Demo.V01"), "Demo.V01\n");
  for (const auto& [name, bytes] : demo) EXPECT_EQ(ReadFile(charts / name), bytes) << name;
  EXPECT_EQ(Log().find("This chart is open in a window"), std::string::npos) << Log();
}

// Save As asks before it replaces a chart, whatever the planner typed: the
// name checked is the one saved, with the chart extension added. No, or a
// box nobody answers, keeps every file of that chart as it was.
TEST_F(FileCommands, SaveAsOverAnExistingChartAsksFirst) {
  const fs::path charts = folder / "charts";
  const fs::path other = folder / "other";
  fs::create_directories(other);
  // The chart "plan" in its own folder: the demo's files under that name.
  std::map<std::string, std::string> plan;
  for (const auto& e : fs::directory_iterator(charts)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("demo.", 0) != 0 || name == "demo.script") continue;
    const std::string renamed = "plan" + name.substr(4);
    fs::copy_file(e.path(), other / renamed);
    plan[renamed] = ReadFile(e.path());
  }
  ASSERT_GE(plan.size(), 5u);
  // Only its companion files are left of a third chart: saving replaces
  // them too.
  std::ofstream(other / "orphan.V01") << "orphan\n";
  struct Case {
    const char* typed;
    const char* answer;  // "" : nobody answers
    bool replaced;
  };
  // A box nobody answers takes the next scripted answer: it comes last.
  const Case cases[] = {{"plan", "No", false},  {"plan.gna", "No", false},
                        {"orphan", "No", false}, {"plan", "", false}};
  std::string script = DefaultScript();
  for (const Case& c : cases) {
    script += "AskSave 1|" + (other / c.typed).string() + "|Saved\n";
    if (c.answer[0] != '\0') script += std::string("HMessageBox ") + c.answer + "\n";
  }
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.answer);
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    for (const auto& [name, bytes] : plan) EXPECT_EQ(ReadFile(other / name), bytes) << name;
    EXPECT_EQ(ReadFile(other / "orphan.V01"), "orphan\n");
    EXPECT_FALSE(fs::exists(other / "orphan.gna"));
    EXPECT_FALSE(fs::exists(other / "plan"));
    EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  }
  const std::string log = Log();
  const std::string question = "A chart of this name exists: saving replaces its files.";
  size_t asked = 0;
  for (size_t at = log.find(question); at != std::string::npos; at = log.find(question, at + 1))
    ++asked;
  EXPECT_EQ(asked, std::size(cases)) << log;
  EXPECT_NE(log.find(question + " Do you want to replace it?\\n\\n" + (other / "plan.gna").string()),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

// Yes replaces the chart's whole set: the files of the saved chart take the
// place of the old ones, and the old chart's files that the saved chart
// lacks go.
TEST_F(FileCommands, SaveAsOverAnExistingChartReplacesItOnYes) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  for (const char* name : {"plan.gna", "plan.V07", "plan.L09"}) std::ofstream(other / name) << "old\n";
  std::ofstream(other / "Plan.V07") << "another chart\n";
  Script(DefaultScript() + "AskSave 1|" + (other / "plan").string() + "|Saved\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  EXPECT_EQ(demo->GetChartWindow()->GetTitle(), "plan.gna : Saved");
  EXPECT_NE(ReadFile(other / "plan.gna"), "old\n");
  EXPECT_FALSE(fs::exists(other / "plan.V07"));
  EXPECT_FALSE(fs::exists(other / "plan.L09"));
  EXPECT_TRUE(fs::exists(other / "plan.V01"));
  EXPECT_EQ(ReadFile(other / "Plan.V07"), "another chart\n");
}

// Save As over the chart's own name leaves the companion files whose
// content it could not read when it opened the chart: the question names
// them, and after Yes they are as they were; the rest of the set is
// replaced.
TEST_F(FileCommands, SaveAsOverItsOwnNameLeavesWhatItCouldNotRead) {
  const fs::path charts = folder / "charts";
  ASSERT_EQ(mkfifo((charts / "demo.V05").c_str(), 0600), 0);
  fs::create_directory(charts / "demo.c07");
  fs::create_symlink(charts / "gone.txt", charts / "demo.L07");  // names no file
  fs::create_symlink("/dev/null", charts / "demo.N07");
  Script(DefaultScript() + "HMessageBox No\nAskSave 1|" + (charts / "demo").string() +
         "|Saved\nHMessageBox Yes\n");
  const std::string view = ReadFile(charts / "demo.V01");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  const std::string log = Log();
  EXPECT_NE(log.find("saving replaces its files. Do you want to replace it?\\n\\n" +
                     (charts / "demo.gna").string() +
                     "\\n\\nThese files of the chart could not be read; saving leaves them as "
                     "they are:\\ndemo.c07\\ndemo.L07\\ndemo.N07\\ndemo.V05"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(), "demo.gna : Saved");
  EXPECT_TRUE(fs::is_fifo(charts / "demo.V05"));
  EXPECT_TRUE(fs::is_directory(charts / "demo.c07"));
  EXPECT_EQ(fs::read_symlink(charts / "demo.L07"), charts / "gone.txt");
  EXPECT_EQ(fs::read_symlink(charts / "demo.N07"), "/dev/null");
  // The views were written anew.
  EXPECT_NE(ReadFile(charts / "demo.V01"), view);
  EXPECT_TRUE(fs::exists(charts / "demo.V03"));
}

// A file at a name that Save As writes (here the first view's) that is no
// regular file stops the save before the question: one box names the file
// and says why, no file changes, and a pipe there is never opened.
TEST_F(FileCommands, SaveAsOntoAFileInTheWayNamesItAndAsksNothing) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  struct Case {
    const char* what;
    const char* said;
  };
  const Case cases[] = {{"pipe", "it is a named pipe"},
                        {"folder", "it is a folder"},
                        {"link to nothing", "it is a link to no file"},
                        {"link to a pipe", "it is a named pipe"}};
  std::string script = DefaultScript();
  for (size_t i = 0; i < std::size(cases); ++i)
    script += "AskSave 1|" + (other / "plan").string() + "|Saved\nHMessageBox OK\n";
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(other);
    fs::create_directories(other);
    for (const char* name : {"plan.gna", "plan.V02", "plan.V07"}) std::ofstream(other / name) << "old\n";
    const fs::path view = other / "plan.V01";
    const std::string what = c.what;
    if (what == "pipe") {
      ASSERT_EQ(mkfifo(view.c_str(), 0600), 0);
    }
    if (what == "folder") fs::create_directory(view);
    if (what == "link to nothing") fs::create_symlink(folder / "gone", view);
    if (what == "link to a pipe") fs::create_symlink(pipe, view);
    std::map<std::string, std::pair<fs::file_type, std::string>> before;
    for (const auto& e : fs::directory_iterator(other))
      before[e.path().filename().string()] = {e.symlink_status().type(),
                                              e.is_regular_file() ? ReadFile(e.path()) : ""};
    const size_t logged = Log().size();
    qgopenwatch::OpenWatch watch(what == "pipe" ? view : pipe);
    ASSERT_TRUE(watch.Watching());
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    std::map<std::string, std::pair<fs::file_type, std::string>> after;
    for (const auto& e : fs::directory_iterator(other))
      after[e.path().filename().string()] = {e.symlink_status().type(),
                                             e.is_regular_file() ? ReadFile(e.path()) : ""};
    EXPECT_EQ(after, before);
    EXPECT_FALSE(watch.Opened()) << "the pipe was opened";
    const std::string log = Log().substr(logged);
    EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                       (other / "plan.gna").string() + "\\n\\nplan.V01: " + c.said + "\""),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("A chart of this name exists"), std::string::npos) << log;
    EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  }
}

// In French and German the box says why a file in the way stops the save
// in the interface language: no English reason of the program's own, and
// the name joined to its reason as the language writes it (a blank before
// the colon in French).
TEST_F(FileCommands, SaveAsOntoAFileInTheWaySaysWhyInTheInterfaceLanguage) {
  const fs::path other = folder / "other";
  struct Case {
    const char* language;
    const char* what;
    const char* said;  // the box's last line
  };
  const Case cases[] = {
      {"FRA", "pipe", "plan.V01 : c'est un tube nommé"},
      {"FRA", "folder", "plan.V01 : c'est un dossier"},
      {"FRA", "link to nothing", "plan.V01 : c'est un lien vers aucun fichier"},
      {"FRA", "file at the hidden folder",
       ".~plan.saving : il se trouve là où l'enregistrement crée son dossier caché, et ce n'est "
       "pas un dossier"},
      {"DEU", "pipe", "plan.V01: es ist eine benannte Pipe"},
      {"DEU", "folder", "plan.V01: es ist ein Ordner"},
      {"DEU", "link to nothing", "plan.V01: es ist eine Verknüpfung auf keine Datei"},
      {"DEU", "file at the hidden folder",
       ".~plan.saving: es steht dort, wo das Speichern seinen verborgenen Ordner anlegt, und ist "
       "kein Ordner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.what);
    Close();
    fs::remove_all(other);
    fs::create_directories(other);
    std::ofstream(other / "plan.gna") << "old\n";
    const std::string what = c.what;
    const fs::path obstacle =
        other / (what == "file at the hidden folder" ? ".~plan.saving" : "plan.V01");
    if (what == "pipe") {
      ASSERT_EQ(mkfifo(obstacle.c_str(), 0600), 0);
    }
    if (what == "folder") fs::create_directory(obstacle);
    if (what == "link to nothing") fs::create_symlink(folder / "gone", obstacle);
    if (what == "file at the hidden folder") std::ofstream(obstacle) << "notes\n";
    const fs::file_type kind = fs::symlink_status(obstacle).type();
    Script(DefaultScript() + "AskSave 1|" + (other / "plan").string() +
           "|Saved\nHMessageBox OK\n");
    fs::remove(folder / "log");
    ASSERT_EQ(Begin({"/Open:demo.gna", std::string("/Language:") + c.language}), 1);
    ASSERT_STREQ(QGSGetInterfaceLanguage(), c.language);
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    const std::string log = Log();
    EXPECT_NE(log.find((other / "plan.gna").string() + "\\n\\n" + c.said + "\""),
              std::string::npos)
        << log;
    for (const char* english : {"it is", "link to no file", "named pipe", "folder", "it stands"})
      EXPECT_EQ(log.find(english), std::string::npos) << english << "\n" << log;
    EXPECT_EQ(fs::symlink_status(obstacle).type(), kind);
    EXPECT_FALSE(fs::exists(other / "plan.V02"));
  }
}

// The files that the question says the save leaves are exactly those it
// leaves: each is the very entry it was afterwards; every other file of
// the target's set is replaced or gone.
TEST_F(FileCommands, SaveAsLeavesExactlyTheFilesItsQuestionNames) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  for (const char* name : {"plan.gna", "plan.V01", "plan.V07", "plan.L01", "plan.sch"})
    std::ofstream(other / name) << "old\n";
  ASSERT_EQ(mkfifo((other / "plan.V09").c_str(), 0600), 0);
  fs::create_symlink(folder / "gone", other / "plan.C05");
  fs::create_symlink("/dev/null", other / "plan.N04");
  fs::create_directory(other / "plan.L08");
  Script(DefaultScript() + "AskSave 1|" + (other / "plan").string() + "|Saved\nHMessageBox Yes\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  std::map<std::string, ino_t> before;
  for (const auto& e : fs::directory_iterator(other)) {
    struct stat status {};
    ASSERT_EQ(lstat(e.path().c_str(), &status), 0);
    before[e.path().filename().string()] = status.st_ino;
  }
  qgopenwatch::OpenWatch watch(other / "plan.V09");
  ASSERT_TRUE(watch.Watching());
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  EXPECT_FALSE(watch.Opened()) << "the pipe was opened";
  const std::string log = Log();
  const std::string head =
      "These files of the chart could not be read; saving leaves them as they are:";
  const size_t at = log.find(head);
  ASSERT_NE(at, std::string::npos) << log;
  std::vector<std::string> listed;
  const size_t end = log.find('"', at);
  std::string rest = log.substr(at + head.size(), end - at - head.size());
  for (size_t p = rest.find("\\n"); p != std::string::npos; p = rest.find("\\n")) {
    rest = rest.substr(p + 2);
    listed.push_back(rest.substr(0, rest.find("\\n")));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"plan.C05", "plan.L08", "plan.N04", "plan.V09"}))
      << log;
  EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(), "plan.gna : Saved");
  for (const auto& [name, inode] : before) {
    SCOPED_TRACE(name);
    struct stat status {};
    const bool there = lstat((other / name).c_str(), &status) == 0;
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) {
      EXPECT_TRUE(there && status.st_ino == inode);
    } else {
      EXPECT_TRUE(!there || status.st_ino != inode);  // replaced or gone
    }
  }
  EXPECT_NE(ReadFile(other / "plan.V01"), "old\n");
  EXPECT_FALSE(fs::exists(other / "plan.V07"));
}

// A chart whose name differs only in case is another chart: Save As writes
// a new chart beside it without a question and leaves its files alone.
TEST_F(FileCommands, SaveAsBesideAChartOfTheSameNameInAnotherCaseAsksNothing) {
  const fs::path other = folder / "other";
  fs::create_directories(other);
  const char* names[] = {"Plan.gna", "Plan.V01", "Plan.V02", "Plan.V03", "Plan.C01",
                         "Plan.L01", "Plan.N01", "PLAN.V09", "Plan.sch", "plan.log", "plan.Vx",
                         "plan.V01.bak"};
  for (const char* name : names) std::ofstream(other / name) << name << "\n";
  Script(DefaultScript() + "AskSave 1|" + (other / "plan").string() + "|Saved\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
  for (const char* name : names) EXPECT_EQ(ReadFile(other / name), std::string(name) + "\n") << name;
  EXPECT_TRUE(fs::exists(other / "plan.gna"));
  EXPECT_TRUE(fs::exists(other / "plan.sch"));
  EXPECT_EQ(Log().find("HMessageBox"), std::string::npos) << Log();
}

// What a folder holds: each entry's kind, inode and bytes (of regular files).
std::map<std::string, std::tuple<fs::file_type, ino_t, std::string>> Contents(const fs::path& prmFolder) {
  std::map<std::string, std::tuple<fs::file_type, ino_t, std::string>> found;
  for (const auto& e : fs::directory_iterator(prmFolder)) {
    struct stat status {};
    if (lstat(e.path().c_str(), &status) != 0) continue;
    found[e.path().filename().string()] = {e.symlink_status().type(), status.st_ino,
                                           S_ISREG(status.st_mode) ? ReadFile(e.path()) : ""};
  }
  return found;
}

// A file written anew the way the scheduler writes it: a new file put in
// the old one's place.
void Rewrite(const fs::path& prmPath, const std::string& prmText) {
  const fs::path part = prmPath.string() + ".part";
  std::ofstream(part, std::ios::binary) << prmText;
  fs::rename(part, prmPath);
}

// The scheduler rewrote a view of the open chart and added another since
// the window read it. A save onto the chart stops before its question,
// names both files and says what to do: open the chart again, and only
// that, since a save under another name would read the rewritten view
// again; that save stops too, naming it. Not a file changes, in either
// folder.
TEST_F(FileCommands, SaveAsOverWhatTheSchedulerWroteSinceStopsAndNamesIt) {
  const fs::path charts = folder / "charts";
  const fs::path other = folder / "other";
  fs::create_directories(other);
  struct Case {
    fs::path typed;
    std::string said;  // after the target's path
  };
  const Case cases[] = {
      {charts / "demo",
       "These files of the chart changed since it was opened, and saving would replace them: "
       "open the chart again. A view among them is read again from its file at every save, so "
       "the chart cannot be saved under another name either.\\ndemo.V01\\ndemo.V04"},
      {other / "copy", (charts / "demo.V01").string() + ": it changed since the chart was opened"}};
  std::string script = DefaultScript();
  // A question asked would be answered Yes.
  for (const Case& c : cases)
    script += "AskSave 1|" + c.typed.string() + "|Saved\nHMessageBox Yes\n";
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  Rewrite(charts / "demo.V01", "ZELVO Gantt\n1.00\nRush\n2 3\n9001 1\n9002 1\n");
  fs::copy_file(charts / "demo.V02", charts / "demo.V04");
  const auto chartsBefore = Contents(charts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.string());
    const size_t logged = Log().size();
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    const std::string log = Log().substr(logged);
    EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                       c.typed.string() + ".gna\\n\\n" + c.said + "\""),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
    EXPECT_EQ(log.find("A chart of this name exists"), std::string::npos) << log;
    EXPECT_EQ(Contents(charts), chartsBefore);
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  }
}

// What the box of a save onto a chart changed since it was read tells the
// planner to do works, each way it offers, and it offers no other: saving
// under another name is offered only while no view that such a save reads
// again from its file changed (a link file written anew and a view added
// leave it open; a view written anew or removed close it, and that save
// then stops, naming the view). Opening the chart again and saving it onto
// its own name works in every case.
TEST_F(FileCommands, SaveAsOverWhatChangedSinceOffersOnlyWhatWorks) {
  const std::string offersBoth =
      "These files of the chart changed since it was opened, and saving would replace them: "
      "open the chart again, or save it under another name.";
  const std::string offersOpening =
      "These files of the chart changed since it was opened, and saving would replace them: "
      "open the chart again. A view among them is read again from its file at every save, so "
      "the chart cannot be saved under another name either.";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> scheduler;  // on the charts folder
    std::string said;  // the box of the save onto the chart, after the path
    const char* view;  // the view that stops the save under another name; "": none
  };
  const Case cases[] = {
      {"LinksWrittenAndAViewAdded",
       [](const fs::path& charts) {
         Rewrite(charts / "demo.L01", ReadFile(charts / "demo.L01"));
         fs::copy_file(charts / "demo.V02", charts / "demo.V04");
       },
       offersBoth + "\\ndemo.L01\\ndemo.V04", ""},
      {"ViewWritten",
       [](const fs::path& charts) {
         std::string text = ReadFile(charts / "demo.V01");
         const size_t at = text.find("\n9001 3");
         ASSERT_NE(at, std::string::npos) << text;
         text[at + 6] = '1';
         Rewrite(charts / "demo.V01", text);
       },
       offersOpening + "\\ndemo.V01", "demo.V01"},
      {"ViewRemoved", [](const fs::path& charts) { fs::remove(charts / "demo.V02"); },
       offersOpening + "\\ndemo.V02", "demo.V02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
    const fs::path charts = folder / "charts";
    const fs::path other = folder / "other";
    fs::create_directories(other);
    // Onto itself (stopped), under another name, then the chart opened
    // again and saved onto itself (asked, Yes).
    Script(DefaultScript() + "AskSave 1|" + (charts / "demo").string() +
           "|Saved\nHMessageBox OK\nAskSave 1|" + (other / "copy").string() + "|Copied\n" +
           (c.view[0] == '\0' ? "" : "HMessageBox OK\n") + "AskFile 1|" +
           (charts / "demo.gna").string() + "\nAskSave 1|" + (charts / "demo").string() +
           "|Saved again\nHMessageBox Yes\n");
    ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
    QGSDocument* demo = Charts()[0];
    c.scheduler(charts);
    const auto changed = Contents(charts);

    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    std::string log = Log();
    EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                       (charts / "demo.gna").string() + "\\n\\n" + c.said + "\""),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
    EXPECT_EQ(Contents(charts), changed);

    // Saved under another name: offered, it goes through and writes the
    // chart the window holds; not offered, it stops before anything
    // changes and names the view.
    size_t logged = log.size();
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    log = Log().substr(logged);
    EXPECT_EQ(Contents(charts), changed);
    if (c.view[0] == '\0') {
      EXPECT_EQ(Count(log, "HMessageBox"), 0u) << log;
      EXPECT_EQ(demo->GetChartWindow()->GetTitle(), "copy.gna : Copied");
      for (const char* name : {"copy.gna", "copy.V01", "copy.V02", "copy.V03", "copy.L01"})
        EXPECT_TRUE(fs::exists(other / name)) << name;
      EXPECT_FALSE(fs::exists(other / "copy.V04"));
    } else {
      EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
      EXPECT_NE(log.find((other / "copy.gna").string() + "\\n\\n" + (charts / c.view).string() +
                         ": "),
                std::string::npos)
          << log;
      EXPECT_TRUE(fs::is_empty(other));
      EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
    }

    // Opened again and saved onto itself: asked, and saved.
    logged = Log().size();
    ASSERT_TRUE(Choose(QGS_CMD_OPEN));
    ASSERT_EQ(Charts().size(), 2u);
    QGSDocument* again = Charts()[1];
    ASSERT_EQ(app->GetCurrentDocument(), again);
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    log = Log().substr(logged);
    EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
    EXPECT_EQ(Count(log, "A chart of this name exists"), 1u) << log;
    EXPECT_EQ(again->GetChartWindow()->GetTitle(), "demo.gna : Saved again");
    EXPECT_NE(ReadFile(charts / "demo.gna").find("\nSaved again"), std::string::npos);
    EXPECT_FALSE(fs::exists(charts / ".~demo.saving"));
  }
}

// A save that cannot make its files in the target's folder says so before
// its question, in one box that names what is in the way and why: a
// folder the planner may not write (a superuser is made an ordinary user
// for the save), and a file or a link where the save makes its hidden
// folder. Nothing of the folder changes.
TEST_F(FileCommands, SaveAsIntoAFolderItCannotUseNamesWhyAndAsksNothing) {
  struct Case {
    const char* name;
    const char* hidden;  // what stands at ".~plan.saving": "", "file", "link to a folder",
                         // "link to nothing"
    std::string said;    // after the target's path
  };
  const fs::path place = folder / "place";
  const Case cases[] = {
      {"ReadOnlyFolder", "",
       "The save cannot make its files in this folder:\\n" + place.string() + ": " +
           strerror(EACCES)},
      {"FileAtTheHiddenFolder", "file",
       ".~plan.saving: it stands where the save makes its hidden folder, and it is no folder"},
      {"LinkToAFolderAtTheHiddenFolder", "link to a folder",
       ".~plan.saving: it stands where the save makes its hidden folder, and it is no folder"},
      {"LinkToNothingAtTheHiddenFolder", "link to nothing",
       ".~plan.saving: it stands where the save makes its hidden folder, and it is no folder"}};
  std::string script = DefaultScript();
  for (size_t i = 0; i < std::size(cases); ++i)
    script += "AskSave 1|" + (place / "plan").string() + "|Saved\nHMessageBox Yes\n";
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(place);
    fs::create_directories(place);
    // A chart of the name is there: a save would ask before replacing it.
    for (const char* name : {"plan.gna", "plan.V01"}) std::ofstream(place / name) << "old\n";
    const std::string hidden = c.hidden;
    const fs::path at = place / ".~plan.saving";
    if (hidden == "file") std::ofstream(at) << "notes\n";
    if (hidden == "link to a folder") fs::create_symlink(folder / "charts", at);
    if (hidden == "link to nothing") fs::create_symlink(folder / "gone", at);
    const bool readOnly = hidden.empty();
    if (readOnly) fs::permissions(place, fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    const auto before = Contents(place);
    const size_t logged = Log().size();
    const bool dropped = readOnly && geteuid() == 0 && seteuid(65534) == 0;
    const bool chosen = Choose(QGS_CMD_SAVE_AS);
    if (dropped) {
      ASSERT_EQ(seteuid(0), 0);
    }
    fs::permissions(place, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(chosen);
    const std::string log = Log().substr(logged);
    EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                       (place / "plan.gna").string() + "\\n\\n" + c.said + "\""),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
    EXPECT_EQ(log.find("A chart of this name exists"), std::string::npos) << log;
    EXPECT_EQ(Contents(place), before);
    EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  }
}

// A name whose hidden folder (".~NAME.saving") would be longer than the
// folder allows a name to be cannot be saved all or nothing: Save As
// refuses it before its question, in one box that says so, and no file
// changes, also where a chart of that name is. A name just short enough
// is saved as any other.
TEST_F(FileCommands, SaveAsRefusesANameTooLongForItsHiddenFolder) {
  const fs::path place = folder / "place";
  fs::create_directories(place);
  const long limit = pathconf(place.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  const long longest = limit - 9;  // ".~" and ".saving"
  struct Case {
    long bytes;
    bool saved;
  };
  // With the usual limit of 255: 247, 248 and 251 (whose main file still
  // fits), then 246.
  const Case cases[] = {{longest + 1, false}, {longest + 2, false}, {limit - 4, false},
                        {longest, true}};
  std::string script = DefaultScript();
  for (const Case& c : cases)
    script += "AskSave 1|" + (place / std::string(c.bytes, 'p')).string() + ".gna|Saved\n" +
              (c.saved ? "HMessageBox Yes\n" : "HMessageBox OK\n");
  Script(script);
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  QGSDocument* demo = Charts()[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(place);
    fs::create_directories(place);
    // A chart of the name is there: a save would ask before replacing it.
    const std::string name(c.bytes, 'p');
    for (const char* ext : {".gna", ".V01"}) std::ofstream(place / (name + ext)) << "old\n";
    const auto before = Contents(place);
    const size_t logged = Log().size();
    ASSERT_TRUE(Choose(QGS_CMD_SAVE_AS));
    const std::string log = Log().substr(logged);
    EXPECT_EQ(Count(log, "HMessageBox"), 1u) << log;
    if (c.saved) {
      EXPECT_EQ(Count(log, "A chart of this name exists"), 1u) << log;
      EXPECT_EQ(demo->GetChartWindow()->GetTitle(), name + ".gna : Saved");
      EXPECT_NE(ReadFile(place / (name + ".gna")), "old\n");
      EXPECT_TRUE(fs::exists(place / (name + ".V03")));
      EXPECT_FALSE(fs::exists(place / (".~" + name + ".saving")));
      continue;
    }
    EXPECT_NE(log.find("The chart could not be saved; no file of that name was changed:\\n" +
                       (place / name).string() + ".gna\\n\\nThis name is too long to be saved "
                       "safely: in this folder a chart's name has at most " +
                       std::to_string(longest) + " bytes, and this one has " +
                       std::to_string(c.bytes) + ".\""),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("A chart of this name exists"), std::string::npos) << log;
    EXPECT_EQ(Contents(place), before);
    EXPECT_STREQ(demo->GetGanttData()->GetFileName(), "demo");
    EXPECT_EQ(demo->GetChartWindow()->GetTitle(), kDemoTitle);
  }
}

// ---- Languages ----

TEST_F(FileCommands, LanguageCallBackKeepsTheLanguageInForce) {
  // Spanish is listed but has no message file: the switch cannot happen.
  Script("GetZelvoInfo 1||planner|secret|planner\nGanttAccess 2\n"
         "GetLanguageList English|ENU|Español|ESP|Deutsch|DEU\n"
         "GetZelvoLanguage esp\nGetZelvoLanguage deu\n");
  ASSERT_EQ(Begin({}), 1);
  QGSApplication::LanguageCallBack(app.get());
  EXPECT_STREQ(app->GetLanguage(), "ENU");
  EXPECT_STREQ(QGSGetInterfaceLanguage(), "ENU");
  EXPECT_EQ(xvttest::barTitles(app.get()).front(), "&File");
  // A language that has its texts still switches.
  QGSApplication::LanguageCallBack(app.get());
  EXPECT_STREQ(app->GetLanguage(), "DEU");
  EXPECT_STREQ(QGSGetInterfaceLanguage(), "DEU");
}

// ---- The program ----

// Runs the program with the environment settings given before it; its
// standard output and error go to files of the folder.
int RunProgram(const fs::path& folder, const std::string& environment, const std::string& program,
               const std::string& arguments) {
  const std::string command = "cd " + folder.string() + " && env " + environment +
                              " QT_QPA_PLATFORM=offscreen SKEDRA_QUIT_AFTER_OPEN=1 " + program +
                              " " + arguments + " >" + (folder / "out").string() + " 2>" +
                              (folder / "err").string();
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileCommands, ProgramStartedThroughPathFindsItsOwnFolder) {
  Script("GetZelvoInfo 1\nGanttAccess 2\n");
  const fs::path program(SKEDRA_EXE);
  // Started by its bare name from another folder, without a chart path:
  // the chart folder is the one beside the program, not the current one.
  fs::create_directories(folder / "Gantts");
  const int code = RunProgram(folder,
                              "-u GANTTFILEPATH HDAEMON=1 ZELVOLOGFILES=" + folder.string() +
                                  " PATH=" + program.parent_path().string() + ":/usr/bin:/bin",
                              program.filename().string(), "/dsn:x /user:planner /login:planner");
  EXPECT_EQ(code, 1);  // the start-up ended at the chart folder: no chart opened
  const std::string log = Log();
  if (fs::exists(program.parent_path() / "Gantts")) {
    EXPECT_EQ(log.find("Directory not found"), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find("Invalid path :\\n\\n" + (program.parent_path() / "Gantts").string()),
              std::string::npos)
        << log;
  }
}

struct LogCase {
  const char* name;
  std::string environment;  // besides the chart path
  std::string logFolder;    // "" when no log can be written
};

TEST_F(FileCommands, LogFolderOfTheProgram) {
  Script("GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n");
  std::ofstream(folder / "plain") << "a file, not a folder\n";
  const LogCase cases[] = {
      {"named folder", "ZELVOLOGFILES=" + (folder / "named").string(), (folder / "named").string()},
      {"state home", "-u ZELVOLOGFILES XDG_STATE_HOME=" + (folder / "state").string(),
       (folder / "state" / "skedra").string()},
      {"home", "-u ZELVOLOGFILES -u XDG_STATE_HOME HOME=" + (folder / "home").string(),
       (folder / "home" / ".local" / "state" / "skedra").string()},
      {"folder that cannot be made",
       "-u ZELVOLOGFILES XDG_STATE_HOME=" + (folder / "plain").string(), ""},
  };
  fs::create_directories(folder / "named");
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A trace mask is set: the trace file is opened at the start.
    const int code = RunProgram(folder,
                                c.environment + " HVDBGT=1 GANTTFILEPATH=" +
                                    (folder / "charts").string(),
                                SKEDRA_EXE, "/dsn:x /user:planner /login:planner /Open:demo.gna");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(folder / "out").rfind("skedra: opened demo.gna", 0), 0u)
        << ReadFile(folder / "out") << ReadFile(folder / "err");
    const std::string err = ReadFile(folder / "err");
    if (!c.logFolder.empty()) {
      EXPECT_TRUE(fs::is_regular_file(fs::path(c.logFolder) / "GNTDBG"));
      EXPECT_EQ(err.find("cannot be opened"), std::string::npos) << err;
    } else {
      // Said once, and the program went on.
      const std::string said =
          "The log file " + (folder / "plain").string() + "/skedra/GNTDBG cannot be opened";
      const size_t first = err.find(said);
      EXPECT_NE(first, std::string::npos) << err;
      EXPECT_EQ(err.find("GNTDBG cannot be opened", first + said.size()), std::string::npos) << err;
    }
  }
}

// The trace file's exit lines carry the values the functions returned: a
// chart opened from the command line is a run of calls that all succeed.
TEST_F(FileCommands, TraceShowsTheValuesReturned) {
  Script("GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n");
  const fs::path logs = folder / "logs";
  fs::create_directories(logs);
  const int code = RunProgram(folder,
                              "ZELVOLOGFILES=" + logs.string() + " HVDBGT=1 GANTTFILEPATH=" +
                                  (folder / "charts").string(),
                              SKEDRA_EXE, "/dsn:x /user:planner /login:planner /Open:demo.gna");
  ASSERT_EQ(code, 0) << ReadFile(folder / "err");
  const std::string trace = ReadFile(logs / "GNTDBG");
  const struct {
    const char* function;
    const char* value;
  } exits[] = {
      {"QGSApplication::CheckArgument", "1"},
      {"QGSApplication::OpenGanttDocument", "1"},
      {"QGSDocument::DoOpen", "VRAI"},
  };
  for (const auto& e : exits) {
    SCOPED_TRACE(e.function);
    // "} name seconds (seconds) = <value>"
    const std::regex line(std::string("\\} ") + e.function + " [0-9.]+ \\([0-9.]+\\) = <([^>]*)>");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(trace, match, line)) << trace.substr(0, 4000);
    EXPECT_EQ(match[1].str(), e.value);
  }
}

}  // namespace
