// The companion library binding, driven against the scripted library (which
// logs every call it receives) and against stubs that lack entry points.
#include "qglibdll.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/within.h"
#include "hvlib.h"

// ---- The viewer's text fetcher, as the boxes see it ----
// One buffer shared by every fetch, as the real fetcher has; an empty text
// raises the fetcher's error box, as the real fetcher does.
namespace {
// Holds the text of the latest fetch, and every fetch overwrites it, so a pointer from an earlier
// fetch is only good until the next one.
std::string g_fetchBuffer;
// The word returned for the error number. SetUp resets it to "Error" before each test, and one
// test empties it to make the fetcher raise its own box.
const char* g_errorWord = "Error";
}  // namespace

// Maps the few message numbers the tests use to fixed texts. Every other number gives an empty
// text.
const char* QGSFormsLibraryGetString(int32_t number) {
  switch (number) {
    case QGS_MSG_ERROR: g_fetchBuffer = g_errorWord; break;
    case QGS_MSG_WARNING: g_fetchBuffer = "Warning"; break;
    case 550260: g_fetchBuffer = "Do you want to delete the links?"; break;
    case 550003: g_fetchBuffer = "Directory not found."; break;
    default: g_fetchBuffer.clear(); break;
  }
  // An empty result, from an unknown number or an emptied error word, opens an error box through a
  // fresh binding object before returning. A box that fetches its caption word here can therefore
  // lead to another box.
  if (g_fetchBuffer.empty()) QGSFormsLibrary().ErrorBox("Error", "NULL STRING");
  return g_fetchBuffer.c_str();
}

namespace {

// Every failed check reported through the fatal hook, in order. Tests compare its exact contents,
// so it is cleared before each one.
std::vector<std::string> g_checks;

// Formats the report with printf rules into a 512-byte buffer, where vsnprintf cuts longer texts,
// and records it instead of ending the program.
void recordCheck(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_checks.push_back(text);
}

// Gives each test a private temporary directory holding the script the scripted library reads and
// the log it writes. It points the binding at them through environment variables before any Load.
class FormsLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "formsXXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and the
    // result is then copied into dir_.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    script_ = dir_ + "/script.txt";
    log_ = dir_ + "/calls.log";
    setenv("SKEDRA_COMPANION_SCRIPT", script_.c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", log_.c_str(), 1);
    // The build supplies COMPANION_LIBRARY. The variable overrides where Load looks, and the
    // own-directory test removes it to see the default path.
    setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
    // The previous hook is kept so TearDown can put it back. Until then, checks raised in a test
    // land in g_checks.
    previousHook_ = hvfatalhook;
    hvfatalhook = recordCheck;
    g_checks.clear();
    // Restored because one test empties the word, and the fetcher is shared by every test.
    g_errorWord = "Error";
  }
  void TearDown() override {
    // Unloads only when loaded, because Unload on an unloaded binding fails its own precondition
    // and would add a check after the test is over.
    if (QGSFormsLibrary::IsLoaded()) QGSFormsLibrary::Unload();
    hvfatalhook = previousHook_;
    // The files go first because rmdir refuses a directory that is not empty.
    std::remove(script_.c_str());
    std::remove(log_.c_str());
    rmdir(dir_.c_str());
  }

  // Writes the script and loads the scripted library, which reads it.
  void LoadWith(const std::string& script) {
    // The temporary stream is flushed and closed at the end of the statement, so the script is
    // complete on disk before Load makes the library read it. The old log is removed so Calls sees
    // only this load.
    std::ofstream(script_, std::ios::binary) << script;
    std::remove(log_.c_str());
    // On failure the path the binding tried is printed.
    ASSERT_NE(nullptr, QGSFormsLibrary::Load(0)) << QGSFormsLibrary::LibraryPath();
  }

  // The calls the library received since it was loaded.
  std::vector<std::string> Calls() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Drops the handover line the library logs on loading, leaving only the calls the test itself
    // made. rfind at position 0 is a prefix test.
    if (!lines.empty() && lines.front().rfind("SetApplicationHandle(", 0) == 0)
      lines.erase(lines.begin());
    return lines;
  }

  std::string dir_, script_, log_;
  HVReportHook previousHook_ = nullptr;
};

// ---- Loading ----

