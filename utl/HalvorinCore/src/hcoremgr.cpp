/*
 * A process-wide debug manager: a static object creates it when the library loads, and it stays
 * idle until SetUp reads HVDEBUG, HVLOG, HVOUTPUT and HVSPCDEBUG, opens the error and debug log
 * files and installs the crash and terminate handlers. Log streams collect text in a fixed buffer
 * and send each flush to standard error, the debugger output and their file. Trace points link
 * themselves into a global list, and each SetUp gives them the flags of the first HVDEBUG pattern
 * their name matches. The signal handler can work with only a descriptor and a path prepared in
 * advance, so SetUp keeps those in file-scope globals.
 */
#include "hcoremgr.h"

#include "files/fileopen.h"
#include "hcoredbg.h"
#include "win/winshim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace {
// The debugger target's line sink when hcoreSetDebugOutput has set none (null).
void syslogOutput(const char* line) { syslog(LOG_DEBUG, "%s", line); }
HCOREDebugOutput g_debugOutput = nullptr;

// Head of the singly linked list of live trace points; the newest constructed point is first.
HCORETracePoint* g_tracePoints = nullptr;
HCOREDebugManager* g_manager = nullptr;
// Count of Create calls not yet matched by Release; the manager is deleted when it drops to 0.
int g_managerCount = 0;
bool g_handlersInstalled = false;
int g_errorFd = -1;  // the error file, for the signal handler
char g_errorPath[4096] = "";  // its path, for the signal handler's word on a failure

// True when any byte has its high bit set, so a byte of 0x80 or above in either text makes
// hcorePatternMatch fail.
bool multibyte(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return true;
  return false;
}

// Recursive matcher over raw bytes, giving 1 on a match; for example "abc" against "a*c" tries the
// suffixes "bc" and "c" against "c" and matches on "c".
int match(const char* t, const char* p) {
  while (*t != '\0' && *p != '\0') {
    if (*p == '*') {
      // A trailing '*' takes the rest of the text, whatever it is.
      if (p[1] == '\0') return 1;
      for (const char* s = t; *s != '\0'; ++s)
        if (match(s, p + 1)) return 1;
      return 0;
    }
    if (*p == '?') {
      ++t;
      ++p;
    } else if (*p == '[') {
      // Only the exact five-byte form "[x-y]" is a range; any other bracket makes the whole match
      // fail.
      if (p[1] == '\0' || p[2] != '-' || p[3] == '\0' || p[4] != ']') return 0;
      if (*t < p[1] || *t > p[3]) return 0;
      ++t;
      p += 5;
    } else if (*p == ']') {
      return 0;
    } else {
      if (*p != *t) return 0;
      ++t;
      ++p;
    }
  }
  while (*p == '*') ++p;
  // Both must be used up: "ab" against "a" fails because the text is left over.
  return *t == '\0' && *p == '\0';
}

struct SignalName {
  int table;
  const char* name;
};
// The signals handled, by their table numbers, in the order they are installed.
const SignalName kSignals[] = {
    {-1, "HANGUP"}, {2, "INTERRUPT"}, {21, "QUIT"}, {4, "ILLEGAL INSTRUCTION"}, {22, "ABORT"},
    {-7, "EMT INSTRUCTION"}, {8, "FLOATING POINT EXCEPTION"}, {-9, "BUS ERROR"},
    {11, "SEGMENTATION VIOLATION"}, {-11, "BAD ARGUMENT TO SYSTEM CALL"},
    {15, "SOFTWARE TERMINATION SIGNAL"}, {-14, "USER-DEFINED SIGNAL 1"}, {-15, "USER-DEFINED SIGNAL 2"},
};

