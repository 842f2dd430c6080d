// Contract checks, error hooks, the error handler and its log, exit
// handlers, signals and the library's start-up.
#include "hvlib.h"

#include "files/fileopen.h"
#include "win/winshim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Location of the check being reported.
char* g_locationFile = nullptr;
int g_locationLine = 0;
int g_locationActive = 0;

HVStackHook g_stackHook = nullptr;
int g_errorCount = 0;
int g_inError = 0;
int g_logEnabled = 1;
int g_liveBlocksReported = 0;

struct ExitEntry {
  HVExitHandler handler;
  int value;
};
HVVector g_exits{};  // chunk 0 until created

constexpr size_t kBoxSize = 2048;
constexpr const char* kBoxCaption = "Abort = abort pgm, Retry = debug pgm, Ignore = continue pgm";

bool envSet(const char* name) { return std::getenv(name) != nullptr; }

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The first line of every error-log entry.
void writeLogHeader(FILE* log) {
  const char* user = std::getenv("LOGNAME");
  std::fprintf(log, "DATE : %s\t", orEmpty(hvmmtstr(hvtmplcl(0))));
  std::fprintf(log, "USER : %s\t", user != nullptr ? user : "NONAME");
  std::fprintf(log, "TTY : %s\n", "UNKNOWN");
}

// Opens the error log for one entry; a log that cannot be opened (or where
// a named pipe, a device or a folder stands) gives standard error, so that
// no report is lost, and why is said before the entry.
FILE* openLog() {
  FILE* log = nullptr;
  std::string why;
  if (hvopnfic(hvdbglog(), "a", 0, &log, &why)) return log;
  static bool said = false;  // once: the entries that follow go the same way
  if (!said) {
    said = true;
    std::fprintf(stderr, "The error log %s cannot be opened (%s); its entries are written here.\n",
                 orEmpty(hvdbglog()), why.c_str());
  }
  return stderr;
}

// Closes the log after one entry; false when the entry did not reach it (a
// full disk, a file size limit). The first such entry says so, with the
// system's reason; the writer then puts the entry on standard error, so that
// no report is lost, and the later ones that fail the same way go there
// without a word.
bool closeLog(FILE* log) {
  if (log == stderr) {
    std::fflush(stderr);
    return true;
  }
  std::string why;
  if (hvclofic(&log, &why)) return true;
  static bool said = false;
  if (!said) {
    said = true;
    std::fprintf(stderr, "The error log %s cannot be written (%s); its entries are written here.\n",
                 orEmpty(hvdbglog()), why.c_str());
  }
  return false;
}

// ---------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------

// Table numbers and the names the handler reports.
struct SignalName {
  int tableNumber;
  const char* name;
};
constexpr SignalName kSignalNames[] = {
    {2, "INTERRUPT"},
    {4, "ILLEGAL INSTRUCTION"},
    {8, "FLOATING POINT EXCEPTION"},
    {11, "SEGMENTATION VIOLATION"},
    {15, "SOFTWARE TERMINATION SIGNAL"},
    {21, "QUIT"},
    {22, "ABORT"},
    {-1, "HANGUP"},
    {-5, "TRACE TRAP"},
    {-7, "EMT INSTRUCTION"},
    {-9, "BUS ERROR"},
    {-11, "BAD ARGUMENT TO SYSTEM CALL"},
    {-12, "ALARM CLOCK"},
    {-14, "USER-DEFINED SIGNAL 1"},
    {-15, "USER-DEFINED SIGNAL 2"},
};

// The signals hvinisig installs, in order.
constexpr int kInstalledSignals[] = {-1, 2, 21, 4, 22, -7, 8, -9, 11, -11, 15, -14, -15};

const char* signalName(int linuxSignal) {
  for (const SignalName& entry : kSignalNames) {
    if (winSignalToLinux(entry.tableNumber) == linuxSignal) return entry.name;
  }
  return "ILLEGAL HVSIGNAL";
}

bool isCrashSignal(int linuxSignal) {
  return linuxSignal == SIGSEGV || linuxSignal == SIGBUS || linuxSignal == SIGFPE ||
         linuxSignal == SIGILL || linuxSignal == SIGABRT;
}

