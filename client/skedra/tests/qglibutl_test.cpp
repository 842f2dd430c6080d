// Texts and languages, on message files that msgc builds: the program's own
// (ENU, FRA, DEU) and the tests' own, made here from the English source with
// a few texts changed. Boxes of the viewer go to the scripted companion
// library, whose log the tests read; boxes of the message library go to a
// recording answerer.
#include "qglibutl.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "files/fileopen.h"
#include "hvlib.h"
#include "qglibdll.h"
#include "win/winshim.h"
#include "xvt/xvt.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_checks;  // reports of the check hook
std::vector<std::string> g_boxes;   // boxes of the message library

void recordCheck(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_checks.push_back(text);
}

int recordBox(const char* text, const char*, unsigned) {
  g_boxes.push_back(text != nullptr ? text : "");
  return IDNO;
}

// Texts of the tests' own English file beside the program's.
const char* const kFetchTexts =
    "900001\t&File\n"
    "900002\tSave &As...\n"
    "900003\t&&\n"
    "900004\tPlain\n"
    "900005\tEnd&\n"
    "900006\t\n";

// Translations of one text used as a format with the arguments "s,d,s,ld":
// the English text is 9000<n>'s of kLineWarning, the translation the
// Korean test file's. Each bad one reads other arguments than the caller
// passes, or a directive the formatter refuses (and so takes no argument
// for), and must give way to the English text.
const char* const kLineWarning = "File: %s at line %5d: %s Warning: %ld invalid block id";
const struct {
  long number;
  const char* translation;
  bool accepted;
} kTranslatedFormats[] = {
    {900010, "Fichier %s ligne %-5u : %s (%+lx)", true},
    {900011, "%s %-+ #-+ #-+ #10d %s %ld", false},  // a directive of 16 characters
    {900012, "%s %lc %s %ld", false},
    {900013, "%s %Ld %s %ld", false},
    {900014, "%s %d %ls %ld", false},
    {900015, "%s %hf %s %ld", false},
    {900016, "%s %d %s %ld%n", false},
    {900017, "%s %d %s %Lf", false},
    {900018, "%s %d %d %ld", false},
    {900019, "%s %d %s %ld %s", false},
    {900020, "%s %d %s", false},
    {900021, "%s %d %s %ld %", false},
    {900022, "%s %*d %s %ld", false},
    {900023, "%s %hhd %s %lld", false},
    {900024, "%s %999999999d %s %ld", false},  // fields wider than the formatter prints
    {900025, "%s %d %.5000s %ld", false},
    {900026, "%s %-1025d %s %ld", false},
    {900027, "%s %1024d %s %ld", true},
};

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

class Texts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("skedra_texts_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string msg = SKEDRA_MSG_DIR;
    // Each test language: the English texts with some changed, some left out.
    std::string englishFormats = kFetchTexts, koreanFormats;
    for (const auto& f : kTranslatedFormats) {
      englishFormats += std::to_string(f.number) + "\t" + kLineWarning + "\n";
      koreanFormats += std::to_string(f.number) + "\t" + f.translation + "\n";
    }
    englishFormats += "900030\t%s %d %s %ld %n\n";  // no text fits: the built-in format
    koreanFormats += "900030\t%s\n";
    Compile("ENU", englishFormats, {}, 16);
    Compile("OLD", "", {}, 15);
    // "Korean" for English, and two texts whose directives read other arguments
    Compile("KOR",
            "100076\t\xEC\x98\x81\xEC\x96\xB4\n550256\t%s %s %s %s %n\n550225\t'%d'\n" +
                koreanFormats,
            {}, 16);
    Compile("CHS", "550216\t\n", {}, 16);                        // no caption word
    // A unit name missing, another one empty.
    Compile("CHT", "550169\t\n", {550301}, 16);
    std::ofstream(dir_ / "short.msg", std::ios::binary) << "\x10";  // shorter than a version
    {  // the French file cut in the middle of its records
      std::ifstream french(std::string(SKEDRA_MSG_DIR) + "/FRA.msg", std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(french)), std::istreambuf_iterator<char>());
      // Cut inside the header of the first record past the middle.
      size_t at = 4;
      auto be32 = [&bytes](size_t i) {
        return (static_cast<size_t>(static_cast<unsigned char>(bytes[i])) << 24) |
               (static_cast<size_t>(static_cast<unsigned char>(bytes[i + 1])) << 16) |
               (static_cast<size_t>(static_cast<unsigned char>(bytes[i + 2])) << 8) |
               static_cast<size_t>(static_cast<unsigned char>(bytes[i + 3]));
      };
      while (at + 8 <= bytes.size() && at < bytes.size() / 2) at += 8 + be32(at + 4);
      std::ofstream(dir_ / "cut.msg", std::ios::binary) << bytes.substr(0, at + 5);
    }
    unopenable_ = UnopenableFile();
    std::ofstream ini(dir_ / "phrasebin.ini");
    ini << "[Language Files]\n"
        << "ENU=ENU.msg\nFRA=" << msg << "/FRA.msg\nDEU=" << msg << "/DEU.msg\n"
        << "NLD=OLD.msg\nKOR=KOR.msg\nCHS=CHS.msg\nCHT=CHT.msg\nPTB=short.msg\n"
        << "ESM=missing.msg\nESP=cut.msg\n";
    if (!unopenable_.empty()) ini << "JPN=" << unopenable_ << "\n";
    ini << "\n[Language Fonts]\nENU=Test Sans\nDEU=" << std::string(200, 'W') << "\n";
  }

  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Compiles the English source, with texts replaced or added and numbers
  // left out, into <code>.msg of the given version.
  static void Compile(const std::string& code, const std::string& changed,
                      const std::set<long>& leftOut, int version) {
    std::map<long, std::string> texts;
    std::ifstream english(std::string(SKEDRA_MSG_SOURCES) + "/ENU.txt");
    auto take = [&texts](std::istream& in) {
      for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        texts[std::stol(line.substr(0, tab))] = line.substr(tab + 1);
      }
    };
    take(english);
    std::istringstream extra(changed);
    take(extra);
    std::ofstream source(dir_ / (code + ".txt"));
    for (const auto& [number, text] : texts) {
      if (leftOut.count(number) == 0) source << number << '\t' << text << '\n';
    }
    source.close();
    const std::string command =
        std::string(MSGC_PATH) + " compile " + (dir_ / (code + ".txt")).string() + " " +
        (dir_ / (code + ".msg")).string() + " " + std::to_string(version) + " 2>&1";
    ASSERT_EQ("", run(command)) << command;
  }

  // A regular file this process cannot open: an unreadable one, or for the
  // super-user a write-only kernel setting. "" when there is none.
  static std::string UnopenableFile() {
    const fs::path locked = dir_ / "locked.msg";
    std::ofstream(locked) << "x";
    chmod(locked.c_str(), 0);
    for (const std::string& path : {locked.string(), std::string("/proc/sys/vm/compact_memory")}) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) != 0)
        return path;
    }
    return std::string();
  }

  void SetUp() override {
    setenv("MSGLIBINI", (dir_ / "phrasebin.ini").c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "en_US.UTF-8", 1);
    QGSResetLanguages();
    g_checks.clear();
    g_boxes.clear();
    previousCheck_ = hvfatalhook;
    hvfatalhook = recordCheck;
    previousAnswerer_ = winSetBoxAnswerer(recordBox);
    script_ = (dir_ / "script.txt").string();
    log_ = (dir_ / "calls.log").string();
    setenv("SKEDRA_COMPANION_SCRIPT", script_.c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", log_.c_str(), 1);
    setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
    LoadCompanion("");
  }

  void TearDown() override {
    if (QGSFormsLibrary::IsLoaded()) QGSFormsLibrary::Unload();
    QGSResetLanguages();
    hvfatalhook = previousCheck_;
    winSetBoxAnswerer(previousAnswerer_);
    std::setlocale(LC_ALL, "C");
  }

  // Loads the scripted library afresh with a script.
  void LoadCompanion(const std::string& script) {
    if (QGSFormsLibrary::IsLoaded()) QGSFormsLibrary::Unload();
    std::ofstream(script_, std::ios::binary) << script;
    std::remove(log_.c_str());
    seen_ = 0;
    ASSERT_NE(nullptr, QGSFormsLibrary::Load(0));
  }

  // The calls the library received since the last ForgetCalls (or load).
  std::vector<std::string> Calls() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("SetApplicationHandle(", 0) != 0) lines.push_back(line);
    }
    return std::vector<std::string>(lines.begin() + static_cast<long>(seen_), lines.end());
  }
  void ForgetCalls() {
    seen_ = 0;
    seen_ = Calls().size();
  }
  // The boxes among the calls.
  std::vector<std::string> BoxCalls() {
    std::vector<std::string> boxes;
    for (const std::string& call : Calls()) {
      if (call.rfind("HMessageBox(", 0) == 0) boxes.push_back(call);
    }
    return boxes;
  }

  static fs::path dir_;
  static std::string unopenable_;
  std::string script_, log_;
  size_t seen_ = 0;
  HVReportHook previousCheck_ = nullptr;
  WinBoxAnswerer previousAnswerer_ = nullptr;
};