TEST_F(FormsLibrary, LoadHandsOverTheWindowOnceAndUnloadForgetsTheLibrary) {
  // An empty script: every entry point gives its default answer.
  std::ofstream(script_) << "";
  void* handle = QGSFormsLibrary::Load(4242);
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(1, QGSFormsLibrary::IsLoaded());
  // A second Load fails its check and neither reloads nor hands over again.
  EXPECT_EQ(handle, QGSFormsLibrary::Load(99));
  EXPECT_EQ(std::vector<std::string>{"precondition=> g_library == nullptr"}, g_checks);
  std::ifstream in(log_);
  std::string first, second;
  std::getline(in, first);
  EXPECT_EQ("SetApplicationHandle(4242)", first);
  // A single logged line shows that 99 never reached the library.
  EXPECT_FALSE(std::getline(in, second));

  QGSFormsLibrary::Unload();
  EXPECT_EQ(0, QGSFormsLibrary::IsLoaded());
  // The second Unload fails its precondition, which makes the second recorded check.
  QGSFormsLibrary::Unload();
  EXPECT_EQ(2u, g_checks.size());
  EXPECT_EQ("precondition=> g_library != nullptr", g_checks.back());
}

TEST_F(FormsLibrary, LoadsLibskedraFromTheProgramsOwnDirectory) {
  unsetenv("SKEDRA_COMPANION_LIB");
  char program[4096] = {};
  // readlink writes no terminator, hence the zeroed buffer and the size less one.
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
  std::string directory(program);
  // Erasing after the last slash keeps the slash, so the library name is simply appended.
  directory.erase(directory.rfind('/') + 1);
  EXPECT_EQ(directory + "libskedra.so", QGSFormsLibrary::LibraryPath());
  // The access answer of 2 shows the library found at that path is the scripted one.
  std::ofstream(script_) << "GanttAccess 2\n";
  ASSERT_NE(nullptr, QGSFormsLibrary::Load());
  EXPECT_EQ(2, QGSFormsLibrary().GanttAccess("u", "l"));
}

// A library lacking either the box or the access entry point counts as not loaded, as does a path
// that does not exist. None of these raises a failed check.
TEST_F(FormsLibrary, ALibraryWithoutTheVitalEntryPointsCountsAsNotLoaded) {
  struct Case {
    const char* file;
    bool loads;
  } cases[] = {
      {STUB_LIBRARY, true},
      {STUB_WITHOUT_BOX_LIBRARY, false},
      {STUB_WITHOUT_ACCESS_LIBRARY, false},
      {"/nonexistent/libskedra.so", false},
  };
  for (const Case& c : cases) {
    setenv("SKEDRA_COMPANION_LIB", c.file, 1);
    EXPECT_EQ(c.loads, QGSFormsLibrary::Load() != nullptr) << c.file;
    EXPECT_EQ(c.loads ? 1 : 0, QGSFormsLibrary::IsLoaded()) << c.file;
    // Unloading between cases keeps the next Load from failing its not-loaded precondition.
    if (QGSFormsLibrary::IsLoaded()) QGSFormsLibrary::Unload();
  }
  EXPECT_TRUE(g_checks.empty());
}

// A named pipe, a device or a folder named as the library is not loaded,
// is said in its own words, and nothing waits: each case runs in a child
// under a time limit.
TEST_F(FormsLibrary, ALibraryFileThatIsNoRegularFileIsSaidAndNotLoaded) {
  char pattern[] = "/tmp/qglibdll.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string dir = pattern, file = dir + "/libskedra.so", err = dir + "/err";
  // Each kind makes a non-regular file at a path and carries the words the binding should print
  // for it.
  const auto& kinds = files_testing::kNotRegular;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    ASSERT_EQ(0, kind.make(file.c_str()));
    setenv("SKEDRA_COMPANION_LIB", file.c_str(), 1);
    // The lambda runs in a child under a limit of 10, so the stderr redirect stays in the child. A
    // Load that blocked on a pipe or device would break the limit rather than hang the run.
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      if (std::freopen(err.c_str(), "w", stderr) == nullptr) return false;
      return QGSFormsLibrary::Load() == nullptr && QGSFormsLibrary::IsLoaded() == 0;
    }));
    std::ifstream in(err);
    std::string said;
    std::getline(in, said);
    // Only the first line of the child's error output is compared.
    EXPECT_EQ("skedra: the companion library " + file + " cannot be loaded (" + kind.words + ")",
              said);
    std::remove(err.c_str());
    std::remove(file.c_str());
  }
  rmdir(dir.c_str());
  EXPECT_TRUE(g_checks.empty());
}

