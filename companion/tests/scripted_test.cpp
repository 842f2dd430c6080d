// The scripted companion library, driven directly through its exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/within.h"
#include "skedra_companion.h"

namespace {

class ScriptedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "companionXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    script_ = dir_ + "/script.txt";
    log_ = dir_ + "/calls.log";
    setenv("SKEDRA_COMPANION_SCRIPT", script_.c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", log_.c_str(), 1);
    library_ = dlopen(COMPANION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library_) << dlerror();
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
    std::remove(script_.c_str());
    std::remove(log_.c_str());
    rmdir(dir_.c_str());
  }

  // Writes the script and starts a session with it.
  void Script(const std::string& text) {
    std::ofstream(script_, std::ios::binary) << text;
    std::remove(log_.c_str());
    Get<decltype(::SetApplicationHandle)>("SetApplicationHandle")(0);
  }

  template <class F>
  F* Get(const char* name) {
    void* symbol = dlsym(library_, name);
    EXPECT_NE(nullptr, symbol) << name;
    return reinterpret_cast<F*>(symbol);
  }

  // The log's lines after the session's first.
  std::vector<std::string> Log() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!lines.empty() && lines.front().rfind("SetApplicationHandle", 0) == 0)
      lines.erase(lines.begin());
    return lines;
  }

  std::string dir_, script_, log_;
  void* library_ = nullptr;
};

#define CALL(name) Get<decltype(::name)>(#name)

std::string hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST_F(ScriptedLibrary, ExportsExactlyTheEntryPoints) {
  // Names of its own insides, and of the standard library code it carries,
  // must not be visible to the viewer.
  // (dlsym also searches the libraries it depends on: a name found there is
  // not its own.)
  for (const char* name : {"_ZN12_GLOBAL__N_17sessionEv", "_ZSt19piecewise_construct"}) {
    void* symbol = dlsym(library_, name);
    Dl_info info{};
    if (symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) {
      EXPECT_NE(std::string(COMPANION_LIBRARY), info.dli_fname) << name;
    }
  }
  const char* names[] = {
      "SetApplicationHandle", "GanttAccess", "SetLanguageCallBack", "GetDBLanguage",
      "GetZelvoInfo", "ShowScreen", "ShowFinder", "ShowAboutBox", "AskFile", "AskSave",
      "ShowCompSettings", "ShowSchSettings", "ShowReSynchronizeSettings", "HMessageBox",
      "SSCreate", "SSAddResource", "SSShow", "PBShow", "PBHide", "PBSetProgression",
      "PBSetText", "PBEnableCancel", "PBIsCancelled", "ConnectToOLEServer", "GetMOInfo",
      "GetMOStepInfo", "GetHSTWorkTeamInfo", "GetSCHWorkTeamInfo", "GetLVLWorkTeamInfo",
      "CloseForm", "GetZelvoLanguage", "SetZelvoLanguage", "GetLanguageList", "SetLanguage",
      "SELCreate", "SELAddString", "SELShow"};
  EXPECT_EQ(37u, sizeof names / sizeof names[0]);
  for (const char* name : names) EXPECT_NE(nullptr, dlsym(library_, name)) << name;
}

TEST_F(ScriptedLibrary, AnswersAreQueuedPerEntryAndThenTakeTheirDefault) {
  Script("# access first, then read only\r\n"
         "GanttAccess 2\r\n"
         "\n"
         "   # indented comment\n"
         "HMessageBox No\n"
         "GanttAccess\t1\n"
         "Bogus 3\n"
         "GetDBLanguage FRA");  // no line end at the end of the file
  auto access = CALL(GanttAccess);
  EXPECT_EQ(2, access("u", "l"));
  EXPECT_EQ(1, access("u", "l"));
  EXPECT_EQ(0, access("u", "l"));
  char code[SKEDRA_DB_LANGUAGE_SIZE] = "x";
  CALL(GetDBLanguage)("planner", code);
  EXPECT_STREQ("FRA", code);
  CALL(GetDBLanguage)("planner", code);
  EXPECT_STREQ("", code);
  EXPECT_EQ(SKEDRA_IDNO, CALL(HMessageBox)(0, "t", "c", 0x2024));

  std::ifstream in(log_);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(0u, all.find("SetApplicationHandle(0)\n# script line 7: no entry point answers \"Bogus\"\n"));
  EXPECT_NE(std::string::npos, all.find("GanttAccess(\"u\", \"l\") -> 2\n"));
  EXPECT_NE(std::string::npos, all.find("GetDBLanguage(\"planner\") -> \"FRA\"\n"));
}

