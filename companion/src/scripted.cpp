// The companion forms library in its scripted mode: every entry point takes
// its answer from a script and appends a line naming the call to a log.
// The script and log formats are described in ../README.md; entry.cpp
// exports the entry points and hands them here when a script is named.
#include "modes.h"

#include "files/fileopen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// The entry points a script may answer.
const char* const kAnswered[] = {
    "GanttAccess",      "GetDBLanguage",      "GetZelvoInfo",       "ShowScreen",
    "ShowFinder",       "AskFile",            "AskSave",            "ShowCompSettings",
    "ShowSchSettings",  "ShowReSynchronizeSettings", "HMessageBox", "SSAddResource",
    "SSShow",           "PBEnableCancel",     "PBIsCancelled",      "GetMOInfo",
    "GetMOStepInfo",    "GetHSTWorkTeamInfo", "GetSCHWorkTeamInfo", "GetLVLWorkTeamInfo",
    "CloseForm",        "GetZelvoLanguage",   "SetZelvoLanguage",   "GetLanguageList",
    "SetLanguage",      "SELShow",
};

// Scripted state of one progress bar. PBShow sets cancelAt from the next PBIsCancelled answer, and
// every PBIsCancelled call on the bar counts a poll. The bar reads as cancelled from the poll
// whose count reaches cancelAt. With cancelAt 3, polls one and two return 0 and every later poll
// returns 1.
struct Bar {
  // A value of 0 or less never cancels, since PBIsCancelled tests cancelAt > 0.
  int cancelAt = 0;  // 0: never
  int polls = 0;
};

// Deleter for the log's unique_ptr, so the old log is closed when startSession replaces the
// session; unique_ptr never calls it with null.
struct FileCloser {
  void operator()(FILE* prmFile) const { std::fclose(prmFile); }
};

// Everything one scripted session knows. The single instance lives in session(), and startSession
// overwrites it with a default one, which drops queued answers, handles, the callback and the open
// log at once.
struct Session {
  bool started = false;
  std::string logPath;
  // The log, opened at its first line and kept open for the session.
  std::unique_ptr<FILE, FileCloser> log;
  bool logRefused = false;  // it could not be opened, and that was said
  // One queue per entry point name, in script order: the nth script line for a name answers the
  // nth call that asks for it. A queue that runs dry stays in the map, empty.
  std::map<std::string, std::deque<Fields>> answers;
  SkedraLanguageCallBack languageCallBack = nullptr;
  void* application = nullptr;
  // Counter for the handles that SSCreate, PBShow and SELCreate return. Starting at 1 keeps them
  // nonzero, and each call takes the next one, so they never repeat within a session.
  intptr_t nextHandle = 1;
  std::map<intptr_t, Bar> bars;
  std::map<intptr_t, int> lists;  // list handle -> entry count
  std::set<intptr_t> forms;
  // Collected while readScript runs, before the log has its session line; flushNotes writes them
  // after that line.
  std::vector<std::string> notes;  // what was wrong with the script, for the log
};

Session& session() {
  static Session s;
  return s;
}

// Each line is flushed as it is written: the log is read while the program
// runs.
void appendLog(const std::string& line) {
  Session& s = session();
  if (s.logPath.empty()) return;
  // Only a regular file: a named pipe, a device or a folder named as the
  // log is said once on standard error, and nothing is logged.
  if (!s.log && !s.logRefused) {
    fileopen::Fault fault;
    s.log.reset(fileopen::OpenRegularStream(s.logPath.c_str(), "a", &fault));
    // A plain ENOENT with fault kind None is neither reported nor refused, so every later line
    // tries to open the log again. Any other fault is reported once and stops further attempts for
    // the session.
    if (!s.log && (fault.error != ENOENT || fault.kind != fileopen::Kind::None)) {
      s.logRefused = true;
      std::fprintf(stderr, "skedra: the companion library's log %s cannot be opened (%s)\n",
                   s.logPath.c_str(), fileopen::Describe(fault).c_str());
    }
  }
  if (!s.log) return;
  std::fputs(line.c_str(), s.log.get());
  std::fputc('\n', s.log.get());
  std::fflush(s.log.get());
}