// With nothing loaded, each of the four calls fails one check and returns 0 or false.
// GetDBLanguage leaves the caller's buffer as it was.
TEST_F(FormsLibrary, CallsWhileNotLoadedFailTheirCheckAndChangeNothing) {
  QGSFormsLibrary forms;
  char code[QGS_DB_LANGUAGE_SIZE] = "DEU";
  forms.GetDBLanguage("u", code);
  EXPECT_EQ(0, forms.GanttAccess("u", "l"));
  EXPECT_FALSE(forms.YesNoBox("", "Question?"));
  EXPECT_EQ(0, forms.PBShow("Loading", 0));
  EXPECT_STREQ("DEU", code);
  EXPECT_EQ(4u, g_checks.size());
}

// ---- Argument order and results ----

TEST_F(FormsLibrary, ArgumentsReachTheLibraryInOrderAndAnswersComeBack) {
  // Each script line names an entry point followed by |-separated fields. For entry points with a
  // result, the first field is that result and the rest are the values written back in argument
  // order; GetDBLanguage has only the code.
  LoadWith("GetZelvoInfo 1|db|planner|pw2|login2\n"
           "AskSave 1|/charts/new.gna|New title\n"
           "ShowSchSettings 1|11|12|13|14\n"
           "SSShow 1|0|1|1\n"
           "GetDBLanguage FRA\n"
           "AskFile 1|/charts/a.gna\n"
           "ShowCompSettings 1|8|2|1\n");
  QGSFormsLibrary forms;
  char dsn[QGS_LOGIN_WORD_SIZE] = "", user[QGS_LOGIN_WORD_SIZE] = "planner";
  char password[QGS_LOGIN_WORD_SIZE] = "", login[QGS_LOGIN_WORD_SIZE] = "";
  // The user buffer goes in as "planner" and comes back the same.
  EXPECT_EQ(1, forms.GetZelvoInfo(dsn, user, password, login));
  EXPECT_STREQ("db", dsn);
  EXPECT_STREQ("planner", user);
  EXPECT_STREQ("pw2", password);
  EXPECT_STREQ("login2", login);

  char path[QGS_PATH_SIZE] = "/charts/old.gna", title[QGS_PATH_SIZE] = "Old title";
  EXPECT_EQ(1, forms.AskSave(path, title, "Save As"));
  EXPECT_STREQ("/charts/new.gna", path);
  EXPECT_STREQ("New title", title);

  int types = 1, bits = 2, kind = 3, options = 4;
  EXPECT_EQ(1, forms.ShowSchSettings(&types, &bits, &kind, &options, nullptr, nullptr));
  EXPECT_EQ((std::vector<int>{11, 12, 13, 14}), (std::vector<int>{types, bits, kind, options}));

  // SSCreate has no script line. Its handle is read back from the object and passed to SSShow, so
  // the expected log is built from it instead of a fixed number.
  intptr_t form = forms.SSCreate();
  int o1 = 1, o2 = 1, o3 = 0;
  EXPECT_EQ(1, forms.SSShow(form, &o1, &o2, &o3));
  EXPECT_EQ((std::vector<int>{0, 1, 1}), (std::vector<int>{o1, o2, o3}));

  char code[QGS_DB_LANGUAGE_SIZE] = "";
  forms.GetDBLanguage("planner", code);
  EXPECT_STREQ("FRA", code);

  char file[QGS_PATH_SIZE] = "";
  EXPECT_EQ(1, forms.AskFile(file, "Open", nullptr));
  EXPECT_STREQ("/charts/a.gna", file);

  int dateMode = 1, compareKind = 0, compareOptions = 0;
  EXPECT_EQ(1, forms.ShowCompSettings(&dateMode, &compareKind, &compareOptions, nullptr, nullptr));
  EXPECT_EQ((std::vector<int>{8, 2, 1}), (std::vector<int>{dateMode, compareKind, compareOptions}));

  std::string f = std::to_string(form);
  // Each logged line shows the arguments as passed, then after the arrow the result and the values
  // written back. The password is logged as ***.
  EXPECT_EQ((std::vector<std::string>{
                "GetZelvoInfo(\"\", \"planner\", \"\", \"\") -> 1, \"db\", \"planner\", ***, \"login2\"",
                "AskSave(\"/charts/old.gna\", \"Old title\", \"Save As\") -> 1, \"/charts/new.gna\", "
                "\"New title\"",
                "ShowSchSettings(1, 2, 3, 4, 0, 0) -> 1, 11, 12, 13, 14",
                "SSCreate() -> " + f,
                "SSShow(" + f + ", 1, 1, 0) -> 1, 0, 1, 1",
                "GetDBLanguage(\"planner\") -> \"FRA\"",
                "AskFile(\"\", \"Open\", 0) -> 1, \"/charts/a.gna\"",
                "ShowCompSettings(1, 0, 0, 0, 0) -> 1, 8, 2, 1",
            }),
            Calls());
  EXPECT_TRUE(g_checks.empty());
}