TEST_F(ScriptedLibrary, AnUnreadableScriptGivesEveryDefaultAndSaysSo) {
  std::string missing = dir_ + "/missing.txt";
  setenv("SKEDRA_COMPANION_SCRIPT", missing.c_str(), 1);
  CALL(SetApplicationHandle)(7);
  EXPECT_EQ(0, CALL(GanttAccess)("u", "l"));
  std::ifstream in(log_);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ("SetApplicationHandle(7)", first);
  EXPECT_EQ("# script cannot be read: " + missing, second);
}

// The script or the log may be a named pipe, a device that never ends or a
// folder: the script is said in the log and every call takes its default;
// the log is said on standard error and the calls go on. Each case runs in
// a child with a time limit: a wait or an endless read fails the case.
TEST_F(ScriptedLibrary, ScriptAndLogThatAreNoRegularFilesAreSaidAndNothingWaits) {
  const auto& kinds = files_testing::kNotRegular;
  const std::string bad = dir_ + "/bad", err = dir_ + "/err";
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    ASSERT_EQ(0, kind.make(bad.c_str()));
    // The script.
    setenv("SKEDRA_COMPANION_SCRIPT", bad.c_str(), 1);
    std::remove(log_.c_str());
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      CALL(SetApplicationHandle)(7);
      return CALL(GanttAccess)("u", "l") == 0;
    }));
    std::ifstream in(log_);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ("SetApplicationHandle(7)", first);
    EXPECT_EQ("# script cannot be read: " + bad + " (" + kind.words + ")", second);
    // The log, with a script that answers.
    std::ofstream(script_) << "GanttAccess 2\n";
    setenv("SKEDRA_COMPANION_SCRIPT", script_.c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", bad.c_str(), 1);
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      if (std::freopen(err.c_str(), "w", stderr) == nullptr) return false;
      CALL(SetApplicationHandle)(7);
      return CALL(GanttAccess)("u", "l") == 2 && CALL(GanttAccess)("u", "l") == 0;
    }));
    setenv("SKEDRA_COMPANION_LOG", log_.c_str(), 1);
    std::ifstream errIn(err);
    std::stringstream said;
    said << errIn.rdbuf();
    EXPECT_EQ("skedra: the companion library's log " + bad + " cannot be opened (" + kind.words +
                  ")\n",
              said.str());
    std::remove(err.c_str());
    std::remove(bad.c_str());
  }
}

TEST_F(ScriptedLibrary, BrokenAnswerLinesFallBackAndNeverOverrun) {
  static const char kBroken[] =
      "GanttAccess two\nGetZelvoInfo 1\nShowSchSettings 1|x||\nSSShow |||||||\n"
      "ShowFinder a|b\nGetLanguageList onlyname\nHMessageBox\n\x01\xff\0zz\n";
  std::string garbage(kBroken, sizeof kBroken - 1);
  garbage += "AskSave 1|" + std::string(5000, 'q') + "\n";
  Script(garbage);
  EXPECT_EQ(0, CALL(GanttAccess)("u", "l"));
  char words[4][SKEDRA_LOGIN_WORD_SIZE] = {"a", "b", "c", "d"};
  EXPECT_EQ(1, CALL(GetZelvoInfo)(words[0], words[1], words[2], words[3]));
  EXPECT_STREQ("a", words[0]);  // no word given: the buffers stay
  int types = 5, bits = 6, kind = 7, options = 8;
  EXPECT_EQ(1, CALL(ShowSchSettings)(&types, &bits, &kind, &options, nullptr, nullptr));
  EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), (std::vector<int>{types, bits, kind, options}));
  int o1 = 1, o2 = 1, o3 = 0;
  EXPECT_EQ(0, CALL(SSShow)(1, &o1, &o2, &o3));
  CALL(ShowFinder)(nullptr, nullptr);  // fewer than three fields: no search
  char names[SKEDRA_LANGUAGE_SIZE], codes[SKEDRA_LANGUAGE_SIZE];
  CALL(GetLanguageList)(names, codes);
  EXPECT_STREQ("", names);
  EXPECT_EQ(SKEDRA_IDNO, CALL(HMessageBox)(0, "t", "c", 0x2024));
  char path[SKEDRA_PATH_SIZE] = "", description[SKEDRA_PATH_SIZE] = "d";
  EXPECT_EQ(1, CALL(AskSave)(path, description, "Save"));
  EXPECT_EQ(1023u, std::strlen(path));
  EXPECT_STREQ("d", description);
}

