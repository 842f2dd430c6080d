// The program over bad input: run headless with the scripted companion
// library and no daemon flag, each broken chart gives its one box (the
// companion library's log records it), never the developer's contract box,
// and the run ends by itself with the exit code that says whether a chart
// was opened.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The boxes of the log, one line each.
std::vector<std::string> Boxes(const std::string& log) {
  std::vector<std::string> boxes;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("HMessageBox(", 0) == 0) boxes.push_back(line);
  return boxes;
}

struct BadRun {
  const char* name;
  std::string chart;     // the text of bad.gna ("" with noFile: no file)
  bool noFile;
  int exitCode;
  const char* box;       // a piece of the one box shown
  const char* summary;   // the start of the summary line
  const char* folder = nullptr;  // a folder made beside the chart under this name
  // What stands at the chart's path instead of the file (with noFile).
  enum { kFile, kFolder, kPipe, kLoop } path = kFile;
  std::string open = "bad.gna";  // the name on the command line
  // The log-on words on the command line ("@" stands for the run's folder);
  // none: the chart is shown without a database.
  std::string logOn = "/user:planner /login:planner";
};

std::string DemoWith(int line, const std::string& text) {
  std::istringstream in(ReadAll(fs::path(SKEDRA_DEMO_DIR) / "demo.gna"));
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n == line) {
      if (text != "-") out += text + "\n";
    } else {
      out += l + "\n";
    }
  }
  return out;
}

std::string Demo() { return DemoWith(0, ""); }