// Context for ShowFinder in the missing-entry test. It must stay 0 there, showing the callback
// never ran.
int g_found = 0;
// Counts each search through its context pointer and reports found only for "MO-7". The two int
// arguments are ignored.
int findBlock(const char* text, int, int, void* controller) {
  ++*static_cast<int*>(controller);
  return std::strcmp(text, "MO-7") == 0 ? 1 : 0;
}

TEST_F(FormsLibrary, FindCallBackSaysWhetherABlockWasFound) {
  // The script lists two searches of three fields each. The log shows each as an indented find
  // line carrying the callback's answer, after ShowFinder's own line.
  LoadWith("ShowFinder MO-9|1|1|MO-7|-1|0\n");
  int searches = 0;
  QGSFormsLibrary().ShowFinder(findBlock, &searches);
  EXPECT_EQ(2, searches);
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("  find(\"MO-9\", 1, 1) -> 0", calls[1]);
  EXPECT_EQ("  find(\"MO-7\", -1, 0) -> 1", calls[2]);
}

// ---- Missing entry points ----

TEST_F(FormsLibrary, MissingEntryPointsAnswerZeroAndLeaveEveryBufferAlone) {
  // The stub loads but lacks these entry points. Each call below returns 0 or nothing and leaves
  // every buffer and out-value untouched.
  setenv("SKEDRA_COMPANION_LIB", STUB_LIBRARY, 1);
  ASSERT_NE(nullptr, QGSFormsLibrary::Load());
  QGSFormsLibrary forms;
  char dsn[QGS_LOGIN_WORD_SIZE] = "d", user[QGS_LOGIN_WORD_SIZE] = "u";
  char password[QGS_LOGIN_WORD_SIZE] = "p", login[QGS_LOGIN_WORD_SIZE] = "l";
  EXPECT_EQ(0, forms.GetZelvoInfo(dsn, user, password, login));
  EXPECT_EQ("d u p l", std::string(dsn) + " " + user + " " + password + " " + login);
  char code[QGS_DB_LANGUAGE_SIZE] = "DEU";
  forms.GetDBLanguage("u", code);
  EXPECT_STREQ("DEU", code);
  char path[QGS_PATH_SIZE] = "/a.gna", description[QGS_PATH_SIZE] = "A";
  EXPECT_EQ(0, forms.AskFile(path, "Open", nullptr));
  EXPECT_EQ(0, forms.AskSave(path, description, "Save"));
  EXPECT_STREQ("/a.gna", path);
  EXPECT_STREQ("A", description);
  int a = 1, b = 2, c = 3, d = 4;
  EXPECT_EQ(0, forms.ShowCompSettings(&a, &b, &c, nullptr, nullptr));
  EXPECT_EQ(0, forms.ShowSchSettings(&a, &b, &c, &d, nullptr, nullptr));
  EXPECT_EQ(0, forms.SSShow(5, &a, &b, &c));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), (std::vector<int>{a, b, c, d}));
  intptr_t detail = 42;
  forms.GetMOInfo(1, &detail);
  forms.GetLVLWorkTeamInfo(1, &detail);
  EXPECT_EQ(42, detail);
  char language[QGS_LANGUAGE_SIZE] = "FRA", names[QGS_LANGUAGE_SIZE] = "n", codes[QGS_LANGUAGE_SIZE] = "c";
  forms.GetZelvoLanguage(language);
  forms.GetLanguageList(names, codes);
  EXPECT_EQ("FRA n c", std::string(language) + " " + names + " " + codes);
  EXPECT_EQ(0, forms.SSCreate());
  EXPECT_EQ(0, forms.SELCreate("t", "c"));
  EXPECT_EQ(0, forms.SELAddString("x", 1));
  EXPECT_EQ(0, forms.SELShow());
  EXPECT_EQ(0, forms.SetLanguage("FRA"));
  EXPECT_EQ(0, forms.SetZelvoLanguage("FRA"));
  EXPECT_EQ(0, forms.CloseForm(1));
  forms.ShowAboutBox();
  forms.ConnectToOLEServer();
  forms.ShowFinder(findBlock, &g_found);
  EXPECT_EQ(0, g_found);
  // A load polls Cancel to its end: the missing entry never cancels.
  EXPECT_EQ(7, forms.PBShow("Loading", 0));
  int polls = 0;
  while (polls < 100 && forms.PBIsCancelled() == 0) ++polls;
  EXPECT_EQ(100, polls);
  forms.PBHide();
  // None of these counts as a failed check: the binding is loaded, only entry points are absent.
  EXPECT_TRUE(g_checks.empty());
}