TEST_F(ScriptedLibrary, TheTaskWindowHandedOverLaterKeepsTheSession) {
  // The viewer loads the library before its task window exists (handle 0)
  // and hands the window over once it does: the answers go on in order.
  Script("GanttAccess 2\nGanttAccess 1\n");
  EXPECT_EQ(2, CALL(GanttAccess)("u", "l"));
  CALL(SetApplicationHandle)(4660);
  EXPECT_EQ(1, CALL(GanttAccess)("u", "l"));
  EXPECT_EQ((std::vector<std::string>{"GanttAccess(\"u\", \"l\") -> 2",
                                      "SetApplicationHandle(4660) -> window handed over",
                                      "GanttAccess(\"u\", \"l\") -> 1"}),
            Log());
  // Once the session has its window, a hand-over begins a new session.
  CALL(SetApplicationHandle)(4661);
  EXPECT_EQ(2, CALL(GanttAccess)("u", "l"));
}

TEST_F(ScriptedLibrary, ANewSessionForgetsTheOldAnswers) {
  Script("GanttAccess 2\nGanttAccess 2\n");
  EXPECT_EQ(2, CALL(GanttAccess)("u", "l"));
  Script("");
  EXPECT_EQ(0, CALL(GanttAccess)("u", "l"));
}

TEST_F(ScriptedLibrary, BoxAnswersByNameAndWithoutALineTheCautiousOne) {
  // A box the script does not answer gets the answer that throws nothing
  // away: Cancel, No or Abort; OK when OK is its only button.
  struct Case {
    const char* line;
    unsigned style;
    int answer;
  } cases[] = {
      {nullptr, 0x2040, 1},   {nullptr, 0x2010, 1},     {nullptr, 0x2030, 1},
      {nullptr, 0x2021, 2},   {nullptr, 0x2024, 7},     {nullptr, 0x2, 3},
      {nullptr, 0x3, 2},      {nullptr, 0x5, 2},        {"cancel", 0x2021, 2},
      {"OK", 0x2021, 1},      {"No", 0x2024, 7},        {"YES", 0x2024, 6},
      {"Retry", 0x2, 4},      {"Ignore", 0x2, 5},       {"Abort", 0x2, 3},
      {"7", 0x2024, 7},       {"6", 0x2024, 6},         {"maybe", 0x2024, 7},
      {"maybe", 0x2021, 2},
  };
  for (const Case& c : cases) {
    Script(c.line ? std::string("HMessageBox ") + c.line + "\n" : "");
    EXPECT_EQ(c.answer, CALL(HMessageBox)(0, "text", "caption", c.style))
        << (c.line ? c.line : "(none)") << " " << c.style;
  }
  // The log says which answer the box was given without a line.
  struct Logged {
    const char* script;
    unsigned style;
    const char* answer;
  } logged[] = {
      {"", 0x2024, "7"},
      {"", 0x2021, "2"},
      {"", 0x2, "3"},
      {"", 0x2040, "1"},
      {"HMessageBox Yes\n", 0x2024, "6"},
  };
  for (const Logged& l : logged) {
    Script(l.script);
    CALL(HMessageBox)(0, "text", "caption", l.style);
    char style[16];
    std::snprintf(style, sizeof style, "%#x", l.style);
    EXPECT_EQ(std::vector<std::string>{std::string("HMessageBox(0, \"text\", \"caption\", ") +
                                       style + ") -> " + l.answer},
              Log());
  }
}

