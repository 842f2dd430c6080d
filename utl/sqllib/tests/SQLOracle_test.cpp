/*
 * Checks SQLException texts, message lookup through GetSQLMessage and MessageText, the box shown
 * by Display and its Cancel path, debug output, and the trace file. SetUp swaps every outside hook
 * for a capture. MapSource supplies message texts, Capture takes whatever goes to the hooks set by
 * hvsetfat and hvseterr, CaptureDebug takes debug pieces, and Answer takes message boxes. TearDown
 * restores the previous message source and resets the other hooks, including the statement dumper,
 * so no test sees another test's hooks. The globals hold what each capture saw, for use in the
 * assertions.
 */
#include "SQLOracle.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "hvlib.h"
#include "win/winshim.h"

namespace {

// StartDefault counts its calls and reports startOk. Fetch fails when library is false; otherwise
// it reports success with the mapped text, or with an empty text for an unknown number.
class MapSource : public SQLMessageSource {
 public:
  bool StartDefault(const char*) override {
    ++starts;
    return startOk;
  }
  bool Fetch(long number, std::string* text) override {
    if (!library) return false;
    auto it = texts.find(number);
    *text = it == texts.end() ? "" : it->second;
    return true;
  }
  std::map<long, std::string> texts = {{226001, "Connected to the database."},
                                       {226002, "Connecting to %s as user %s..."},
                                       {226007, "Unable to log on to the database"},
                                       {226010, "Database Error"}};
  bool library = true;
  bool startOk = true;
  int starts = 0;
};

std::vector<std::string> g_reports;
// vsnprintf cuts a report at 4095 characters rather than overrunning buf.
void Capture(const char* format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  g_reports.push_back(buf);
}

std::vector<std::string> g_debug;
void CaptureDebug(const char* piece) { g_debug.push_back(piece); }

int g_answer = IDOK;
std::string g_boxText, g_boxCaption;
unsigned g_boxType = 0;
// Records the box and answers with g_answer, which is IDOK unless a test changes it.
int Answer(const char* text, const char* caption, unsigned type) {
  g_boxText = text;
  g_boxCaption = caption;
  g_boxType = type;
  return g_answer;
}

class SQLOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = SetSQLMessageSource(&source_);
    hvsetfat(Capture);
    hvseterr(Capture);
    SetSQLDebugReceiver(CaptureDebug);
    winSetBoxAnswerer(Answer);
    g_reports.clear();
    g_debug.clear();
  }
  void TearDown() override {
    SetSQLMessageSource(old_);
    hvsetfat(nullptr);
    hvseterr(nullptr);
    SetSQLDebugReceiver(nullptr);
    winSetBoxAnswerer(nullptr);
    SQLException::SetStatementDumper(nullptr);
  }
  MapSource source_;
  SQLMessageSource* old_ = nullptr;
};

// The full text is the message, followed by a SQLStatement: line when the statement text is
// non-empty. A space is added after each comma, so "a, b" ends up with two spaces. A null message
// counts as empty.
TEST_F(SQLOracleTest, FullTexts) {
  struct Case {
    const char* message;
    const char* statementText;
    const char* full;
  };
  const Case cases[] = {
      {"failure", "", "failure"},
      {"failure", "SELECT a,b FROM T", "failure\nSQLStatement: SELECT a, b FROM T"},
      {"failure", "a, b", "failure\nSQLStatement: a,  b"},
      {nullptr, "x,", "\nSQLStatement: x, "},
  };
  for (const Case& c : cases) {
    SQLException e(c.message, nullptr, 942, c.statementText);
    EXPECT_EQ(c.full, e.GetFullText());
    EXPECT_STREQ(c.full, e.GetText());
    EXPECT_EQ(942, e.GetVendorCode());
  }
}

TEST_F(SQLOracleTest, LogOnExceptionIsItsMessageAlone) {
  SQLException e(GetSQLMessage(SQL_MSG_LOGON_EXCEPTION).c_str(), nullptr, 0, "");
  EXPECT_STREQ("Unable to log on to the database", e.GetText());
  EXPECT_EQ(0, e.GetVendorCode());
  EXPECT_EQ("", e.GetStatementText());
  // Building the exception also sends its text, plus a line break, to the debug receiver.
  ASSERT_FALSE(g_debug.empty());
  EXPECT_EQ("Unable to log on to the database\n", g_debug.back());
}