// ---- Boxes ----

TEST_F(FormsLibrary, EachBoxHasItsStyleAndReadsItsAnswer) {
  enum Kind { INFO, ERROR_BOX, WARNING, YESNO, OKCANCEL };
  struct Case {
    Kind kind;
    const char* answer;  // scripted answer, or nullptr for the default
    const char* style;
    int result;          // YesNo and OkCancel: 1 for true
  } cases[] = {
      {INFO, nullptr, "0x2040", 1},    {ERROR_BOX, nullptr, "0x2010", 1},
      {WARNING, nullptr, "0x2030", 1}, {YESNO, "Yes", "0x2024", 1},
      {YESNO, "No", "0x2024", 0},      {YESNO, "0", "0x2024", 0},
      {YESNO, "OK", "0x2024", 0},      {OKCANCEL, "OK", "0x2021", 1},
      {OKCANCEL, "Cancel", "0x2021", 0}, {OKCANCEL, "0", "0x2021", 0},
      {OKCANCEL, "Yes", "0x2021", 0},  {INFO, "2", "0x2040", 2},
  };
  for (const Case& c : cases) {
    // Without a script line the box gets its default answer. YesNo is true only for "Yes" and
    // OkCancel only for "OK"; any other word, including "0" or the other box's word, gives false.
    // InfoBox returns the scripted number unchanged.
    LoadWith(c.answer ? std::string("HMessageBox ") + c.answer + "\n" : "");
    QGSFormsLibrary forms;
    int result = 0;
    switch (c.kind) {
      case INFO: result = forms.InfoBox("Caption", "Text"); break;
      case ERROR_BOX: result = forms.ErrorBox("Caption", "Text"); break;
      case WARNING: result = forms.WarningBox("Caption", "Text"); break;
      case YESNO: result = forms.YesNoBox("Caption", "Text"); break;
      case OKCANCEL: result = forms.OkCancelBox("Caption", "Text"); break;
    }
    EXPECT_EQ(c.result, result) << c.style << " " << (c.answer ? c.answer : "");
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    // The box text comes before the caption and the style comes last, so the style is looked for
    // directly before the result arrow.
    EXPECT_NE(std::string::npos, calls[0].find(std::string("\"Text\", ")));
    EXPECT_NE(std::string::npos, calls[0].find(std::string(", ") + c.style + ") -> ")) << calls[0];
    // Unloading per case keeps the next LoadWith from failing Load's precondition.
    QGSFormsLibrary::Unload();
  }
}

