// A chart's set of files across a save that the process does not survive:
// a child process saves a chart over another one and ends at one of the
// save's changes to the folder, as a kill would end it (no clean-up, no
// destructors); the next opening or save of that name must find one whole
// version, old or new, and no file of the save left behind. Every change
// is tried in turn.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qgdta.h"
#include "qgdtasav.h"
#include "files/fullfs.h"
#include "qglockholder.h"
#include "qgdtatest.h"

namespace {

namespace fs = std::filesystem;

// The change of the folder at which the process ends; -1: none.
int crashAt = -1;
int changes = 0;
constexpr int kKilled = 77;
// Ends the process as soon as a save's journal is in place.
bool stopAfterJournal = false;
// Called before each move of a file (its names, relative to their folders,
// and the flags of the move): the moment another program may write.
std::function<void(const char*, const char*, unsigned)> beforeMove;
// Called before each open relative to a folder, with the name opened.
std::function<void(const char*)> beforeOpenAt;
// A file system that cannot exchange two files, nor rename without
// replacing.
bool noExchange = false;
// Asked before each move (rename, renameat, renameat2): an error makes the
// move fail with it, 0 lets it be made.
std::function<int(const char*, const char*)> moveError;
// Called after each move that was made.
std::function<void(const char*, const char*, unsigned)> afterMove;
// Called before each hard link is made, with the name linked.
std::function<void(const char*)> beforeLink;

int Refused(const char* prmFrom, const char* prmTo) {
  if (!moveError) return 0;
  const int error = moveError(prmFrom, prmTo);
  errno = error;
  return error;
}

void Change() {
  if (crashAt >= 0 && changes++ == crashAt) _exit(kKilled);
}

template <typename Function>
Function Real(const char* prmName) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, prmName));
}

}  // namespace