// Writes the whole text; gives 0, or the system's error when the file took
// no more (a full disk: ENOSPC).
int writeAll(int fd, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    // Partial writes are resumed from where they stopped until every byte has gone.
    ssize_t w = ::write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // A write that takes 0 bytes is turned into EIO, so the loop cannot spin forever.
    if (w == 0) return EIO;
    text += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// A crash signal: a fixed report with async-signal-safe calls, exit code 1.
extern "C" void signalHandler(int signo) {
  const char* name = "ILLEGAL HVSIGNAL";
  // No break: when two table entries convert to the same signal, the later name wins.
  for (const SignalName& s : kSignals)
    if (winSignalToLinux(s.table) == signo) name = s.name;
  writeAll(STDERR_FILENO, "ERROR: ");
  writeAll(STDERR_FILENO, name);
  writeAll(STDERR_FILENO, "\n");
  // g_errorFd is -1 until SetUp opens it, so before set-up the report goes only to standard error.
  if (g_errorFd >= 0) {
    int error = writeAll(g_errorFd, "ERROR: ");
    if (error == 0) error = writeAll(g_errorFd, name);
    if (error == 0) error = writeAll(g_errorFd, "\n");
    if (error != 0) {
      // The system's description is a constant text: no allocation here.
      const char* reason = strerrordesc_np(error);
      writeAll(STDERR_FILENO, "The error log ");
      writeAll(STDERR_FILENO, g_errorPath);
      writeAll(STDERR_FILENO, " cannot be written (");
      writeAll(STDERR_FILENO, reason != nullptr ? reason : "");
      writeAll(STDERR_FILENO, "); the report is only here.\n");
    }
  }
  // _exit skips atexit handlers and static destructors, which might not be safe to run inside a
  // signal handler.
  _exit(1);
}

void terminateHandler() { hcoreReport(nullptr, 0, "UNEXPECTED EXCEPTION", 1); }

// Destroys the manager with the library.
struct ManagerLifetime {
  // Runs during static initialisation, so Get gives a manager before main; a later Create only
  // raises the count.
  ManagerLifetime() { HCOREDebugManager::Create(); }
  ~ManagerLifetime() { HCOREDebugManager::Release(); }
} g_lifetime;
}  // namespace

int hcorePatternMatch(const char* text, const char* pattern) {
  // A null text or pattern counts as no match.
  if (text == nullptr || pattern == nullptr || multibyte(text) || multibyte(pattern)) return 0;
  return match(text, pattern);
}

int hcoreParseLogFlags(const char* letters) {
  // A null HVLOG means F and P, but an empty string has no letters and gives 0.
  if (letters == nullptr) return HCORELOG_F | HCORELOG_P;
  int flags = 0;
  for (const char* c = letters; *c; ++c) {
    switch (*c) {
      case 'F': case 'f': flags |= HCORELOG_F; break;
      case 'P': case 'p': flags |= HCORELOG_P; break;
      case 'M': case 'm': flags |= HCORELOG_M; break;
      default: hcoreCheckFailed("Invalid value", __FILE__, __LINE__); return 0;
    }
  }
  return flags;
}

int hcoreParseOutputTargets(const char* letters) {
  if (letters == nullptr) return HCOREOUT_LOGFILE;
  int targets = 0;
  for (const char* c = letters; *c; ++c) {
    switch (*c) {
      case 'C': case 'c': targets |= HCOREOUT_CONSOLE; break;
      case 'D': case 'd': targets |= HCOREOUT_DEBUGGER; break;
      case 'L': case 'l': targets |= HCOREOUT_LOGFILE; break;
      default: hcoreCheckFailed("Invalid value", __FILE__, __LINE__); return 0;
    }
  }
  return targets;
}

void hcoreSetDebugOutput(HCOREDebugOutput output) { g_debugOutput = output; }

// ---------------------------------------------------------------------------
// Log streams

HCORELogStream::Buffer::Buffer(HCORELogStream& owner, size_t size) : owner_(owner) {
  // The size is clamped to 16..4096, and the same size caps a debugger line in Emit.
  if (size < 16) size = 16;
  if (size > 4096) size = 4096;
  data_.resize(size);
  setp(data_.data(), data_.data() + data_.size());
}

HCORELogStream::Buffer::~Buffer() = default;