bool isAnswered(const std::string& name) {
  for (const char* n : kAnswered)
    if (name == n) return true;
  return false;
}

// Fills the answer queues. Each line loses a trailing CR and its leading blanks, and blank or #
// lines are skipped. The first word names the entry point, and the text after the following blanks
// is split at every "|" into fields kept as written. "AskFile  1|/tmp/a.gna" queues "1" and
// "/tmp/a.gna" for AskFile.
void readScript(const char* path) {
  Session& s = session();
  // Only a regular file, read as long as it was when it was opened: a named
  // pipe, a device or a folder there is said in the log, and every call
  // takes its default.
  std::string text;
  fileopen::Fault fault;
  if (!fileopen::ReadRegular(path, &text, &fault)) {
    std::string note = std::string("# script cannot be read: ") + path;
    if (fault.error != ENOENT || fault.kind != fileopen::Kind::None)
      note += " (" + fileopen::Describe(fault) + ")";
    s.notes.push_back(note);
    return;
  }
  // Counts every line, blank and comment lines too, so a note gives the line's place in the file.
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Only a # as the first non-blank character makes a comment; a # further on is part of a
    // field.
    if (start == std::string::npos || line[start] == '#') continue;
    size_t nameEnd = line.find_first_of(" \t", start);
    std::string name = line.substr(start, nameEnd == std::string::npos ? std::string::npos
                                                                        : nameEnd - start);
    if (!isAnswered(name)) {
      s.notes.push_back("# script line " + std::to_string(number) +
                        ": no entry point answers \"" + name + "\"");
      continue;
    }
    Fields fields;
    // A name with nothing after it still queues an answer with no fields. That answer uses up one
    // call and leaves every field at its default.
    if (nameEnd != std::string::npos) {
      size_t from = line.find_first_not_of(" \t", nameEnd);
      if (from != std::string::npos) {
        std::string rest = line.substr(from);
        size_t pos = 0;
        for (;;) {
          size_t bar = rest.find('|', pos);
          // Empty fields are kept: "1||x" gives "1", "" and "x", and a trailing "|" adds an empty
          // last field. Fields are not trimmed, so "1 | x" gives "1 " and " x".
          fields.push_back(rest.substr(pos, bar == std::string::npos ? std::string::npos
                                                                     : bar - pos));
          if (bar == std::string::npos) break;
          pos = bar + 1;
        }
      }
    }
    s.answers[name].push_back(std::move(fields));
  }
}

// Starts a new session: forgets everything and reads the script anew.
void startSession() {
  Session& s = session();
  s = Session();
  s.started = true;
  // The log path is SKEDRA_COMPANION_LOG when it is set and non-empty, otherwise the script path
  // plus ".log", otherwise none. A script /tmp/run.txt logs to /tmp/run.txt.log. With a log but no
  // script, every call is logged and takes its default.
  const char* script = std::getenv("SKEDRA_COMPANION_SCRIPT");
  const char* log = std::getenv("SKEDRA_COMPANION_LOG");
  if (log != nullptr && *log != '\0')
    s.logPath = log;
  else if (script != nullptr && *script != '\0')
    s.logPath = std::string(script) + ".log";
  // Script problems go to notes, not the log, because the session's own line must be written
  // first.
  if (script != nullptr && *script != '\0') readScript(script);
}

// Writes what was wrong with the script after the session's first line.
void flushNotes() {
  Session& s = session();
  for (const std::string& note : s.notes) appendLog(note);
  s.notes.clear();
}

// Starts a session on demand for calls made before SetApplicationHandle. Its notes are written at
// once, before the caller's own line, since no SetApplicationHandle line comes in that case.
Session& current() {
  if (!session().started) {
    startSession();
    flushNotes();
  }
  return session();
}

// The next answer of an entry point, or false when its queue is used up.
bool next(const char* name, Fields& fields) {
  Session& s = current();
  auto it = s.answers.find(name);
  if (it == s.answers.end() || it->second.empty()) return false;
  // The answer is moved out and removed from the queue, so each script line answers exactly one
  // call.
  fields = std::move(it->second.front());
  it->second.pop_front();
  return true;
}

bool has(const Fields& f, size_t i) { return i < f.size(); }

