// The debug manager of the core library: log streams to the console, the
// debugger output and a file (targets from HVOUTPUT), named trace points
// enabled by the ';'-separated patterns of HVDEBUG with the flags of HVLOG,
// and handlers for crash signals and unexpected exceptions. One manager
// exists per process from the library's load on; it does nothing until it
// is set up.
#pragma once

#include "hcorestr.h"

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Log flags of trace points (HVLOG letters F, P, M).
enum { HCORELOG_F = 1, HCORELOG_P = 2, HCORELOG_M = 4 };

// Output targets of a log stream (HVOUTPUT letters C, D, L).
enum { HCOREOUT_CONSOLE = 1, HCOREOUT_DEBUGGER = 2, HCOREOUT_LOGFILE = 4 };

// Pattern match of names: '*' any run, '?' one character, "[a-b]" one
// character of a range; a text or pattern with a multibyte character never
// matches. 1 on a match.
int hcorePatternMatch(const char* text, const char* pattern);

// HVLOG letters to log flags (null: F|P); HVOUTPUT letters to targets
// (null: the log file). A bad letter fails the check "Invalid value" and gives 0.
int hcoreParseLogFlags(const char* letters);
int hcoreParseOutputTargets(const char* letters);

// Where the debugger target's lines go (default: syslog at debug level).
using HCOREDebugOutput = void (*)(const char* line);
void hcoreSetDebugOutput(HCOREDebugOutput output);

// A buffered log stream that writes what it holds to every target.
class HCORELogStream : public std::ostream {
 public:
  explicit HCORELogStream(int targets = HCOREOUT_LOGFILE, size_t bufferSize = 1024);
  ~HCORELogStream() override;
  // Opens (appends to) the log file; a file already open is told
  // "GOING TO <path>" first. 1 when the file is good.
  int SwitchFile(const std::string& path);
  void SetTargets(int targets) { flush(); targets_ = targets; }
  int Targets() const { return targets_; }

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(HCORELogStream& owner, size_t size);
    ~Buffer() override;
   protected:
    int_type overflow(int_type c) override;
    int sync() override;
   private:
    void Emit(const char* data, size_t n);
    HCORELogStream& owner_;
    std::vector<char> data_;
    std::string debuggerLine_;
  };
  friend class Buffer;
  // Looks at the log file after a write: one that takes no more (a full
  // disk) is said once on standard error, with the system's reason, and
  // later writes are offered to it again without a word.
  void FileWritten(const std::string& path);
  int targets_;
  std::ofstream fileStream;
  std::string filePath_;           // the log file's path, "" while none is open
  bool writeFailureSaid_ = false;  // for filePath_
  Buffer buffer_;
};

// The debug stream: indents each new line by two blanks per level and
// writes function calls as "name (a, b) = (result)".
class HCOREDebugStream : public HCORELogStream {
 public:
  enum State { O_NewLine, O_InLine, O_InFunc, O_EndParam };
  using HCORELogStream::HCORELogStream;
  void Line(const std::string& text);   // one indented line
  void Call(const std::string& name);   // "name ("
  void Param(const std::string& text);  // arguments, separated by ", "
  void EndParams();                     // ")"
  void Result(const std::string& text); // " = (result)" and the end of the line
  void Indent() { ++level_; }
  void Outdent() { if (level_ > 0) --level_; }
  State CurrentState() const { return state_; }

 private:
  void StartLine();
  int level_ = 0;
  State state_ = O_NewLine;
  int params_ = 0;
};

// A named trace point; the name is not copied.
class HCORETracePoint {
 public:
  explicit HCORETracePoint(const char* name);
  ~HCORETracePoint();
  HCORETracePoint(const HCORETracePoint&) = delete;
  HCORETracePoint& operator=(const HCORETracePoint&) = delete;
  const char* Name() const { return name_; }
  int Flags() const { return flags_; }

 private:
  friend class HCOREDebugManager;
  const char* name_;
  int flags_ = 0;
  HCORETracePoint* next_ = nullptr;
};

class HCOREDebugManager {
 public:
  // Creations are counted: nested ones share the one manager.
  static HCOREDebugManager* Create();
  static void Release();
  static HCOREDebugManager* Get();

  // Installs the handlers (first time only), reads HVSPCDEBUG, HVDEBUG,
  // HVLOG and HVOUTPUT, opens the error and debug files under basePath and
  // enables the matching trace points. 1 when the manager is active.
  int SetUp(const char* basePath, const char* debugFileName, const char* errorFileName);
  // When on: HVDEBUG=pattern (".*" when none) and set-up again.
  void DebugSwitch(int on, const char* pattern);
  int IsActive() const { return active_; }
  int DebugOn() const { return debugOn_; }
  // A report goes to the debug stream (when on) and to the error stream.
  void Report(const std::string& text);
  HCORELogStream& ErrorStream() { return errorStream_; }
  HCOREDebugStream& DebugStream() { return debugStream_; }
  const std::vector<std::string>& Patterns() const { return patterns_; }
  // The flags a trace point of this name gets now.
  int FlagsFor(const char* name) const;

 private:
  HCOREDebugManager() = default;
  HCOREString path_, debugFileName_, errorFileName_;
  HCORELogStream errorStream_;
  HCOREDebugStream debugStream_;
  int active_ = 0;
  int debugOn_ = 0;
  int logFlags_ = 0;
  std::string special_;  // HVSPCDEBUG
  std::vector<std::string> patterns_;
};