// Writes the whole text; gives 0, or the system's error when the file took
// no more (a full disk: ENOSPC).
int writeAll(int descriptor, const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t written = ::write(descriptor, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    text += written;
    length -= static_cast<size_t>(written);
  }
  return 0;
}

// Says on standard error why the crash report is not in the error log:
// "The error log PATH cannot be opened (it is a folder); the report is only
// here." The reason is a constant text (fileopen's words or the system's
// description of the error), as a signal handler may not allocate.
void sayCrashLogUnusable(const char* logName, const char* cannot, bool itIs, const char* reason) {
  writeAll(STDERR_FILENO, "The error log ");
  writeAll(STDERR_FILENO, logName);
  writeAll(STDERR_FILENO, cannot);
  writeAll(STDERR_FILENO, " (");
  if (itIs) writeAll(STDERR_FILENO, "it is ");
  writeAll(STDERR_FILENO, reason != nullptr ? reason : "");
  writeAll(STDERR_FILENO, "); the report is only here.\n");
}

// A crash may have hit the allocator or a stream in the middle of its
// work, so the report uses only calls that are safe in a signal handler
// and ends the process at once. The log is opened only when a regular file
// takes it at once: a named pipe, a device or a folder there is passed over
// with a word on standard error, so that the crashed process always ends.
void reportCrash(int linuxSignal) {
  const char* name = signalName(linuxSignal);
  writeAll(STDERR_FILENO, "\rSYS ERR : ");
  writeAll(STDERR_FILENO, name);
  writeAll(STDERR_FILENO, "\n");
  const char* logName = hvdbglog();
  if (logName != nullptr) {
    fileopen::Fault fault;
    const int log = fileopen::OpenRegular(logName, O_WRONLY | O_APPEND | O_CREAT, 0666, &fault);
    if (log >= 0) {
      // A log that takes no more bytes (a full disk) is said with the
      // system's reason: the report then stands only on standard error.
      int error = writeAll(log, "SYS ERR : ");
      if (error == 0) error = writeAll(log, name);
      if (error == 0) error = writeAll(log, "\nSTACK = NO STACK\n\n");
      if (::close(log) != 0 && error == 0 && errno != EINTR) error = errno;
      if (error != 0) {
        sayCrashLogUnusable(logName, " cannot be written", false, strerrordesc_np(error));
      }
    } else if (fault.kind != fileopen::Kind::None) {
      // The words of fileopen::Describe, from constant texts.
      sayCrashLogUnusable(logName, " cannot be opened", true, fileopen::WhatText(fault.kind));
    } else {
      sayCrashLogUnusable(logName, " cannot be opened", false,
                          strerrordesc_np(fault.error != 0 ? fault.error : EIO));
    }
  }
  ::_exit(1);
}

void librarySignalHandler(int linuxSignal) {
  if (isCrashSignal(linuxSignal)) reportCrash(linuxSignal);
  hverrorhook("%s", signalName(linuxSignal));
}

}  // namespace

HVReportHook hvfatalhook = hvfatal;
HVReportHook hverrorhook = hverror;
HVReportHook hvwarnhook = hvwarn;

// ---------------------------------------------------------------------------
// Location and hooks
// ---------------------------------------------------------------------------

int hvsetloc(const char* file, int line, int active) {
  hvmemfre(g_locationFile);
  g_locationFile = file != nullptr ? hvstrdup(file) : nullptr;
  g_locationLine = line;
  g_locationActive = active;
  return active;
}

const char* hvgetloc() { return g_locationFile; }

int hvgetlin() { return g_locationLine; }

void hvfatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  hverrhdl(format, 1, 0, args);
  va_end(args);
}

void hverror(const char* format, ...) {
  va_list args;
  va_start(args, format);
  hverrhdl(format, 0, 0, args);
  va_end(args);
}

void hvwarn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  hverrhdl(format, 0, 1, args);
  va_end(args);
}

void hvsetstk(HVStackHook hook) { g_stackHook = hook; }

void hvsetfat(HVReportHook hook) { hvfatalhook = hook != nullptr ? hook : hvfatal; }

void hvseterr(HVReportHook hook) { hverrorhook = hook != nullptr ? hook : hverror; }

int hvinerr() { return g_inError; }

// ---------------------------------------------------------------------------
// The error handler
// ---------------------------------------------------------------------------

