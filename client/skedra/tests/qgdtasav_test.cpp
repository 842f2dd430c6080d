// A chart's set of files across a save that the process does not survive:
// a child process saves a chart over another one and ends at one of the
// save's changes to the folder, as a kill would end it (no clean-up, no
// destructors); the next opening or save of that name must find one whole
// version, old or new, and no file of the save left behind. Every change
// is tried in turn.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qgdta.h"
#include "qgdtasav.h"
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
// A file system that cannot exchange two files, nor rename without
// replacing.
bool noExchange = false;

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
  return real(prmFromDir, prmFrom, prmToDir, prmTo, prmFlags);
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
  // In a child process: the demo chart saved as plan.gna of the folder,
  // ending at the change crashAt. The child's exit status.
  int SaveInChild(const fs::path& prmFolder, int prmCrashAt, bool prmAfterJournal = false) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      QGSGanttData demo;
      if (demo.Load((folder / "demo" / "demo.gna").c_str()) != 1) _exit(2);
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
  CopyDemo();
  // The new set, as a save that is not cut short writes it.
  WriteOldPlan(folder / "reference");
  ASSERT_EQ(SaveInChild(folder / "reference", -1), 0);
  const Files newPlan = ChartFiles(folder / "reference");
  const Files oldPlan = OldPlan();
  ASSERT_NE(newPlan, oldPlan);
  ASSERT_EQ(newPlan.count("plan.V07"), 0u);  // the old chart's own views go

  // What comes after the cut: the chart opened, or saved again.
  enum class Next { kOpen, kSave };
  for (Next next : {Next::kOpen, Next::kSave}) {
    int olds = 0, news = 0;
    bool finished = false;
    for (int at = 0; !finished && at < 200; ++at) {
      SCOPED_TRACE("cut at change " + std::to_string(at) +
                   (next == Next::kOpen ? ", then opened" : ", then saved"));
      const fs::path place = folder / ("cut" + std::to_string(at));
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
// files when it was cut short are removed when the chart is opened; hidden
// files of other names stay.
TEST_F(ChartSaveCrash, LeftoverTemporaryFilesGoWhenTheChartIsOpened) {
  WriteOldPlan(folder);
  const char* leftovers[] = {".~plan.gna.Ab12Cd", ".~plan.V01.x9Y8z7", ".~plan.sch.QQQQQQ"};
  const char* kept[] = {".~planb.gna.Ab12Cd", ".~plan.x.gna.Ab12Cd", ".~plan.gna.Ab12", ".plan.gna"};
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
  CopyDemo();
  WriteOldPlan(folder / "reference");
  ASSERT_EQ(SaveInChild(folder / "reference", -1), 0);
  const Files cutSave = ChartFiles(folder / "reference");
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
    // The save's own files went; the stranger's stay, in the folder.
    EXPECT_FALSE(fs::exists(hidden / "plan.gna"));
    EXPECT_FALSE(fs::exists(hidden / "journal.part"));
    EXPECT_FALSE(fs::exists(hidden / "old"));
    if (c.pipe != nullptr) {
      EXPECT_TRUE(fs::is_fifo(hidden / c.pipe));
    }
    if (c.stranger != nullptr) {
      EXPECT_EQ(Read((hidden / c.stranger).string()), "someone's notes\n");
    }
  }
}

// A journal of the kind without identities (kind and name only) that an
// earlier version left is still completed when the files it found are in
// place, their second names in "old/" being the very files; a file
// replaced since keeps the chart as it is and the save aside.
TEST_F(ChartSaveCrash, AJournalOfNamesOnlyIsCompletedOnlyOverTheFilesItFound) {
  const std::string newMain = kHead + "0\n2\nL2\nLine two\n1\n9002\nB2\n2024.05.06 08:00\n2024.05.06 10:00\n";
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "main file replaced since" : "nothing changed");
    const fs::path place = folder / (replaced ? "replaced" : "unchanged");
    fs::create_directories(place);
    Put(place / "plan.gna", kOldMain);
    Put(place / "plan.V07", kOldView);
    const fs::path hidden = place / ".~plan.saving";
    fs::create_directories(hidden / "old");
    Put(hidden / "plan.gna", newMain);
    ASSERT_EQ(link((place / "plan.gna").c_str(), (hidden / "old" / "plan.gna").c_str()), 0);
    ASSERT_EQ(link((place / "plan.V07").c_str(), (hidden / "old" / "plan.V07").c_str()), 0);
    Put(hidden / "journal", std::string("skedra save 1\n*plan.gna") + '\0' + "-plan.V07" + '\0');
    if (replaced) {
      Put(place / "scheduler.tmp", kOldMain);
      fs::rename(place / "scheduler.tmp", place / "plan.gna");
    }
    QGSGanttData plan;
    ASSERT_EQ(plan.Load((place / "plan.gna").c_str()), 1);
    EXPECT_FALSE(fs::exists(hidden));
    if (replaced) {
      EXPECT_EQ(ChartFiles(place), (Files{{"plan.gna", kOldMain}, {"plan.V07", kOldView}}));
      EXPECT_EQ(Read((place / "plan.interrupted-save" / "plan.gna").string()), newMain);
      EXPECT_NE(plan.GetRecoveryNotice().find("plan.interrupted-save"), std::string::npos);
    } else {
      EXPECT_EQ(ChartFiles(place), (Files{{"plan.gna", newMain}}));
      EXPECT_FALSE(fs::exists(place / "plan.interrupted-save"));
      EXPECT_EQ(plan.GetRecoveryNotice(), "");
    }
  }
}

}  // namespace