TEST_F(ScriptedLibrary, FilledBuffersStayWithinTheirSizeAndWholeCharacters) {
  std::string longCode(40, 'C');
  std::string longWord(300, 'w');
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";  // 200 bytes of two-byte characters
  std::string longPath(2000, 'p');
  Script("GetDBLanguage " + longCode + "\nGetZelvoInfo 1|" + longWord + "|" + accents +
         "|pw|" + longWord + "\nAskFile 1|" + longPath + "\nGetZelvoLanguage " + longWord + "\n");

  struct Guarded {
    char bytes[2048 + 16];
    Guarded() { std::memset(bytes, '#', sizeof bytes); bytes[0] = '\0'; }
    bool untouchedFrom(size_t from) const {
      for (size_t i = from; i < sizeof bytes; ++i)
        if (bytes[i] != '#') return false;
      return true;
    }
  };
  Guarded code, dsn, user, password, login, path, language;
  CALL(GetDBLanguage)("u", code.bytes);
  EXPECT_EQ(std::string(26, 'C'), code.bytes);
  EXPECT_TRUE(code.untouchedFrom(SKEDRA_DB_LANGUAGE_SIZE));

  EXPECT_EQ(1, CALL(GetZelvoInfo)(dsn.bytes, user.bytes, password.bytes, login.bytes));
  EXPECT_EQ(std::string(127, 'w'), dsn.bytes);
  EXPECT_TRUE(dsn.untouchedFrom(SKEDRA_LOGIN_WORD_SIZE));
  EXPECT_EQ(accents.substr(0, 126), user.bytes);  // 127 would split a character
  EXPECT_EQ(std::string("pw"), password.bytes);
  EXPECT_TRUE(login.untouchedFrom(SKEDRA_LOGIN_WORD_SIZE));

  EXPECT_EQ(1, CALL(AskFile)(path.bytes, "Open", nullptr));
  EXPECT_EQ(std::string(1023, 'p'), path.bytes);
  EXPECT_TRUE(path.untouchedFrom(SKEDRA_PATH_SIZE));

  CALL(GetZelvoLanguage)(language.bytes);
  EXPECT_EQ(std::string(255, 'w'), language.bytes);
  EXPECT_TRUE(language.untouchedFrom(SKEDRA_LANGUAGE_SIZE));
}

TEST_F(ScriptedLibrary, LanguageListsStayInStepWhenCut) {
  // Names of 60 bytes: four entries (4 x 62) fit in 256, the fifth does not.
  std::string line = "GetLanguageList ";
  const char* codes[] = {"ENU", "FRA", "DEU", "ESP", "NLD", "JPN"};
  for (int i = 0; i < 6; ++i) line += std::string(60, static_cast<char>('a' + i)) + "|" + codes[i] + "|";
  line.pop_back();
  Script(line + "\n");
  char names[SKEDRA_LANGUAGE_SIZE], codeList[SKEDRA_LANGUAGE_SIZE];
  CALL(GetLanguageList)(names, codeList);
  EXPECT_EQ("ENU\r\nFRA\r\nDEU\r\nESP\r\n", std::string(codeList));
  EXPECT_EQ(4u * 62u, std::strlen(names));
  EXPECT_EQ(std::string(60, 'd') + "\r\n", std::string(names).substr(3 * 62));

  Script("");
  CALL(GetLanguageList)(names, codeList);
  EXPECT_STREQ("", names);
  EXPECT_STREQ("", codeList);
}