// Reads field i with strtol in base 10. Leading blanks are skipped and text after the digits is
// ignored, so "12abc" gives 12. A missing field, or one with no digits at its start ("abc", ""),
// gives fallback.
int number(const Fields& f, size_t i, int fallback = 0) {
  if (!has(f, i)) return fallback;
  const char* text = f[i].c_str();
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text) return fallback;
  return static_cast<int>(value);
}

// Copies text into a buffer of size bytes, cut at a whole UTF-8 character.
void put(char* buffer, size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  size_t n = text.size();
  // Text that does not fit is cut to size - 1 bytes, then moved back over UTF-8 continuation bytes
  // (10xxxxxx). With size 4 and a two-byte character at bytes 2 and 3, n starts at 3; text[3] is a
  // continuation byte, so n becomes 2.
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Renders text for the log in double quotes, or as NULL for a null pointer. Quote, backslash, CR,
// LF and tab get C escapes, other control bytes and 0x7F become \xNN, and bytes from 0x80 up are
// copied unchanged. A byte 0x01 shows as \x01.
std::string quote(const char* text) {
  if (text == nullptr) return "NULL";
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (*p < 0x20 || *p == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", *p);
          out += hex;
        } else {
          out.push_back(static_cast<char>(*p));
        }
    }
  }
  return out + "\"";
}

// Shows only whether a password was given: NULL, "" for an empty one, or *** otherwise. Neither
// its text nor its length is shown.
std::string secret(const char* text) {
  if (text == nullptr) return "NULL";
  return *text ? "***" : "\"\"";
}

// A data source as the log shows it: a password written into it (the
// "user:password@" of a URI, a password= setting or URI parameter, quoted
// or not) is masked.
std::string dataSource(const char* text) {
  if (text == nullptr) return "NULL";
  std::string out = text;
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    const size_t end = std::min(out.find_first_of("/?", start), out.size());
    const size_t at = out.rfind('@', end);
    const size_t colon = out.find(':', start);
    if (at != std::string::npos && at >= start && colon < at)
      out = out.substr(0, colon + 1) + "***" + out.substr(at);
  }
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  // Matches are found in a lowercased copy, so "Password" counts too. tolower maps byte for byte,
  // so positions in low are positions in out.
  std::string low = lower(out);
  for (size_t at = low.find("password"); at != std::string::npos;
       at = low.find("password", at + 1)) {
    // Only a "password" that starts a word and is followed by blanks and "=" counts.
    // "dbpassword=x" and "my_password=x" stay as they are, while "password = x" is masked after
    // its blanks.
    const bool wordStart =
        at == 0 || !(std::isalnum(static_cast<unsigned char>(low[at - 1])) || low[at - 1] == '_');
    size_t v = low.find_first_not_of(" \t", at + 8);
    if (!wordStart || v == std::string::npos || low[v] != '=') continue;
    v = std::min(low.find_first_not_of(" \t", v + 1), low.size());
    size_t end = v;
    // A single-quoted value runs to its closing quote, and a backslash skips the next character.
    // The quotes are masked with the value: "password='a\'b' x" becomes "password=*** x".
    if (end < low.size() && low[end] == '\'') {
      ++end;
      while (end < low.size() && low[end] != '\'') end += low[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, low.size());
    } else {
      // Unquoted: up to the next setting ("word=", or "&" in a URI).
      auto blank = [&low](size_t i) {
        return std::isspace(static_cast<unsigned char>(low[i])) != 0;
      };
      // An unquoted value ends at "&", or at a run of blanks followed by the end of the text or by
      // a word and "=". "password=a b user=x" becomes "password=*** user=x": the blank after "a"
      // is followed by "b" with no "=", so only the blank before "user=" ends the value.
      while (end < low.size() && low[end] != '&') {
        if (blank(end)) {
          size_t k = end;
          while (k < low.size() && blank(k)) ++k;
          size_t e = k;
          while (e < low.size() &&
                 (std::isalnum(static_cast<unsigned char>(low[e])) || low[e] == '_'))
            ++e;
          size_t eq = e;
          while (eq < low.size() && blank(eq)) ++eq;
          if (k == low.size() || (e > k && eq < low.size() && low[eq] == '=')) break;
        }
        ++end;
      }
    }
    // The replacement shifts later positions, so the lowercased copy is rebuilt. The search
    // resumes one character past this match.
    out = out.substr(0, v) + "***" + out.substr(end);
    low = lower(out);
  }
  return quote(out.c_str());
}