fs::path Texts::dir_;
std::string Texts::unopenable_;

// ---- Fetchers ----

TEST_F(Texts, FetchersRemoveTheFirstAmpersandAndFindTheMnemonic) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  ForgetCalls();
  struct Case {
    long number;
    const char* stored;
    const char* string;
    char mnemonic;
  };
  const Case cases[] = {
      {900001, "&File", "File", 'F'},
      {900002, "Save &As...", "Save As...", 'A'},
      {900003, "&&", "&", '&'},
      {900004, "Plain", "Plain", '\0'},
      {900005, "End&", "End", '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_STREQ(c.stored, QGSGetMessage(c.number));
    EXPECT_STREQ(c.stored, QGSGetMenuMessage(c.number));
    EXPECT_STREQ(c.string, QGSGetString(c.number));
    EXPECT_STREQ(c.string, QGSGetMenuString(c.number));
    EXPECT_EQ(c.mnemonic, QGSGetMnemonic(c.number));
    EXPECT_EQ(c.mnemonic, QGSGetMenuMnemonic(c.number));
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Texts, EachFetcherKeepsItsOwnBuffer) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  const char* message = QGSGetMessage(900001);
  const char* menuMessage = QGSGetMenuMessage(900002);
  const char* string = QGSGetString(900002);
  const char* menuString = QGSGetMenuString(900001);
  QGSGetMnemonic(900004);
  QGSGetMenuMnemonic(900005);
  EXPECT_STREQ("&File", message);
  EXPECT_STREQ("Save &As...", menuMessage);
  EXPECT_STREQ("Save As...", string);
  EXPECT_STREQ("File", menuString);
}

TEST_F(Texts, AnEmptyTextRaisesOneBoxAndStaysEmpty) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  struct Case {
    const char* box;
    const char* (*text)(long);
    char (*mnemonic)(long);
  };
  const Case cases[] = {
      {"NULL MESSAGE", QGSGetMessage, nullptr},
      {"NULL MENU MESSAGE", QGSGetMenuMessage, nullptr},
      {"NULL STRING", QGSGetString, nullptr},
      {"NULL MENU STRING", QGSGetMenuString, nullptr},
      {"NULL MNEMONIC", nullptr, QGSGetMnemonic},
      {"NULL MENU MNEMONIC", nullptr, QGSGetMenuMnemonic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ForgetCalls();
    if (c.text != nullptr) {
      // The box fetches its caption word through QGSGetString: the empty
      // text must not come back as "Error".
      EXPECT_STREQ("", c.text(900006));
    } else {
      EXPECT_EQ('\0', c.mnemonic(900006));
    }
    EXPECT_EQ(std::vector<std::string>{"HMessageBox(0, \"" + std::string(c.box) +
                                       "\", \"Error : Error\", 0x2010) -> 1"},
              BoxCalls());
  }
}

TEST_F(Texts, AnEmptyCaptionWordGivesTheTitleAloneWithoutASecondBox) {
  ASSERT_EQ(1, QGSSetLanguage("CHS"));
  ForgetCalls();
  EXPECT_STREQ("", QGSGetString(550216));
  EXPECT_EQ(std::vector<std::string>{"HMessageBox(0, \"NULL STRING\", \"Error\", 0x2010) -> 1"},
            BoxCalls());
}

TEST_F(Texts, AMissingTextIsFirstTheMessageLibrarysBoxThenTheEmptyTextBox) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  ForgetCalls();
  EXPECT_STREQ("", QGSGetMessage(999999));
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("999999"));
  EXPECT_EQ(1u, BoxCalls().size());
}

// Every text of the English source, fetched: how many came back empty.
int EmptyTexts(int* texts) {
  std::ifstream english(std::string(SKEDRA_MSG_SOURCES) + "/ENU.txt");
  int empty = 0;
  *texts = 0;
  for (std::string line; std::getline(english, line);) {
    if (line.empty() || line[0] == '#') continue;
    const long number = std::stol(line.substr(0, line.find('\t')));
    ++*texts;
    if (std::string(QGSGetMessage(number)).empty()) ++empty;
    if (std::string(QGSGetMenuString(number)).empty()) ++empty;
  }
  return empty;
}