void HCORELogStream::Buffer::Emit(const char* data, size_t n) {
  if (n == 0) return;
  // The targets are read on every call, so SetTargets takes effect from the next emitted text.
  int targets = owner_.targets_;
  if (targets & HCOREOUT_CONSOLE) {
    std::fwrite(data, 1, n, stderr);
    std::fflush(stderr);
  }
  if ((targets & HCOREOUT_LOGFILE) && owner_.fileStream.is_open()) {
    errno = 0;
    owner_.fileStream.write(data, static_cast<std::streamsize>(n));
    owner_.fileStream.flush();
    owner_.FileWritten(owner_.filePath_);
  }
  if (targets & HCOREOUT_DEBUGGER) {
    // Lines are handed over without their '\n'; a text with no newline stays in debuggerLine_
    // until a later newline or a full line sends it.
    HCOREDebugOutput out = g_debugOutput ? g_debugOutput : syslogOutput;
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\n') {
        out(debuggerLine_.c_str());
        debuggerLine_.clear();
        continue;
      }
      debuggerLine_ += data[i];
      // With a 16-byte buffer a line is sent after its 15th character, and the rest starts a new
      // line.
      if (debuggerLine_.size() + 1 >= data_.size()) {  // the line buffer is full
        out(debuggerLine_.c_str());
        debuggerLine_.clear();
      }
    }
  }
}

HCORELogStream::Buffer::int_type HCORELogStream::Buffer::overflow(int_type c) {
  // Sends what is pending, then resets the put area; the character that did not fit is emitted by
  // itself and not buffered.
  Emit(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(data_.data(), data_.data() + data_.size());
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    char ch = traits_type::to_char_type(c);
    Emit(&ch, 1);
  }
  // Never returns eof, so the stream is not marked bad even when a target failed.
  return traits_type::not_eof(c);
}