namespace {

int callStackHook(const char* text, const char* stack, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int result = g_stackHook(text, stack, g_errorCount, copy);
  va_end(copy);
  return result;
}

void logEntry(const char* text, const char* stack, int count, int checkKind, va_list args) {
  va_list copy;
  va_copy(copy, args);
  hvlogerr(text, stack, count, checkKind, copy);
  va_end(copy);
}

// Shows the Abort, Retry, Ignore box of a located report; gives the answer.
int showBox(const char* text, const char* stack, va_list args) {
  char message[kBoxSize];
  va_list copy;
  va_copy(copy, args);
  std::vsnprintf(message, sizeof message, text, copy);
  va_end(copy);
  // The stack comes last, so a text that does not fit loses the end of it.
  char box[kBoxSize];
  if (std::snprintf(box, sizeof box, "%s\nFile: %s(%d)\nStack: %s", message,
                    orEmpty(g_locationFile), g_locationLine, orEmpty(stack)) < 0) {
    box[0] = '\0';
  }
  return MessageBoxA(nullptr, box, kBoxCaption,
                     MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void consoleReport(const char* text, const char* stack, int warningKind, va_list args) {
  std::fflush(stdout);
  std::fflush(stderr);
  va_list copy;
  va_copy(copy, args);
  if (warningKind) {
    std::fputs("\r", stderr);
    std::vfprintf(stderr, text, copy);
  } else {
    std::fputs("\rSYS ERR : ", stderr);
    if (g_errorCount != 1) std::fprintf(stderr, "(%d) ", g_errorCount);
    std::vfprintf(stderr, text, copy);
    std::fputs("\n", stderr);
    if (g_locationFile != nullptr) {
      std::fprintf(stderr, "FILE %s (%d)\n", g_locationFile, g_locationLine);
    }
    std::fprintf(stderr, "STACK = %s\n", stack != nullptr ? stack : "NO STACK");
  }
  va_end(copy);
  std::fflush(stderr);
}

}  // namespace

void hverrhdl(const char* text, int checkKind, int warningKind, va_list args) {
  if (text == nullptr) text = "";
  const uint32_t traceMask = hvgetdbg(1);
  const uint32_t logTraceMask = envSet("HVDBGE") ? traceMask : 0;
  const bool daemon = envSet("HDAEMON");

  if (!daemon && g_locationActive) {
    char* stack = hvdbgstk(0);
    logEntry(text, stack, g_errorCount, checkKind, args);
    int answer = showBox(text, stack, args);
    hvmemfre(stack);
    if (answer == IDIGNORE) return;
    if (answer == IDRETRY) {
      DebugBreak();
    } else {
      g_locationActive = 0;
      std::abort();
    }
  }
  if (!daemon && !g_locationActive && envSet("DEBUGBREAK")) DebugBreak();

  g_inError = 1;
  ++g_errorCount;

  char* stack = nullptr;
  if (!warningKind && g_logEnabled) {
    g_logEnabled = 0;
    hvsetdbg(1, 1, logTraceMask);
    stack = hvdbgstk(0);
    logEntry(text, stack, g_errorCount, checkKind, args);
    g_logEnabled = 1;
  }

  if (checkKind) {
    bool ends = envSet("HGODEVSITE") || g_locationActive;
    if (ends && g_stackHook != nullptr) {
      char* shortStack = hvdbgstk(60);
      ends = callStackHook(text, shortStack, args) != 0;
      hvmemfre(shortStack);
    }
    if (!ends) {
      hvsetdbg(1, 1, traceMask);
      g_inError = 0;
      hvmemfre(stack);
      --g_errorCount;
      return;
    }
  }

  if (!daemon) consoleReport(text, stack, warningKind, args);
  if (g_stackHook != nullptr) callStackHook(text, stack, args);

  hvmemfre(stack);
  hvrunxit();
  if (!daemon) std::getchar();
  std::exit(1);
}

// ---------------------------------------------------------------------------
// The error log
// ---------------------------------------------------------------------------

void hvlogerr(const char* text, const char* stack, int count, int checkKind, va_list args) {
  if (hvdbgent()) {
    const char* label = checkKind ? "WARNING" : "SYS ERR";
    const char* stackText = stack != nullptr ? stack : "NO STACK";
    auto writeEntry = [&](FILE* to) {
      writeLogHeader(to);
      std::fprintf(to, "%s (%d) : ", label, count);
      va_list copy;
      va_copy(copy, args);
      std::vfprintf(to, orEmpty(text), copy);
      va_end(copy);
      std::fprintf(to, "\nSTACK = %s\n\n", stackText);
    };
    FILE* log = openLog();
    writeEntry(log);
    if (!closeLog(log)) {
      writeEntry(stderr);
      std::fflush(stderr);
    }

    FILE* trace = hvdbgfic();
    if (trace != nullptr) {
      va_list copy;
      std::fprintf(trace, "%s (%d) : ", label, count);
      va_copy(copy, args);
      std::vfprintf(trace, orEmpty(text), copy);
      va_end(copy);
      std::fprintf(trace, "\nSTACK = %s\n", stackText);
      hvdbgsyn();
    }
  }
  hvdbglev();
}

void hvlogmsg(const char* message, const char* stack) {
  if (hvdbgent()) {
    auto writeEntry = [&](FILE* to) {
      writeLogHeader(to);
      std::fprintf(to, "ERROR:  %s", message != nullptr ? message : " no error msg");
      std::fprintf(to, "\nSTACK = %s\n\n", stack != nullptr ? stack : "NO STACK");
    };
    FILE* log = openLog();
    writeEntry(log);
    if (!closeLog(log)) {
      writeEntry(stderr);
      std::fflush(stderr);
    }
  }
  hvdbglev();
}

// ---------------------------------------------------------------------------
// Exit handlers
// ---------------------------------------------------------------------------

void hvxitini() {
  if (g_exits.chunk == 0) hvvecini(&g_exits, 20);
}

void hvsetxit(HVExitHandler handler, int value) {
  HV_TRACE_ARGS(12, HV_KIND_UTIL, "hvsetxit", HV_RET_NONE, "%d", value);
  hvxitini();
  for (int i = 0; i < g_exits.count; ++i) {
    ExitEntry& entry = static_cast<ExitEntry*>(g_exits.data)[i];
    if (entry.handler == handler) {
      entry.value = value;
      return;
    }
  }
  ExitEntry entry{handler, value};
  hvvecadd(&g_exits, &entry, sizeof entry);
}

void hvrunxit() {
  // A handler may register or disarm handlers: the storage is looked up
  // again for every entry.
  for (int i = g_exits.count - 1; i >= 0; --i) {
    if (i >= g_exits.count) continue;
    ExitEntry& entry = static_cast<ExitEntry*>(g_exits.data)[i];
    if (entry.value == 0) continue;
    entry.value = 0;
    HVExitHandler handler = entry.handler;
    if (handler != nullptr) handler();
  }
  hvvecfre(&g_exits);

  const int live = hvmemnbm();
  if (!g_liveBlocksReported && live != 0 && !g_inError && !envSet("NBMLC")) {
    g_liveBlocksReported = 1;
    hvfatalhook("NBMLC = %d", live);
  }
}

// ---------------------------------------------------------------------------
// Signals and start-up
// ---------------------------------------------------------------------------

HVSignalHandler hvsetsig(int tableNumber, HVSignalHandler handler) {
  const int linuxSignal = winSignalToLinux(tableNumber);
  if (linuxSignal == 0) return nullptr;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = handler != nullptr ? handler : librarySignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // stays installed: the handler serves every later signal
  if (::sigaction(linuxSignal, &action, &previous) != 0) return SIG_ERR;
  return previous.sa_handler;
}

int hvinisig() {
  HV_TRACE(6, HV_KIND_UTIL, "hvinisig", HV_RET_INT);
  for (int tableNumber : kInstalledSignals) hvsetsig(tableNumber, nullptr);
  HV_RETURN(0);
}

int hvlibini() {
  const char* forcedNow = std::getenv("HVSDT");
  // Files have no text or binary mode on this system, and the run time
  // makes no reports of its own to route: nothing to set for either.
  hvxitini();
  hvsetorg(86);
  hvinisig();
  if (forcedNow != nullptr) {
    HVMoment moment = hvstrmmt(forcedNow);
    if (moment != 0) hvsetnow(moment);
  }
  return 0;
}