TEST_F(SQLOracleTest, TwoLiveExceptionsKeepTheirTexts) {
  SQLException a("first", nullptr, 1, "A");
  SQLException b("second", nullptr, 2, "");
  const char* ta = a.GetText();
  const char* tb = b.GetText();
  // Texts taken before the copy stay valid, since each exception keeps its own text; the copy gets
  // the same text and code.
  SQLException c(a);
  EXPECT_STREQ("first\nSQLStatement: A", ta);
  EXPECT_STREQ("second", tb);
  EXPECT_STREQ("first\nSQLStatement: A", c.GetText());
  EXPECT_EQ(1, c.GetVendorCode());
}

TEST_F(SQLOracleTest, MessagesByNumber) {
  source_.texts[226003] = "a..";
  source_.texts[226009] = "Log-off failed";
  // One trailing point is dropped from a fetched text: "database." loses its point, "a.." keeps
  // one, and a formatted "%s..." ends in two.
  EXPECT_EQ("Connected to the database", GetSQLMessage(SQL_MSG_CONNECTED)) << "one point goes";
  EXPECT_EQ("a.", GetSQLMessage(SQL_MSG_LOGON_FAILED));
  EXPECT_EQ("Log-off failed", GetSQLMessage(SQL_MSG_LOGOFF_EXCEPTION));
  EXPECT_EQ("Connecting to /data/plant.db as user planner..",
            GetSQLMessage(SQL_MSG_CONNECTING, "/data/plant.db", "planner"));
  // An empty text, as for a number the map lacks, gives the not-found text.
  EXPECT_EQ("This message cannot be found, please update your message files",
            GetSQLMessage(SQL_MSG_FETCH_CHUNK));
  source_.library = false;
  // When Fetch fails, the open-failure text is returned and nothing is reported.
  EXPECT_EQ("Unable to open the message file", GetSQLMessage(SQL_MSG_CONNECTED));
  EXPECT_TRUE(g_reports.empty());
  MessageText t;
  // A MessageText starts at id -1, takes the number it formats, and goes back to -1 when it is
  // given its own text.
  EXPECT_EQ(-1, t.GetId());
  EXPECT_STREQ("Unable to open the message file", t.Format(SQL_MSG_CONNECTED));
  EXPECT_EQ(SQL_MSG_CONNECTED, t.GetId());
  t.SetText("own text");
  EXPECT_STREQ("own text", t.GetText());
  EXPECT_EQ(-1, t.GetId());
}

TEST_F(SQLOracleTest, MessagesComeFromTheMessageFilesByDefault) {
  // Without a source of its own, the lookup reads the message files named by MSGLIBINI, and the
  // connecting text expected there ends in "...\n".
  setenv("MSGLIBINI", SKEDRA_BIN_DIR "/phrasebin.ini", 1);
  SetSQLMessageSource(nullptr);
  EXPECT_EQ("Database Error", GetSQLMessage(SQL_MSG_ERROR_CAPTION));
  EXPECT_EQ("Connecting to /data/plant.db as user planner...\n",
            GetSQLMessage(SQL_MSG_CONNECTING, "/data/plant.db", "planner"));
  EXPECT_TRUE(g_reports.empty());
  unsetenv("MSGLIBINI");
}