TEST_F(ScriptedLibrary, PasswordsNeverReachTheLog) {
  Script("GetZelvoInfo 1|db|planner|hunter2|planner\n");
  char dsn[128] = "", user[128] = "planner", password[128] = "secret", login[128] = "";
  EXPECT_EQ(1, CALL(GetZelvoInfo)(dsn, user, password, login));
  EXPECT_STREQ("hunter2", password);
  CALL(ShowScreen)("db", "planner", "hunter2", "/charts", nullptr, nullptr);
  std::vector<std::string> log = Log();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("GetZelvoInfo(\"\", \"planner\", ***, \"\") -> 1, \"db\", \"planner\", ***, \"planner\"",
            log[0]);
  EXPECT_EQ("ShowScreen(\"db\", \"planner\", ***, \"/charts\", 0, 0)", log[1]);
}

// A password written into the data source, given to the library or taken
// from its answers, is masked in the log; the rest of the source shows.
TEST_F(ScriptedLibrary, PasswordsInTheDataSourceNeverReachTheLog) {
  struct Case {
    const char* source;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://planner:hunter2@dbhost/plant", "postgresql://planner:***@dbhost/plant"},
      {"postgres://planner:hun@ter2@dbhost:5432/plant", "postgres://planner:***@dbhost:5432/plant"},
      {"host=dbhost password=hunter2 dbname=plant", "host=dbhost password=*** dbname=plant"},
      {"host=dbhost PASSWORD = 'hun ter2' dbname=plant", "host=dbhost PASSWORD = *** dbname=plant"},
      {"host=dbhost password=hun ter2 dbname=plant", "host=dbhost password=*** dbname=plant"},
      {"postgresql://dbhost/plant?user=planner&password=hunter2&sslmode=require",
       "postgresql://dbhost/plant?user=planner&password=***&sslmode=require"},
      {"postgresql://planner@dbhost/plant", "postgresql://planner@dbhost/plant"},
      {"/srv/skedra/plant.db", "/srv/skedra/plant.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Script(std::string("GetZelvoInfo 1|") + c.source + "|planner|pw|planner\n");
    char dsn[128], user[128] = "planner", password[128] = "", login[128] = "";
    std::snprintf(dsn, sizeof dsn, "%s", c.source);
    EXPECT_EQ(1, CALL(GetZelvoInfo)(dsn, user, password, login));
    EXPECT_STREQ(c.source, dsn);  // the viewer gets the source whole
    CALL(ShowScreen)(c.source, "planner", "pw", "/charts", nullptr, nullptr);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(2u, log.size());
    const std::string shown = std::string("\"") + c.shown + "\"";
    EXPECT_EQ("GetZelvoInfo(" + shown + ", \"planner\", \"\", \"\") -> 1, " + shown +
                  ", \"planner\", ***, \"planner\"",
              log[0]);
    EXPECT_EQ("ShowScreen(" + shown + ", \"planner\", ***, \"/charts\", 0, 0)", log[1]);
  }
}

TEST_F(ScriptedLibrary, ProgressBarReportsCancelFromItsScriptedPoll) {
  Script("PBIsCancelled 3\n");
  auto show = CALL(PBShow);
  auto cancelled = CALL(PBIsCancelled);
  intptr_t first = show("Loading", 0);
  intptr_t second = show("Analysis", 5);
  EXPECT_NE(first, second);
  int firstPolls[] = {cancelled(first), cancelled(first), cancelled(first), cancelled(first)};
  EXPECT_EQ((std::vector<int>{0, 0, 1, 1}), std::vector<int>(firstPolls, firstPolls + 4));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, cancelled(second));
  CALL(PBHide)(first);
  EXPECT_EQ(0, cancelled(first));  // a closed bar is no longer cancelled
  CALL(PBHide)(first);
  EXPECT_EQ("PBHide(" + std::to_string(first) + ") -> unknown bar", Log().back());
}

struct Recorded {
  std::vector<std::string> calls;
};
Recorded* g_recorded = nullptr;