// Every call that changes a folder goes through these first.
extern "C" int rename(const char* prmFrom, const char* prmTo) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  Change();
  return real(prmFrom, prmTo);
}
extern "C" int renameat(int prmFromDir, const char* prmFrom, int prmToDir, const char* prmTo) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  Change();
  if (Refused(prmFrom, prmTo) != 0) return -1;
  const int result = real(prmFromDir, prmFrom, prmToDir, prmTo);
  if (stopAfterJournal && result == 0 && std::strcmp(prmTo, "journal") == 0) _exit(kKilled);
  return result;
}
extern "C" int renameat2(int prmFromDir, const char* prmFrom, int prmToDir, const char* prmTo,
                         unsigned prmFlags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  Change();
  if (beforeMove) beforeMove(prmFrom, prmTo, prmFlags);
  if (noExchange && prmFlags != 0) {
    errno = EINVAL;
    return -1;
  }
  if (Refused(prmFrom, prmTo) != 0) return -1;
  const int result = real(prmFromDir, prmFrom, prmToDir, prmTo, prmFlags);
  if (result == 0 && afterMove) afterMove(prmFrom, prmTo, prmFlags);
  return result;
}
extern "C" int openat(int prmDir, const char* prmPath, int prmFlags, ...) {
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((prmFlags & O_CREAT) != 0 || (prmFlags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, prmFlags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if (beforeOpenAt) beforeOpenAt(prmPath);
  return real(prmDir, prmPath, prmFlags, mode);
}
extern "C" int unlink(const char* prmPath) {
  static auto real = Real<int (*)(const char*)>("unlink");
  Change();
  return real(prmPath);
}
extern "C" int unlinkat(int prmDir, const char* prmPath, int prmFlags) {
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  Change();
  return real(prmDir, prmPath, prmFlags);
}
extern "C" int link(const char* prmFrom, const char* prmTo) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  Change();
  return real(prmFrom, prmTo);
}
extern "C" int linkat(int prmFromDir, const char* prmFrom, int prmToDir, const char* prmTo,
                      int prmFlags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  Change();
  if (beforeLink) beforeLink(prmFrom);
  return real(prmFromDir, prmFrom, prmToDir, prmTo, prmFlags);
}
extern "C" int rmdir(const char* prmPath) {
  static auto real = Real<int (*)(const char*)>("rmdir");
  Change();
  return real(prmPath);
}
extern "C" int mkdir(const char* prmPath, mode_t prmMode) {
  static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
  Change();
  return real(prmPath, prmMode);
}
extern "C" int mkdirat(int prmDir, const char* prmPath, mode_t prmMode) {
  static auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
  Change();
  return real(prmDir, prmPath, prmMode);
}

namespace {

using qgdtatest::ChartTest;

using Files = std::map<std::string, std::string>;  // name, bytes

const std::string kHead = "ZELVO Gantt\n1.00\n1 2 3\nOld plan\n%Y.%m.%d %H:%M\n";
const std::string kOldMain = kHead + "0\n1\nL1\nLine\n1\n9001\nB1\n2024.03.04 08:00\n2024.03.04 09:00\n";
const std::string kOldView = "Views\n1.00\nPriority\n1 20\n9001 3\n";
const std::string kOldLinks = "Links\n1.00\nOld links\n0 0\n0 0 255\n";

class ChartSaveCrash : public ChartTest {
 protected:
  void TearDown() override {
    noExchange = false;
    beforeMove = nullptr;
    beforeOpenAt = nullptr;
    moveError = nullptr;
    afterMove = nullptr;
    beforeLink = nullptr;
    ChartTest::TearDown();
  }
  // The old chart "plan" in a folder, with files of its base name that are
  // not the chart's.
  void WriteOldPlan(const fs::path& prmFolder) {
    fs::create_directories(prmFolder);
    for (const auto& [name, text] : OldPlan()) Put(prmFolder / name, text);
    for (const auto& [name, text] : Foreign()) Put(prmFolder / name, text);
  }
  static Files OldPlan() {
    return {{"plan.gna", kOldMain}, {"plan.V01", kOldView},   {"plan.V07", kOldView},
            {"plan.C09", kOldView}, {"plan.L05", kOldLinks}, {"plan.sch", "Constraints\n1.00\nC\n0\n"}};
  }
  static Files Foreign() { return {{"plan.notes", "notes\n"}, {"planb.V01", kOldView}}; }
  static void Put(const fs::path& prmPath, const std::string& prmText) {
    FILE* f = std::fopen(prmPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(prmText.data(), 1, prmText.size(), f);
    std::fclose(f);
  }
  // The chart's files of a folder: every file but the foreign ones.
  static Files ChartFiles(const fs::path& prmFolder) {
    Files files;
    const Files foreign = Foreign();
    for (const auto& e : fs::directory_iterator(prmFolder)) {
      const std::string name = e.path().filename().string();
      if (e.is_directory() && !e.is_symlink()) continue;
      if (foreign.count(name) == 0) files[name] = Read(e.path().string());
    }
    return files;
  }
  // The demo chart's files in the scratch folder's "demo" folder.
  void CopyDemo() {
    fs::create_directories(folder / "demo");
    for (const auto& entry : fs::directory_iterator(SKEDRA_DEMO_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("demo.", 0) == 0 && entry.path().extension() != ".py" &&
          entry.path().extension() != ".script" && entry.path().extension() != ".db")
        fs::copy_file(entry.path(), folder / "demo" / name);
    }
  }
  // The demo chart saved as plan over the old plan in the folder
  // "reference", not cut short: the files of that whole save.
  Files WholeSave() {
    CopyDemo();
    WriteOldPlan(folder / "reference");
    EXPECT_EQ(SaveInChild(folder / "reference", -1), 0);
    return ChartFiles(folder / "reference");
  }
  // In a child process: the demo chart saved as plan.gna of the folder,
  // ending at the change crashAt. The child's exit status.
  // With prmCutAtMove, it ends right before that placing move (from 0).
  int SaveInChild(const fs::path& prmFolder, int prmCrashAt, bool prmAfterJournal = false,
                  int prmCutAtMove = -1) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      QGSGanttData demo;
      if (demo.Load((folder / "demo" / "demo.gna").c_str()) != 1) _exit(2);
      if (prmCutAtMove >= 0) {
        beforeMove = [prmCutAtMove](const char*, const char*, unsigned prmFlags) {
          static int moves = 0;
          if (prmFlags != 0 && moves++ == prmCutAtMove) _exit(kKilled);
        };
      }
      crashAt = prmCrashAt;
      changes = 0;
      stopAfterJournal = prmAfterJournal;
      const int saved = demo.SaveAs((prmFolder / "plan.gna").c_str());
      _exit(saved == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ChartSaveCrash, EveryMomentLeavesTheOldOrTheNewChartWhole) {
  // The new set, as a save that is not cut short writes it.
  const Files newPlan = WholeSave();
  const Files oldPlan = OldPlan();
  ASSERT_NE(newPlan, oldPlan);
  ASSERT_EQ(newPlan.count("plan.V07"), 0u);  // the old chart's own views go

  // What comes after the cut: the chart opened, or saved again; on a file
  // system that can exchange two files, and on one that cannot.
  enum class Next { kOpen, kSave };
  for (const bool exchange : {true, false})
  for (Next next : {Next::kOpen, Next::kSave}) {
    noExchange = !exchange;
    int olds = 0, news = 0;
    bool finished = false;
    for (int at = 0; !finished && at < 200; ++at) {
      SCOPED_TRACE("cut at change " + std::to_string(at) +
                   (next == Next::kOpen ? ", then opened" : ", then saved") +
                   (exchange ? "" : ", no exchange"));
      const fs::path place = folder / ("cut" + std::to_string(at) + (exchange ? "" : "n"));
      WriteOldPlan(place);
      const int status = SaveInChild(place, at);
      ASSERT_TRUE(status == kKilled || status == 0) << status;
      finished = status == 0;
      if (next == Next::kOpen) {
        QGSGanttData plan;
        ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
        const Files now = ChartFiles(place);
        const bool isOld = now == oldPlan, isNew = now == newPlan;
        EXPECT_TRUE(isOld || isNew) << [&] {
          std::string names;
          for (const auto& [name, text] : now) names += name + " ";
          return names;
        }();
        olds += isOld ? 1 : 0;
        news += isNew ? 1 : 0;
        // The chart read is the one in place: its views are its own.
        EXPECT_EQ(plan.GetGanttView()->CntView(), isOld ? 6 : 3 + 4);
      } else {
        // A save of another chart over it replaces whichever version is
        // there by its own whole set: the main file alone.
        Put(place / "source.gna", kOldMain);
        QGSGanttData source;
        ASSERT_EQ(source.Load((place / "source.gna").c_str()), 1);
        ASSERT_EQ(source.SaveAs((place / "plan.gna").c_str()), 1);
        fs::remove(place / "source.gna");
        const Files now = ChartFiles(place);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now.begin()->first, "plan.gna");
        QGSGanttData plan;
        ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
        EXPECT_EQ(plan.CntBlock(), 1);
        EXPECT_EQ(plan.GetGanttView()->CntView(), 3);
      }
      // Nothing of the save is left, and the other files of the base name
      // are as they were.
      for (const auto& e : fs::directory_iterator(place))
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
      for (const auto& [name, text] : Foreign()) EXPECT_EQ(Read((place / name).string()), text);
    }
    EXPECT_TRUE(finished);
    if (next == Next::kOpen) {
      // Both outcomes happen: before the save is done and after.
      EXPECT_GT(olds, 0);
      EXPECT_GT(news, 0);
    }
  }
}

// The temporary files that an earlier kind of save left beside a chart's
// files when it was cut short are removed when the chart is opened: those
// of its main file and its companion files; hidden files of other names,
// and of other extensions, stay.
TEST_F(ChartSaveCrash, LeftoverTemporaryFilesGoWhenTheChartIsOpened) {
  WriteOldPlan(folder);
  const char* leftovers[] = {".~plan.gna.Ab12Cd", ".~plan.V01.x9Y8z7", ".~plan.sch.QQQQQQ"};
  const char* kept[] = {".~planb.gna.Ab12Cd", ".~plan.x.gna.Ab12Cd", ".~plan.gna.Ab12", ".plan.gna",
                        ".~plan.notes.backup", ".~plan.txt.zzzzzz", ".~plan.V01x.Ab12Cd"};
  for (const char* name : leftovers) Put(folder / name, "part");
  for (const char* name : kept) Put(folder / name, "other");
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((folder / "plan.gna").c_str()), 1);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// A save cut short after its journal, and the chart written anew before
// anyone completed it (the scheduler's next run): the files written since
// stay as they are, whatever comes next (the chart opened, or another save
// into the folder); the cut save's files are kept beside the chart in a
// folder that says what it holds, and nothing is left hidden.
TEST_F(ChartSaveCrash, ACutSaveNeverReplacesFilesWrittenSince) {
  const Files cutSave = WholeSave();
  const std::string newMain = kHead + "0\n2\nL2\nLine two\n1\n9002\nB2\n2024.05.06 08:00\n2024.05.06 10:00\n";
  const std::string newView = "Views\n1.00\nPriority\n1 20\n9002 4\n";
  const std::string newLinks = "Links\n1.00\nNew links\n0 0\n0 0 255\n";
  // The ways the scheduler writes its files: into the same file, or as a
  // new file renamed over the old one; or only a new companion file.
  enum class Way { kInPlace, kRenamed, kNewCompanionOnly };
  enum class Next { kOpen, kSave };
  for (Way way : {Way::kInPlace, Way::kRenamed, Way::kNewCompanionOnly}) {
    for (Next next : {Next::kOpen, Next::kSave}) {
      const std::string label = std::to_string(static_cast<int>(way)) + "_" +
                                std::to_string(static_cast<int>(next));
      SCOPED_TRACE("way " + label);
      const fs::path place = folder / ("place" + label);
      WriteOldPlan(place);
      ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
      ASSERT_TRUE(fs::exists(place / ".~plan.saving" / "journal"));
      Files written = OldPlan();
      auto write = [&](const std::string& prmName, const std::string& prmText) {
        written[prmName] = prmText;
        if (way == Way::kRenamed) {
          Put(place / "scheduler.tmp", prmText);
          fs::rename(place / "scheduler.tmp", place / prmName);
        } else {
          Put(place / prmName, prmText);
        }
      };
      if (way != Way::kNewCompanionOnly) {
        write("plan.gna", newMain);
        write("plan.V01", newView);
      }
      write("plan.L07", newLinks);
      if (next == Next::kOpen) {
        QGSGanttData plan;
        ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
        // Read as written.
        EXPECT_EQ(ChartFiles(place), written);
        EXPECT_EQ(plan.CntBlock(), 1);
        EXPECT_NE(plan.GetRecoveryNotice().find((place / "plan.interrupted-save").string()),
                  std::string::npos)
            << plan.GetRecoveryNotice();
      } else {
        Put(place / "source.gna", kOldMain);
        QGSGanttData source;
        ASSERT_EQ(source.Load((place / "source.gna").c_str()), 1);
        ASSERT_EQ(source.SaveAs((place / "plan.gna").c_str()), 1);
        fs::remove(place / "source.gna");
        // The new save replaced the chart as written; the cut save put none
        // of its files in place.
        EXPECT_EQ(ChartFiles(place).size(), 1u);
        QGSGanttData plan;
        ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
        EXPECT_EQ(plan.CntBlock(), 1);
        EXPECT_EQ(plan.GetGanttView()->CntView(), 3);
      }
      // The cut save's files are whole in the kept folder.
      const fs::path kept = place / "plan.interrupted-save";
      ASSERT_TRUE(fs::is_directory(kept));
      for (const auto& [name, text] : cutSave) EXPECT_EQ(Read((kept / name).string()), text) << name;
      EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".~plan.saving")));
      for (const auto& [name, text] : Foreign()) EXPECT_EQ(Read((place / name).string()), text);
    }
  }
}