// A damaged message file is named in one box, and the program goes on in
// English, without a box for any text; asked for again, the file is not
// named a second time.
TEST_F(Texts, ADamagedFileIsNamedOnceAndTheProgramGoesOnInEnglish) {
  for (const char* previous : {"ENU", "DEU"}) {
    SCOPED_TRACE(previous);
    QGSResetLanguages();
    ASSERT_EQ(1, QGSSetLanguage(previous));
    g_boxes.clear();
    ForgetCalls();
    QGSSetLanguage("ESP");
    EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
    const std::vector<std::string> boxes = BoxCalls();
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos,
              boxes[0].find("cut.msg is damaged and cannot be used: the program goes on in "
                            "English."))
        << boxes[0];
    int texts = 0;
    EXPECT_EQ(0, EmptyTexts(&texts));
    EXPECT_GT(texts, 100);
    EXPECT_STREQ("Error", QGSGetString(550216));
    QGSSetLanguage("ESP");
    EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
    EXPECT_EQ(1u, BoxCalls().size());
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  }
}

// A well-formed file that lacks texts is named in one box with how many it
// lacks; they come in English, without a box each. The English file itself
// lacking texts is named the same way; they stay empty.
TEST_F(Texts, AFileLackingTextsIsNamedOnceAndTheyComeInEnglish) {
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  ForgetCalls();
  ASSERT_EQ(1, QGSSetLanguage("CHT"));
  EXPECT_EQ((std::vector<std::string>{
                // its unit name stored empty, while the names are fetched
                "HMessageBox(0, \"NULL STRING\", \"Error : Error\", 0x2010) -> 1",
                "HMessageBox(0, \"The message file " + (dir_ / "CHT.msg").string() +
                    " lacks 1 of the program's texts: they are shown in English.\", \"Warning\", "
                    "0x2030) -> 1"}),
            BoxCalls());
  ForgetCalls();
  EXPECT_STREQ("Second(s)", QGSGetMessage(550301));
  EXPECT_STREQ("Second(s)", QGSGetMenuMessage(550301));
  EXPECT_STREQ("Second(s)", hvuntstr(HV_UNIT_SECOND, 1));
  EXPECT_TRUE(BoxCalls().empty());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  // Back and forth: the file was named already.
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  ASSERT_EQ(1, QGSSetLanguage("CHT"));
  EXPECT_EQ(1u, BoxCalls().size());  // the empty unit name alone

  const fs::path ini = dir_ / "lacking.ini";
  std::ofstream(ini) << "[Language Files]\nENU=CHT.msg\n";
  setenv("MSGLIBINI", ini.c_str(), 1);
  QGSResetLanguages();
  ForgetCalls();
  ASSERT_EQ(1, QGSSetLanguage("-"));
  ForgetCalls();
  EXPECT_STREQ("", QGSGetMessage(550301));
  EXPECT_STREQ("", hvuntstr(HV_UNIT_SECOND, 1));
  EXPECT_TRUE(BoxCalls().empty());
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// A message text used as a format reads exactly the arguments its caller
// passes: a translation that reads others gives way to English.
TEST_F(Texts, FormatsReadOnlyTheArgumentsTheCallerPasses) {
  const struct {
    const char* format;
    const char* conversions;
  } lists[] = {
      {"File: %s at line %5d from block: %ld to block: %ld", "s,d,ld,ld"},
      {"100%% %-*.*f %c%lld%zu", "d,d,f,c,lld,zu"},
      {"%n%s", "?,s"},
      {"%", "?"},
      {"plain", ""},
  };
  for (const auto& l : lists) EXPECT_EQ(l.conversions, QGSFormatConversions(l.format)) << l.format;

  ASSERT_EQ(1, QGSSetLanguage("KOR"));
  std::string english;
  {
    std::ifstream in(std::string(SKEDRA_MSG_SOURCES) + "/ENU.txt");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("550256\t", 0) == 0) english = line.substr(7);
  }
  EXPECT_EQ(english, QGSGetFormat(550256, "s,d,ld,ld", "built-in %s %d %ld %ld"));
  char text[512];
  std::snprintf(text, sizeof text, QGSGetFormat(550225, "s", "built-in '%s'"), "demo.gna");
  EXPECT_NE(std::string(text).find("demo.gna"), std::string::npos) << text;
  // The built-in format when no text fits.
  EXPECT_STREQ("built-in %s", QGSGetFormat(550225, "s,s", "built-in %s"));
}

// The program's own text with its C escapes read ("\\n", "\\t", "\\\"", "\\\\").
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// Every format the program takes from a message file names the arguments
// its call passes; the built-in format and the text of that number in each
// message source read exactly those. A call that names others would never
// show a translation, nor the English text.
TEST(FormatCalls, TheirTextsReadTheArgumentsTheCallPasses) {
  std::map<std::string, std::map<long, std::string>> sources;
  for (const auto& entry : std::filesystem::directory_iterator(SKEDRA_MSG_SOURCES)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      sources[entry.path().stem().string()][std::atol(line.c_str())] =
          Unescaped(line.substr(tab + 1));
    }
  }
  ASSERT_TRUE(sources.count("ENU"));
  int calls = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SKEDRA_SRC_DIR)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // A string literal at pos (after blanks): its text, and pos after it.
    auto literal = [&code](size_t& pos, std::string* text) {
      while (pos < code.size() && std::isspace(static_cast<unsigned char>(code[pos]))) ++pos;
      if (pos >= code.size() || code[pos] != '"') return false;
      size_t end = pos + 1;
      while (end < code.size() && code[end] != '"') end += code[end] == '\\' ? 2 : 1;
      *text += Unescaped(code.substr(pos + 1, end - pos - 1));
      pos = end + 1;
      return true;
    };
    while ((at = code.find("QGSGetFormat(", at)) != std::string::npos) {
      at += std::strlen("QGSGetFormat(");
      char* end = nullptr;
      const long number = std::strtol(code.c_str() + at, &end, 10);
      if (end == code.c_str() + at) continue;  // a number given by a variable
      size_t pos = static_cast<size_t>(end - code.c_str());
      if (code[pos] != ',') continue;
      ++pos;
      std::string conversions, builtIn;
      if (!literal(pos, &conversions)) continue;
      while (pos < code.size() && std::isspace(static_cast<unsigned char>(code[pos]))) ++pos;
      if (code[pos] != ',') continue;
      ++pos;
      const std::string where = entry.path().filename().string() + ": " + std::to_string(number);
      ++calls;
      bool any = false;
      while (literal(pos, &builtIn)) any = true;
      if (any) {
        EXPECT_EQ(conversions, QGSFormatConversions(builtIn.c_str())) << where << ": " << builtIn;
      }
      EXPECT_TRUE(sources["ENU"].count(number)) << where;
      for (const auto& [language, texts] : sources) {
        auto text = texts.find(number);
        if (text != texts.end()) {
          EXPECT_EQ(conversions, QGSFormatConversions(text->second.c_str()))
              << where << " in " << language << ": " << text->second;
        }
      }
    }
  }
  EXPECT_GT(calls, 10);  // the calls were found
}