std::string pointer(const void* p) {
  if (p == nullptr) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%#" PRIxPTR, reinterpret_cast<uintptr_t>(p));
  return text;
}

template <class F>
std::string pointer(F* function) {
  return pointer(reinterpret_cast<const void*>(function));
}

std::string value(const int* p) { return p ? std::to_string(*p) : "NULL"; }

// One log line: name(arguments) -> answers.
class Line {
 public:
  // Builds one log line as name(arg, arg) -> answer, answer. The first answer or write closes the
  // parentheses, so every argument must come before any answer.
  // Line("AskFile").arg("\"a\"").answer(1).answer("\"p\"").write() logs AskFile("a") -> 1, "p". A
  // nested line is indented two spaces and marks a callback made during the preceding call.
  explicit Line(const char* name, bool nested = false) : text_(nested ? "  " : "") {
    text_ += name;
    text_ += '(';
  }
  Line& arg(const std::string& a) {
    if (args_++) text_ += ", ";
    text_ += a;
    return *this;
  }
  Line& arg(long long n) { return arg(std::to_string(n)); }
  Line& answer(const std::string& a) {
    closeArgs();
    text_ += answers_++ ? ", " : " -> ";
    text_ += a;
    return *this;
  }
  Line& answer(long long n) { return answer(std::to_string(n)); }
  void write() {
    closeArgs();
    appendLog(text_);
  }

