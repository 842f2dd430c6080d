/*
 * Keeps a process-wide linked stack of named frames and turns check failures and reports into a
 * text of nesting, user, date, message, location and stack. hcoreReport hands that text to an
 * active debug manager, and shows it in an Abort/Retry/Ignore box unless HDAEMON is set or Abort
 * was chosen before. A fatal report ends the process with exit code 1. The counters and flags live
 * at file scope; hcoreResetReportState clears them.
 */
#include "hcoredbg.h"

#include "hcoremgr.h"
#include "win/winshim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int g_checkCount = 0;
int g_nesting = 0;
int g_inReport = 0;
int g_aborted = 0;
int g_daemon = -1;  // -1: HDAEMON not read yet
HCOREClock g_clock = nullptr;
HCOREStackFrame* g_innermost = nullptr;

const char kBoxCaption[] = "Abort = abort pgm, Retry = debug pgm, Ignore = continue pgm";

int daemonSet() {
  // HDAEMON is read once and cached, so later changes to the environment go unseen until
  // hcoreResetReportState sets it back to -1.
  if (g_daemon < 0) g_daemon = std::getenv("HDAEMON") != nullptr;
  return g_daemon;
}
}  // namespace

// The new frame becomes the innermost, and the previous innermost becomes its outer.
HCOREStackFrame::HCOREStackFrame(const char* name) : name_(name), outer_(g_innermost) {
  g_innermost = this;
}

HCOREStackFrame::~HCOREStackFrame() {
  // Frames end innermost first; one that ends out of order is unlinked where it is.
  if (g_innermost == this) {
    g_innermost = outer_;
    return;
  }
  // A frame ended out of order is found as the outer of some inner frame and spliced out; if no
  // frame links to it, the list stays unchanged.
  for (HCOREStackFrame* f = g_innermost; f != nullptr; f = f->outer_) {
    if (f->outer_ == this) {
      f->outer_ = outer_;
      return;
    }
  }
}

const HCOREStackFrame* HCOREStackFrame::Innermost() { return g_innermost; }

std::string hcoreReportText(const char* file, int line, const char* message, int fatal) {
  std::string text;
  char buf[64];
  // g_nesting counts this report too, so a report raised during another one (nesting 2) starts
  // with "(1)".
  if (g_nesting > 1) {
    std::snprintf(buf, sizeof buf, "(%d)", g_nesting - 1);
    text += buf;
  }
  if (const char* user = std::getenv("LOGNAME")) {
    text += "USER : ";
    text += user;
    text += ", ";
  }
  time_t now = g_clock ? g_clock() : std::time(nullptr);
  struct tm parts {};
  localtime_r(&now, &parts);
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &parts);
  text += "DATE: ";
  text += buf;
  text += "\n";
  if (!fatal) text += "DBG";
  text += "ERROR: ";
  text += message ? message : "";
  if (file != nullptr) {
    std::snprintf(buf, sizeof buf, "%d", line);
    text += " (File: ";
    text += file;
    text += ": ";
    text += buf;
    text += ")";
  }
  text += "\n";
  if (g_innermost == nullptr) {
    text += "Stack: NO STACK!";
  } else {
    text += "Stack: ";
    // Innermost first: with frame B opened inside A the line reads "Stack: B < A".
    for (const HCOREStackFrame* f = g_innermost; f != nullptr; f = f->Outer()) {
      if (f != g_innermost) text += " < ";
      text += f->Name() ? f->Name() : "";
    }
  }
  text += "\n";
  // The report text lives in a buffer of 4096 bytes: a longer one is cut.
  if (text.size() > 4095) text.resize(4095);
  return text;
}

void hcoreReport(const char* file, int line, const char* message, int fatal) {
  g_inReport = 1;
  ++g_nesting;
  HCOREDebugManager* manager = HCOREDebugManager::Get();
  if (manager != nullptr && manager->IsActive())
    manager->Report(hcoreReportText(file, line, message, fatal));
  if (!daemonSet() && !g_aborted) {
    std::string text = hcoreReportText(file, line, message, fatal);
    int answer = MessageBoxA(nullptr, text.c_str(), kBoxCaption,
                             MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    if (answer == IDRETRY) {
      DebugBreak();
    } else if (answer == IDABORT && !fatal) {
      g_aborted = 1;
      std::abort();
    }
  }
  if (fatal) {
    // This path never reaches the reset of g_inReport and g_nesting.
    if (!daemonSet()) {
      std::fputs("Press return", stdout);
      std::fflush(stdout);
      std::getchar();
    }
    std::exit(1);
  }
  g_inReport = 0;
  --g_nesting;
}

void hcoreCheckFailed(const char* expression, const char* file, int line) {
  ++g_checkCount;
  char message[80];
  // %.50s keeps at most 50 bytes of the expression, which with the fixed text fits the 80-byte
  // buffer.
  std::snprintf(message, sizeof message, "Assertion failed: \"%.50s\"", expression ? expression : "");
  hcoreReport(file, line, message, 0);
}

const char* hcoreFormat(const char* format, ...) {
  static char buffer[4096];
  va_list args;
  va_start(args, format);
  // vsnprintf keeps at most 4095 bytes plus the terminator, and every call overwrites the same
  // static buffer.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

int hcoreCheckCount() { return g_checkCount; }
int hcoreReportNesting() { return g_nesting; }
int hcoreReportAborted() { return g_aborted; }
void hcoreSetReportClock(HCOREClock clock) { g_clock = clock; }

void hcoreResetReportState() {
  g_checkCount = 0;
  g_nesting = 0;
  g_inReport = 0;
  g_aborted = 0;
  g_daemon = -1;
}