// A translated format is used only when the formatter reads from it exactly
// the arguments passed; else the English text, else the built-in format.
// Each is formatted as the program does, with the arguments passed.
TEST_F(Texts, TranslatedFormatsTheFormatterRefusesGiveWayToEnglish) {
  ASSERT_EQ(1, QGSSetLanguage("KOR"));
  auto print = [](const char* format) {
    char text[256];
    hvsnfmt(text, sizeof text, format, "plant.V01", 12, "99 1", 99L);
    return std::string(text);
  };
  const std::string english = print(kLineWarning);
  EXPECT_EQ("File: plant.V01 at line    12: 99 1 Warning: 99 invalid block id", english);
  for (const auto& f : kTranslatedFormats) {
    SCOPED_TRACE(f.translation);
    const char* format = QGSGetFormat(f.number, "s,d,s,ld", "built-in %s %d %s %ld");
    EXPECT_STREQ(f.accepted ? f.translation : kLineWarning, format);
    const std::string text = print(format);
    EXPECT_EQ(text.find("FMT INV"), std::string::npos) << text;
    if (!f.accepted) {
      EXPECT_EQ(english, text);
    }
  }
  EXPECT_EQ("Fichier plant.V01 ligne 12    : 99 1 (63)",
            print(QGSGetFormat(900010, "s,d,s,ld", "built-in")));
  EXPECT_EQ("built-in plant.V01 12 99 1 99",
            print(QGSGetFormat(900030, "s,d,s,ld", "built-in %s %d %s %ld")));
}

// ---- Switching the interface language ----

TEST_F(Texts, SwitchingTellsTheCompanionAndReTextsEverything) {
  ASSERT_EQ(1, QGSSetLanguage("-"));  // as the program starts
  EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
  EXPECT_EQ(hvlngid("ENU"), QGSGetLocaleId());
  EXPECT_STREQ("Week(s)", hvuntstr(HV_UNIT_WEEK, 1));
  ForgetCalls();

  EXPECT_EQ(1, QGSSetLanguage("FRA"));
  EXPECT_STREQ("FRA", QGSGetInterfaceLanguage());
  EXPECT_EQ((std::vector<std::string>{"SetLanguage(\"FRA\") -> 0",
                                      "SetZelvoLanguage(\"FRA\") -> 0"}),
            Calls());
  EXPECT_STREQ("Erreur", QGSGetString(550216));
  EXPECT_STREQ("Anglais", QGSGetMenuMessage(100076));
  EXPECT_EQ(hvlngid("FRA"), QGSGetLocaleId());
  EXPECT_STREQ("Semaine(s)", hvuntstr(HV_UNIT_WEEK, 1));
  EXPECT_STREQ("2 Semaine(s)", hvdurstr(2 * 7 * 86400, 1, 0, HV_UNIT_WEEK, 1));
  EXPECT_STREQ(QGSGetString(550208), hvuntstr(HV_UNIT_DAY, 1));
  EXPECT_TRUE(g_boxes.empty());
}

// Qt's own texts (the standard buttons of every box and dialog) follow the
// interface language, also when it was set before the Qt application was
// made, and English again drops Qt's translation.
TEST_F(Texts, QtsOwnTextsFollowTheInterfaceLanguage) {
  ASSERT_EQ(nullptr, QCoreApplication::instance());
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  int argc = 1;
  char name[] = "skedra";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(); };
  EXPECT_EQ("&Oui", yes());
  ASSERT_EQ(1, QGSSetLanguage("DEU"));
  EXPECT_EQ("&Ja", yes());
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  EXPECT_EQ("&Yes", yes());
  EXPECT_EQ("", xvt::interfaceTranslation());
}

TEST_F(Texts, TheSameCodeInAnotherCaseChangesNothing) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  const char* units = hvuntstr(HV_UNIT_WEEK, 0);
  std::setlocale(LC_COLLATE, "C");  // would be set anew by a switch
  ForgetCalls();
  EXPECT_EQ(0, QGSSetLanguage("enu"));
  EXPECT_EQ(0, QGSSetLanguage("Enu"));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(units, hvuntstr(HV_UNIT_WEEK, 0));
  EXPECT_STREQ("C", std::setlocale(LC_COLLATE, nullptr));
  EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
}

