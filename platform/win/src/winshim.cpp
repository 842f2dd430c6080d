/*
 * Three globals are shared by these functions: the installed answerer, the box-closed hook and the
 * unanswered flag. MessageBoxA clears the flag, asks the installed answerer (or the default when
 * none is installed), then runs the closed hook. So winBoxUnanswered reports on the last box only,
 * and only the default answerer sets the flag.
 */
#include "win/winshim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
WinBoxAnswerer g_answerer = nullptr;
WinBoxClosedHook g_boxClosed = nullptr;
int g_unanswered = 0;
}  // namespace

int winCautiousAnswer(unsigned type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDCANCEL;
  }
}

WinBoxAnswerer winSetBoxAnswerer(WinBoxAnswerer answerer) {
  // When nothing was installed the default is returned instead of nullptr, so a caller can call
  // the previous answerer directly or reinstall it.
  WinBoxAnswerer previous = g_answerer ? g_answerer : winDefaultBoxAnswer;
  g_answerer = answerer;
  return previous;
}

int winDefaultBoxAnswer(const char* text, const char* caption, unsigned type) {
  // Set even when HDAEMON hides the text, since in both cases nobody saw the box.
  g_unanswered = 1;
  if (std::getenv("HDAEMON") == nullptr) {
    std::fprintf(stderr, "[%s]\n%s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
  }
  return winCautiousAnswer(type);
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned type) {
  WinBoxAnswerer answerer = g_answerer ? g_answerer : winDefaultBoxAnswer;
  g_unanswered = 0;
  const int answer = answerer(text, caption, type);
  winBoxClosed();
  return answer;
}

WinBoxClosedHook winSetBoxClosedHook(WinBoxClosedHook hook) {
  WinBoxClosedHook previous = g_boxClosed;
  g_boxClosed = hook;
  return previous;
}

void winBoxClosed() {
  if (g_boxClosed != nullptr) g_boxClosed();
}

int winBoxUnanswered() { return g_unanswered; }

int winDebuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  int attached = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // The number after TracerPid is the tracer's pid, and 0 means none; a status file that cannot
    // be opened or has no such line counts as no debugger.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      attached = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return attached;
}

void DebugBreak() {
  if (winDebuggerAttached()) std::raise(SIGTRAP);
}

// Zero is raised to 1 ms. The time is split into seconds and nanoseconds, so 1500 gives 1 s and
// 500000000 ns, and a sleep cut short by a signal resumes with the time that remains.
void Sleep(unsigned milliseconds) {
  if (milliseconds == 0) milliseconds = 1;
  timespec req{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1000000L};
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

int winSignalToLinux(int tableNumber) {
  switch (tableNumber) {
    case 2: return SIGINT;
    case 4: return SIGILL;
    case 8: return SIGFPE;
    case 11: return SIGSEGV;
    case 15: return SIGTERM;
    case 21: return SIGQUIT;   // Windows SIGBREAK, reported as "QUIT"
    case 22: return SIGABRT;
    case -1: return SIGHUP;
    case -5: return SIGTRAP;
    case -7: return 0;         // EMT: no such signal on Linux
    case -9: return SIGBUS;
    case -11: return SIGSYS;
    case -12: return SIGALRM;
    case -14: return SIGUSR1;
    case -15: return SIGUSR2;
    default: return 0;
  }
}