std::vector<BadRun> BadRuns() {
  const char* kWarned = "parts of its files could not be read: do you want to see the warnings?";
  const char* kOpened = "skedra: opened bad.gna";
  const char* kNone = "skedra: no chart opened";
  std::string binary(3000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919 + 13) % 256);
  return {
      {"ReversedFilter", DemoWith(8, "2024.03.01 00:00"), false, 0, kWarned, kOpened},
      {"EqualFilter", DemoWith(8, "2024.03.04 00:00"), false, 0, kWarned, kOpened},
      {"FilterWithoutEnd", DemoWith(8, "-"), false, 0, kWarned, kOpened},
      {"LineOver1023Bytes", DemoWith(12, std::string(1500, 'x')), false, 0, kWarned, kOpened},
      {"DateBefore1986", DemoWith(16, "1985.03.09 00:00"), false, 0, kWarned, kOpened},
      {"DateIn2099", DemoWith(16, "2099.03.09 00:00"), false, 0, kWarned, kOpened},
      // Found by the window fuzz target: a block without an identifier
      // reached the window's contract checks.
      {"BlockIdentifierZero", DemoWith(14, "0"), false, 0, kWarned, kOpened},
      {"Empty", "", false, 1, "Error: the file is empty", kNone},
      {"Binary", binary, false, 1, "holds a NUL byte: the file is no chart text", kNone},
      {"Truncated", DemoWith(5, "-").substr(0, 60), false, 1,
       "Error: the file ends inside its header, at line", kNone},
      {"Missing", "", true, 1, "bad.gna\\n\\nThe file cannot be opened: No such file or directory.",
       kNone},
      // Cut short inside a date, the file keeps what it holds and says so.
      {"CutInsideADate", Demo().substr(0, Demo().size() - 9), false, 0, kWarned, kOpened},
      {"BlockEndsBeforeItBegins", DemoWith(16, "2024.03.11 00:00"), false, 0, kWarned, kOpened},
      {"BlockIdentifierBeyond32Bits", DemoWith(14, "4294967304"), false, 0, kWarned, kOpened},
      {"ChartCodeBeyond32Bits", DemoWith(3, "4 4294967304 1"), false, 0, kWarned, kOpened},
      {"CompanionFolder", Demo(), false, 0, kWarned, kOpened, "bad.V07"},
      // A path that is there but is no chart file gets its own words; a
      // pipe is never opened (it would wait for a writer).
      {"PathIsAFolder", "", true, 1, "The path names a folder, not a chart file", kNone, nullptr,
       BadRun::kFolder},
      {"PathIsAPipe", "", true, 1, "The path names no regular file", kNone, nullptr,
       BadRun::kPipe},
      {"PathIsAFolderInFrench", "", true, 1,
       "Le chemin désigne un dossier, pas un fichier de graphique.", kNone, nullptr,
       BadRun::kFolder, "bad.gna", "/user:planner /login:planner /Language:FRA"},
      {"PathIsAFolderInGerman", "", true, 1,
       "Der Pfad bezeichnet einen Ordner, keine Diagrammdatei.", kNone, nullptr, BadRun::kFolder,
       "bad.gna", "/user:planner /login:planner /Language:DEU"},
      {"PathIsAPipeInGerman", "", true, 1, "Der Pfad bezeichnet keine gewöhnliche Datei", kNone,
       nullptr, BadRun::kPipe, "bad.gna", "/user:planner /login:planner /Language:DEU"},
      {"PathTooLong", "", true, 1, "The path is too long: 1504 characters, at most 1023", kNone,
       nullptr, BadRun::kFile, std::string(1500, 'x') + ".gna"},
      // A name in the path over the system's limit names that limit; a device
      // is no chart; a loop of links is said with the system's reason.
      {"NameTooLong", "", true, 1,
       "A name in the path is too long (File name too long): 304 characters, at most 255.", kNone,
       nullptr, BadRun::kFile, std::string(300, 'x') + ".gna"},
      {"PathIsTheZeroDevice", "", true, 1, "/dev/zero\\n\\nThe path names no regular file", kNone,
       nullptr, BadRun::kFile, "/dev/zero"},
      {"PathIsTheNullDevice", "", true, 1, "/dev/null\\n\\nThe path names no regular file", kNone,
       nullptr, BadRun::kFile, "/dev/null"},
      {"PathIsALoopOfLinks", "", true, 1,
       "bad.gna\\n\\nThe file cannot be opened: Too many levels of symbolic links.", kNone, nullptr,
       BadRun::kLoop},
      {"PathTooLongInFrench", "", true, 1, "Le chemin est trop long : 1504 caractères, au plus 1023",
       kNone, nullptr, BadRun::kFile, std::string(1500, 'x') + ".gna",
       "/user:planner /login:planner /Language:FRA"},
      // A database that cannot be used is said once, naming it and what is
      // lost; the chart opens all the same.
      {"NoSuchDatabaseFile", Demo(), false, 0,
       "The database /typo/plant.db cannot be used: there is no such file.\\nThe chart is "
       "shown from its files only: blocks cannot be moved and their details cannot be looked up.",
       kOpened, nullptr, BadRun::kFile, "bad.gna",
       "/dsn:/typo/plant.db /user:planner /login:planner"},
      {"NoSuchDatabaseFileInFrench", Demo(), false, 0,
       "La base de données /typo/plant.db ne peut pas être utilisée : ce fichier n'existe pas.",
       kOpened, nullptr, BadRun::kFile, "bad.gna",
       "/dsn:/typo/plant.db /user:planner /login:planner /Language:FRA"},
      {"DatabaseIsAFolder", Demo(), false, 0,
       "The database @/charts cannot be used: it is a folder, not a database file.", kOpened,
       nullptr, BadRun::kFile, "bad.gna", "/dsn:@/charts /user:planner /login:planner"},
      {"ServerWithoutPassword", Demo(), false, 0,
       "The database host=db.plant dbname=plant cannot be used: no password was given for the "
       "server.",
       kOpened, nullptr, BadRun::kFile, "bad.gna",
       "\"/dsn:host=db.plant dbname=plant\" /user:planner /login:planner"},
      {"NoUser", Demo(), false, 0,
       "The database @/charts/demo.gna cannot be used: no user was given at log-on.", kOpened,
       nullptr, BadRun::kFile, "bad.gna", "/dsn:@/charts/demo.gna /login:planner"},
      {"LogOnRefused", Demo(), false, 0,
       "The database @/charts/demo.gna cannot be used: the log-on was refused (SQL-01578: not a usable "
       "database file: @/charts/demo.gna: file is not a database).",
       kOpened, nullptr, BadRun::kFile, "bad.gna",
       "/dsn:@/charts/demo.gna /user:planner /login:planner"},
  };
}