TEST_F(Texts, AnUnknownCodeGivesEnglish) {
  const std::string tooLong(QGS_INTERFACE_LANGUAGE_SIZE, 'E');
  for (const char* code : {"XYZ", "ESM" /* its file is missing */, "", tooLong.c_str()}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(1, QGSSetLanguage("DEU"));
    EXPECT_EQ(1, QGSSetLanguage(code));
    EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
    EXPECT_STREQ("Error", QGSGetString(550216));
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Texts, AFileThatCannotBeOpenedKeepsTheLanguageInForceAndSaysSo) {
  if (unopenable_.empty()) GTEST_SKIP() << "every file can be opened here";
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  ForgetCalls();
  EXPECT_EQ(0, QGSSetLanguage("JPN"));
  EXPECT_STREQ("FRA", QGSGetInterfaceLanguage());
  EXPECT_STREQ("Erreur", QGSGetString(550216));
  EXPECT_EQ(std::vector<std::string>{
                "HMessageBox(0, \"Can't open : phrasebin.JPN\\n\", \"Erreur\", 0x2010) -> 1"},
            BoxCalls());
  // The same language can be asked for again.
  EXPECT_EQ(0, QGSSetLanguage("JPN"));
  EXPECT_STREQ("Erreur", QGSGetString(550216));
}

TEST_F(Texts, AFileThatCannotBeOpenedAtStartUpGivesEnglish) {
  if (unopenable_.empty()) GTEST_SKIP() << "every file can be opened here";
  EXPECT_EQ(1, QGSSetLanguage("JPN"));
  EXPECT_STREQ("ENU", QGSGetInterfaceLanguage());
  EXPECT_STREQ("Error", QGSGetString(550216));
  EXPECT_STREQ("Second(s)", hvuntstr(HV_UNIT_SECOND, 1));
  EXPECT_EQ(1u, BoxCalls().size());
}

// Without English texts there is nothing to fall back to: one box says why,
// no language is set (the program then ends), and every text is empty
// without a further box.
TEST_F(Texts, NoEnglishTextsAreSaidInOneBox) {
  const fs::path folder = dir_ / "folder.ini";
  fs::create_directories(folder);
  const fs::path binary = dir_ / "binary.ini";
  std::ofstream(binary, std::ios::binary) << std::string("[Language Files]\0ENU=ENU.msg\n", 29);
  struct Case {
    const char* name;
    std::string ini;    // the text of the ini file written ("" none)
    fs::path named;     // MSGLIBINI
    std::string said;   // a piece of the box
  };
  const Case cases[] = {
      {"no such message file", "[Language Files]\nENU=nowhere.msg\n", dir_ / "nowhere.ini",
       "the English message file " + (dir_ / "nowhere.msg").string() + " does not exist"},
      {"no English entry", "[Language Files]\nFRA=ENU.msg\n", dir_ / "french.ini",
       (dir_ / "french.ini").string() + " names no English message file (ENU)"},
      {"damaged", "[Language Files]\nENU=cut.msg\n", dir_ / "cut.ini",
       "the English message file " + (dir_ / "cut.msg").string() + " is damaged (it is cut short)"},
      {"ini file missing", "", dir_ / "absent.ini",
       (dir_ / "absent.ini").string() + " (named by MSGLIBINI) does not exist"},
      {"ini file a folder", "", folder, folder.string() + " is a folder"},
      {"ini file binary", "", binary, binary.string() + " is no text file: it holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.ini.empty()) std::ofstream(c.named) << c.ini;
    setenv("MSGLIBINI", c.named.c_str(), 1);
    QGSResetLanguages();
    ForgetCalls();
    g_boxes.clear();
    EXPECT_EQ(0, QGSSetLanguage("-"));
    EXPECT_STREQ("", QGSGetInterfaceLanguage());
    const std::vector<std::string> boxes = BoxCalls();
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_EQ(0u, boxes[0].find("HMessageBox(0, \"The program cannot show its texts: " + c.said))
        << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(". The program ends.\", \"skedra\"")) << boxes[0];
    EXPECT_STREQ("", QGSGetString(550216));
    EXPECT_STREQ("", QGSGetMenuMessage(100076));
    EXPECT_EQ(1u, BoxCalls().size());
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    EXPECT_TRUE(g_checks.empty()) << g_checks.front();
  }
}

TEST_F(Texts, AMultibyteLanguageOnASingleByteSystemKeepsTheMenusInEnglish) {
  const char* const korean = "\xEC\x98\x81\xEC\x96\xB4";
  ASSERT_EQ(1, QGSSetLanguage("KOR"));
  EXPECT_EQ(1, QGSIsMultiByteLanguage());
  EXPECT_STREQ(korean, QGSGetMessage(100076));
  EXPECT_STREQ("English", QGSGetMenuMessage(100076));

  setenv("LANG", "ko_KR.UTF-8", 1);
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  EXPECT_STREQ("English", QGSGetMenuMessage(100076));  // single-byte on a multibyte system
  ASSERT_EQ(1, QGSSetLanguage("KOR"));
  EXPECT_STREQ(korean, QGSGetMenuMessage(100076));
}

TEST_F(Texts, ReentryFromTheLanguageCallBackLeavesTheInnerLanguage) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  LoadCompanion("SetLanguage 0|callback\n");
  static int callBacks = 0;
  callBacks = 0;
  QGSFormsLibrary().SetLanguageCallBack(
      [](void*) {
        ++callBacks;
        QGSSetLanguage("DEU");
      },
      nullptr);
  ForgetCalls();
  EXPECT_EQ(1, QGSSetLanguage("FRA"));
  EXPECT_EQ(1, callBacks);
  const std::vector<std::string> made = Calls();
  ASSERT_EQ(4u, made.size());
  EXPECT_EQ("SetLanguage(\"FRA\") -> 0", made[0]);
  EXPECT_EQ("SetLanguage(\"DEU\") -> 0", made[2]);
  EXPECT_EQ("SetZelvoLanguage(\"DEU\") -> 0", made[3]);
  EXPECT_STREQ("DEU", QGSGetInterfaceLanguage());
  EXPECT_STREQ("Fehler", QGSGetString(550216));
  EXPECT_STREQ(QGSGetString(550301), hvuntstr(HV_UNIT_SECOND, 1));
  EXPECT_STREQ("Englisch", QGSGetMenuMessage(100076));
}

// A repaint after the first box of the switch reads the unit names in force.
std::string g_unitDuringBox;
bool g_unitRead = false;
void unitReadingBoxClosed() {
  if (g_unitRead) return;
  g_unitRead = true;
  g_unitDuringBox = hvuntstr(HV_UNIT_SECOND, 1);
}

TEST_F(Texts, NewUnitNamesAreInstalledBeforeTheOldOnesAreFreed) {
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  const std::string french = hvuntstr(HV_UNIT_SECOND, 1);
  const WinBoxClosedHook previous = winSetBoxClosedHook(unitReadingBoxClosed);
  g_unitRead = false;
  // Its file holds the short name of seconds empty: a box while the names
  // are fetched.
  ASSERT_EQ(1, QGSSetLanguage("CHT"));
  winSetBoxClosedHook(previous);
  ASSERT_TRUE(g_unitRead);
  EXPECT_EQ(french, g_unitDuringBox);
  EXPECT_STREQ("", hvuntstr(HV_UNIT_SECOND, 0));
  EXPECT_STREQ("Min.", hvuntstr(HV_UNIT_MINUTE, 0));
}

// ---- Version check ----

