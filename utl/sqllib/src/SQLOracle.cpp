#include "SQLOracle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "MessageLib.h"
#include "files/fileopen.h"
#include "hvlib.h"
#include "win/winshim.h"

namespace {

// The messages of the message-file library's default instance.
class MessageLibSource : public SQLMessageSource {
 public:
  bool StartDefault(const char* language) override {
    return MessageLib::HasDefault() || MessageLib::SetDefaultLanguage(language) == 1;
  }
  bool Fetch(long number, std::string* text) override {
    if (!MessageLib::HasDefault()) return false;
    *text = MessageLib::GetDefault()->FetchMessage(static_cast<int32_t>(number)).Data();
    return true;
  }
};

MessageLibSource g_messageLibSource;
SQLMessageSource* g_source = &g_messageLibSource;
SQLException::StatementDumper g_dumper = nullptr;
SQLException::EndGuard g_endGuard = nullptr;
SQLDebugReceiver g_debugReceiver = nullptr;
FILE* g_trace = nullptr;
bool g_traceOpened = false;
bool g_traceRefusalSaid = false;  // a trace file that did not open is said once
bool g_traceFailureSaid = false;  // a trace file that takes no more lines is said once
std::string g_tracePath;  // the open trace file's path
std::string g_traceFolder;  // "": the current directory

constexpr size_t kMessageSize = 3000;
constexpr size_t kDebugPiece = 255;

// The conversions each message takes, in order: 's' a text, 'd' an int.
const char* ExpectedConversions(long number) {
  switch (number) {
    case SQL_MSG_CONNECTING: return "ss";
    default: return "";
  }
}

// The conversions of a printf format, or false when it has one this
// library never passes (a length, a '*', a position, %n, ...).
bool Conversions(const char* format, std::string* kinds) {
  kinds->clear();
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    switch (*p) {
      case 's': kinds->push_back('s'); break;
      case 'd':
      case 'i': kinds->push_back('d'); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

SQLMessageSource* SetSQLMessageSource(SQLMessageSource* source) {
  SQLMessageSource* old = g_source;
  g_source = source != nullptr ? source : &g_messageLibSource;
  return old;
}

// ---------------------------------------------------------------------------
// MessageText
// ---------------------------------------------------------------------------

MessageText::MessageText() : text(nullptr), number(-1) {}

MessageText::~MessageText() { std::free(text); }

const char* MessageText::Format(long prmNumber, ...) {
  va_list args;
  va_start(args, prmNumber);
  const char* result = Format(prmNumber, args);
  va_end(args);
  return result;
}

const char* MessageText::Format(long prmNumber, va_list prmArgs) {
  char buffer[kMessageSize];
  std::string fetched;
  if (!g_source->Fetch(prmNumber, &fetched)) {
    std::snprintf(buffer, sizeof buffer, "%s", "Unable to open the message file");
  } else if (fetched.empty()) {
    std::snprintf(buffer, sizeof buffer, "%s",
                  "This message cannot be found, please update your message files");
  } else {
    std::string kinds;
    if (Conversions(fetched.c_str(), &kinds) && kinds == ExpectedConversions(prmNumber)) {
      va_list copy;
      va_copy(copy, prmArgs);
      std::vsnprintf(buffer, sizeof buffer, fetched.c_str(), copy);
      va_end(copy);
    } else {
      std::snprintf(buffer, sizeof buffer, "%s", fetched.c_str());
    }
  }
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '.') buffer[length - 1] = '\0';
  SetText(buffer);
  number = prmNumber;
  return text;
}

void MessageText::SetText(const char* prmTextP) {
  char* copy = prmTextP != nullptr ? strdup(prmTextP) : nullptr;
  std::free(text);
  text = copy;
  number = -1;
}

const char* MessageText::GetText() const { return text != nullptr ? text : ""; }

long MessageText::GetId() const { return number; }

std::string GetSQLMessage(long prmNumber, ...) {
  if (!g_source->StartDefault("enu")) {
    std::printf("ERROR INITIALIZING MESSAGE LIB\n");
    std::fflush(stdout);
    HV_DEFAULT_ASSERT();
  }
  MessageText message;
  va_list args;
  va_start(args, prmNumber);
  message.Format(prmNumber, args);
  va_end(args);
  return message.GetText();
}

// ---------------------------------------------------------------------------
// SQLException
// ---------------------------------------------------------------------------

SQLException::StatementDumper SQLException::SetStatementDumper(StatementDumper dumper) {
  StatementDumper old = g_dumper;
  g_dumper = dumper;
  return old;
}

SQLException::EndGuard SQLException::SetEndGuard(EndGuard guard) {
  EndGuard old = g_endGuard;
  g_endGuard = guard;
  return old;
}

SQLException::SQLException(const char* prmMessageP, SQLStatement* prmStatementP,
                           int prmVendorCode, const char* prmStatementTextP)
    : vendorErrorCode(prmVendorCode), message(prmMessageP != nullptr ? prmMessageP : "") {
  std::string detailed;
  if (prmStatementP != nullptr && g_dumper != nullptr) g_dumper(prmStatementP, detailed, 0);
  statementText = detailed;
  SQLDebugOutput((GetFullText() + "\n").c_str());
  if (prmStatementP != nullptr) {
    std::string sql;
    if (g_dumper != nullptr) g_dumper(prmStatementP, sql, 1);
    statementText = sql;
    if (SQLTraceOn()) SQLTrace("SQLException: ", detailed.c_str());
  } else {
    statementText = prmStatementTextP != nullptr ? prmStatementTextP : "";
  }
}

SQLException::SQLException(const SQLException& prmObj)
    : vendorErrorCode(prmObj.vendorErrorCode),
      message(prmObj.message),
      statementText(prmObj.statementText) {}

SQLException::~SQLException() = default;

std::string SQLException::GetFullText() const {
  std::string full = message;
  if (!statementText.empty()) {
    full += "\nSQLStatement: ";
    for (char c : statementText) {
      full += c;
      if (c == ',') full += ' ';
    }
  }
  return full;
}

const char* SQLException::GetText() const {
  fullText = GetFullText();
  return fullText.c_str();
}

void SQLException::Display() const {
  std::string full = GetFullText();
  std::string caption = GetSQLMessage(SQL_MSG_ERROR_CAPTION);
  // OK goes on; Cancel ends the program. A box nobody could answer (no
  // display, HDAEMON) goes on too: ending would throw away unsaved work.
  if (MessageBoxA(nullptr, full.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONERROR) == IDOK ||
      winBoxUnanswered())
    return;
  // Work that ending would lose is asked about once more; going on is the
  // cautious answer.
  if (g_endGuard != nullptr && !g_endGuard()) return;
  std::printf("\n--%s--\n", caption.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  hverrorhook("Vendor error code: %i\n", vendorErrorCode);
  if (!statementText.empty()) hverrorhook("%s", full.c_str());
}

// ---------------------------------------------------------------------------
// Trace and debugger output
// ---------------------------------------------------------------------------

int SQLTraceOn() {
  if (g_trace == nullptr && !g_traceOpened && std::getenv("SQLLIBDBG") != nullptr) {
    const std::string path =
        g_traceFolder.empty() ? std::string("SqlLayerDBG.txt") : g_traceFolder + "/SqlLayerDBG.txt";
    // Only a regular file, and without waiting: a named pipe, a device or a
    // folder where the trace file goes leaves the work untraced, and says so.
    fileopen::Fault fault;
    g_trace = fileopen::OpenRegularStream(path.c_str(), "w", &fault);
    g_traceOpened = g_trace != nullptr;
    if (g_trace != nullptr) g_tracePath = path;
    if (g_trace == nullptr && !g_traceRefusalSaid) {
      g_traceRefusalSaid = true;
      std::fprintf(stderr,
                   "The SQL trace file %s cannot be opened (%s); the program goes on without it.\n",
                   path.c_str(), fileopen::Describe(fault).c_str());
      std::fflush(stderr);
    }
  }
  return g_trace != nullptr ? 1 : 0;
}

void SQLSetTraceFolder(const char* prmFolderP) {
  g_traceFolder = prmFolderP != nullptr ? prmFolderP : "";
}

void SQLTrace(const char* prmLabelP, const char* prmTextP) {
  if (!SQLTraceOn()) return;
  char when[64] = "";  // "%c" takes 31 characters in English, more in some languages
  time_t now = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) != nullptr && std::strftime(when, sizeof when, "%c", &local) == 0)
    when[0] = '\0';
  std::fprintf(g_trace, "%s %s%s\n", when, prmLabelP != nullptr ? prmLabelP : "",
               prmTextP != nullptr ? prmTextP : "");
  // A trace file that takes no more (a full disk) is said once, with the
  // system's reason; the work goes on, and later lines are offered again.
  errno = 0;
  int error = 0;
  if (std::fflush(g_trace) != 0) {
    error = errno != 0 ? errno : EIO;
  } else if (std::ferror(g_trace)) {
    error = EIO;
  }
  std::clearerr(g_trace);
  if (error != 0 && !g_traceFailureSaid) {
    g_traceFailureSaid = true;
    fileopen::Fault fault;
    fault.error = error;
    std::fprintf(stderr,
                 "The SQL trace file %s cannot be written (%s); the program goes on without it.\n",
                 g_tracePath.c_str(), fileopen::Describe(fault).c_str());
    std::fflush(stderr);
  }
}

SQLDebugReceiver SetSQLDebugReceiver(SQLDebugReceiver receiver) {
  SQLDebugReceiver old = g_debugReceiver;
  g_debugReceiver = receiver;
  return old;
}

void SQLDebugOutput(const char* prmTextP) {
  if (prmTextP == nullptr) return;
  size_t length = std::strlen(prmTextP);
  for (size_t at = 0; at < length; at += kDebugPiece) {
    std::string piece(prmTextP + at, std::min(kDebugPiece, length - at));
    if (g_debugReceiver != nullptr) {
      g_debugReceiver(piece.c_str());
    } else {
      std::fputs(piece.c_str(), stderr);
    }
  }
  if (g_debugReceiver == nullptr) std::fflush(stderr);
}