// What stands in the save's hidden folder and is no file of a save is
// never waited on and never removed: a named pipe in place of the journal
// or of the undo list, a stranger's file. The chart opens all the same.
// A record that is no regular file cannot tell what the folder holds:
// nothing in it is cleaned up.
TEST_F(ChartSaveCrash, TheHiddenFolderNeverHoldsOrLosesAStrangersFile) {
  struct Case {
    const char* pipe;      // a named pipe of this name in the hidden folder, or none
    const char* stranger;  // a file of this name, or none
  };
  const Case cases[] = {{"journal", nullptr}, {"undo", nullptr}, {nullptr, "notes.txt"},
                        {"journal", "notes.txt"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pipe != nullptr ? c.pipe : "-") + " " +
                 (c.stranger != nullptr ? c.stranger : "-"));
    const fs::path place = folder / ("case" + std::to_string(n++));
    WriteOldPlan(place);
    const fs::path hidden = place / ".~plan.saving";
    fs::create_directories(hidden / "old");
    // What a save cut short before its journal leaves: a new file, a
    // second name of an old one, a part of the journal.
    Put(hidden / "plan.gna", "part of a new main file");
    ASSERT_EQ(link((place / "plan.V01").c_str(), (hidden / "old" / "plan.V01").c_str()), 0);
    Put(hidden / "journal.part", "skedra save");
    if (c.pipe != nullptr) {
      ASSERT_EQ(mkfifo((hidden / c.pipe).c_str(), 0600), 0);
    }
    if (c.stranger != nullptr) {
      Put(hidden / c.stranger, "someone's notes\n");
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);  // a wait on the pipe ends the child
      QGSGanttData plan;
      if (plan.Load((place / "plan.gna").c_str()) != 1) _exit(2);
      if (plan.GetRecoveryNotice().find(hidden.string()) == std::string::npos) _exit(3);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "still waiting after 20 s";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not opened, 3: not said, naming the hidden folder";
    EXPECT_EQ(ChartFiles(place), OldPlan());
    // Without a record, the save's own files went; beside a record that is
    // no file, they stay. The stranger's stay, in the folder.
    EXPECT_EQ(fs::exists(hidden / "plan.gna"), c.pipe != nullptr);
    EXPECT_EQ(fs::exists(hidden / "journal.part"), c.pipe != nullptr);
    EXPECT_EQ(fs::exists(hidden / "old" / "plan.V01"), c.pipe != nullptr);
    if (c.pipe != nullptr) {
      EXPECT_TRUE(fs::is_fifo(hidden / c.pipe));
    }
    if (c.stranger != nullptr) {
      EXPECT_EQ(Read((hidden / c.stranger).string()), "someone's notes\n");
    }
  }
}

// A journal or undo list of the kind without identities (kind and name
// only) that an earlier version left cannot tell a file written since
// from the one it found: it is never carried out, whatever the chart
// holds; its folder is kept beside the chart, whole, and said.
TEST_F(ChartSaveCrash, AJournalOfNamesOnlyChangesNothingAndIsKeptAside) {
  const std::string newMain = kHead + "0\n2\nL2\nLine two\n1\n9002\nB2\n2024.05.06 08:00\n2024.05.06 10:00\n";
  for (const char* list : {"journal", "undo"}) {
    for (bool rewritten : {false, true}) {
      SCOPED_TRACE(std::string(list) + (rewritten ? ", files written anew in place" : ""));
      const fs::path place = folder / (std::string(list) + (rewritten ? "1" : "0"));
      fs::create_directories(place);
      Put(place / "plan.gna", kOldMain);
      Put(place / "plan.V03", kOldView);
      const fs::path hidden = place / ".~plan.saving";
      fs::create_directories(hidden / "old");
      Put(hidden / "plan.gna", newMain);
      ASSERT_EQ(link((place / "plan.gna").c_str(), (hidden / "old" / "plan.gna").c_str()), 0);
      const std::string text = std::string("skedra save 1\n*plan.gna") + '\0' + "+plan.V03" + '\0';
      Put(hidden / list, text);
      // In place: the second name in "old/" is still the same file.
      if (rewritten) {
        Put(place / "plan.gna", newMain + "written since\n");
        Put(place / "plan.V03", "Views\n1.00\nWritten since\n0 0\n");
      }
      const Files before = ChartFiles(place);
      QGSGanttData plan;
      ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
      EXPECT_EQ(ChartFiles(place), before);
      const fs::path kept = place / "plan.interrupted-save";
      EXPECT_FALSE(fs::exists(hidden));
      EXPECT_EQ(Read((kept / "plan.gna").string()), newMain);
      EXPECT_EQ(Read((kept / list).string()), text);
      EXPECT_TRUE(fs::exists(kept / "old" / "plan.gna"));
      EXPECT_NE(plan.GetRecoveryNotice().find("earlier version"), std::string::npos);
      EXPECT_NE(plan.GetRecoveryNotice().find(kept.string()), std::string::npos);
    }
  }
}

// The CRC-32 of a text (the journal's checksum).
uint32_t Crc32(const std::string& prmText) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : prmText) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// A journal's text without its end record, and with one made anew.
std::string WithoutEnd(const std::string& prmJournal) {
  return prmJournal.substr(0, prmJournal.rfind(std::string(1, '\0') + "$") + 1);
}
std::string WithEnd(const std::string& prmBody) {
  size_t entries = 0;
  for (char c : prmBody) entries += c == '\0' ? 1 : 0;
  char end[48];
  std::snprintf(end, sizeof end, "$%zu %08x", entries / 3, static_cast<unsigned>(Crc32(prmBody)));
  return prmBody + end + '\0';
}