TEST_F(Texts, VersionCheck) {
  ASSERT_EQ(1, QGSSetLanguage("FRA"));
  struct Case {
    const char* code;
    int result;
    const char* box;  // nullptr: no box
  };
  const Case cases[] = {
      {"DEU", 1, nullptr},
      {"FRA", 1, nullptr},  // the language in force, its file open
      {"fra", 1, nullptr},
      {"NLD", 0, "Bad version of : phrasebin.NLD\\n"},  // version 15
      {"PTB", 0, "Bad version of : phrasebin.PTB\\n"},  // no version at all
      {"ESM", 0, nullptr},                               // no file
      {"XYZ", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ForgetCalls();
    EXPECT_EQ(c.result, QGSCheckLanguageFileVersion(c.code));
    std::vector<std::string> boxes;
    if (c.box != nullptr)
      boxes.push_back("HMessageBox(0, \"" + std::string(c.box) + "\", \"Erreur\", 0x2010) -> 1");
    EXPECT_EQ(boxes, BoxCalls());
    // The interface texts are those of the language in force.
    EXPECT_STREQ("Erreur", QGSGetString(550216));
    EXPECT_STREQ("FRA", QGSGetInterfaceLanguage());
  }
}

TEST_F(Texts, VersionCheckBeforeAnyLanguageLeavesNoneOpen) {
  EXPECT_EQ(1, QGSCheckLanguageFileVersion("FRA"));
  EXPECT_STREQ("", QGSGetInterfaceLanguage());
  EXPECT_EQ(1, QGSSetLanguage("ENU"));
}

TEST_F(Texts, AvailableLanguagesHaveAFile) {
  EXPECT_EQ(1, QGSIsLanguageAvailable("FRA"));
  EXPECT_EQ(1, QGSIsLanguageAvailable("NLD"));
  EXPECT_EQ(0, QGSIsLanguageAvailable("ESM"));
  EXPECT_EQ(0, QGSIsLanguageAvailable("XYZ"));
  EXPECT_EQ(0, QGSIsLanguageAvailable(""));
}

// ---- Fonts, data language, locale ----

TEST_F(Texts, FontsComeFromTheIniFileElseTheTableWithoutABox) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  EXPECT_STREQ("Test Sans", QGSGetLanguageFont());
  QGSSelectLanguageFont(1);  // no data language: the interface language's
  EXPECT_STREQ("Test Sans", QGSGetLanguageFont());
  QGSSetDataLanguage("KOR");
  QGSSelectLanguageFont(1);
  EXPECT_STREQ("Noto Sans CJK KR", QGSGetLanguageFont());
  QGSSetDataLanguage("FRA");
  for (int i = 0; i < 3; ++i) QGSSelectLanguageFont(1);
  EXPECT_STREQ("DejaVu Sans", QGSGetLanguageFont());
  QGSSetDataLanguage("XYZ");
  QGSSelectLanguageFont(1);
  EXPECT_STREQ(QGS_DEFAULT_FONT, QGSGetLanguageFont());
  QGSSelectLanguageFont(0);
  EXPECT_STREQ("Test Sans", QGSGetLanguageFont());
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(BoxCalls().empty());
  // A name longer than the field is cut to it.
  QGSSetDataLanguage("DEU");
  QGSSelectLanguageFont(1);
  EXPECT_EQ(std::string(QGS_LANGUAGE_FONT_SIZE - 1, 'W'), QGSGetLanguageFont());
  // Neither language: a failed check, nothing changes.
  QGSSelectLanguageFont(2);
  EXPECT_EQ(std::vector<std::string>{"Default assertion failed!"}, g_checks);
  EXPECT_EQ(std::string(QGS_LANGUAGE_FONT_SIZE - 1, 'W'), QGSGetLanguageFont());
}

TEST_F(Texts, TheFontOfALanguageIsLookedUpOnce) {
  const fs::path ini = dir_ / "fonts.ini";
  auto write = [&ini](const std::string& french) {
    std::ofstream(ini, std::ios::trunc) << "[Language Files]\nENU=ENU.msg\nFRA=" SKEDRA_MSG_DIR
                                           "/FRA.msg\n\n[Language Fonts]\nENU=Test Sans\n"
                                        << french;
  };
  write("");
  setenv("MSGLIBINI", ini.c_str(), 1);
  QGSResetLanguages();
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  QGSSetDataLanguage("FRA");
  QGSSelectLanguageFont(1);
  EXPECT_STREQ("DejaVu Sans", QGSGetLanguageFont());
  // The ini file, which the library reads anew at each look-up, now names a
  // font: the font already found is kept.
  write("FRA=Changed Sans\n");
  QGSSelectLanguageFont(0);
  QGSSelectLanguageFont(1);
  EXPECT_STREQ("DejaVu Sans", QGSGetLanguageFont());
  QGSResetLanguages();
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  QGSSetDataLanguage("FRA");
  QGSSelectLanguageFont(1);
  EXPECT_STREQ("Changed Sans", QGSGetLanguageFont());
}

TEST_F(Texts, DataLanguageLongerThanItsFieldIsRefused) {
  QGSSetDataLanguage("ABCDEFG");
  EXPECT_STREQ("ABCDEFG", QGSGetDataLanguage());
  QGSSetDataLanguage("ABCDEFGH");
  EXPECT_STREQ("", QGSGetDataLanguage());
  QGSSetDataLanguage(nullptr);
  EXPECT_STREQ("", QGSGetDataLanguage());
}

TEST_F(Texts, LocalesKeepTheDecimalPointAndFallBackQuietly) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  for (const char* code : {"FRA", "DEU", "XYZ", "JPN"}) {
    SCOPED_TRACE(code);
    QGSSetLocale(code);
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    char number[16];
    std::snprintf(number, sizeof number, "%.2f", 1.5);
    EXPECT_STREQ("1.50", number);
    EXPECT_EQ(hvlngid(code), QGSGetLocaleId());
  }
  QGSSetLocale("XYZ");
  EXPECT_STREQ("C.UTF-8", std::setlocale(LC_COLLATE, nullptr));

  QGSSetDataLanguage("DEU");
  QGSUseDataLocale();
  EXPECT_EQ(hvlngid("DEU"), QGSGetLocaleId());
  QGSUseInterfaceLocale();
  EXPECT_EQ(hvlngid("ENU"), QGSGetLocaleId());
  QGSSetDataLanguage("");
  QGSUseDataLocale();
  EXPECT_EQ(hvlngid("ENU"), QGSGetLocaleId());
}

TEST_F(Texts, MonthAbbreviationsOfTheLocaleInForce) {
  QGSSetLocale("ENU");
  char name[50];
  QGSGetMonthAbbreviation(1, name, sizeof name);
  EXPECT_STREQ("Jan", name);
  QGSGetMonthAbbreviation(12, name, sizeof name);
  EXPECT_STREQ("Dec", name);
  QGSGetMonthAbbreviation(5, name, 3);
  EXPECT_STREQ("Ma", name);
  QGSGetMonthAbbreviation(13, name, sizeof name);
  EXPECT_STREQ("", name);
  QGSGetMonthAbbreviation(0, name, sizeof name);
  EXPECT_EQ(2u, g_checks.size());
  if (std::setlocale(LC_TIME, "fr_FR.UTF-8") != nullptr) {
    QGSSetLocale("FRA");
    QGSGetMonthAbbreviation(2, name, sizeof name);
    EXPECT_STREQ("f\xC3\xA9vr.", name);
  }
}

// ---- The language table and the multibyte tests ----

TEST(LanguageTable, ElevenLanguagesWithTheirIdentifiers) {
  const char* const codes[] = {"ENU", "FRA", "ESP", "ESM", "PTB", "DEU",
                               "NLD", "KOR", "JPN", "CHS", "CHT"};
  std::set<std::string> locales;
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    const QGSLanguageInfo* language = QGSFindLanguage(code);
    ASSERT_NE(nullptr, language);
    EXPECT_EQ(hvlngid(code), language->languageId);
    EXPECT_NE(nullptr, std::strstr(language->locale, ".UTF-8"));
    EXPECT_NE('\0', language->font[0]);
    locales.insert(language->locale);
  }
  EXPECT_EQ(11u, locales.size());
  EXPECT_EQ(QGSFindLanguage("FRA"), QGSFindLanguage("fra"));
  EXPECT_EQ(nullptr, QGSFindLanguage("XYZ"));
  EXPECT_EQ(nullptr, QGSFindLanguage(nullptr));
}