TEST_F(FormsLibrary, ErrorAndWarningCaptionsStartWithTheirWord) {
  // The expected caption for this title is "Error : " plus the title, cut to 1023 characters in
  // all.
  std::string longTitle(3000, 't');
  struct Case {
    bool warning;
    const char* title;
    const char* text;
    std::string caption;
  } cases[] = {
      {false, "Invalid access.", "No access.", "Error : Invalid access."},
      {true, "Invalid access.", "No access.", "Warning : Invalid access."},
      {false, "", "Text", "Error"},
      {false, nullptr, "Text", "Error"},
      {true, "", "Text", "Warning"},
      {false, longTitle.c_str(), "Text", ("Error : " + longTitle).substr(0, 1023)},
  };
  for (const Case& c : cases) {
    LoadWith("");
    QGSFormsLibrary forms;
    if (c.warning)
      forms.WarningBox(c.title, c.text);
    else
      forms.ErrorBox(c.title, c.text);
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(1u, calls.size());
    // An empty or null title gives the word alone as the caption, with no separator.
    EXPECT_EQ("HMessageBox(0, \"" + std::string(c.text) + "\", \"" + c.caption + "\", " +
                  (c.warning ? "0x2030" : "0x2010") + ") -> 1",
              calls[0]);
    QGSFormsLibrary::Unload();
  }
}

// Title and text come from the fetcher's single buffer, which the caption fetch overwrites. The
// log shows each box still carrying the texts fetched before that.
TEST_F(FormsLibrary, TitleAndTextFromTheFetchersBufferSurviveTheCaptionFetch) {
  LoadWith("");
  QGSFormsLibrary forms;
  forms.ErrorBox(QGSFormsLibraryGetString(550003), "Invalid path");
  forms.WarningBox("", QGSFormsLibraryGetString(550260));
  EXPECT_EQ((std::vector<std::string>{
                "HMessageBox(0, \"Invalid path\", \"Error : Directory not found.\", 0x2010) -> 1",
                "HMessageBox(0, \"Do you want to delete the links?\", \"Warning\", 0x2030) -> 1"}),
            Calls());
}

TEST_F(FormsLibrary, AnEmptyCaptionWordGivesTheTitleAloneAndNoSecondBox) {
  // The fetcher raises its own error box for the empty word; that box would
  // fetch the same empty word again.
  g_errorWord = "";
  // The log holds only the two boxes: the caption is the title alone, an empty title gives an
  // empty caption, and no box for the empty word appears.
  LoadWith("");
  QGSFormsLibrary forms;
  forms.ErrorBox("Invalid access.", "No access.");
  forms.ErrorBox("", "No title.");
  EXPECT_EQ((std::vector<std::string>{
                "HMessageBox(0, \"No access.\", \"Invalid access.\", 0x2010) -> 1",
                "HMessageBox(0, \"No title.\", \"\", 0x2010) -> 1"}),
            Calls());
}

TEST_F(FormsLibrary, TheReplayQuestionEndsWhateverTheLibraryAnswers) {
  // Yes/No, then on No an OK/Cancel whose Cancel asks again.
  auto offer = [](int limit) {
    QGSFormsLibrary forms;
    int rounds = 0;
    while (rounds < limit) {
      ++rounds;
      if (forms.YesNoBox("", "Keep the changes?\n")) break;
      if (forms.OkCancelBox("", "All previous modifications will be lost.\n")) break;
    }
    return rounds;
  };
  // No and Cancel end round one, then No and OK end round two: 2.
  LoadWith("HMessageBox No\nHMessageBox Cancel\nHMessageBox No\nHMessageBox OK\n");
  EXPECT_EQ(2, offer(50));
  QGSFormsLibrary::Unload();
  // Without more lines the boxes get their cautious answers, No and Cancel,
  // which keep the changes and ask again: only the caller's limit ends it.
  LoadWith("HMessageBox No\nHMessageBox Cancel\n");
  // Only round one uses the script, so the count equals the limit passed.
  EXPECT_EQ(50, offer(50));
}

// ---- Handles ----