std::string IdentityOf(const fs::path& prmPath) {
  struct stat status {};
  if (lstat(prmPath.c_str(), &status) != 0) return "";
  return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
         std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + " " +
         std::to_string(status.st_mtim.tv_nsec);
}

std::string ReadAll(const fs::path& prmPath) {
  std::ifstream in(prmPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry of a folder and what it holds, the folders within it too.
Files Tree(const fs::path& prmFolder) {
  Files tree;
  if (!fs::is_directory(fs::symlink_status(prmFolder))) return tree;
  for (const auto& e : fs::recursive_directory_iterator(prmFolder)) {
    const std::string name = fs::relative(e.path(), prmFolder).string();
    if (e.is_symlink()) tree[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) tree[name] = ReadAll(e.path());
    else tree[name] = "(folder)";
  }
  return tree;
}

// A file of the chart written by another program at the very moment the
// recovery moves it (an exchange in place of the old file, a removal, a
// new file taking its name), and on a file system that cannot exchange:
// that file stays as written, every file the save had placed goes back,
// and all of the save's files are kept beside the chart.
TEST_F(ChartSaveCrash, AFileWrittenAtTheMomentOfItsMoveStaysAsWritten) {
  const Files cutSave = WholeSave();
  std::string added;  // a file the save adds
  for (const auto& [name, text] : cutSave)
    if (OldPlan().count(name) == 0 && added.empty()) added = name;
  ASSERT_FALSE(added.empty());
  ASSERT_EQ(cutSave.count("plan.V07"), 0u);  // a file the save removes
  ASSERT_EQ(cutSave.count("plan.gna"), 1u);  // a file the save replaces
  struct Case {
    std::string file;
    bool renamedOver;  // else written in place
  };
  const Case cases[] = {{"plan.gna", true}, {"plan.gna", false}, {"plan.V07", true},
                        {"plan.V07", false}, {added, true}};
  int n = 0;
  for (bool exchange : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file + (c.renamedOver ? " renamed over" : " in place") +
                   (exchange ? "" : ", no exchange"));
      const fs::path place = folder / ("case" + std::to_string(n++));
      WriteOldPlan(place);
      ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
      const std::string written =
          c.file == "plan.gna" ? kHead + "0\n1\nL3\nWritten at the move\n0\n" : "written at the move\n";
      bool fired = false;
      beforeMove = [&](const char* prmFrom, const char* prmTo, unsigned prmFlags) {
        if (fired || prmFlags == 0 || (c.file != prmTo && c.file != prmFrom)) return;
        fired = true;
        if (c.renamedOver) {
          Put(place / "scheduler.tmp", written);
          fs::rename(place / "scheduler.tmp", place / c.file);
        } else {
          Put(place / c.file, written);
        }
      };
      noExchange = !exchange;
      QGSGanttData plan;
      const int loaded = plan.Load((place / "plan.gna").c_str());
      beforeMove = nullptr;
      noExchange = false;
      EXPECT_TRUE(fired);
      Files expected = OldPlan();
      expected[c.file] = written;
      EXPECT_EQ(ChartFiles(place), expected);
      const fs::path kept = place / "plan.interrupted-save";
      for (const auto& [name, text] : cutSave) EXPECT_EQ(Read((kept / name).string()), text) << name;
      EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".~plan.saving")));
      EXPECT_NE(plan.GetRecoveryNotice().find(kept.string()), std::string::npos)
          << plan.GetRecoveryNotice();
      EXPECT_EQ(loaded, 1);
    }
  }
}

// A save cut after some of its placing moves, then a file of the chart
// written (a file it removes, written anew; a new companion file): the
// chart opens as the set from before the save plus that file, every file
// of the save is kept beside it, and the notice says so.
TEST_F(ChartSaveCrash, ASaveCutAmidItsMovesGoesBackToTheOldSetPlusWhatWasWritten) {
  const Files cutSave = WholeSave();
  const std::string written = "Links\n1.00\nWritten since\n0 0\n0 0 255\n";
  int cuts = 0;
  for (const char* file : {"plan.V07", "plan.L09"}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(file) + " written after " + std::to_string(at) + " moves");
      const fs::path place = folder / (std::string(file) + "_" + std::to_string(at));
      WriteOldPlan(place);
      const int status = SaveInChild(place, -1, false, at);
      if (status == 0) break;  // no move left to cut before
      ASSERT_EQ(status, kKilled);
      ++cuts;
      Put(place / "scheduler.tmp", written);
      fs::rename(place / "scheduler.tmp", place / file);
      QGSGanttData plan;
      ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
      Files expected = OldPlan();
      expected[file] = written;
      EXPECT_EQ(ChartFiles(place), expected);
      const fs::path kept = place / "plan.interrupted-save";
      for (const auto& [name, text] : cutSave) EXPECT_EQ(Read((kept / name).string()), text) << name;
      EXPECT_NE(plan.GetRecoveryNotice().find("taken back"), std::string::npos);
      EXPECT_NE(plan.GetRecoveryNotice().find(kept.string()), std::string::npos);
      EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".~plan.saving")));
    }
  }
  EXPECT_GT(cuts, 4);
}

// A journal that is not whole, or that names a file outside the chart's
// own set, is none: nothing of the chart or of the folder changes, the
// folder is left as it is and named, and the chart opens; a save into the
// folder then says why it cannot begin, and the program goes on.
TEST_F(ChartSaveCrash, AJournalNotWholeOrNamingOtherFilesChangesNothing) {
  CopyDemo();
  enum class Damage { kOneByte, kCutAtAnEntry, kOldKind, kOtherChartsFile, kHuge, kOnlyTheChecksumSees };
  int n = 0;
  for (Damage damage : {Damage::kOneByte, Damage::kCutAtAnEntry, Damage::kOldKind,
                        Damage::kOtherChartsFile, Damage::kHuge, Damage::kOnlyTheChecksumSees}) {
    SCOPED_TRACE(static_cast<int>(damage));
    const fs::path place = folder / ("case" + std::to_string(n++));
    WriteOldPlan(place);
    Put(place / "src.gna", kOldMain);
    ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
    const fs::path journal = place / ".~plan.saving" / "journal";
    std::string text = Read(journal.string());
    ASSERT_EQ(text.compare(0, 14, "skedra save 3\n"), 0);
    switch (damage) {
      case Damage::kOneByte:  // the first entry's kind: '*' to '-'
        ASSERT_EQ(text[14], '*');
        text[14] = '-';
        break;
      case Damage::kCutAtAnEntry: {
        const std::string body = WithoutEnd(text);
        size_t nul = 0, entries = 0, at = 0;
        for (at = 14; at < body.size() && entries < 2; ++at)
          if (body[at] == '\0' && ++nul % 3 == 0) ++entries;
        text = body.substr(0, at);
        break;
      }
      case Damage::kOldKind:
        text = "skedra save 2\n" + WithoutEnd(text).substr(14);
        break;
      case Damage::kOtherChartsFile:
        text = WithEnd(WithoutEnd(text) + "-src.gna" + '\0' + IdentityOf(place / "src.gna") + '\0' + '\0');
        break;
      case Damage::kHuge:
        break;
      case Damage::kOnlyTheChecksumSees: {
        // The last digit of the first entry's old file's time: a journal
        // of the right form, names and count; only its checksum differs.
        const size_t name = text.find('\0', 14);
        const size_t end = text.find('\0', name + 1);
        ASSERT_NE(end, std::string::npos);
        char& digit = text[end - 1];
        ASSERT_TRUE(digit >= '0' && digit <= '9');
        digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
        break;
      }
    }
    if (damage == Damage::kHuge) {
      ASSERT_EQ(truncate(journal.c_str(), off_t{1} << 40), 0);  // sparse: 1 TiB
    } else {
      Put(journal, text);
    }
    const Files chart = ChartFiles(place);
    const Files hidden = damage == Damage::kHuge ? Files{} : Tree(place / ".~plan.saving");
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_EQ(ChartFiles(place), chart);
    if (damage != Damage::kHuge) {
      EXPECT_EQ(Tree(place / ".~plan.saving"), hidden);
    }
    EXPECT_NE(plan.GetRecoveryNotice().find((place / ".~plan.saving").string()), std::string::npos)
        << plan.GetRecoveryNotice();
    // A save into the folder cannot begin, and says where.
    QGSGanttData source;
    ASSERT_EQ(source.Load((place / "src.gna").c_str()), 1);
    EXPECT_EQ(source.SaveAs((place / "plan.gna").c_str()), 0);
    EXPECT_NE(source.GetSaveFailure().find(".~plan.saving"), std::string::npos) << source.GetSaveFailure();
    EXPECT_EQ(ChartFiles(place), chart);
  }
}