int findCallBack(const char* text, int direction, int ignoreCase, void* controller) {
  static_cast<Recorded*>(controller)->calls.push_back(std::string(text) + " " +
                                                      std::to_string(direction) + " " +
                                                      std::to_string(ignoreCase));
  return std::strcmp(text, "MO-1") == 0;
}
void settingsCallBack(int a, int b, int c, void* controller) {
  static_cast<Recorded*>(controller)->calls.push_back(std::to_string(a) + " " + std::to_string(b) +
                                                      " " + std::to_string(c));
}
void describeCallBack(const char* description, const char* defaultText, char* out, size_t size) {
  g_recorded->calls.push_back(std::string(description) + "/" + (defaultText ? defaultText : "NULL") +
                              "/" + std::to_string(size));
  std::snprintf(out, size, "Orders / Resources (Scheduled)");
}
void screenCallBack(const char* file, void* application) {
  static_cast<Recorded*>(application)->calls.push_back(file);
}
void languageCallBack(void* application) {
  static_cast<Recorded*>(application)->calls.push_back("language");
}

TEST_F(ScriptedLibrary, CallBacksGetTheScriptedValuesAndTheirData) {
  Script("ShowFinder MO-2|-1|0|MO-1|1|1\n"
         "ShowCompSettings 1|4|5|6|apply\n"
         "ShowSchSettings 0|7|8|9|10|apply\n"
         "AskFile 0||4 8 1|Chart\n"
         "ShowScreen a.gna|b c.gna\n"
         "SetLanguage 1|callback\n");
  Recorded r;
  g_recorded = &r;
  CALL(ShowFinder)(findCallBack, &r);
  int dateMode = 1, kind = 2, options = 3;
  EXPECT_EQ(1, CALL(ShowCompSettings)(&dateMode, &kind, &options, settingsCallBack, &r));
  EXPECT_EQ((std::vector<int>{4, 5, 6}), (std::vector<int>{dateMode, kind, options}));
  int types = 1, bits = 2, kind2 = 3, options2 = 4;
  EXPECT_EQ(0, CALL(ShowSchSettings)(&types, &bits, &kind2, &options2, settingsCallBack, &r));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), (std::vector<int>{types, bits, kind2, options2}));
  char path[SKEDRA_PATH_SIZE] = "";
  EXPECT_EQ(0, CALL(AskFile)(path, "Open", describeCallBack));
  EXPECT_STREQ("", path);
  CALL(ShowScreen)("db", "u", "", "/c", screenCallBack, &r);
  CALL(SetLanguageCallBack)(languageCallBack, &r);
  EXPECT_EQ(1, CALL(SetLanguage)("FRA"));
  EXPECT_EQ((std::vector<std::string>{"MO-2 -1 0", "MO-1 1 1", "4 5 6", "7 9 10",
                                      "4 8 1/Chart/1024", "a.gna", "b c.gna", "language"}),
            r.calls);

  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ("ShowFinder(" + hex(reinterpret_cast<void*>(findCallBack)) + ", " + hex(&r) +
                ") -> 2 searches",
            log[0]);
  EXPECT_EQ("  find(\"MO-2\", -1, 0) -> 0", log[1]);
  EXPECT_EQ("  find(\"MO-1\", 1, 1) -> 1", log[2]);
  EXPECT_EQ("ShowCompSettings(1, 2, 3, " + hex(reinterpret_cast<void*>(settingsCallBack)) + ", " +
                hex(&r) + ") -> 1, 4, 5, 6",
            log[3]);
  EXPECT_EQ("  apply(4, 5, 6, " + hex(&r) + ")", log[4]);
}

TEST_F(ScriptedLibrary, SelectionListsAndFormsHaveHandles) {
  Script("SELShow 12105\nGetMOInfo 77\n");
  intptr_t list = CALL(SELCreate)("Views", "Choose");
  EXPECT_NE(0, list);
  EXPECT_EQ(1, CALL(SELAddString)(list, "View 1", 12101));
  EXPECT_EQ(0, CALL(SELAddString)(list + 100, "View 2", 12102));
  int selection = -5;
  EXPECT_EQ(1, CALL(SELShow)(list, &selection));
  EXPECT_EQ(12105, selection);
  EXPECT_EQ(0, CALL(SELAddString)(list, "late", 1));  // shown lists are gone
  intptr_t form = 3;
  CALL(GetMOInfo)(1001, &form);
  EXPECT_EQ(77, form);
  CALL(GetMOStepInfo)(1002, &form);  // no answer: the field is left alone
  EXPECT_EQ(77, form);
}

}  // namespace