 private:
  void closeArgs() {
    if (!closed_) text_ += ')';
    closed_ = true;
  }
  std::string text_;
  int args_ = 0;
  int answers_ = 0;
  bool closed_ = false;
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A button name in any case ("Yes", "NO") gives its id, other text is read as a number, and text
// that is neither gives fallback. A number is returned as given, whether or not the box has that
// button.
int boxAnswer(const std::string& text, int fallback) {
  static const struct {
    const char* name;
    int id;
  } names[] = {{"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4},
               {"ignore", 5}, {"yes", 6}, {"no", 7}};
  std::string l = lower(text);
  for (const auto& n : names)
    if (l == n.name) return n.id;
  return number(Fields{text}, 0, fallback);
}

// A box without an answer in the script gets the cautious answer of its
// kind, the one that throws nothing away: Cancel, No or Abort; OK for a box
// with OK alone.
int cautiousButton(unsigned style) {
  // Only the style's low four bits decide. 0x2024 & 0xF is 4, giving No; 0x2021 gives Cancel;
  // 0x2040, and any low value from 6 up, gives OK.
  switch (style & 0xF) {
    case 0x0: return SKEDRA_IDOK;
    case 0x1: return SKEDRA_IDCANCEL;
    case 0x2: return 3;  // Abort
    case 0x3: return SKEDRA_IDCANCEL;
    case 0x4: return SKEDRA_IDNO;
    case 0x5: return SKEDRA_IDCANCEL;
    default: return SKEDRA_IDOK;
  }
}

intptr_t newHandle() { return current().nextHandle++; }

// The answer of an entry point whose only field is its result.
int plainResult(const char* name) {
  Fields f;
  return next(name, f) ? number(f, 0) : 0;
}

// The detail forms share this helper. It writes a handle into *form only when the script answers
// with a first field and form is not null; otherwise *form keeps its value and the line has no
// answer. A first field that is not a number writes 0.
void detailForm(const char* name, int id, intptr_t* form) {
  Fields f;
  Line line(name);
  line.arg(id).arg(form ? std::to_string(*form) : "NULL");
  if (next(name, f) && has(f, 0) && form != nullptr) {
    intptr_t handle = number(f, 0);
    *form = handle;
    current().forms.insert(handle);
    line.answer(static_cast<long long>(handle));
  }
  line.write();
}

// The result is the answer's first field, or 0 without an answer. A second field of "callback", in
// any case, calls the stored callback after the setter's line is written, with a nested "language"
// line first, so the log follows the call order.
int setLanguage(const char* name, const char* code) {
  Fields f;
  int result = 0;
  bool callBack = false;
  if (next(name, f)) {
    result = number(f, 0);
    callBack = has(f, 1) && lower(f[1]) == "callback";
  }
  Line(name).arg(quote(code)).answer(result).write();
  Session& s = current();
  if (callBack && s.languageCallBack != nullptr) {
    Line("language", true).arg(pointer(s.application)).write();
    s.languageCallBack(s.application);
  }
  return result;
}

}  // namespace

namespace scripted {

// Always starts a new session, even in the middle of one, so its line comes first in the session's
// log and the script notes follow it.
void SetApplicationHandle(uintptr_t taskWindow) {
  startSession();
  Line("SetApplicationHandle").arg(std::to_string(taskWindow)).write();
  flushNotes();
}

// Keeps the running session, starting one only if none exists. It logs under the
// SetApplicationHandle name with the answer "window handed over", to tell it apart from a start.
void HandOverWindow(uintptr_t taskWindow) {
  current();
  Line("SetApplicationHandle").arg(std::to_string(taskWindow)).answer("window handed over").write();
}

int GanttAccess(const char* user, const char* login) {
  int level = plainResult("GanttAccess");
  Line("GanttAccess").arg(quote(user)).arg(quote(login)).answer(level).write();
  return level;
}

void SetLanguageCallBack(SkedraLanguageCallBack callBack, void* application) {
  Session& s = current();
  s.languageCallBack = callBack;
  s.application = application;
  Line("SetLanguageCallBack").arg(pointer(callBack)).arg(pointer(application)).write();
}

void GetDBLanguage(const char* user, char* code) {
  Fields f;
  std::string answer = next("GetDBLanguage", f) && has(f, 0) ? f[0] : "";
  put(code, SKEDRA_DB_LANGUAGE_SIZE, answer);
  Line("GetDBLanguage").arg(quote(user)).answer(quote(code)).write();
}

int GetZelvoInfo(char* dataSourceP, char* user, char* password, char* login) {
  Fields f;
  int result = next("GetZelvoInfo", f) ? number(f, 0) : 0;
  Line line("GetZelvoInfo");
  line.arg(dataSource(dataSourceP)).arg(quote(user)).arg(secret(password)).arg(quote(login));
  line.answer(result);
  if (result != 0) {
    char* words[] = {dataSourceP, user, password, login};
    for (size_t i = 0; i < 4; ++i)
      if (has(f, i + 1)) put(words[i], SKEDRA_LOGIN_WORD_SIZE, f[i + 1]);
    line.answer(dataSource(dataSourceP)).answer(quote(user)).answer(secret(password));
    line.answer(quote(login));
  }
  line.write();
  return result;
}

// Each field is a file name passed to callBack, empty fields included. The calls come after the
// call's own line, each with a nested "screen" line before it. Without an answer nothing is
// called.
void ShowScreen(const char* dataSourceP, const char* user, const char* password,
                const char* chartDirectory, SkedraScreenCallBack callBack, void* application) {
  Fields f;
  next("ShowScreen", f);
  Line line("ShowScreen");
  line.arg(dataSource(dataSourceP))
      .arg(quote(user))
      .arg(secret(password))
      .arg(quote(chartDirectory));
  line.arg(pointer(callBack)).arg(pointer(application));
  if (!f.empty()) line.answer(std::to_string(f.size()) + (f.size() == 1 ? " file" : " files"));
  line.write();
  for (const std::string& file : f) {
    Line("screen", true).arg(quote(file.c_str())).arg(pointer(application)).write();
    if (callBack != nullptr) callBack(file.c_str(), application);
  }
}

// Fields are read in threes, text|direction|ignoreCase, and any fields past the last full three
// are dropped, so "MO-1|-1|1|MO-2" makes one search. A missing direction counts as 1 and a missing
// ignoreCase as 0. Without callBack, every search logs 0 found.
void ShowFinder(SkedraFindCallBack callBack, void* controller) {
  Fields f;
  next("ShowFinder", f);
  size_t searches = f.size() / 3;
  Line line("ShowFinder");
  line.arg(pointer(callBack)).arg(pointer(controller));
  if (searches) line.answer(std::to_string(searches) + (searches == 1 ? " search" : " searches"));
  line.write();
  for (size_t i = 0; i < searches; ++i) {
    const char* text = f[3 * i].c_str();
    int direction = number(f, 3 * i + 1, 1);
    int ignoreCase = number(f, 3 * i + 2);
    int found = callBack ? callBack(text, direction, ignoreCase, controller) : 0;
    Line("find", true).arg(quote(text)).arg(direction).arg(ignoreCase).answer(found).write();
  }
}

void ShowAboutBox(void) { Line("ShowAboutBox").write(); }

// Field 0 is the result, and field 1, the path, is written only when the result is nonzero. If
// field 2 is present, it and field 3 go to describe whatever the result. describe gets a fresh
// SKEDRA_PATH_SIZE buffer, whose last byte is zeroed afterwards.
int AskFile(char* path, const char* title, SkedraDescriptionCallBack describe) {
  Fields f;
  int result = next("AskFile", f) ? number(f, 0) : 0;
  Line line("AskFile");
  line.arg(quote(path)).arg(quote(title)).arg(pointer(describe)).answer(result);
  if (result != 0 && has(f, 1)) {
    put(path, SKEDRA_PATH_SIZE, f[1]);
    line.answer(quote(path));
  }
  line.write();
  if (has(f, 2) && describe != nullptr) {
    char out[SKEDRA_PATH_SIZE] = "";
    const char* defaultText = has(f, 3) ? f[3].c_str() : nullptr;
    describe(f[2].c_str(), defaultText, out, sizeof out);
    out[sizeof out - 1] = '\0';
    Line("describe", true).arg(quote(f[2].c_str())).arg(quote(defaultText)).answer(quote(out)).write();
  }
  return result;
}

int AskSave(char* path, char* description, const char* caption) {
  Fields f;
  int result = next("AskSave", f) ? number(f, 0) : 0;
  Line line("AskSave");
  line.arg(quote(path)).arg(quote(description)).arg(quote(caption)).answer(result);
  if (result != 0) {
    if (has(f, 1)) put(path, SKEDRA_PATH_SIZE, f[1]);
    if (has(f, 2)) put(description, SKEDRA_PATH_SIZE, f[2]);
    line.answer(quote(path)).answer(quote(description));
  }
  line.write();
  return result;
}

namespace {
// The settings dialogs: fields are result, the values, then "apply".
int settings(const char* name, int* const* values, size_t count, const size_t* sent,
             SkedraSettingsCallBack callBack, void* controller) {
  // values holds count pointers, at most four, since chosen has room for four. For each value,
  // chosen keeps field i + 1, or the caller's value when that field is missing or not a number (0
  // for a null pointer). With ShowCompSettings, "1|4|0|5|apply" sets the values 4, 0 and 5 and
  // calls back with 4, 0 and 5.
  Fields f;
  int result = next(name, f) ? number(f, 0) : 0;
  Line line(name);
  for (size_t i = 0; i < count; ++i) line.arg(value(values[i]));
  line.arg(pointer(callBack)).arg(pointer(controller)).answer(result);
  int chosen[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < count; ++i)
    chosen[i] = values[i] ? number(f, i + 1, *values[i]) : number(f, i + 1);
  if (result != 0)
    for (size_t i = 0; i < count; ++i) {
      if (values[i] != nullptr && has(f, i + 1)) *values[i] = chosen[i];
      line.answer(value(values[i]));
    }
  line.write();
  // "apply" (in any case) in the field after the values calls back even when the result is 0, so
  // values can be applied without being returned.
  if (has(f, count + 1) && lower(f[count + 1]) == "apply") {
    Line("apply", true).arg(chosen[sent[0]]).arg(chosen[sent[1]]).arg(chosen[sent[2]])
        .arg(pointer(controller)).write();
    if (callBack != nullptr) callBack(chosen[sent[0]], chosen[sent[1]], chosen[sent[2]], controller);
  }
  return result;
}
}  // namespace

int ShowCompSettings(int* dateMode, int* kind, int* options, SkedraSettingsCallBack callBack,
                     void* controller) {
  int* const values[] = {dateMode, kind, options};
  const size_t sent[] = {0, 1, 2};
  return settings("ShowCompSettings", values, 3, sent, callBack, controller);
}

int ShowSchSettings(int* types, int* availableBits, int* kind, int* options,
                    SkedraSettingsCallBack callBack, void* controller) {
  int* const values[] = {types, availableBits, kind, options};
  // The callback receives types, kind and options; availableBits, at index 1, is not passed.
  const size_t sent[] = {0, 2, 3};
  return settings("ShowSchSettings", values, 4, sent, callBack, controller);
}

int ShowReSynchronizeSettings(int value) {
  int result = plainResult("ShowReSynchronizeSettings");
  Line("ShowReSynchronizeSettings").arg(value).answer(result).write();
  return result;
}

// The cautious button is the default answer. A scripted name or number replaces it, and an
// unreadable answer keeps it. The style is logged in hex, such as 0x2024.
int HMessageBox(uintptr_t owner, const char* text, const char* caption, unsigned style) {
  Fields f;
  int answer = cautiousButton(style);
  if (next("HMessageBox", f) && has(f, 0)) answer = boxAnswer(f[0], answer);
  char styleText[16];
  std::snprintf(styleText, sizeof styleText, "%#x", style);
  Line("HMessageBox").arg(std::to_string(owner)).arg(quote(text)).arg(quote(caption))
      .arg(styleText).answer(answer).write();
  return answer;
}

intptr_t SSCreate(void) {
  intptr_t form = newHandle();
  current().forms.insert(form);
  Line("SSCreate").answer(static_cast<long long>(form)).write();
  return form;
}

int SSAddResource(intptr_t form, int value1, int value2) {
  int result = plainResult("SSAddResource");
  Line("SSAddResource").arg(static_cast<long long>(form)).arg(value1).arg(value2)
      .answer(result).write();
  return result;
}

int SSShow(intptr_t form, int* option1, int* option2, int* option3) {
  Fields f;
  int result = next("SSShow", f) ? number(f, 0) : 0;
  int* options[] = {option1, option2, option3};
  Line line("SSShow");
  line.arg(static_cast<long long>(form));
  for (int* o : options) line.arg(value(o));
  line.answer(result);
  if (result != 0)
    for (size_t i = 0; i < 3; ++i) {
      if (options[i] != nullptr && has(f, i + 1)) *options[i] = number(f, i + 1, *options[i]);
      line.answer(value(options[i]));
    }
  line.write();
  return result;
}

// The cancel point is one PBIsCancelled answer, taken when the bar is shown, not one answer per
// poll: "PBIsCancelled 3" cancels at the bar's third poll. With no answer, the bar never cancels.
intptr_t PBShow(const char* title, int mode) {
  Fields f;
  Bar bar;
  if (next("PBIsCancelled", f)) bar.cancelAt = number(f, 0);
  intptr_t handle = newHandle();
  current().bars[handle] = bar;
  Line("PBShow").arg(quote(title)).arg(mode).answer(static_cast<long long>(handle)).write();
  return handle;
}

void PBHide(intptr_t bar) {
  bool known = current().bars.erase(bar) != 0;
  Line line("PBHide");
  line.arg(static_cast<long long>(bar));
  if (!known) line.answer("unknown bar");
  line.write();
}

void PBSetProgression(intptr_t bar, int percent) {
  Line("PBSetProgression").arg(static_cast<long long>(bar)).arg(percent).write();
}

void PBSetText(intptr_t bar, const char* text) {
  Line("PBSetText").arg(static_cast<long long>(bar)).arg(quote(text)).write();
}

int PBEnableCancel(intptr_t bar, int enable) {
  int result = plainResult("PBEnableCancel");
  Line("PBEnableCancel").arg(static_cast<long long>(bar)).arg(enable).answer(result).write();
  return result;
}

// Once polls reaches the cancel point, every later poll also returns 1. A hidden or unknown bar is
// not counted and returns 0.
int PBIsCancelled(intptr_t bar) {
  Session& s = current();
  int cancelled = 0;
  auto it = s.bars.find(bar);
  if (it != s.bars.end()) {
    ++it->second.polls;
    cancelled = it->second.cancelAt > 0 && it->second.polls >= it->second.cancelAt;
  }
  Line("PBIsCancelled").arg(static_cast<long long>(bar)).answer(cancelled).write();
  return cancelled;
}

void ConnectToOLEServer(void) { Line("ConnectToOLEServer").write(); }

void GetMOInfo(int id, intptr_t* form) { detailForm("GetMOInfo", id, form); }
void GetMOStepInfo(int id, intptr_t* form) { detailForm("GetMOStepInfo", id, form); }
void GetHSTWorkTeamInfo(int id, intptr_t* form) { detailForm("GetHSTWorkTeamInfo", id, form); }
void GetSCHWorkTeamInfo(int id, intptr_t* form) { detailForm("GetSCHWorkTeamInfo", id, form); }
void GetLVLWorkTeamInfo(int id, intptr_t* form) { detailForm("GetLVLWorkTeamInfo", id, form); }

// The handle is forgotten whether or not it was known. The result comes from the script (0 without
// an answer), not from whether the form existed.
int CloseForm(intptr_t form) {
  current().forms.erase(form);
  int result = plainResult("CloseForm");
  Line("CloseForm").arg(static_cast<long long>(form)).answer(result).write();
  return result;
}

void GetZelvoLanguage(char* code) {
  Fields f;
  std::string answer = next("GetZelvoLanguage", f) && has(f, 0) ? f[0] : "";
  put(code, SKEDRA_LANGUAGE_SIZE, answer);
  Line("GetZelvoLanguage").answer(quote(code)).write();
}

int SetZelvoLanguage(const char* code) { return setLanguage("SetZelvoLanguage", code); }

// Fields come in name|code pairs, and an odd last field is ignored. Each pair adds a CRLF-ended
// entry to both lists. The first pair that would make either list SKEDRA_LANGUAGE_SIZE bytes or
// longer ends both lists, so they hold the same whole entries. Both buffers are always written.
void GetLanguageList(char* names, char* codes) {
  Fields f;
  next("GetLanguageList", f);
  std::string nameList, codeList;
  for (size_t i = 0; i + 1 < f.size(); i += 2) {
    std::string name = nameList + f[i] + "\r\n";
    std::string code = codeList + f[i + 1] + "\r\n";
    if (name.size() >= SKEDRA_LANGUAGE_SIZE || code.size() >= SKEDRA_LANGUAGE_SIZE) break;
    nameList = std::move(name);
    codeList = std::move(code);
  }
  put(names, SKEDRA_LANGUAGE_SIZE, nameList);
  put(codes, SKEDRA_LANGUAGE_SIZE, codeList);
  Line("GetLanguageList").answer(quote(names)).answer(quote(codes)).write();
}

int SetLanguage(const char* code) { return setLanguage("SetLanguage", code); }

intptr_t SELCreate(const char* title, const char* caption) {
  intptr_t list = newHandle();
  current().lists[list] = 0;
  Line("SELCreate").arg(quote(title)).arg(quote(caption)).answer(static_cast<long long>(list))
      .write();
  return list;
}

int SELAddString(intptr_t list, const char* text, int value) {
  Session& s = current();
  auto it = s.lists.find(list);
  int result = 0;
  if (it != s.lists.end()) {
    ++it->second;
    result = 1;
  }
  Line("SELAddString").arg(static_cast<long long>(list)).arg(quote(text)).arg(value)
      .answer(result).write();
  return result;
}

// The list is forgotten whether or not an answer comes, so each list shows once. An answer is
// taken from the queue only for a known list. A result of 1 needs a first field, which is read
// into selection as a number (0 if it is not one).
int SELShow(intptr_t list, int* selection) {
  Session& s = current();
  Fields f;
  int result = 0;
  Line line("SELShow");
  line.arg(static_cast<long long>(list)).arg(value(selection));
  bool known = s.lists.erase(list) != 0;
  if (known && next("SELShow", f) && has(f, 0)) {
    result = 1;
    if (selection != nullptr) *selection = number(f, 0);
  }
  line.answer(result);
  if (result != 0) line.answer(value(selection));
  line.write();
  return result;
}

}  // namespace scripted