TEST_F(SQLOracleTest, MessageLibraryThatCannotStart) {
  source_.startOk = false;
  source_.library = false;
  testing::internal::CaptureStdout();
  std::string text = GetSQLMessage(SQL_MSG_CONNECTED);
  // A start that fails prints a line on stdout, reports once through the captured hooks, and falls
  // back to the open-failure text.
  EXPECT_EQ("ERROR INITIALIZING MESSAGE LIB\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("Unable to open the message file", text);
  ASSERT_EQ(1u, g_reports.size());
  EXPECT_EQ("Default assertion failed!", g_reports[0]);
}

TEST_F(SQLOracleTest, MessageTextsAreFormatsOnlyWhenTheirConversionsFit) {
  struct Case {
    const char* text;
    const char* result;
  };
  // A text is used as a format only when its conversions are exactly two plain string ones, with
  // flags, width and precision allowed. Positional, missing, extra, %n, %d and wide conversions
  // leave the text as written, and %% counts as a literal percent sign.
  const Case cases[] = {
      {"Connecting to %s as user %s", "Connecting to host as user scott"},
      {"%-6s|%.2s", "host  |sc"},
      {"User %2$s on %1$s", "User %2$s on %1$s"},
      {"Connecting to %s", "Connecting to %s"},
      {"%s %s %s", "%s %s %s"},
      {"%s %n %s", "%s %n %s"},
      {"%d %s", "%d %s"},
      {"%s as %ls", "%s as %ls"},
      {"100%% %s %s", "100% host scott"},
  };
  for (const Case& c : cases) {
    source_.texts[226002] = c.text;
    EXPECT_EQ(c.result, GetSQLMessage(SQL_MSG_CONNECTING, "host", "scott")) << c.text;
  }
  source_.texts[226001] = "Connected as %s";
  // SQL_MSG_CONNECTED takes no arguments, so a text with one %s is kept as written.
  EXPECT_EQ("Connected as %s", GetSQLMessage(SQL_MSG_CONNECTED));
  source_.texts[226001] = std::string(5000, 'x');
  EXPECT_EQ(std::string(2999, 'x'), GetSQLMessage(SQL_MSG_CONNECTED)) << "cut, never overrun";
}

TEST_F(SQLOracleTest, DisplayOkReturnsCancelEndsThroughTheErrorHook) {
  SQLException e("ORA failure", nullptr, 904, "SELECT a,b FROM T");
  g_answer = IDOK;
  // With OK, Display shows the full text under the error caption, with OK, Cancel and the error
  // icon, and reports nothing.
  e.Display();
  EXPECT_EQ("ORA failure\nSQLStatement: SELECT a, b FROM T", g_boxText);
  EXPECT_EQ("Database Error", g_boxCaption);
  EXPECT_EQ(unsigned(MB_OKCANCEL | MB_ICONERROR), g_boxType);
  EXPECT_TRUE(g_reports.empty());

  g_answer = IDCANCEL;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // With Cancel, the caption is framed on stdout and the message goes to stderr. The vendor code
  // and then the full text are reported through the hooks; with no statement text, only the vendor
  // code is reported.
  e.Display();
  EXPECT_EQ("\n--Database Error--\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("ORA failure\n", testing::internal::GetCapturedStderr());
  ASSERT_EQ(2u, g_reports.size());
  EXPECT_EQ("Vendor error code: 904\n", g_reports[0]);
  EXPECT_EQ("ORA failure\nSQLStatement: SELECT a, b FROM T", g_reports[1]);

  g_reports.clear();
  SQLException noText("plain", nullptr, 0, "");
  noText.Display();
  EXPECT_EQ(std::vector<std::string>{"Vendor error code: 0\n"}, g_reports);
  g_answer = IDOK;
}

// A box nobody can answer (no display, HDAEMON) gets the default answerer's
// cautious Cancel; the program goes on rather than ending with unsaved work.
TEST_F(SQLOracleTest, DisplayNobodyAnswersGoesOn) {
  // With no answerer and HDAEMON set, the default answerer picks Cancel without asking,
  // winBoxUnanswered returns 1, and Display goes on without any reports.
  winSetBoxAnswerer(nullptr);
  const char* daemon = getenv("HDAEMON");
  const std::string previous = daemon != nullptr ? daemon : "";
  setenv("HDAEMON", "1", 1);
  SQLException e("ORA failure", nullptr, 904, "SELECT a FROM T");
  e.Display();
  EXPECT_EQ(1, winBoxUnanswered());
  EXPECT_TRUE(g_reports.empty());
  // HDAEMON is put back as it was, so later tests see the same environment.
  if (daemon != nullptr) setenv("HDAEMON", previous.c_str(), 1);
  else unsetenv("HDAEMON");
  // A person's Cancel still ends the program.
  winSetBoxAnswerer(Answer);
  g_answer = IDCANCEL;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  e.Display();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(0, winBoxUnanswered());
  EXPECT_FALSE(g_reports.empty());
  g_answer = IDOK;
}

TEST_F(SQLOracleTest, DebugOutputGoesInPiecesOf255) {
  // 600 characters arrive as 255 + 255 + 90.
  SQLDebugOutput(std::string(600, 'd').c_str());
  ASSERT_EQ(3u, g_debug.size());
  EXPECT_EQ(255u, g_debug[0].size());
  EXPECT_EQ(255u, g_debug[1].size());
  EXPECT_EQ(90u, g_debug[2].size());
}

// Serves as the statement dump: a nonzero textOnly gives the bare text, and zero adds a detail
// heading.
void Dumper(SQLStatement*, std::string& out, int textOnly) {
  out += textOnly ? "SELECT a,b FROM T" : "SELECT a,b FROM T\nDETAILLED SELECT:\n";
}

// The trace file is process-wide and stays open once opened: one test.
TEST_F(SQLOracleTest, TraceFileOpensWhenAskedAndTakesExceptions) {
  // A fresh directory becomes the working directory, so SqlLayerDBG.txt is created there.
  // SQLTraceOn returns 0 and nothing is written until SQLLIBDBG is set.
  char tmpl[] = "/tmp/skedra-trace-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  std::filesystem::path dir = tmpl, old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  unsetenv("SQLLIBDBG");
  EXPECT_EQ(0, SQLTraceOn());
  SQLTrace("EXECUTE: ", "SELECT 0");
  EXPECT_FALSE(std::filesystem::exists(dir / "SqlLayerDBG.txt"));
  setenv("SQLLIBDBG", "1", 1);
  EXPECT_EQ(1, SQLTraceOn());
  EXPECT_TRUE(std::filesystem::exists(dir / "SqlLayerDBG.txt"));
  // The English date and time ("Mon 14 Dec 2026 10:41:06 AM UTC") is wider
  // than 30 characters; the line still starts with it.
  const bool english = setlocale(LC_TIME, "en_US.UTF-8") != nullptr;
  SQLTrace("EXECUTE: ", "SELECT 1");
  // The locale goes back to C right after this trace line, so later formatting is unaffected.
  setlocale(LC_TIME, "C");
  char year[8];
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(year, sizeof year, "%Y", &local);

  SQLException::SetStatementDumper(Dumper);
  int statement = 0;
  // The pointer is only handed to Dumper, which ignores it. The statement text comes from the
  // textOnly call, and the detailed dump reaches the debug receiver after the full text.
  SQLException e("no such table", reinterpret_cast<SQLStatement*>(&statement), 942);
  EXPECT_EQ("SELECT a,b FROM T", e.GetStatementText());
  EXPECT_EQ("no such table\nSQLStatement: SELECT a, b FROM T", e.GetFullText());
  std::string debug;
  for (const std::string& p : g_debug) debug += p;
  EXPECT_EQ("no such table\nSQLStatement: SELECT a, b FROM T\nDETAILLED SELECT:\n\n", debug);

  unsetenv("SQLLIBDBG");
  std::filesystem::current_path(old);
  // The working directory is restored first, so the file is read through its full path.
  std::ifstream in(dir / "SqlLayerDBG.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(4u, lines.size());  // the description ends with its own line break
  EXPECT_NE(std::string::npos, lines[0].find(" EXECUTE: SELECT 1"));
  // The year is found before the EXECUTE marker, so the line begins with the timestamp.
  EXPECT_LT(lines[0].find(year), lines[0].find(" EXECUTE: ")) << lines[0];
  if (english) {
    EXPECT_GE(lines[0].find(" EXECUTE: "), 31u) << lines[0];
  }
  EXPECT_NE(std::string::npos, lines[1].find(" SQLException: SELECT a,b FROM T"));
  EXPECT_EQ("DETAILLED SELECT:", lines[2]);
  std::filesystem::remove_all(dir);
}

}  // namespace
