// Runs the message-file compiler as the build does.
#include "msgtest_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

using namespace msgtest;

namespace {
const std::string kFixtures = MSG_FIXTURES;

struct MsgcRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the compiler through the shell with the given arguments, which must carry their own
// quoting, and sends its standard error to stderr.txt in dir, so every run leaves that file
// behind; standard output is read through the pipe until fread returns 0, then pclose gives the
// wait status.
MsgcRun msgc(const std::string& args, const TempDir& dir) {
  std::string errPath = dir / "stderr.txt";
  std::string command = std::string("'") + MSGC_PATH + "' " + args + " 2>'" + errPath + "'";
  MsgcRun run{};
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  int status = ::pclose(p);
  // A run ended by a signal has no exit code and gives -1, which no test expects.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  Bytes err = readFile(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}
}  // namespace

TEST(Msgc, CompileGivesTheGoldenFileAndDumpGivesTheSourceBack) {
  TempDir dir;
  std::string out = dir / "golden.msg";
  MsgcRun c = msgc("compile '" + kFixtures + "/golden.txt' '" + out + "' 16", dir);
  ASSERT_EQ(0, c.status) << c.err;
  EXPECT_EQ(readFile(kFixtures + "/golden.msg"), readFile(out));

  MsgcRun d = msgc("dump '" + out + "'", dir);
  ASSERT_EQ(0, d.status) << d.err;
  // Records come out in file order, numbers in decimal: 0x00010203 is 66051, and the empty text of
  // 7 is a bare tab.
  EXPECT_EQ("# version 16\n-2\t\xc3\xa9!\n7\t\n66051\tAB\n", d.out);
}

TEST(Msgc, EscapesRoundTrip) {
  TempDir dir;
  // The source begins with a byte-order mark and ends in CR LF; the escaped backslash followed by
  // n must decode to a backslash and an n, not a newline.
  writeText(dir / "src.txt", "\xEF\xBB\xBF" "1\tTab\\there\\nnew line \\\\ and a \\\\n\r\n");
  ASSERT_EQ(0, msgc("compile '" + dir / "src.txt" + "' '" + dir / "x.msg" + "' 15", dir).status);
  Bytes expect = versionBytes(15);
  record(expect, 1, "Tab\there\nnew line \\ and a \\n");
  EXPECT_EQ(expect, readFile(dir / "x.msg"));
  // The dump escapes the text again and keeps neither the mark nor the CR.
  EXPECT_EQ("# version 15\n1\tTab\\there\\nnew line \\\\ and a \\\\n\n", msgc("dump '" + dir / "x.msg" + "'", dir).out);
}

// Dumping a file and compiling the dump gives the same file back, whatever
// bytes its texts hold.
TEST(Msgc, DumpThenCompileGivesTheSameFile) {
  const struct {
    std::string text;
    const char* dumped;
  } cases[] = {
      {"ends with a carriage return\r", "ends with a carriage return\\r"},
      {std::string("cut\0here", 8), "cut\\0here"},
      {std::string("\0", 1), "\\0"},
      {"\x01\x1f\x7f bell\a", "\\x01\\x1F\\x7F bell\\x07"},
      {"line\r\nnext\ttab \\ back", "line\\r\\nnext\\ttab \\\\ back"},
      {"not UTF-8 \xff\xc3 and \xc3\xa9", "not UTF-8 \\xFF\\xC3 and \xc3\xa9"},
      {"\xed\xa0\x80 a surrogate", "\\xED\\xA0\\x80 a surrogate"},
      {"written \\x41 as is", "written \\\\x41 as is"},
      {"", ""},
  };
  TempDir dir;
  Bytes file = versionBytes(16);
  std::string dump = "# version 16\n";
  int32_t number = 1;
  for (const auto& c : cases) {
    record(file, number, c.text);
    // Numbers run from 1, one per case, so each dumped line pairs with its record.
    dump += std::to_string(number++) + "\t" + c.dumped + "\n";
  }
  writeFile(dir / "texts.msg", file);
  MsgcRun d = msgc("dump '" + dir / "texts.msg" + "'", dir);
  ASSERT_EQ(0, d.status) << d.err;
  EXPECT_EQ(dump, d.out);
  writeText(dir / "dump.txt", d.out);
  MsgcRun c = msgc("compile '" + dir / "dump.txt" + "' '" + dir / "again.msg" + "' 16", dir);
  ASSERT_EQ(0, c.status) << c.err;
  // The recompiled file must equal the hand-built one byte for byte, NUL bytes and bytes that are
  // not UTF-8 included.
  EXPECT_EQ(file, readFile(dir / "again.msg"));
}

// A bad source line fails with its line number and leaves the output as it was.
TEST(Msgc, BadSourceLinesFailWithoutTouchingTheOutput) {
  // The position is the source path followed by ":line: "; comment and blank lines count, so the
  // bad number on the third line gives ":3: ". With escapes counted once, 1023 letters and one
  // escaped newline decode to 1024 bytes, one more than a text may hold.
  struct Case { const char* name; std::string source; const char* where; } cases[] = {
      {"no tab", "1\tok\n2 missing tab\n", ":2: "},
      {"bad number", "# c\n\nx1\ttext\n", ":3: "},
      {"number out of range", "2147483648\ttext\n", ":1: "},
      {"duplicate", "5\ta\n6\tb\n5\tc\n", ":3: "},
      {"unknown escape", "1\tbad \\q\n", ":1: "},
      {"backslash at the end", "1\tbad \\\n", ":1: "},
      {"text of 1024 bytes", "1\t" + std::string(1024, 'a') + "\n", ":1: "},
      {"escapes count once", "1\t" + std::string(1023, 'a') + "\\n\n", ":1: "},
      {"not UTF-8", "1\tbad \xff\n", ":1: "},
      {"\\x with one hex digit", "1\tbad \\x4\n", ":1: "},
      {"\\x with no hex digit", "1\tbad \\xg0\n", ":1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeText(dir / "src.txt", c.source);
    Bytes old = versionBytes(16);
    record(old, 1, "old");
    writeFile(dir / "out.msg", old);
    MsgcRun r = msgc("compile '" + dir / "src.txt" + "' '" + dir / "out.msg" + "' 16", dir);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find(dir / "src.txt" + c.where)) << r.err;
    EXPECT_EQ(old, readFile(dir / "out.msg"));
    int files = 0;  // src.txt, out.msg, stderr.txt: no temporary file left
    // Every entry counts, whatever its type, so a leftover folder would also fail the check.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += 1 + 0 * e.is_regular_file();
    EXPECT_EQ(3, files);
  }
  TempDir dir;
  writeText(dir / "src.txt", "1\tx\n");
  std::string good = "'" + dir / "src.txt" + "' '" + dir / "n.msg" + "' ";
  // A negative version and one with trailing letters are both refused.
  EXPECT_EQ(1, msgc("compile " + good + "-1", dir).status);
  EXPECT_EQ(1, msgc("compile " + good + "16x", dir).status);
  EXPECT_EQ(1, msgc("compile '" + dir / "missing.txt" + "' '" + dir / "n.msg" + "' 16", dir).status);
  // Cutting at the last '/' drops n.msg and its closing quote, so the output is asked for inside a
  // folder that does not exist.
  EXPECT_EQ(1, msgc("compile " + good.substr(0, good.rfind('/')) + "/no/such/dir.msg' 16", dir).status);
  EXPECT_FALSE(std::filesystem::exists(dir / "n.msg"));
  // An unknown command exits with 2, apart from the 1 of a failed compile.
  EXPECT_EQ(2, msgc("frobnicate", dir).status);
  // Nothing was left behind.
  int files = 0;
  // Only src.txt may remain besides the redirected standard error.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "stderr.txt";
  EXPECT_EQ(1, files);
}

TEST(Msgc, DumpOfADamagedFileShowsWhatItCanAndFails) {
  TempDir dir;
  Bytes b = versionBytes(16);
  record(b, 1, "kept");
  // A second record head whose length is far beyond the 1023-byte limit: the dump prints the
  // record before it, then fails.
  be32(b, 2);
  be32(b, 0xFFFFFFF0u);
  writeFile(dir / "bad.msg", b);
  MsgcRun r = msgc("dump '" + dir / "bad.msg" + "'", dir);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("# version 16\n1\tkept\n", r.out);
  EXPECT_NE(std::string::npos, r.err.find("is damaged (a record is longer than a text can be)"))
      << r.err;

  // Two bytes cannot hold the four-byte version, and a missing file fails the same way.
  writeFile(dir / "short.msg", Bytes{1, 2});
  EXPECT_EQ(1, msgc("dump '" + dir / "short.msg" + "'", dir).status);
  EXPECT_EQ(1, msgc("dump '" + dir / "none.msg" + "'", dir).status);
}