// A companion folder of its own for each run, with a script that lets the
// planner in and offers English and French; removed after the run.
template <typename Run>
class CompanionFolderRun : public ::testing::TestWithParam<Run> {
 protected:
  void MakeFolder(const std::string& prefix) {
    folder = fs::temp_directory_path() /
             (prefix + std::to_string(getpid()) + "_" + this->GetParam().name);
    qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
    std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList "
                                        "English|ENU|Français|FRA|Deutsch|DEU\n";
  }
  void TearDown() override {
    fs::remove_all(folder);
    unsetenv("GANTTFILEPATH");
  }
  fs::path folder;
};

class ProgramOverBadInput : public CompanionFolderRun<BadRun> {
 protected:
  void SetUp() override { MakeFolder("skedra_bad_"); }
  // The text with each "@" replaced by the run's folder.
  std::string WithFolder(std::string text) const {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
      text.replace(at, 1, folder.string());
      at += folder.string().size() - 1;
    }
    return text;
  }
};

TEST_P(ProgramOverBadInput, OneClearBoxAndACleanEnd) {
  const BadRun& c = GetParam();
  if (!c.noFile) std::ofstream(folder / "charts" / "bad.gna", std::ios::binary) << c.chart;
  if (c.folder != nullptr) fs::create_directory(folder / "charts" / c.folder);
  if (c.path == BadRun::kFolder) fs::create_directory(folder / "charts" / c.open);
  if (c.path == BadRun::kPipe) {
    ASSERT_EQ(mkfifo((folder / "charts" / c.open).c_str(), 0600), 0);
  }
  if (c.path == BadRun::kLoop) {
    fs::create_symlink("loop.gna", folder / "charts" / c.open);
    fs::create_symlink(c.open, folder / "charts" / "loop.gna");
  }
  const std::string command =
      "cd " + folder.string() +
      " && env -u DISPLAY -u WAYLAND_DISPLAY -u HDAEMON QT_QPA_PLATFORM=offscreen "
      "SKEDRA_QUIT_AFTER_OPEN=1 ZELVOLOGFILES=" + folder.string() + " timeout 60 " SKEDRA_EXE
      " " + WithFolder(c.logOn) + " /Open:" + c.open + " >" +
      (folder / "out").string() + " 2>" + (folder / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  const std::string out = ReadAll(folder / "out");
  const std::string err = ReadAll(folder / "err");
  // The summary is the last line (a log-on says on its own lines before).
  EXPECT_TRUE(out.rfind(c.summary, 0) == 0 ||
              out.find(std::string("\n") + c.summary) != std::string::npos)
      << out;
  // Never the developer's box, in any form.
  EXPECT_EQ(err.find("precondition"), std::string::npos) << err;
  EXPECT_EQ(err.find("Abort = abort pgm"), std::string::npos) << err;
  const std::vector<std::string> boxes = Boxes(ReadAll(folder / "log"));
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find(WithFolder(c.box)), std::string::npos) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramOverBadInput, ::testing::ValuesIn(BadRuns()),
                         [](const ::testing::TestParamInfo<BadRun>& info) {
                           return std::string(info.param.name);
                         });

// A plain open writes nothing into the chart's folder: the SQL trace goes to
// the log folder with the other logs.
TEST(ProgramOverAChart, WritesNothingIntoTheChartFolder) {
  const fs::path folder =
      fs::temp_directory_path() / ("skedra_clean_" + std::to_string(getpid()));
  qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
  fs::create_directories(folder / "logs");
  std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  std::ofstream(folder / "empty.db").close();  // a database without tables
  auto listing = [&folder] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "charts"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  const std::string command =
      "cd " + (folder / "charts").string() +
      " && env -u DISPLAY -u WAYLAND_DISPLAY -u HDAEMON QT_QPA_PLATFORM=offscreen "
      "SKEDRA_QUIT_AFTER_OPEN=1 SQLLIBDBG=1 ZELVOLOGFILES=" + (folder / "logs").string() +
      " " SKEDRA_EXE " /dsn:" + (folder / "empty.db").string() +
      " /user:planner /login:planner /Open:demo.gna >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(fs::exists(folder / "logs" / "SqlLayerDBG.txt"));
  fs::remove_all(folder);
  unsetenv("GANTTFILEPATH");
}