TEST(MultiByte, LanguagesWrittenWithMoreThanOneByteACharacter) {
  for (const char* code : {"JPN", "KOR", "CHS", "CHT", "jpn"})
    EXPECT_EQ(1, QGSIsMultiByteCodePage(code)) << code;
  for (const char* code : {"ENU", "FRA", "DEU", "XYZ", ""})
    EXPECT_EQ(0, QGSIsMultiByteCodePage(code)) << code;
}

TEST(MultiByte, TheSystemLanguageComesFromTheEnvironment) {
  struct Case {
    const char* all;
    const char* lang;
    const char* code;
  };
  const Case cases[] = {
      {nullptr, "fr_FR.UTF-8", "FRA"},
      {nullptr, "es_MX.UTF-8", "ESM"},
      {nullptr, "es_AR.UTF-8", "ESP"},  // the language's first entry
      {nullptr, "pt_PT", "PTB"},
      {nullptr, "zh_TW.UTF-8", "CHT"},
      {nullptr, "ja_JP", "JPN"},
      {nullptr, "C", "ENU"},
      {nullptr, "", "ENU"},
      {nullptr, "it_IT.UTF-8", "ENU"},
      {"ko_KR.UTF-8", "de_DE.UTF-8", "KOR"},
  };
  unsetenv("LC_CTYPE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    if (c.all != nullptr) setenv("LC_ALL", c.all, 1); else unsetenv("LC_ALL");
    setenv("LANG", c.lang, 1);
    char code[10];
    QGSGetSystemLanguage(code, sizeof code);
    EXPECT_STREQ(c.code, code);
    EXPECT_EQ(QGSIsMultiByteCodePage(c.code), QGSIsMultiByteCodePage(nullptr));
  }
  unsetenv("LC_ALL");
  setenv("LANG", "C.UTF-8", 1);
}

TEST(MultiByte, CharNextStepsWholeUtf8Characters) {
  struct Case {
    const char* text;
    long step;
  };
  const Case cases[] = {
      {"a", 1},        {"\xC3\xA9", 2},     {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
      {"", 0},         {"\xC3" "A", 1},     {"\x80", 1},         {"\xE2\x82", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step, QGSCharNext(c.text) - c.text) << c.text;
  }
}

// ---- Chart-type names and the file description ----

TEST_F(Texts, ChartTypeNamesOfEveryCode) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  const std::map<int, const char*> objects = {{3, "Manufacturing Orders"},
                                              {4, "Manufacturing Order Steps"},
                                              {5, "Work Team"},
                                              {6, "Work Team"},
                                              {7, "Work Team"}};
  const std::map<int, const char*> lines = {
      {0, "Customers"}, {1, "Customer Orders"}, {2, "Customer Order Lines"}, {8, "Resources"}};
  const std::map<int, const char*> schedules = {
      {0, "Historical"}, {1, "Scheduled"}, {2, "Leveled"}};
  for (int code = -1; code <= 10; ++code) {
    SCOPED_TRACE(code);
    char* object = nullptr;
    char* line = nullptr;
    char* schedule = nullptr;
    QGSGetChartTypeNames(code, &object, code, &line, code, &schedule);
    auto expect = [](const std::map<int, const char*>& names, int c, const char* got) {
      auto it = names.find(c);
      if (it == names.end()) EXPECT_EQ(nullptr, got);
      else EXPECT_STREQ(it->second, got);
    };
    expect(objects, code, object);
    expect(lines, code, line);
    expect(schedules, code, schedule);
    hvmemfre(object);
    hvmemfre(line);
    hvmemfre(schedule);
  }
  // Each name is a copy of its own.
  char* a = nullptr;
  char* b = nullptr;
  QGSGetChartTypeNames(5, &a, -1, nullptr, -1, nullptr);
  QGSGetChartTypeNames(6, &b, -1, nullptr, -1, nullptr);
  EXPECT_NE(a, b);
  hvmemfre(a);
  hvmemfre(b);
}

TEST_F(Texts, FileDescriptionCallBack) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  struct Case {
    const char* description;
    const char* deflt;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, ""},
      {nullptr, "Chart", "Chart"},
      {"4 8 1", "Chart", "Manufacturing Order Steps / Resources (Scheduled)"},
      {"  3\t0 2", nullptr, "Manufacturing Orders / Customers (Leveled)"},
      {"3 5 1", "Chart", "Chart"},
      {"4 8", "Chart", "Chart"},
      {"garbage", "Chart", "Chart"},
      {"4 x 1", nullptr, ""},
      {"99999999999999999999 8 1", "Chart", "Chart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description != nullptr ? c.description : "(none)");
    char out[SKEDRA_PATH_SIZE];
    std::memset(out, 'x', sizeof out);
    QGSFileDescriptionCallBack(c.description, c.deflt, out, sizeof out);
    EXPECT_STREQ(c.expected, out);
  }
}

TEST_F(Texts, TheFileDialogDescribesChartsThroughTheCallBack) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  LoadCompanion("AskFile 1|/charts/plan.gna|3 1 0|Chart\n");
  char path[SKEDRA_PATH_SIZE] = "";
  EXPECT_EQ(1, QGSFormsLibrary().AskFile(path, "Open", QGSFileDescriptionCallBack));
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("  describe(\"3 1 0\", \"Chart\") -> \"Manufacturing Orders / Customer Orders "
            "(Historical)\"",
            calls[1]);
}

TEST_F(Texts, FileDescriptionStaysWithinItsSize) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  char out[32];
  std::memset(out, '#', sizeof out);
  QGSFileDescriptionCallBack("4 8 1", nullptr, out, 10);
  EXPECT_STREQ("Manufactu", out);
  EXPECT_EQ(std::string(22, '#'), std::string(out + 10, 22));
  // A default text is cut at a whole character.
  std::memset(out, '#', sizeof out);
  QGSFileDescriptionCallBack(nullptr, "\xC3\x89t\xC3\xA9", out, 5);
  EXPECT_STREQ("\xC3\x89t", out);
  EXPECT_EQ('#', out[5]);
  QGSFileDescriptionCallBack("4 8 1", "x", out, 1);
  EXPECT_STREQ("", out);
  QGSFileDescriptionCallBack("4 8 1", "x", nullptr, 10);  // nowhere to write: nothing happens
}

// ---- Paths ----