// A save's folder that is another user's, or that others may write in, or
// whose journal is another user's, is never acted on: the chart opens as
// it is, and the folder stays and is named.
TEST_F(ChartSaveCrash, AFolderThatIsNotTheUsersOwnIsLeft) {
  CopyDemo();
  enum class Whose { kFolderOfAnother, kFolderOthersWrite, kJournalOfAnother };
  int n = 0;
  for (Whose whose : {Whose::kFolderOfAnother, Whose::kFolderOthersWrite, Whose::kJournalOfAnother}) {
    SCOPED_TRACE(static_cast<int>(whose));
    const fs::path place = folder / ("case" + std::to_string(n++));
    WriteOldPlan(place);
    ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
    const fs::path hidden = place / ".~plan.saving";
    if (whose == Whose::kFolderOthersWrite) {
      ASSERT_EQ(chmod(hidden.c_str(), 0777), 0);
    } else {
      if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
      const fs::path owned = whose == Whose::kFolderOfAnother ? hidden : hidden / "journal";
      ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
    }
    const Files chart = ChartFiles(place);
    const Files saved = Tree(hidden);
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_EQ(ChartFiles(place), chart);
    EXPECT_EQ(Tree(hidden), saved);
    EXPECT_NE(plan.GetRecoveryNotice().find("another user"), std::string::npos);
    EXPECT_NE(plan.GetRecoveryNotice().find(hidden.string()), std::string::npos);
  }
}

// The save's folder swapped for a link to another folder at the moment
// the recovery opens it: nothing is removed or moved, there or anywhere.
TEST_F(ChartSaveCrash, TheHiddenFolderSwappedForALinkRemovesNothing) {
  CopyDemo();
  const fs::path place = folder / "place";
  WriteOldPlan(place);
  ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
  const fs::path hidden = place / ".~plan.saving";
  // Another folder with what the save's folder holds, the journal too.
  const fs::path other = folder / "other";
  fs::copy(hidden, other, fs::copy_options::recursive);
  const Files chart = ChartFiles(place);
  const Files others = Tree(other);
  bool swapped = false;
  beforeOpenAt = [&](const char* prmName) {
    if (swapped || std::strcmp(prmName, ".~plan.saving") != 0) return;
    swapped = true;
    fs::rename(hidden, place / "moved");
    fs::create_directory_symlink(other, hidden);
  };
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
  beforeOpenAt = nullptr;
  EXPECT_TRUE(swapped);
  Files now = ChartFiles(place);
  now.erase(".~plan.saving");  // the link
  EXPECT_EQ(now, chart);
  EXPECT_EQ(Tree(other), others);
  EXPECT_TRUE(fs::is_symlink(hidden));
  EXPECT_NE(plan.GetRecoveryNotice().find(hidden.string()), std::string::npos);
}

// What stands in a save's folder that its journal does not name stays
// when the save is completed: a file of the chart's base name, one of its
// companion names; the folder stays with them, and is named.
TEST_F(ChartSaveCrash, AStrangersFileInTheFolderOfACompletedSaveStays) {
  const Files newPlan = WholeSave();
  const fs::path place = folder / "place";
  WriteOldPlan(place);
  ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
  const fs::path hidden = place / ".~plan.saving";
  Put(hidden / "plan.notes", "someone's notes\n");
  Put(hidden / "plan.V99", "someone's view\n");
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
  EXPECT_EQ(ChartFiles(place), newPlan);
  EXPECT_EQ(Tree(hidden), (Files{{"plan.V99", "someone's view\n"}, {"plan.notes", "someone's notes\n"}}));
  EXPECT_NE(plan.GetRecoveryNotice().find(hidden.string()), std::string::npos);
}

// A recovery that throws lets go of the folder's lock: the next save into
// the folder takes it at once, and completes the cut save first.
TEST_F(ChartSaveCrash, ARecoveryThatThrowsLetsGoOfTheLock) {
  const Files newPlan = WholeSave();
  const fs::path place = folder / "place";
  WriteOldPlan(place);
  ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
  beforeOpenAt = [](const char* prmName) {
    if (std::strcmp(prmName, ".~plan.saving") == 0) throw std::bad_alloc();
  };
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
  beforeOpenAt = nullptr;
  EXPECT_NE(plan.GetRecoveryNotice().find((place / ".~plan.saving").string()), std::string::npos)
      << plan.GetRecoveryNotice();
  EXPECT_EQ(ChartFiles(place), OldPlan());
  // Nobody holds the lock.
  const int fd = open(place.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  // The next save completes the cut one first, then replaces it.
  Put(place / "src.gna", kOldMain);
  QGSGanttData source;
  ASSERT_EQ(source.Load((place / "src.gna").c_str()), 1);
  EXPECT_EQ(source.SaveAs((place / "plan.gna").c_str()), 1) << source.GetSaveFailure();
  fs::remove(place / "src.gna");
  EXPECT_EQ(ChartFiles(place), (Files{{"plan.gna", Read(Path("place/plan.gna"))}}));
  EXPECT_FALSE(fs::exists(place / ".~plan.saving"));
  EXPECT_FALSE(fs::exists(place / "plan.interrupted-save"));
}


// The lines of a text.
std::set<std::string> Lines(const std::string& prmText) {
  std::set<std::string> lines;
  std::stringstream in(prmText);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

const std::string kSchedulersMain =
    kHead + "0\n2\nL2\nLine two\n1\n9002\nB2\n2024.05.06 08:00\n2024.05.06 10:00\n";
const std::string kSchedulersLinks = "Links\n1.00\nWritten since\n0 0\n0 0 255\n";

// A save cut before or after some of its placing moves, then the
// scheduler's next run: its main file written anew, two files of the chart
// deleted (one that the save replaces, one that it removes). What the
// scheduler deleted stays deleted, whatever the save had done before the
// cut; its main file stays as written.
TEST_F(ChartSaveCrash, WhatTheSchedulerDeletedStaysDeleted) {
  const Files cutSave = WholeSave();
  ASSERT_EQ(cutSave.count("plan.V01"), 1u);  // replaced by the save
  ASSERT_EQ(cutSave.count("plan.C09"), 0u);  // removed by the save
  int removedAtTheirNames = 0;
  for (int at = 0;; ++at) {
    SCOPED_TRACE("cut before move " + std::to_string(at));
    const fs::path place = folder / ("cut" + std::to_string(at));
    WriteOldPlan(place);
    const int status = SaveInChild(place, -1, false, at);
    if (status == 0) break;  // no move left to cut before
    ASSERT_EQ(status, kKilled);
    Put(place / "scheduler.tmp", kSchedulersMain);
    fs::rename(place / "scheduler.tmp", place / "plan.gna");
    std::set<std::string> deleted;
    for (const char* name : {"plan.V01", "plan.C09"})
      if (fs::remove(place / name)) deleted.insert(name);
    removedAtTheirNames += static_cast<int>(deleted.count("plan.C09"));
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    const Files now = ChartFiles(place);
    for (const std::string& name : deleted) EXPECT_EQ(now.count(name), 0u) << name;
    ASSERT_EQ(now.count("plan.gna"), 1u);
    EXPECT_EQ(now.at("plan.gna"), kSchedulersMain);
    EXPECT_EQ(plan.CntBlock(), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".~plan.saving")));
  }
  EXPECT_GT(removedAtTheirNames, 0);
}