// A box answered after its own event loop ran, as a box on a screen runs
// one: pending redraws are drawn while the box is up.
int g_loopBoxes = 0;
int AnswerAfterALoop(const char*, const char*, unsigned) {
  ++g_loopBoxes;
  xvttest::processEvents();
  return IDOK;
}

class ProgramAfterABox : public qgprogtest::Program {
 protected:
  ProgramAfterABox() : Program("boxdraw", AnswerAfterALoop, true) {}
};

// A database without the suite's tables: the failed reads of the edit
// parameters are shown while the window is built.
TEST_F(ProgramAfterABox, TheChartWindowIsDrawnWholeAfterADatabaseErrorBox) {
  std::ofstream(folder / "empty.db").close();
  std::ofstream(folder / "script") << "GetZelvoInfo 1|" << (folder / "empty.db").string()
                                   << "|planner|secret|planner\n"
                                      "GanttAccess 2\nGetLanguageList English|ENU\n";
  QGSDocument* doc = Start({"/Open:demo.gna"});
  ASSERT_NE(doc, nullptr);
  CWindow* window = doc->GetChartWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GT(g_loopBoxes, 0);  // the failed reads were shown while the window was built
  // What the window shows after the box is what it shows when drawn anew.
  const QImage shown = window->GetImage().copy();
  window->Invalidate();
  window->FlushInvalid();
  EXPECT_TRUE(shown == window->GetImage());
  EXPECT_TRUE(qglibtest::Reports().empty()) << qglibtest::Reports().front();
}

// ---- Message files ----