TEST_F(FormsLibrary, ProgressBarCallsUseTheBarTheObjectShowed) {
  // With this script the first poll answers 0 and the second answers 1.
  LoadWith("PBIsCancelled 2\n");
  QGSFormsLibrary load;
  // The handle comes from the library. GetProgressBarHandle keeps it until PBHide sets it back to
  // 0, and every call in between passes it first.
  intptr_t bar = load.PBShow("Loading chart", 0);
  EXPECT_NE(0, bar);
  EXPECT_EQ(bar, load.GetProgressBarHandle());
  load.PBSetText("Loading views...");
  load.PBSetProgression(60);
  EXPECT_EQ(0, load.PBIsCancelled());
  EXPECT_EQ(1, load.PBIsCancelled());
  load.PBHide();
  EXPECT_EQ(0, load.GetProgressBarHandle());
  std::string b = std::to_string(bar);
  EXPECT_EQ((std::vector<std::string>{"PBShow(\"Loading chart\", 0) -> " + b,
                                      "PBSetText(" + b + ", \"Loading views...\")",
                                      "PBSetProgression(" + b + ", 60)",
                                      "PBIsCancelled(" + b + ") -> 0",
                                      "PBIsCancelled(" + b + ") -> 1", "PBHide(" + b + ")"}),
            Calls());
}

TEST_F(FormsLibrary, AProgressBarIsClosedWhenItsOwnerLeavesEarly) {
  LoadWith("");
  intptr_t bar = 0;
  // An object leaving scope with its bar still shown hides it, here while the exception unwinds. A
  // bar already hidden is not hidden again, and an object that showed nothing makes no call: four
  // lines in all.
  try {
    QGSFormsLibrary analysis;
    bar = analysis.PBShow("Analysis", 5);
    throw std::runtime_error("left early");
  } catch (const std::runtime_error&) {
  }
  {
    QGSFormsLibrary closed;  // a bar closed in time is not closed twice
    closed.PBShow("Loading", 0);
    closed.PBHide();
  }
  { QGSFormsLibrary none; }
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("PBHide(" + std::to_string(bar) + ")", calls[1]);
  // The last line is the explicit PBHide, and the text "unknown" appears nowhere in it.
  EXPECT_EQ(0u, calls[3].find("PBHide("));
  EXPECT_EQ(std::string::npos, calls[3].find("unknown"));
}

TEST_F(FormsLibrary, SelectionListReturnsTheChoiceAndForgetsItsHandle) {
  // SELShow is scripted to answer 12102, the value of the second string added.
  LoadWith("SELShow 12102\n");
  QGSFormsLibrary forms;
  intptr_t list = forms.SELCreate("Views", "Choose a view");
  EXPECT_EQ(list, forms.GetSelectionListHandle());
  EXPECT_EQ(1, forms.SELAddString("View 1", 12101));
  EXPECT_EQ(1, forms.SELAddString("View 2", 12102));
  // Showing ends the list: its handle goes back to 0. The late add therefore reaches the library
  // with handle 0 and answers 0, and the second show answers 0.
  EXPECT_EQ(12102, forms.SELShow());
  EXPECT_EQ(0, forms.GetSelectionListHandle());
  EXPECT_EQ(0, forms.SELAddString("late", 1));
  EXPECT_EQ(0, forms.SELShow());  // nothing chosen: 0
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(6u, calls.size());
  EXPECT_EQ("SELShow(" + std::to_string(list) + ", 0) -> 1, 12102", calls[3]);
  EXPECT_EQ("SELAddString(0, \"late\", 1) -> 0", calls[4]);
}

// ---- Window arrangement ----

std::vector<int> columnSizes(const std::vector<QGSWindowRect>& rects) {
  // Counts runs of rectangles sharing a left edge, so it assumes they come column by column. A new
  // left edge starts a new count.
  std::vector<int> sizes;
  int left = -1;
  for (const QGSWindowRect& r : rects) {
    if (sizes.empty() || r.left != left) sizes.push_back(0);
    left = r.left;
    ++sizes.back();
  }
  return sizes;
}