int HCORELogStream::Buffer::sync() {
  Emit(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(data_.data(), data_.data() + data_.size());
  return 0;
}

HCORELogStream::HCORELogStream(int targets, size_t bufferSize)
    : std::ostream(nullptr), targets_(targets), buffer_(*this, bufferSize) {
  // The base ostream is built with no buffer because buffer_ does not exist yet; it is attached
  // once it has been constructed.
  rdbuf(&buffer_);
}

// Flushing here sends the last buffered text to the targets before fileStream closes.
HCORELogStream::~HCORELogStream() { flush(); }

void HCORELogStream::FileWritten(const std::string& path) {
  if (fileStream.good()) return;
  // The failed operation's errno, or EIO when it left errno at 0; callers set errno to 0 first so
  // no stale value gets in.
  const int error = errno != 0 ? errno : EIO;
  // Clearing the error lets later writes try the file again, for example after disk space is
  // freed.
  fileStream.clear();
  // Only the first failure on a given path is reported.
  if (writeFailureSaid_) return;
  writeFailureSaid_ = true;
  fileopen::Fault fault;
  fault.error = error;
  std::fprintf(stderr, "The log file %s cannot be written (%s); the program goes on without it.\n",
               path.c_str(), fileopen::Describe(fault).c_str());
  std::fflush(stderr);
}

int HCORELogStream::SwitchFile(const std::string& path) {
  flush();
  if (fileStream.is_open()) {
    // The farewell line is written straight to the file and not through the buffer, so it goes to
    // the old file and to no other target.
    errno = 0;
    fileStream << "GOING TO " << path << '\n';
    fileStream.flush();
    FileWritten(filePath_);
    // errno is reset again so a failure of close is not blamed on the earlier write.
    errno = 0;
    fileStream.close();  // a failed close sets failbit
    FileWritten(filePath_);
  }
  fileStream.clear();
  if (path != filePath_) writeFailureSaid_ = false;  // another file: its own first failure is said
  filePath_.clear();
  // Only a regular file, opened without waiting: a named pipe, a device or
  // a folder in its place fails the switch as a file that cannot be made.
  const int fd = fileopen::OpenRegular(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666, nullptr);
  // The descriptor is only a gate checking the kind of file; the stream opens the file again
  // through fileopen::DescriptorPath, so the descriptor is closed after that.
  if (fd >= 0) {
    fileStream.open(fileopen::DescriptorPath(fd), std::ios::out | std::ios::app);
    ::close(fd);
    // filePath_ stays empty unless the open succeeded, so a failed switch leaves no path for
    // FileWritten to name.
    if (fileStream.is_open()) filePath_ = path;
  } else {
    // failbit marks the failed open, so the check below fires and 0 is returned.
    fileStream.setstate(std::ios::failbit);
  }
  bool good = fileStream.good();
  // A failed check does not stop the switch; the stream stays open to its other targets and the
  // result is still returned.
  HCORECHECK(fileStream.good());
  return good ? 1 : 0;
}

void HCOREDebugStream::StartLine() {
  if (state_ == O_NewLine) {
    for (int i = 0; i < level_; ++i) *this << "  ";
    state_ = O_InLine;
  }
}

void HCOREDebugStream::Line(const std::string& text) {
  // A call line left open by Call or EndParams is ended first, so the text gets a line of its own.
  if (state_ == O_InFunc || state_ == O_EndParam) *this << '\n';
  state_ = O_NewLine;
  StartLine();
  *this << text << '\n';
  state_ = O_NewLine;
  flush();
}

void HCOREDebugStream::Call(const std::string& name) {
  // Any unfinished line is ended before the call starts; e.g. Call("f"), Param("1"), Param("2"),
  // EndParams(), Result("3") writes "f (1, 2) = (3)" at the current indent.
  if (state_ != O_NewLine) *this << '\n';
  state_ = O_NewLine;
  StartLine();
  *this << name << " (";
  state_ = O_InFunc;
  params_ = 0;
}

void HCOREDebugStream::Param(const std::string& text) {
  if (state_ != O_InFunc) {
    hcoreCheckFailed("newLineState == O_InFunc || O_EndParam !", __FILE__, __LINE__);
    return;
  }
  // The first argument gets no separator; each later one is preceded by ", ".
  if (params_++ > 0) *this << ", ";
  *this << text;
}

void HCOREDebugStream::EndParams() {
  if (state_ != O_InFunc) {
    hcoreCheckFailed("newLineState == O_InFunc || O_EndParam !", __FILE__, __LINE__);
    return;
  }
  *this << ")";
  state_ = O_EndParam;
}

void HCOREDebugStream::Result(const std::string& text) {
  // Result is accepted only straight after EndParams; otherwise the check fails and nothing is
  // written.
  if (state_ != O_EndParam) {
    hcoreCheckFailed("newLineState == O_InFunc || O_EndParam !", __FILE__, __LINE__);
    return;
  }
  *this << " = (" << text << ")\n";
  state_ = O_NewLine;
  flush();
}

// ---------------------------------------------------------------------------
// Trace points

HCORETracePoint::HCORETracePoint(const char* name) : name_(name ? name : ""), next_(g_tracePoints) {
  // The point is linked in before anything else, so the next SetUp reaches it even if no manager
  // is active now.
  g_tracePoints = this;
  // Before set-up the flags stay 0; SetUp sets them later for every point in the list.
  if (g_manager != nullptr && g_manager->IsActive()) flags_ = g_manager->FlagsFor(name_);
}

HCORETracePoint::~HCORETracePoint() {
  // Walks the links through pointer-to-pointer, so unlinking the head and unlinking an inner point
  // are the same step.
  for (HCORETracePoint** p = &g_tracePoints; *p != nullptr; p = &(*p)->next_) {
    if (*p == this) {
      *p = next_;
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// The manager

HCOREDebugManager* HCOREDebugManager::Create() {
  // Only the first Create allocates; nested ones get the same manager.
  if (g_managerCount++ == 0) g_manager = new HCOREDebugManager;
  return g_manager;
}

void HCOREDebugManager::Release() {
  // Extra Release calls at count 0 do nothing.
  if (g_managerCount > 0 && --g_managerCount == 0) {
    // The signal handler's descriptor is closed and set to -1 before the manager goes, so a later
    // crash writes only to standard error.
    if (g_errorFd >= 0) ::close(g_errorFd);
    g_errorFd = -1;
    delete g_manager;
    g_manager = nullptr;
  }
}

HCOREDebugManager* HCOREDebugManager::Get() { return g_manager; }

int HCOREDebugManager::FlagsFor(const char* name) const {
  for (const std::string& p : patterns_)
    if (hcorePatternMatch(name, p.c_str())) return logFlags_;
  return 0;
}

int HCOREDebugManager::SetUp(const char* basePath, const char* debugFileName, const char* errorFileName) {
  path_ = basePath;
  debugFileName_ = debugFileName;
  errorFileName_ = errorFileName;
  HCORECHECK(path_.Length() != 0);
  HCORECHECK(errorFileName_.Length() != 0);
  HCORECHECK(debugFileName_.Length() != 0);
  // With any name empty the manager stays as it was and 0 is returned.
  if (path_.Length() == 0 || errorFileName_.Length() == 0 || debugFileName_.Length() == 0) return 0;

  // Handlers are installed once per process, even if SetUp runs again through DebugSwitch.
  if (!g_handlersInstalled) {
    for (const SignalName& s : kSignals)
      if (int signo = winSignalToLinux(s.table)) std::signal(signo, signalHandler);
    std::set_terminate(terminateHandler);
    g_handlersInstalled = true;
  }

  const char* special = std::getenv("HVSPCDEBUG");
  special_ = special ? special : "";
  patterns_.clear();
  const char* debug = std::getenv("HVDEBUG");
  if (debug != nullptr) {
    std::string all = debug;
    size_t start = 0;
    // Empty pieces are skipped: "a;;b;" gives the patterns "a" and "b".
    while (start <= all.size()) {
      size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      if (end > start) patterns_.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  logFlags_ = hcoreParseLogFlags(std::getenv("HVLOG"));
  int targets = hcoreParseOutputTargets(std::getenv("HVOUTPUT"));
  errorStream_.SetTargets(targets);
  debugStream_.SetTargets(targets);

  std::string base = path_.Str();
  // path_ was checked to be non-empty above, so back() has a character to read.
  if (base.back() != '/') base += '/';
  int ok = errorStream_.SwitchFile(base + errorFileName_.Str());
  // The descriptor from an earlier SetUp is closed before it is replaced.
  if (g_errorFd >= 0) ::close(g_errorFd);
  // The signal handler writes here: only a regular file, never one that
  // would make the handler wait.
  std::snprintf(g_errorPath, sizeof g_errorPath, "%s", (base + errorFileName_.Str()).c_str());
  // A second, raw opening of the same error file, used only by the signal handler, since write on
  // a descriptor is async-signal-safe and ofstream is not.
  g_errorFd = fileopen::OpenRegular((base + errorFileName_.Str()).c_str(),
                                    O_WRONLY | O_APPEND | O_CREAT, 0644, nullptr);
  // The debug file is opened only when HVDEBUG gave at least one pattern.
  debugOn_ = !patterns_.empty();
  // ok becomes 1 only if both files opened.
  if (debugOn_) ok &= debugStream_.SwitchFile(base + debugFileName_.Str());

  // Every trace point already alive is recomputed, so new patterns also reach points made before
  // this call.
  for (HCORETracePoint* p = g_tracePoints; p != nullptr; p = p->next_) p->flags_ = FlagsFor(p->name_);
  // The manager is active even when a file failed to open; the return value tells the caller about
  // the files.
  active_ = 1;
  return ok;
}

void HCOREDebugManager::DebugSwitch(int on, const char* pattern) {
  if (!on) return;
  // A null pattern is replaced by ".*", which is then set as HVDEBUG.
  std::string value = pattern ? pattern : ".*";
  ::setenv("HVDEBUG", value.c_str(), 1);
  SetUp(path_.Data(), debugFileName_.Data(), errorFileName_.Data());
}

void HCOREDebugManager::Report(const std::string& text) {
  // Reports made before SetUp are dropped.
  if (!active_) return;
  if (debugOn_) debugStream_.Line(text);
  // std::flush makes the buffer send the text to all targets now.
  errorStream_ << text << std::flush;
}