// No file of the chart from before a save is lost when a move of its
// taking back fails: each is at its name, or lies where the text names it,
// with its bytes; each file of the chart that is the save's is named; the
// scheduler's file stays.
void ExpectNothingLost(const Files& prmOld, const Files& prmSave, const Files& prmNow,
                       const std::string& prmText) {
  const std::set<std::string> lines = Lines(prmText);
  for (const auto& [name, text] : prmOld) {
    if (prmNow.count(name) != 0 && prmNow.at(name) == text) continue;
    bool said = false;
    for (const std::string& line : lines) {
      const bool names = line.size() > name.size() && line.compare(line.size() - name.size() - 1, std::string::npos, "/" + name) == 0;
      if (names && fs::is_regular_file(line) && ReadAll(line) == text) said = true;
    }
    EXPECT_TRUE(said) << name << " is neither at its name nor where the text says:\n" << prmText;
  }
  for (const auto& [name, text] : prmNow) {
    const bool saves = prmSave.count(name) != 0 && prmSave.at(name) == text &&
                       (prmOld.count(name) == 0 || prmOld.at(name) != text);
    if (saves) {
      EXPECT_EQ(lines.count(name), 1u) << name << " is the save's and not named:\n" << prmText;
    }
  }
}

// Each move of a recovery's taking back failing in turn (an input/output
// error), after a save cut amid its moves and a companion file written
// since: nothing is lost, and the next opening goes on where it stopped.
TEST_F(ChartSaveCrash, AMoveOfTheTakingBackThatFailsLosesNoFile) {
  const Files cutSave = WholeSave();
  const Files oldPlan = OldPlan();
  int failures = 0;
  for (const int cut : {2, 6, 10}) {
    for (int fail = 0;; ++fail) {
      SCOPED_TRACE("cut before move " + std::to_string(cut) + ", move " + std::to_string(fail) +
                   " of the recovery fails");
      const fs::path place = folder / ("c" + std::to_string(cut) + "_" + std::to_string(fail));
      WriteOldPlan(place);
      ASSERT_EQ(SaveInChild(place, -1, false, cut), kKilled);
      Put(place / "plan.L09", kSchedulersLinks);  // the save cannot be completed
      int moves = 0;
      bool failed = false;
      moveError = [&](const char*, const char*) {
        if (moves++ != fail) return 0;
        failed = true;
        return EIO;
      };
      std::string notice;
      {
        QGSGanttData plan;
        ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
        notice = plan.GetRecoveryNotice();
      }
      moveError = nullptr;
      if (!failed) break;
      ++failures;
      Files now = ChartFiles(place);
      EXPECT_EQ(now["plan.L09"], kSchedulersLinks);
      ExpectNothingLost(oldPlan, cutSave, now, notice);
      // The next opening: still nothing lost, and nothing left hidden that
      // it could act on.
      QGSGanttData again;
      ASSERT_EQ(again.Load((place / "plan.gna").c_str()), 1);
      now = ChartFiles(place);
      EXPECT_EQ(now["plan.L09"], kSchedulersLinks);
      ExpectNothingLost(oldPlan, cutSave, now, notice + "\n" + again.GetRecoveryNotice());
    }
  }
  EXPECT_GT(failures, 10);
}

// A save whose own placing move fails (an input/output error) and then a
// move of its taking back too, each in turn: the save fails, no file of
// the chart from before it is lost, and the failure names each file of the
// chart that is now the save's and where each missing one lies.
TEST_F(ChartSaveCrash, ASaveWhoseTakingBackFailsLosesNoFileAndSaysWhatChanged) {
  const Files saveSet = WholeSave();
  const Files oldPlan = OldPlan();
  int changedCharts = 0;
  for (const int placing : {3, 10}) {
    for (int fail = 0;; ++fail) {
      SCOPED_TRACE("placing move " + std::to_string(placing) + " fails, then move " +
                   std::to_string(fail) + " after it");
      const fs::path place = folder / ("p" + std::to_string(placing) + "_" + std::to_string(fail));
      WriteOldPlan(place);
      QGSGanttData demo;
      ASSERT_EQ(demo.Load((folder / "demo" / "demo.gna").c_str()), 1);
      // The first move after the journal's own is the first placing move.
      int moves = -1;
      bool failed = false;
      moveError = [&](const char*, const char* prmTo) {
        if (moves < 0) {
          if (std::strcmp(prmTo, "journal") == 0) moves = 0;
          return 0;
        }
        const int move = moves++;
        if (move == placing) return EIO;
        if (move != placing + 1 + fail) return 0;
        failed = true;
        return EIO;
      };
      EXPECT_EQ(demo.SaveAs((place / "plan.gna").c_str()), 0);
      moveError = nullptr;
      if (!failed) break;
      const std::string failure = demo.GetSaveFailure();
      EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
      const Files now = ChartFiles(place);
      ExpectNothingLost(oldPlan, saveSet, now, failure);
      bool changed = false;
      for (const auto& [name, text] : oldPlan) changed |= now.count(name) == 0 || now.at(name) != text;
      for (const auto& [name, text] : now) changed |= oldPlan.count(name) == 0;
      EXPECT_EQ(demo.SaveChangedChart(), changed) << failure;
      changedCharts += changed ? 1 : 0;
    }
  }
  EXPECT_GT(changedCharts, 0);
}