// The product is taken in long long so width times height cannot overflow int.
long long area(const QGSWindowRect& r) {
  return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

// Comparisons are strict, so rectangles that only share an edge do not overlap.
bool overlap(const QGSWindowRect& a, const QGSWindowRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// For counts 0 to 10, both clients and modes 0 to 2: mode 0 gives the grid listed, mode 1 one
// window per column, mode 2 one column of all. Rectangles stay inside the client, are not empty,
// never overlap, and their areas sum to the client's, so they tile it without gaps.
TEST(ArrangeWindows, TilesTheClientAreaInEveryMode) {
  struct Case {
    int count;
    std::vector<int> grid;  // windows per column in mode 0
  } cases[] = {
      {0, {}},        {1, {1}},          {2, {1, 1}},          {3, {1, 1, 1}},
      {4, {2, 2}},    {5, {2, 3}},       {6, {2, 2, 2}},       {7, {2, 2, 3}},
      {8, {2, 2, 2, 2}}, {9, {3, 3, 3}}, {10, {3, 3, 4}},
  };
  // The second client is offset and measures 1001 by 757, so every split leaves a remainder the
  // tiling must still absorb.
  const QGSWindowRect clients[] = {{0, 0, 840, 720}, {10, 20, 1011, 777}};
  for (const QGSWindowRect& client : clients) {
    for (const Case& c : cases) {
      for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " mode " + std::to_string(mode) +
                     " client right " + std::to_string(client.right));
        std::vector<QGSWindowRect> rects =
            QGSFormsLibrary::ArrangeWindowRects(client, c.count, mode);
        ASSERT_EQ(static_cast<size_t>(c.count), rects.size());
        // Zero windows give an empty list and nothing more to check.
        if (c.count == 0) continue;
        std::vector<int> expected = mode == 0   ? c.grid
                                    : mode == 1 ? std::vector<int>(c.count, 1)
                                                : std::vector<int>{c.count};
        EXPECT_EQ(expected, columnSizes(rects));
        long long covered = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
          const QGSWindowRect& r = rects[i];
          EXPECT_GE(r.left, client.left);
          EXPECT_GE(r.top, client.top);
          EXPECT_LE(r.right, client.right);
          EXPECT_LE(r.bottom, client.bottom);
          EXPECT_LT(r.left, r.right);
          EXPECT_LT(r.top, r.bottom);
          covered += area(r);
          for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(overlap(r, rects[j])) << i << " " << j;
        }
        EXPECT_EQ(area(client), covered);
      }
    }
  }
}

TEST(ArrangeWindows, ExactPlacesOfOneAndFiveWindows) {
  const QGSWindowRect client{0, 0, 800, 600};
  EXPECT_EQ(std::vector<QGSWindowRect>{client}, QGSFormsLibrary::ArrangeWindowRects(client, 1, 0));
  // Columns of 2 and 3 split the 800 width in half. The 600 height becomes two 300s on the left
  // and three 200s on the right.
  EXPECT_EQ((std::vector<QGSWindowRect>{{0, 0, 400, 300},
                                        {0, 300, 400, 600},
                                        {400, 0, 800, 200},
                                        {400, 200, 800, 400},
                                        {400, 400, 800, 600}}),
            QGSFormsLibrary::ArrangeWindowRects(client, 5, 0));
  // Edges fall at 800/3 = 266 and 1600/3 = 533 rounded down, giving widths of 266, 267 and 267,
  // with the last column ending at 800.
  EXPECT_EQ((std::vector<QGSWindowRect>{{0, 0, 266, 600}, {266, 0, 533, 600}, {533, 0, 800, 600}}),
            QGSFormsLibrary::ArrangeWindowRects(client, 3, 1));
  EXPECT_EQ((std::vector<QGSWindowRect>{{0, 0, 800, 200}, {0, 200, 800, 400}, {0, 400, 800, 600}}),
            QGSFormsLibrary::ArrangeWindowRects(client, 3, 2));
}

TEST(ArrangeWindows, AnUnknownModeFailsItsCheckAndPlacesNothing) {
  std::vector<std::string> checks;
  HVReportHook previous = hvfatalhook;
  // This test has no fixture, so it installs and restores the hook itself.
  g_checks.clear();
  hvfatalhook = recordCheck;
  // Mode 3 is outside 0 to 2. Both calls return an empty list, yet only one check is recorded
  // across the two.
  EXPECT_TRUE(QGSFormsLibrary::ArrangeWindowRects({0, 0, 800, 600}, 4, 3).empty());
  EXPECT_TRUE(QGSFormsLibrary::ArrangeWindowRects({0, 0, 800, 600}, 0, 3).empty());
  hvfatalhook = previous;
  EXPECT_EQ(std::vector<std::string>{"Default assertion failed!"}, g_checks);
}

}  // namespace
