// msgc: compiles a message source into a binary message file, and dumps a
// message file back as source.
//
//   msgc compile SOURCE.txt OUT VERSION
//   msgc dump FILE
//
// Source: UTF-8 text; blank lines and lines starting with '#' are ignored;
// every other line is NUMBER<TAB>TEXT, where TEXT escapes newline as \n,
// tab as \t, carriage return as \r, the zero byte as \0, a backslash as
// \\ and any byte as \xHH (two hex digits). A number appears once; a text is
// shorter than 1024 bytes. The dump escapes every control byte and every
// byte that is not part of valid UTF-8, so that compiling a dump gives the
// same file back. The records are written in ascending number order, to a
// temporary file beside OUT that is renamed into place only when complete.
// The dump starts with a comment line "# version N".
#include "MessageLib.h"
#include "files/fileopen.h"
#include "msgcheck.h"
#include "win/winshim.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
std::string g_lastBox;
std::string g_context;  // file being worked on, for check reports
bool g_checkFailed = false;
bool g_quiet = false;  // checks already reported once

int recordBox(const char* text, const char*, unsigned) {
  g_lastBox = text ? text : "";
  return IDNO;
}

void reportCheck(const char* expression, const char*, int) {
  g_checkFailed = true;
  if (!g_quiet) std::fprintf(stderr, "msgc: %s: check failed: %s\n", g_context.c_str(), expression);
}

int usage() {
  std::fputs("usage: msgc compile SOURCE.txt OUT VERSION\n       msgc dump FILE\n", stderr);
  return 2;
}

// The length of the valid UTF-8 sequence that starts at s[i], 0 when none
// does.
size_t utf8Length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
  else return 0;
  for (size_t k = 1; k <= n; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n + 1;
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Parses a whole decimal int (optional '-'); false on anything else.
bool parseInt(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape(const std::string& text, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) {
      error = "backslash at the end of the text";
      return false;
    }
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x needs two hex digits";
          return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: error = std::string("unknown escape \\") + text[i]; return false;
    }
  }
  return true;
}

// Every byte of a text in a form that unescape reads back: control bytes
// and bytes outside valid UTF-8 are escaped.
std::string escape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = utf8Length(text, i);
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\0') out += "\\0";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c == 0x7F || n == 0) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out.append(text, i, n);
      i += n;
      continue;
    }
    ++i;
  }
  return out;
}

int compile(const char* sourcePath, const char* outPath, const char* versionText) {
  int32_t version;
  if (!parseInt(versionText, version) || version == INVALIDFILEVERSION) {
    std::fprintf(stderr, "msgc: invalid version '%s'\n", versionText);
    return 1;
  }
  // Only a regular file, read as long as it was at the open: a named pipe,
  // a device or a folder is said as such, and nothing waits.
  std::string source;
  fileopen::Fault fault;
  if (!fileopen::ReadRegular(sourcePath, &source, &fault)) {
    std::fprintf(stderr, "msgc: %s: cannot open: %s\n", sourcePath,
                 fileopen::Describe(fault).c_str());
    return 1;
  }
  std::istringstream in(source);
  struct Entry { std::string text; int line; };
  std::map<int32_t, Entry> entries;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // a byte-order mark
    auto fail = [&](const std::string& why) {
      std::fprintf(stderr, "msgc: %s:%d: %s\n", sourcePath, lineNumber, why.c_str());
      return 1;
    };
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    if (!validUtf8(line)) return fail("not valid UTF-8");
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return fail("expected NUMBER<TAB>TEXT");
    int32_t number;
    if (!parseInt(line.substr(0, tab), number)) return fail("invalid message number '" + line.substr(0, tab) + "'");
    std::string text, error;
    if (!unescape(line.substr(tab + 1), text, error)) return fail(error);
    if (text.size() >= MSGRETURNBUFLEN)
      return fail("text of " + std::to_string(text.size()) + " bytes (at most " +
                  std::to_string(MSGRETURNBUFLEN - 1) + ")");
    auto [it, inserted] = entries.emplace(number, Entry{text, lineNumber});
    if (!inserted)
      return fail("message " + std::to_string(number) + " already given on line " + std::to_string(it->second.line));
  }
  if (in.bad()) {
    std::fprintf(stderr, "msgc: %s: read error\n", sourcePath);
    return 1;
  }

  std::string tmpPath = std::string(outPath) + ".tmp." + std::to_string(::getpid());
  ::unlink(tmpPath.c_str());
  g_context = tmpPath;
  MessageLib lib;
  g_lastBox.clear();
  lib.SetFileName(tmpPath.c_str());
  lib.SetVersionToCreate(version);
  bool ok = lib.Open(1) == 1;
  for (auto it = entries.begin(); ok && it != entries.end(); ++it)
    ok = lib.WriteMessage(it->first, HCOREString(it->second.text)) == 1;
  if (lib.IsOpen() && lib.Close() != 1) ok = false;
  if (ok && std::rename(tmpPath.c_str(), outPath) != 0) {
    g_lastBox = std::string("cannot rename to ") + outPath + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok || g_checkFailed) {
    ::unlink(tmpPath.c_str());
    std::fprintf(stderr, "msgc: %s: %s\n", outPath, g_lastBox.empty() ? "write failed" : g_lastBox.c_str());
    return 1;
  }
  return 0;
}

int dump(const char* path) {
  g_context = path;
  MessageLib lib;
  g_lastBox.clear();
  lib.SetFileName(path);
  if (lib.Open(0) != 1) {
    std::fprintf(stderr, "msgc: %s\n", g_lastBox.c_str());
    return 1;
  }
  // A damaged file was named in one box at the open: say so, and show the
  // texts it holds before the damage.
  const bool damaged = lib.IsDamaged() != 0;
  if (damaged) {
    std::fprintf(stderr, "msgc: %s\n", g_lastBox.c_str());
    g_lastBox.clear();
  }
  int version = lib.GetFileVersion();
  if (version == INVALIDFILEVERSION) return 1;
  if (!g_lastBox.empty()) {
    std::fprintf(stderr, "msgc: %s: %s\n", path, g_lastBox.c_str());
    return 1;
  }
  std::printf("# version %d\n", version);
  MessageLib::Index index;
  g_quiet = true;  // the scan that Open ran has reported its faults
  lib.BuildIndex(index);
  g_quiet = false;
  for (const auto& entry : index) {
    HCOREString text = lib.FetchMessage(entry.first);
    const std::string line = escape(std::string(text.Data(), text.Length()));
    std::printf("%d\t%s\n", entry.first, line.c_str());
  }
  lib.Close();
  std::fflush(stdout);
  return damaged || g_checkFailed || !g_lastBox.empty() ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  winSetBoxAnswerer(recordBox);
  msgSetCheckHook(reportCheck);
  if (argc == 5 && std::strcmp(argv[1], "compile") == 0) return compile(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  return usage();
}