// A record whose name holds a link (to a copy of the record), a folder or
// a named pipe is no record a save wrote: after a save cut amid its moves,
// nothing of the chart or of the save's folder changes, and the folder is
// named with what the chart may hold.
TEST_F(ChartSaveCrash, ARecordThatIsNoFileChangesNothing) {
  CopyDemo();
  enum class Kind { kLink, kFolder, kPipe };
  int n = 0;
  for (Kind kind : {Kind::kLink, Kind::kFolder, Kind::kPipe}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const fs::path place = folder / ("case" + std::to_string(n++));
    WriteOldPlan(place);
    ASSERT_EQ(SaveInChild(place, -1, false, 4), kKilled);
    const fs::path hidden = place / ".~plan.saving";
    fs::rename(hidden / "journal", hidden / "record");
    if (kind == Kind::kLink) fs::create_symlink("record", hidden / "journal");
    if (kind == Kind::kFolder) fs::create_directory(hidden / "journal");
    if (kind == Kind::kPipe) {
      ASSERT_EQ(mkfifo((hidden / "journal").c_str(), 0600), 0);
    }
    const Files chart = ChartFiles(place);
    const Files saved = Tree(hidden);
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_EQ(ChartFiles(place), chart);
    EXPECT_EQ(Tree(hidden), saved);
    EXPECT_NE(plan.GetRecoveryNotice().find(hidden.string()), std::string::npos);
    EXPECT_NE(plan.GetRecoveryNotice().find("may hold some of that save's files"), std::string::npos)
        << plan.GetRecoveryNotice();
  }
}

// A recovery whose moves the folder refuses (permission denied) stops at
// once: its record stays as it was, the notice says that the chart's folder
// cannot be written, and the next opening that can write completes the save.
TEST_F(ChartSaveCrash, ARecoveryThatCannotWriteKeepsTheRecord) {
  const Files newPlan = WholeSave();
  for (const int refused : {0, 1}) {
    SCOPED_TRACE("move " + std::to_string(refused) + " refused");
    const fs::path place = folder / ("place" + std::to_string(refused));
    WriteOldPlan(place);
    ASSERT_EQ(SaveInChild(place, -1, false, 4), kKilled);
    const fs::path hidden = place / ".~plan.saving";
    const Files chart = ChartFiles(place);
    const std::string journal = Read((hidden / "journal").string());
    int moves = 0;
    moveError = [&](const char*, const char*) { return moves++ >= refused ? EACCES : 0; };
    {
      QGSGanttData plan;
      ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
      EXPECT_NE(plan.GetRecoveryNotice().find("cannot be written"), std::string::npos)
          << plan.GetRecoveryNotice();
    }
    moveError = nullptr;
    if (refused == 0) {
      EXPECT_EQ(ChartFiles(place), chart);
    }
    EXPECT_EQ(Read((hidden / "journal").string()), journal);
    EXPECT_FALSE(fs::exists(hidden / "undo"));
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_EQ(plan.GetRecoveryNotice(), "");
    EXPECT_EQ(ChartFiles(place), newPlan);
    EXPECT_FALSE(fs::exists(fs::symlink_status(hidden)));
  }
}

// The chart's folder read-only for real (a read-only mount where a mount
// namespace can be made, else the folder's mode): a save cut after its
// journal, and one cut before it, are left exactly as they are, said as a
// folder that cannot be written; once the folder can be written, the next
// opening completes the first and clears the second.
TEST_F(ChartSaveCrash, AReadOnlyFolderIsLeftAsItIsUntilItCanBeWritten) {
  const Files newPlan = WholeSave();
  const fs::path place = folder / "place", early = folder / "early";
  WriteOldPlan(place);
  ASSERT_EQ(SaveInChild(place, -1, false, 4), kKilled);
  WriteOldPlan(early);
  ASSERT_EQ(SaveInChild(early, 3), kKilled);  // before its journal
  ASSERT_TRUE(fs::exists(early / ".~plan.saving"));
  ASSERT_FALSE(fs::exists(early / ".~plan.saving" / "journal"));
  const Files trees[] = {Tree(place), Tree(early)};
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool mounted = files_testing::detail::privateMounts().empty();
    for (const fs::path& where : {place, early}) {
      mounted = mounted && mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    if (!mounted) {
      if (geteuid() == 0) _exit(4);  // root writes into a folder of any mode
      for (const fs::path& where : {place, early}) chmod(where.c_str(), 0555);
    }
    for (const fs::path& where : {place, early}) {
      QGSGanttData plan;
      if (plan.Load((where / "plan.gna").c_str()) != 1) _exit(2);
      if (plan.GetRecoveryNotice().find("folder cannot be written") == std::string::npos) _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (const fs::path& where : {place, early}) chmod(where.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "no read-only mount can be made, and root writes anyway";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not opened, 3: not said";
  EXPECT_EQ(Tree(place), trees[0]);
  EXPECT_EQ(Tree(early), trees[1]);
  for (const fs::path& where : {place, early}) {
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((where / "plan.gna").c_str()), 1);
    EXPECT_EQ(plan.GetRecoveryNotice(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(where / ".~plan.saving")));
  }
  EXPECT_EQ(ChartFiles(place), newPlan);
  EXPECT_EQ(ChartFiles(early), OldPlan());
}

// The scheduler writes a file of the chart just before a checked exchange
// of the recovery and again just after it: its second write stays at the
// name; the first, taken out by the exchange, is kept apart with the save's
// folder, never under the save's own files. In the exchange that completes
// the save, and in the one that puts back an old file.
TEST_F(ChartSaveCrash, TheNewestWriteStaysAtItsName) {
  const Files cutSave = WholeSave();
  for (const bool completing : {true, false}) {
    SCOPED_TRACE(completing ? "completing" : "taking back");
    const fs::path place = folder / (completing ? "completing" : "taking");
    WriteOldPlan(place);
    // Completing: cut before its first move; taking back: cut after it
    // placed plan.V01, then a companion file written.
    ASSERT_EQ(SaveInChild(place, -1, false, completing ? 0 : 3), kKilled);
    if (!completing) Put(place / "plan.L09", kSchedulersLinks);
    const std::string first = "Views\n1.00\nFirst write\n0 0\n", second = "Views\n1.00\nSecond write\n0 0\n";
    int writes = 0;
    beforeMove = [&](const char* prmFrom, const char* prmTo, unsigned prmFlags) {
      if (writes == 0 && prmFlags == RENAME_EXCHANGE && std::strcmp(prmTo, "plan.V01") == 0 &&
          std::strcmp(prmFrom, "plan.V01") == 0) {
        ++writes;
        Put(place / "scheduler.tmp", first);
        fs::rename(place / "scheduler.tmp", place / "plan.V01");
      }
    };
    afterMove = [&](const char*, const char* prmTo, unsigned prmFlags) {
      if (writes == 1 && prmFlags == RENAME_EXCHANGE && std::strcmp(prmTo, "plan.V01") == 0) {
        ++writes;
        Put(place / "scheduler.tmp", second);
        fs::rename(place / "scheduler.tmp", place / "plan.V01");
      }
    };
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    beforeMove = nullptr;
    afterMove = nullptr;
    ASSERT_EQ(writes, 2);
    EXPECT_EQ(Read((place / "plan.V01").string()), second);
    const fs::path kept = place / "plan.interrupted-save";
    EXPECT_EQ(Read((kept / "written-since" / "plan.V01").string()), first);
    EXPECT_NE(Read((kept / "plan.V01").string()), first);
    EXPECT_NE(plan.GetRecoveryNotice().find(kept.string()), std::string::npos) << plan.GetRecoveryNotice();
    // The save's own plan.V01 was written over: said, and not claimed kept.
    EXPECT_NE(plan.GetRecoveryNotice().find("written over since"), std::string::npos) << plan.GetRecoveryNotice();
    EXPECT_EQ(plan.GetRecoveryNotice().find("All of that save's files"), std::string::npos);
  }
}

// A save of the chart onto itself: a file written by the scheduler at the
// moment the save gives the old files their second names stops the save
// before anything is placed; the file stays as written, and the failure
// names it.
TEST_F(ChartSaveCrash, AWriteAtTheSecondNamesStopsASaveOntoItself) {
  for (const bool renamedOver : {true, false}) {
    SCOPED_TRACE(renamedOver ? "renamed over" : "in place");
    const fs::path place = folder / (renamedOver ? "renamed" : "inplace");
    WriteOldPlan(place);
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    const std::string written = "Views\n1.00\nWritten at the second names\n0 0\n";
    bool fired = false;
    beforeLink = [&](const char* prmName) {
      if (fired || std::strcmp(prmName, "plan.V01") != 0) return;
      fired = true;
      if (renamedOver) {
        Put(place / "scheduler.tmp", written);
        fs::rename(place / "scheduler.tmp", place / "plan.V01");
      } else {
        Put(place / "plan.V01", written);
      }
    };
    EXPECT_EQ(plan.SaveAs((place / "plan.gna").c_str()), 0);
    beforeLink = nullptr;
    ASSERT_TRUE(fired);
    Files expected = OldPlan();
    expected["plan.V01"] = written;
    EXPECT_EQ(ChartFiles(place), expected);
    EXPECT_NE(plan.GetSaveFailure().find("plan.V01"), std::string::npos) << plan.GetSaveFailure();
    EXPECT_FALSE(plan.SaveChangedChart());
    EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".~plan.saving")));
  }
}

