// Broken companion files of a chart (view, link and constraint files): a
// line longer than the line buffer or one holding a NUL byte is named, with
// its file and line, among the load warnings; the good lines around it are
// still read and nothing reaches a contract check.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "qgdta.h"
#include "qgdtatest.h"
#include "qgopenwatch.h"

namespace {

using qgdtatest::ChartTest;

// Two lines of two work blocks each: 11 and 12, then 21 and 22.
const char kChart[] =
    "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n"
    "0\n1\nL1\nLine 1\n"
    "1\n11\nB11\n2024.03.04 06:00\n2024.03.05 06:00\n"
    "1\n12\nB12\n2024.03.06 06:00\n2024.03.07 06:00\n"
    "0\n2\nL2\nLine 2\n"
    "1\n21\nB21\n2024.03.05 06:00\n2024.03.06 06:00\n"
    "1\n22\nB22\n2024.03.07 06:00\n2024.03.08 06:00\n";

const char kLinkHeader[] = "Companion\n1.00\nLinks\n1 1\n255 0 0\n";        // 5 lines
const char kViewHeader[] = "Companion\n1.00\nValues\n1 20\n";               // 4 lines
const char kDelayHeader[] = "Companion\n1.00\nSchedule Constraints\n0\n";   // 4 lines

std::string Nul() { return std::string(1, '\0'); }
// A good line padded with blanks past the line buffer, ending in a word.
std::string Long(const std::string& line) { return line + std::string(1500, ' ') + "tail\n"; }
// A line of 2 MiB: its pieces of 1023 bytes outnumber the warnings kept.
std::string Huge() { return std::string(2 << 20, 'x') + "\n"; }

struct CompanionCase {
  const char* name;
  const char* ext;
  std::string text;
  const char* warning;  // a piece of one load warning, after the file's name
  int read;             // links, constraints or valued blocks read
  // A view file: the warning is given when the chart is read, before the
  // view is chosen (else when its values are read).
  bool atLoad = true;
};

std::vector<CompanionCase> Cases() {
  const std::string links = kLinkHeader;
  const std::string views = kViewHeader;
  const std::string delays = kDelayHeader;
  return {
      {"LinkLineOver1023Bytes", ".L01", links + Long("11 21 5") + "12 22 3\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 2},
      {"LinkLineWithNul", ".L01", links + "11 21 5\n12 22 3" + Nul() + "junk\n",
       " at line     7: Warning: the line holds a NUL byte", 2},
      {"LinkHeaderWithNul", ".L01", "Comp" + Nul() + "anion\n1.00\nLinks\n1 1\n5\n11 21 5\n",
       " at line     1: Warning: the line holds a NUL byte", 1},
      {"ViewLineOver1023Bytes", ".V01", views + "11 4\n" + Long("12 5") + "21 6\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 3},
      {"ViewLineWithNul", ".V01", views + "11 4\n12 5" + Nul() + "7\n21 6\n",
       " at line     6: Warning: the line holds a NUL byte", 3},
      {"ConstraintLineOver1023Bytes", ".sch", delays + Long("11 2024.03.04 06:00 3") +
                                                  "21 2024.03.05 06:00 4\n",
       " at line     5: Warning: the line is longer than 1023 bytes", 2},
      {"ConstraintLineWithNul", ".sch",
       delays + "11 2024.03.04 06:00 3\n21 2024.03.05 06:00 4" + Nul() + "\n",
       " at line     6: Warning: the line holds a NUL byte", 2},
      {"BinaryConstraintFile", ".sch",
       std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24),
       " at line     1: Warning: the line holds a NUL byte", 0},
      // Lines long enough to fill the warnings with their pieces: the line
      // is named all the same, and its pieces are no warnings of their own.
      {"LinkLineOf2MiB", ".L01", links + "11 21 5\n" + Huge() + "12 22 3\n",
       " at line     7: Warning: the line is longer than 1023 bytes", 2},
      {"CustomLinkLineOver1023Bytes", ".N01", links + Long("11 21 5") + "12 22 3\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 2},
      {"CustomLinkLineWithNul", ".N01", links + "11 21 5\n12 22 3" + Nul() + "junk\n",
       " at line     7: Warning: the line holds a NUL byte", 2},
      {"CustomLinkLineOf2MiB", ".N01", links + Huge() + "11 21 5\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 1},
      {"ViewLineOf2MiB", ".V01", views + "11 4\n" + Huge() + "21 6\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 2},
      {"SecondViewLineOver1023Bytes", ".V02", views + Long("11 4") + "21 6\n",
       " at line     5: Warning: the line is longer than 1023 bytes", 2},
      {"SecondViewLineWithNul", ".V02", views + "11 4\n21" + Nul() + " 6\n",
       " at line     6: Warning: the line holds a NUL byte", 1},
      {"CustomViewLineOver1023Bytes", ".C01", views + "11 4\n" + Long("12 5") + "21 6\n",
       " at line     6: Warning: the line is longer than 1023 bytes", 3},
      {"CustomViewLineWithNul", ".C01", views + "11 4\n12 5" + Nul() + "7\n21 6\n",
       " at line     6: Warning: the line holds a NUL byte", 3},
      {"CustomViewLineOf2MiB", ".C01", views + Huge() + "21 6\n",
       " at line     5: Warning: the line is longer than 1023 bytes", 1},
      // Numbers beyond their type are named with their line, never wrapped
      // (4294967297 would be 1) nor clamped.
      {"ViewTypeBeyond32Bits", ".V01", "Companion\n1.00\nValues\n4294967297 4294967316\n11 4\n",
       " at line     4: Warning: the view type 4294967297 is beyond the range of types; it "
       "counts as 0",
       1},
      {"ViewDataTypeBeyond32Bits", ".V02", "Companion\n1.00\nValues\n1 4294967316\n11 4\n",
       " at line     4: Warning: the data type 4294967316 is beyond the range of types; it "
       "counts as none",
       1},
      {"CustomViewTypeBeyond32Bits", ".C01", "Companion\n1.00\nValues\n-4294967295 4\n11 4\n",
       " at line     4: Warning: the view type -4294967295 is beyond", 1},
      {"ViewValueBeyond32Bits", ".V01", views + "11 4294967300\n21 6\n",
       " at line     5: Warning: a number is beyond 32 bits; the line is passed over", 1, false},
      {"CustomViewIdentifierBeyond32Bits", ".C01", views + "4294967307 4\n21 6\n",
       " at line     5: Warning: a number is beyond 32 bits; the line is passed over", 1, false},
      {"LinkTypeBeyond32Bits", ".L01", "Companion\n1.00\nLinks\n4294967297 1\n255 0 0\n11 21 5\n",
       " at line     4: Warning: the link type 4294967297 is beyond the range of types; it counts "
       "as 0",
       1},
      {"LinkDataTypeBeyond32Bits", ".N01", "Companion\n1.00\nLinks\n1 4294967304\n255 0 0\n11 21 5\n",
       " at line     4: Warning: the data type 4294967304 is beyond the range of types; it counts "
       "as 0",
       1},
      {"LinkColourBeyond32Bits", ".L01", "Companion\n1.00\nLinks\n1 1\n255 4294967296 0\n11 21 5\n",
       " at line     5: Warning: the colour 4294967296 is beyond the range of numbers; the group "
       "takes the colour of 0",
       1},
      {"LinkFromBeyond32Bits", ".L01", links + "4294967307 21 5\n12 22 3\n",
       " at line     6: Warning: a number is beyond 32 bits; the line is passed over", 1},
      {"CustomLinkValueBeyond32Bits", ".N01", links + "11 21 4294967301\n12 22 3\n",
       " at line     6: Warning: a number is beyond 32 bits; the line is passed over", 1},
      {"ConstraintCountBeyond32Bits", ".sch",
       "Companion\n1.00\nSchedule Constraints\n4294967296\n11 2024.03.04 06:00 3\n",
       " at line     4: Warning: the count 4294967296 is beyond the range of counts; the line is "
       "passed over",
       1},
      {"ConstraintBlockBeyond32Bits", ".sch",
       delays + "4294967307 2024.03.04 06:00 3\n21 2024.03.05 06:00 4\n",
       " at line     5: Warning: a number is beyond 32 bits; the line is passed over", 1},
      {"ConstraintTypeBeyond32Bits", ".sch",
       delays + "11 2024.03.04 06:00 4294967299\n21 2024.03.05 06:00 4\n",
       " at line     5: Warning: a number is beyond 32 bits; the line is passed over", 1},
  };
}

class CompanionBadFile : public ChartTest, public ::testing::WithParamInterface<CompanionCase> {
 protected:
  // What the companion file gave the chart.
  static int ReadFrom(QGSGanttData& chart, const std::string& ext) {
    if (ext[1] == 'L' || ext[1] == 'N') {
      return chart.GetGanttLink()->CntGroup() == 1 ? chart.GetGanttLink()->CntLink(0) : -1;
    }
    if (ext == ".sch") {
      QGSGanttDelay* delay = chart.GetGanttDelay();
      if (delay == nullptr) return -1;
      int count = 0;
      for (int i = 0; i < delay->CntDelay_2(); ++i) count += delay->CntDelay_1(i);
      return count;
    }
    QGSGanttView* views = chart.GetGanttView();
    int view = -1;
    for (int i = 0; i < views->CntView(); ++i) {
      if (ext == views->GetViewExt(i)) view = i;
    }
    if (view < 0 || !views->IsViewAllreadyAllocated(view)) return -1;
    int count = 0;
    for (int i = 0; i < chart.CntBlock(); ++i) count += views->GetValue(view, i) != 0 ? 1 : 0;
    return count;
  }
};

TEST_P(CompanionBadFile, NamesTheFileAndLineAndReadsTheRest) {
  const CompanionCase& c = GetParam();
  const std::string companion = Write(std::string("c") + c.ext, c.text);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str(), nullptr), 1);
  const std::string wanted = "File: " + companion + c.warning;
  auto found = [&chart, &wanted]() {
    int count = 0;
    for (const std::string& w : Warnings(chart)) count += w.rfind(wanted, 0) == 0 ? 1 : 0;
    return count;
  };
  if (c.ext[1] == 'V' || c.ext[1] == 'C') {
    EXPECT_EQ(found(), c.atLoad ? 1 : 0) << "when the chart is read: "
                                         << ::testing::PrintToString(Warnings(chart));
    const std::string path = folder.string() + "/";
    ASSERT_EQ(chart.OpenView(path.c_str(), "c", c.ext), 1);
  }
  EXPECT_EQ(ReadFrom(chart, c.ext), c.read);
  EXPECT_EQ(found(), 1) << wanted << "\n" << ::testing::PrintToString(Warnings(chart));
  EXPECT_LT(chart.CntLoadWarning(), 10) << ::testing::PrintToString(Warnings(chart));
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports().front();
}

INSTANTIATE_TEST_SUITE_P(Table, CompanionBadFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CompanionCase>& info) {
                           return std::string(info.param.name);
                         });

// A companion file that is a folder, or that the planner may not read, is
// named among the load warnings alone; the chart opens with the rest. Saved
// under its own name, the chart leaves that file as it was: its content is
// in no other file.
struct UnreadableCase {
  const char* name;
  const char* ext;
  bool folder;  // else a file nobody but its owner may read
  // What stands there instead, with folder: "folder", "pipe", or a device
  // linked to; never waited on nor read.
  const char* what = "folder";
};

class CompanionUnreadable : public ChartTest,
                            public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(CompanionUnreadable, IsNamedAndLeftOut) {
  const UnreadableCase& c = GetParam();
  const std::string companion = Path(std::string("c") + c.ext);
  std::string wanted = "File: " + companion + ": Warning: ";
  if (c.folder) {
    if (std::string(c.what) == "folder") std::filesystem::create_directory(companion);
    else if (std::string(c.what) == "pipe") ASSERT_EQ(mkfifo(companion.c_str(), 0600), 0);
    else std::filesystem::create_symlink(c.what, companion);
    wanted += "the file is no regular file; it is left out";
  } else {
    Write(std::string("c") + c.ext, "Companion\n");
    ASSERT_EQ(chmod(companion.c_str(), 0), 0);
    wanted += "the file cannot be read (Permission denied); it is left out";
  }
  const std::string links = std::string(kLinkHeader) + "11 21 5\n";
  Write("c.L02", links);
  const std::string chart = Write("c.gna", kChart);
  struct stat before {};
  ASSERT_EQ(lstat(companion.c_str(), &before), 0);
  // The save's files are made by the other user too.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  // Read by a process that lacks the rights the owner has (root reads
  // every file).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a wait on what is no file ends the child
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    QGSGanttData data;
    if (data.Load(chart.c_str(), nullptr) != 1) _exit(4);
    if (Warnings(data) != std::vector<std::string>{wanted}) _exit(5);
    if (data.GetGanttLink()->CntGroup() != 1) _exit(6);
    if (!qgdtatest::Reports().empty()) _exit(7);
    if (data.CompanionsKeptBySave(chart.c_str()) !=
        std::vector<std::string>{std::string("c") + c.ext})
      _exit(8);
    if (data.SaveAs(chart.c_str()) != 1) _exit(9);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "still waiting after 20 s";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no other user, 4: not loaded, 5: not the one warning "
                                       "\"" << wanted << "\", 6: the good link file not read, "
                                       "7: a contract check, 8: not the one file a save keeps, "
                                       "9: not saved";
  // The unreadable entry is the very one it was; the rest was written anew.
  struct stat after {};
  ASSERT_EQ(lstat(companion.c_str(), &after), 0) << "removed by the save";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_NE(Read(Path("c.L02")), links);
  EXPECT_NE(Read(chart), kChart);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompanionUnreadable,
    ::testing::Values(UnreadableCase{"ConstraintFolder", ".sch", true},
                      UnreadableCase{"ViewFolder", ".V01", true},
                      UnreadableCase{"CustomViewFolder", ".C01", true},
                      UnreadableCase{"LinkFolder", ".L01", true},
                      UnreadableCase{"CustomLinkFolder", ".N01", true},
                      UnreadableCase{"ConstraintUnreadable", ".sch", false},
                      UnreadableCase{"ViewUnreadable", ".V01", false},
                      UnreadableCase{"LinkUnreadable", ".L01", false},
                      UnreadableCase{"ConstraintPipe", ".sch", true, "pipe"},
                      UnreadableCase{"ViewPipe", ".V01", true, "pipe"},
                      UnreadableCase{"LinkPipe", ".L01", true, "pipe"},
                      UnreadableCase{"CustomLinkPipe", ".N01", true, "pipe"},
                      UnreadableCase{"ConstraintZeroDevice", ".sch", true, "/dev/zero"},
                      UnreadableCase{"ViewZeroDevice", ".V01", true, "/dev/zero"},
                      UnreadableCase{"LinkNullDevice", ".L01", true, "/dev/null"},
                      UnreadableCase{"CustomViewNullDevice", ".C01", true, "/dev/null"},
                      UnreadableCase{"ViewLinkToNoFile", ".v3", true, "/nonexistent/c.V3"},
                      UnreadableCase{"ConstraintLinkToAFolder", ".SCH", true, "/"},
                      UnreadableCase{"CustomLinkUnreadable", ".n001", false},
                      UnreadableCase{"CustomViewPipe", ".c1", true, "pipe"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
      return std::string(info.param.name);
    });

// What stands in a folder: each entry's kind, inode and mode, and the
// content of each regular file that can be read.
std::map<std::string, std::tuple<ino_t, mode_t, std::string>> Snapshot(
    const std::filesystem::path& prmFolder) {
  std::map<std::string, std::tuple<ino_t, mode_t, std::string>> found;
  for (const auto& e : std::filesystem::directory_iterator(prmFolder)) {
    struct stat status {};
    if (lstat(e.path().c_str(), &status) != 0) continue;
    std::string content;
    if (S_ISREG(status.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    found[e.path().filename().string()] = {status.st_ino, status.st_mode, content};
  }
  return found;
}

// Runs the body in a child process as a user without the rights of the
// files' owner (root reads every file); its exit status, or -1 when it did
// not end by itself within 20 s.
template <typename Body>
int AsAnotherUser(const std::filesystem::path& prmFolder, Body prmBody) {
  // The save's files are made by the other user too.
  if (chmod(prmFolder.c_str(), 0777) != 0) return -2;
  const pid_t child = fork();
  if (child < 0) return -2;
  if (child == 0) {
    alarm(20);  // a wait on what is no file ends the child
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    _exit(prmBody());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Save As onto a name where a file of the new set (the main file, a view,
// a link or the constraint file the chart writes) cannot be read or is no
// regular file: the save stops before anything changes, naming the file
// and why; it is never among the files the save would leave, and a pipe
// there is never opened.
struct BlockedCase {
  const char* name;
  const char* entry;   // the target's entry in the way
  const char* what;    // "unreadable", "pipe", "folder", "nothing" (a link to
                       // no file), "pipelink" (a link to a pipe)
  const char* reason;  // after "entry: "
};

void PrintTo(const BlockedCase& prmCase, std::ostream* prmOutP) { *prmOutP << prmCase.name; }

class SaveAsBlocked : public ChartTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(SaveAsBlocked, ChangesNothingAndNamesTheFile) {
  const BlockedCase& c = GetParam();
  Write("c.V01", std::string(kViewHeader) + "11 4\n21 6\n");
  Write("c.L02", std::string(kLinkHeader) + "11 21 5\n");
  Write("c.sch", std::string(kDelayHeader) + "11 2024.03.04 06:00 3\n");
  const std::string chart = Write("c.gna", kChart);
  // The target chart, with a file of its own that the new set lacks.
  for (const char* name : {"t.gna", "t.V01", "t.L02", "t.sch", "t.V09"}) Write(name, "old\n");
  const std::string entry = Path(c.entry);
  const std::string what = c.what;
  std::string pipe;
  std::filesystem::remove(entry);
  if (what == "unreadable") {
    Write(c.entry, "old\n");
    ASSERT_EQ(chmod(entry.c_str(), 0), 0);
  } else if (what == "pipe") {
    pipe = entry;
  } else if (what == "folder") {
    std::filesystem::create_directory(entry);
  } else if (what == "nothing") {
    std::filesystem::create_symlink(Path("gone"), entry);
  } else {
    pipe = Path("pipe");
    std::filesystem::create_symlink(pipe, entry);
  }
  if (!pipe.empty()) {
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(chmod(pipe.c_str(), 0666), 0);  // anyone's open would wait for a writer
  }
  const auto before = Snapshot(folder);
  qgopenwatch::OpenWatch watch(pipe.empty() ? chart : pipe);
  ASSERT_TRUE(watch.Watching());
  const std::string target = Path("t.gna");
  const std::string said = std::string(c.entry) + ": " + c.reason;
  const int status = AsAnotherUser(folder, [&] {
    QGSGanttData data;
    if (data.Load(chart.c_str(), nullptr) != 1) return 4;
    if (data.GetGanttView()->CntView() != 4 || data.GetGanttLink()->CntGroup() != 1) return 4;
    if (data.FilesBlockingSave(target.c_str()) != std::vector<std::string>{said}) return 5;
    const std::vector<std::string> kept = data.CompanionsKeptBySave(target.c_str());
    if (std::find(kept.begin(), kept.end(), c.entry) != kept.end()) return 6;
    if (data.SaveAs(target.c_str()) != 0) return 7;
    if (data.GetSaveFailure() != said) return 8;
    if (std::string(data.GetFileName()) != "c") return 9;
    return qgdtatest::Reports().empty() ? 0 : 10;
  });
  EXPECT_EQ(status, 0) << "-1: still waiting after 20 s, 3: no other user, 4: not loaded, "
                          "5: not the one file in the way \"" << said << "\", 6: among the "
                          "files kept, 7: saved, 8: another reason, 9: renamed, 10: a contract "
                          "check";
  EXPECT_EQ(Snapshot(folder), before);
  if (!pipe.empty()) {
    EXPECT_FALSE(watch.Opened()) << "the pipe was opened";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveAsBlocked,
    ::testing::Values(BlockedCase{"MainFileUnreadable", "t.gna", "unreadable", "Permission denied"},
                      BlockedCase{"MainFilePipe", "t.gna", "pipe", "it is a named pipe"},
                      BlockedCase{"ViewUnreadable", "t.V01", "unreadable", "Permission denied"},
                      BlockedCase{"ViewPipe", "t.V01", "pipe", "it is a named pipe"},
                      BlockedCase{"ViewFolder", "t.V01", "folder", "it is a folder"},
                      BlockedCase{"ViewLinkToNothing", "t.V01", "nothing",
                                  "it is a link to no file"},
                      BlockedCase{"ViewLinkToAPipe", "t.V01", "pipelink", "it is a named pipe"},
                      BlockedCase{"LinkUnreadable", "t.L02", "unreadable", "Permission denied"},
                      BlockedCase{"LinkFolder", "t.L02", "folder", "it is a folder"},
                      BlockedCase{"LinkLinkToAPipe", "t.L02", "pipelink", "it is a named pipe"},
                      BlockedCase{"ConstraintPipe", "t.sch", "pipe", "it is a named pipe"},
                      BlockedCase{"ConstraintLinkToNothing", "t.sch", "nothing",
                                  "it is a link to no file"}),
    [](const ::testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

// Files of the target that the new set lacks are no obstacle: a link to a
// pipe or a device there is listed among the files the save leaves, and it
// does stay, never opened; the rest of the set is replaced. A link to a
// pipe at a name of the new set stops the save first.
TEST_F(ChartTest, SaveOntoALinkToAPipeStopsAndOneBesideItStays) {
  Write("c.L02", std::string(kLinkHeader) + "11 21 5\n");
  const std::string chart = Write("c.gna", kChart);
  // A pipe anyone may open: an open of it waits for a writer.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(chmod(Path("pipe").c_str(), 0666), 0);
  Write("t.gna", "old chart\n");
  std::filesystem::create_symlink(Path("pipe"), Path("t.L02"));
  std::filesystem::create_symlink("/dev/zero", Path("t.C01"));  // no file of the new set
  std::filesystem::create_symlink(Path("pipe"), Path("t.N05"));  // nor this one
  qgopenwatch::OpenWatch watch(Path("pipe"));
  ASSERT_TRUE(watch.Watching());
  const std::string target = Path("t.gna");
  const int status = AsAnotherUser(folder, [&] {
    QGSGanttData data;
    if (data.Load(chart.c_str(), nullptr) != 1) return 4;
    if (data.SaveAs(target.c_str()) != 0) return 5;
    if (data.GetSaveFailure() != "t.L02: it is a named pipe") return 6;
    // The link in the way goes; the next save leaves the two beside it.
    if (unlink(target.substr(0, target.size() - 3).append("L02").c_str()) != 0) return 7;
    if (data.CompanionsKeptBySave(target.c_str()) != std::vector<std::string>{"t.C01", "t.N05"})
      return 8;
    if (data.SaveAs(target.c_str()) != 1) return 9;
    return 0;
  });
  EXPECT_EQ(status, 0) << "-1: still waiting after 20 s, 3: no other user, 4: not loaded, "
                          "5: saved over the link to a pipe, 6: another reason, 7: not removed, "
                          "8: not the two files kept, 9: not saved";
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Path("t.L02"))));
  EXPECT_NE(Read(Path("t.L02")).find("11 21 5"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe")));
  EXPECT_EQ(std::filesystem::read_symlink(Path("t.C01")), "/dev/zero");
  EXPECT_EQ(std::filesystem::read_symlink(Path("t.N05")), Path("pipe"));
  EXPECT_FALSE(watch.Opened()) << "the pipe was opened";
}

// The same files without the faults give no warning at all, so that the
// warnings above come from the faults.
TEST_F(ChartTest, SoundCompanionFilesGiveNoWarning) {
  Write("c.L01", std::string(kLinkHeader) + "11 21 5\n12 22 3\n");
  Write("c.V01", std::string(kViewHeader) + "11 4\n12 5\n21 6\n");
  Write("c.sch", std::string(kDelayHeader) + "11 2024.03.04 06:00 3\n21 2024.03.05 06:00 4\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str(), nullptr), 1);
  const std::string path = folder.string() + "/";
  ASSERT_EQ(chart.OpenView(path.c_str(), "c", ".V01"), 1);
  EXPECT_EQ(chart.CntLoadWarning(), 0) << ::testing::PrintToString(Warnings(chart));
  EXPECT_EQ(chart.GetGanttLink()->CntLink(0), 2);
}

}  // namespace