TEST(SplitPath, PartsKeepTheirSeparatorAndDot) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"/data/charts/plan.v2.gna", "/data/charts/", "plan.v2", ".gna"},
      {"plan", "", "plan", ""},
      // A backslash is a character of a name on Linux.
      {"C:\\charts\\plan.gna", "", "C:\\charts\\plan", ".gna"},
      {"/charts/a\\b.gna", "/charts/", "a\\b", ".gna"},
      {"/a.b/plan", "/a.b/", "plan", ""},
      {"/charts/", "/charts/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[QGS_MAX_PATH] = "?", dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
    QGSSplitPath(c.path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
    EXPECT_STREQ("", drive);
    EXPECT_STREQ(c.dir, dir);
    EXPECT_STREQ(c.name, name);
    EXPECT_STREQ(c.ext, ext);
  }
}

TEST(SplitPath, EachPartStaysWithinItsBuffer) {
  char dir[8], name[4], ext[3];
  QGSSplitPath("/a/very/long/folder/filename.extension", nullptr, 0, dir, sizeof dir, name,
               sizeof name, ext, sizeof ext);
  EXPECT_STREQ("/a/very", dir);
  EXPECT_STREQ("fil", name);
  EXPECT_STREQ(".e", ext);
  QGSSplitPath("/x/y.z", nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0);
  EXPECT_STREQ("y", name);
}

// ---- Help ----

std::vector<std::string> g_helpCalls;
void recordHelp(const char* file, unsigned command, long data) {
  g_helpCalls.push_back(std::string(file) + " " + std::to_string(command) + " " +
                        std::to_string(data));
}

TEST_F(Texts, HelpOpensTheInstalledFileElseSaysThereIsNone) {
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
  g_helpCalls.clear();
  QGSHelpViewer previous = QGSSetHelpViewer(recordHelp);
  const std::string file = (dir_ / "Zelvo.hlp").string();
  std::ofstream(file) << "help";
  ForgetCalls();
  QGSShowHelpTopic(file.c_str(), 2339);
  QGSShowHelpIndex(file.c_str());
  QGSCloseHelp();
  EXPECT_EQ((std::vector<std::string>{file + " 1 2339", file + " 15 -2", " 2 0"}), g_helpCalls);
  EXPECT_TRUE(BoxCalls().empty());

  fs::remove(file);
  g_helpCalls.clear();
  QGSShowHelpTopic(file.c_str(), 2339);
  QGSShowHelpIndex(file.c_str());
  EXPECT_TRUE(g_helpCalls.empty());
  std::vector<std::string> boxes = BoxCalls();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("HMessageBox(0, \"No help file is installed.\", \"Help\", 0x2040) -> 1", boxes[0]);
  EXPECT_EQ(boxes[0], boxes[1]);
  QGSSetHelpViewer(previous);
}

// ---- A file's fault in words ----

// Why a file was not opened, in each language: what stands at the path and
// the limit a path goes beyond in the catalogue's words (in English exactly
// those of the files library), the system's own reason as it gives it.
TEST_F(Texts, AFilesFaultIsSaidInTheInterfaceLanguage) {
  auto fault = [](fileopen::Kind kind, int error, fileopen::Limit limit = fileopen::Limit::None,
                  size_t length = 0, size_t maximum = 0) {
    fileopen::Fault f;
    f.kind = kind;
    f.error = error;
    f.limit = limit;
    f.length = length;
    f.maximum = maximum;
    return f;
  };
  using fileopen::Kind;
  using fileopen::Limit;
  struct Case {
    const char* name;
    fileopen::Fault fault;
    const char* french;  // "%s" stands for the system's reason
    const char* german;
  };
  const Case cases[] = {
      {"folder", fault(Kind::Folder, EISDIR), "c'est un dossier", "es ist ein Ordner"},
      {"pipe", fault(Kind::Pipe, 0), "c'est un tube nommé", "es ist eine benannte Pipe"},
      {"device", fault(Kind::Device, 0), "c'est un périphérique", "es ist ein Gerät"},
      {"socket", fault(Kind::Socket, ENXIO), "c'est un socket", "es ist ein Socket"},
      {"other", fault(Kind::Other, 0), "ce n'est pas un fichier ordinaire",
       "es ist keine gewöhnliche Datei"},
      {"name too long", fault(Kind::None, ENAMETOOLONG, Limit::Name, 300, 255),
       "un nom du chemin a 300 octets, au plus 255 (%s)",
       "ein Name im Pfad hat 300 Bytes, höchstens 255 (%s)"},
      {"path too long", fault(Kind::None, ENAMETOOLONG, Limit::Path, 5000, 4095),
       "le chemin a 5000 octets, au plus 4095 (%s)", "der Pfad hat 5000 Bytes, höchstens 4095 (%s)"},
      {"refused", fault(Kind::None, EACCES), "%s", "%s"},
      {"no error given", fault(Kind::None, 0), "%s", "%s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1, QGSSetLanguage("ENU"));
    const std::string english = QGSFaultText(c.fault);
    EXPECT_EQ(english, fileopen::Describe(c.fault));
    for (const auto& [language, words] : {std::pair{"FRA", c.french}, std::pair{"DEU", c.german}}) {
      ASSERT_EQ(1, QGSSetLanguage(language));
      std::string wanted = words;
      const size_t at = wanted.find("%s");
      if (at != std::string::npos)
        wanted.replace(at, 2, std::strerror(c.fault.error != 0 ? c.fault.error : EIO));
      EXPECT_EQ(QGSFaultText(c.fault), wanted) << language;
    }
  }
  ASSERT_EQ(1, QGSSetLanguage("ENU"));
}

// ---- The progress bar of a chart load ----

TEST_F(Texts, LoadProgressOverTheLibrarysProgressBar) {
  LoadCompanion("PBIsCancelled 2\n");
  {
    QGSFormsProgress progress;
    QGSLoadProgress& load = progress;
    load.SetText("before");  // no bar yet: nothing
    EXPECT_EQ(0, load.IsCancelled());
    load.Show("Load Gantt");
    load.SetText("Loading Gantt files...");
    load.SetProgression(40);
    EXPECT_EQ(0, load.IsCancelled());
    EXPECT_EQ(1, load.IsCancelled());
    load.Hide();
    load.Hide();
    load.Show("Again");  // closed by the object going away
  }
  const std::vector<std::string> expected = {
      "PBShow(\"Load Gantt\", 0) -> 1",      "PBSetText(1, \"Loading Gantt files...\")",
      "PBSetProgression(1, 40)",             "PBIsCancelled(1) -> 0",
      "PBIsCancelled(1) -> 1",               "PBHide(1)",
      "PBShow(\"Again\", 0) -> 2",           "PBHide(2)",
  };
  EXPECT_EQ(expected, Calls());
}

}  // namespace