// Another process's save holds the folder's lock: an opening waits for it
// once, reads the chart as it stands and says so; a save into the folder
// waits once and fails, saying why; nothing changes. Once the other save
// ends, the next opening completes the cut save.
TEST_F(ChartSaveCrash, AnotherSaveUnderWayIsWaitedForOnceAndSaid) {
  const Files newPlan = WholeSave();
  const fs::path place = folder / "place";
  WriteOldPlan(place);
  ASSERT_EQ(SaveInChild(place, -1, true), kKilled);
  Put(place / "src.gna", kOldMain);
  auto holder = std::make_unique<qglocktest::FolderLockHolder>(place.string());
  ASSERT_TRUE(holder->Holding());
  const Files chart = ChartFiles(place);
  const Files hidden = Tree(place / ".~plan.saving");
  {
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_NE(plan.GetRecoveryNotice().find("under way"), std::string::npos) << plan.GetRecoveryNotice();
    QGSGanttData source;
    ASSERT_EQ(source.Load((place / "src.gna").c_str()), 1);
    EXPECT_EQ(source.SaveAs((place / "plan.gna").c_str()), 0);
    EXPECT_NE(source.GetSaveFailure().find("under way"), std::string::npos) << source.GetSaveFailure();
  }
  EXPECT_EQ(ChartFiles(place), chart);
  EXPECT_EQ(Tree(place / ".~plan.saving"), hidden);
  holder.reset();  // the other save ends
  fs::remove(place / "src.gna");
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
  EXPECT_EQ(plan.GetRecoveryNotice(), "");
  EXPECT_EQ(ChartFiles(place), newPlan);
}

// Long names. A chart whose hidden folder's name would be too long for the
// folder has none: it opens without a word. One whose kept folder's name
// would be too long gets a shorter one, named in the notice; the next
// opening says nothing, and a save onto the name goes on.
TEST_F(ChartSaveCrash, NamesTooLongForTheSavesFolders) {
  CopyDemo();
  const size_t limit = static_cast<size_t>(pathconf(folder.c_str(), _PC_NAME_MAX));
  {
    const std::string name(limit - 7, 'n');  // the main file fits, ".~NAME.saving" does not
    const fs::path main = folder / (name + ".gna");
    Put(main, kOldMain);
    QGSGanttData plan;
    ASSERT_EQ(plan.Load(main.c_str()), 1);
    EXPECT_EQ(plan.GetRecoveryNotice(), "");
  }
  const std::string name(limit - 15, 'k');  // ".~NAME.saving" fits, "NAME.interrupted-save" does not
  const fs::path place = folder / "long";
  fs::create_directories(place);
  Put(place / (name + ".gna"), kOldMain);
  Put(place / (name + ".V01"), kOldView);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QGSGanttData demo;
    if (demo.Load((folder / "demo" / "demo.gna").c_str()) != 1) _exit(2);
    stopAfterJournal = true;
    demo.SaveAs((place / (name + ".gna")).c_str());
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), kKilled);
  Put(place / (name + ".V01"), "Views\n1.00\nWritten since\n0 0\n");
  {
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / (name + ".gna")).c_str()), 1);
    const std::string kept = name.substr(0, limit - std::strlen("~1.interrupted-save")) + "~1.interrupted-save";
    EXPECT_NE(plan.GetRecoveryNotice().find((place / kept).string()), std::string::npos)
        << plan.GetRecoveryNotice();
    EXPECT_TRUE(fs::is_directory(place / kept));
  }
  QGSGanttData plan;
  ASSERT_EQ(plan.Load((place / (name + ".gna")).c_str()), 1);
  EXPECT_EQ(plan.GetRecoveryNotice(), "");
  EXPECT_EQ(plan.SaveAs((place / (name + ".gna")).c_str()), 1) << plan.GetSaveFailure();
}


// What stands at the hidden folder's name and is no folder (a file, a
// link) is named as a file in the way of a save, and left as it is.
TEST_F(ChartSaveCrash, AFileInTheWayOfTheSavesFolderIsNamedAsSuch) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    const fs::path place = folder / (link ? "link" : "file");
    WriteOldPlan(place);
    const fs::path hidden = place / ".~plan.saving";
    if (link) fs::create_symlink("plan.notes", hidden);
    else Put(hidden, "someone's file\n");
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_NE(plan.GetRecoveryNotice().find("A file that is no folder stands where a save"),
              std::string::npos)
        << plan.GetRecoveryNotice();
    EXPECT_NE(plan.GetRecoveryNotice().find(hidden.string()), std::string::npos);
    Files now = ChartFiles(place);
    now.erase(".~plan.saving");
    EXPECT_EQ(now, OldPlan());
    EXPECT_EQ(link ? fs::read_symlink(hidden).string() : Read(hidden.string()),
              link ? "plan.notes" : "someone's file\n");
  }
}

}  // namespace