// The texts of a message source, by number.
std::map<long, std::string> SourceTexts(const std::string& language) {
  std::map<long, std::string> texts;
  std::ifstream in(std::string(SKEDRA_MSG_SOURCES) + "/" + language + ".txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    texts[std::stol(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return texts;
}

// Compiles the texts into folder/<name>.msg (version 16).
void CompileTexts(const fs::path& folder, const std::string& name,
                  const std::map<long, std::string>& texts) {
  const fs::path source = folder / (name + ".txt");
  {
    std::ofstream out(source);
    for (const auto& [number, text] : texts) out << number << '\t' << text << '\n';
  }
  const std::string command = std::string(MSGC_PATH) + " compile " + source.string() + " " +
                              (folder / (name + ".msg")).string() + " 16";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
}

// The French texts with every other one left out.
std::map<long, std::string> HalfTheFrenchTexts() {
  std::map<long, std::string> texts;
  bool keep = false;
  for (const auto& [number, text] : SourceTexts("FRA"))
    if ((keep = !keep)) texts[number] = text;
  // The box that says so is among the texts lacking: it comes from English.
  texts.erase(550480);
  return texts;
}

// A title of the demo chart's kinds (main-step object, resource lines, the
// scheduled schedule) with each name from the first of the texts that has it.
std::string DemoTitle(const std::vector<std::map<long, std::string>>& sources) {
  auto name = [&sources](long number) {
    for (const auto& texts : sources) {
      auto found = texts.find(number);
      if (found != texts.end()) return found->second;
    }
    return std::string();
  };
  return "demo.gna : " + name(550272) + " / " + name(550298) + " (" + name(550300) + ")";
}

struct MessageFileRun {
  const char* name;
  // Makes the message files and the ini file in the folder; gives the ini
  // file's path.
  std::function<fs::path(const fs::path&)> make;
  const char* language;  // the /Language: option ("" none)
  int exitCode;
  std::string box;    // the one box, a piece naming the file (path below the folder)
  std::string title;  // "" when no chart is opened
};

fs::path WriteIni(const fs::path& folder, const std::string& french) {
  const fs::path ini = folder / "texts" / "phrasebin.ini";
  std::ofstream(ini) << "[Language Files]\nENU=ENU.msg\n"
                     << (french.empty() ? "" : "FRA=" + french + "\n")
                     << "\n[Language Fonts]\nENU=DejaVu Sans\nFRA=DejaVu Sans\n";
  return ini;
}

std::vector<MessageFileRun> MessageFileRuns() {
  const auto english = SourceTexts("ENU");
  const auto french = SourceTexts("FRA");
  const std::string englishTitle = DemoTitle({english});
  auto cutShort = [](const fs::path& file) {
    std::ifstream in(std::string(SKEDRA_MSG_INI).substr(0, std::string(SKEDRA_MSG_INI).rfind('/')) +
                         "/" + file.filename().string(),
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut inside the head of the record that holds the middle of the file,
    // whatever the texts' lengths: never where a record ends.
    auto be32 = [&bytes](size_t i) {
      return (size_t(static_cast<unsigned char>(bytes[i])) << 24) |
             (size_t(static_cast<unsigned char>(bytes[i + 1])) << 16) |
             (size_t(static_cast<unsigned char>(bytes[i + 2])) << 8) |
             size_t(static_cast<unsigned char>(bytes[i + 3]));
    };
    size_t at = 4;
    while (at + 8 <= bytes.size() && at + 8 + be32(at + 4) <= bytes.size() / 2)
      at += 8 + be32(at + 4);
    std::ofstream(file, std::ios::binary) << bytes.substr(0, at + 6);
  };
  auto withEnglish = [english](const fs::path& folder) {
    CompileTexts(folder / "texts", "ENU", english);
  };
  std::vector<MessageFileRun> runs = {
      {"FrenchLackingHalfItsTexts",
       [withEnglish](const fs::path& folder) {
         withEnglish(folder);
         CompileTexts(folder / "texts", "FRA", HalfTheFrenchTexts());
         return WriteIni(folder, "FRA.msg");
       },
       "FRA", 0, "texts/FRA.msg lacks", DemoTitle({HalfTheFrenchTexts(), english})},
      {"EnglishLackingTextsOutsideTheTitle",
       [english](const fs::path& folder) {
         auto texts = english;
         texts.erase(550013);
         texts.erase(550014);
         CompileTexts(folder / "texts", "ENU", texts);
         return WriteIni(folder, "");
       },
       "", 0, "texts/ENU.msg lacks 2 of the program's texts: they are left empty.", englishTitle},
      {"FrenchDamaged",
       [withEnglish, cutShort](const fs::path& folder) {
         withEnglish(folder);
         cutShort(folder / "texts" / "FRA.msg");
         return WriteIni(folder, "FRA.msg");
       },
       "FRA", 0,
       "texts/FRA.msg is damaged and cannot be used: the program goes on in English.",
       englishTitle},
      {"EnglishDamaged",
       [cutShort](const fs::path& folder) {
         cutShort(folder / "texts" / "ENU.msg");
         return WriteIni(folder, "");
       },
       "", 2, "texts/ENU.msg is damaged (it is cut short). The program ends.", ""},
      {"EnglishMissing", [](const fs::path& folder) { return WriteIni(folder, ""); }, "", 2,
       "texts/ENU.msg does not exist. The program ends.", ""},
      {"IniBinary",
       [withEnglish](const fs::path& folder) {
         withEnglish(folder);
         const fs::path ini = folder / "texts" / "phrasebin.ini";
         std::ofstream(ini, std::ios::binary) << std::string("[Language Files]\0ENU=ENU.msg\n", 29);
         return ini;
       },
       "", 2, "texts/phrasebin.ini is no text file", ""},
      {"IniFolder",
       [withEnglish](const fs::path& folder) {
         withEnglish(folder);
         fs::create_directories(folder / "texts" / "phrasebin.ini");
         return folder / "texts" / "phrasebin.ini";
       },
       "", 2, "texts/phrasebin.ini is a folder", ""},
      {"IniPipe",
       [withEnglish](const fs::path& folder) {
         withEnglish(folder);
         mkfifo((folder / "texts" / "phrasebin.ini").c_str(), 0600);
         return folder / "texts" / "phrasebin.ini";
       },
       "", 2, "texts/phrasebin.ini is a named pipe", ""},
  };
  // A folder, a pipe or a device in place of a file opened by name ends the
  // program as a missing English file does, and is never waited on nor read.
  const struct {
    const char* name;
    const char* file;  // below the folder
    const char* what;  // "folder", "pipe" or a device to link to
    const char* words;
  } inPlace[] = {
      {"EnglishFolder", "texts/ENU.msg", "folder", "texts/ENU.msg is a folder. The program ends."},
      {"EnglishPipe", "texts/ENU.msg", "pipe", "texts/ENU.msg is a named pipe. The program ends."},
      {"EnglishZeroDevice", "texts/ENU.msg", "/dev/zero",
       "texts/ENU.msg is a device. The program ends."},
      {"EnglishNullDevice", "texts/ENU.msg", "/dev/null",
       "texts/ENU.msg is a device. The program ends."},
      {"IniZeroDevice", "texts/phrasebin.ini", "/dev/zero", "texts/phrasebin.ini is a device"},
      {"IniNullDevice", "texts/phrasebin.ini", "/dev/null", "texts/phrasebin.ini is a device"},
  };
  for (const auto& p : inPlace) {
    const std::string file = p.file, what = p.what;
    runs.push_back({p.name,
                    [file, what](const fs::path& folder) {
                      const fs::path ini = WriteIni(folder, "");
                      const fs::path at = folder / file;
                      fs::remove(at);
                      if (what == "folder") fs::create_directories(at);
                      else if (what == "pipe") mkfifo(at.c_str(), 0600);
                      else fs::create_symlink(what, at);
                      return ini;
                    },
                    "", 2, p.words, ""});
  }
  // Unreadable files are read all the same by the super-user.
  if (geteuid() != 0)
    runs.push_back({"IniUnreadable",
                    [withEnglish](const fs::path& folder) {
                      withEnglish(folder);
                      const fs::path ini = WriteIni(folder, "");
                      chmod(ini.c_str(), 0);
                      return ini;
                    },
                    "", 2, "texts/phrasebin.ini cannot be read", ""});
  return runs;
}

class ProgramOverBadMessageFiles : public CompanionFolderRun<MessageFileRun> {
 protected:
  void SetUp() override {
    MakeFolder("skedra_badmsg_");
    fs::create_directories(folder / "texts");
  }
};

// Each message file that cannot be used whole is said in one box naming it
// (a box of the companion library, or one printed on standard error while
// no window runs), never a box per text nor the developer's contract box;
// the chart opens titled with the texts that could be read, or the program
// ends with 2 when there are no texts at all.
TEST_P(ProgramOverBadMessageFiles, OneBoxNamingTheFile) {
  const MessageFileRun& c = GetParam();
  const fs::path ini = c.make(folder);
  const std::string language = *c.language != '\0' ? std::string(" /Language:") + c.language : "";
  const std::string command =
      "cd " + folder.string() +
      " && env -u DISPLAY -u WAYLAND_DISPLAY -u HDAEMON QT_QPA_PLATFORM=offscreen "
      "SKEDRA_QUIT_AFTER_OPEN=1 MSGLIBINI=" + ini.string() + " ZELVOLOGFILES=" + folder.string() +
      " timeout 60 " SKEDRA_EXE " /user:planner /login:planner" + language + " /Open:demo.gna >" +
      (folder / "out").string() + " 2>" + (folder / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  const std::string out = ReadAll(folder / "out");
  const std::string err = ReadAll(folder / "err");
  for (const char* developer : {"Assertion failed", "SYS ERR", "stop program execution",
                                "precondition", "Abort = abort pgm"})
    EXPECT_EQ(err.find(developer), std::string::npos) << err;
  std::vector<std::string> boxes = Boxes(ReadAll(folder / "log"));
  std::istringstream printed(err);
  for (std::string line; std::getline(printed, line);)
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') boxes.push_back(line);
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes) << err;
  EXPECT_NE(boxes[0].find((folder / c.box).string()), std::string::npos) << boxes[0];
  if (c.title.empty()) {
    EXPECT_EQ(out, "");
  } else {
    EXPECT_EQ(out.rfind("skedra: opened " + c.title + ": 1 window(s)", 0), 0u) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramOverBadMessageFiles, ::testing::ValuesIn(MessageFileRuns()),
                         [](const ::testing::TestParamInfo<MessageFileRun>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
