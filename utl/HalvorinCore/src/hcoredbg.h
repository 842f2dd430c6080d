// Core debug framework: the check report of the core class library, its
// call stack of named frames and a bounded format helper.
#pragma once

#include <cstdarg>
#include <ctime>
#include <string>

// Reports a failed check of the core library ("Assertion failed: ...").
#define HCORECHECK(expr) \
  ((expr) ? (void)0 : hcoreCheckFailed(#expr, __FILE__, __LINE__))

// The check report: counts the failure and reports the expression, cut to
// 50 characters, without the fatal flag.
void hcoreCheckFailed(const char* expression, const char* file, int line);

// The report: builds the report text and shows it in the Abort/Retry/Ignore
// box (not with HDAEMON, not after an Abort). With the fatal flag the
// process ends with exit code 1. file may be null.
void hcoreReport(const char* file, int line, const char* message, int fatal);

// The report text as the box shows it (exposed for the log streams and tests).
std::string hcoreReportText(const char* file, int line, const char* message, int fatal);

// printf-style formatting into one static buffer of 4096 bytes; a longer
// text is cut. The result stays valid until the next call.
const char* hcoreFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Number of failed checks so far; nesting of reports under way.
int hcoreCheckCount();
int hcoreReportNesting();
// 1 once Abort was chosen in a report box (later reports show no box).
int hcoreReportAborted();

// The clock of the report's date (tests install a fixed one; null restores time()).
using HCOREClock = time_t (*)();
void hcoreSetReportClock(HCOREClock clock);

// Resets the counters, the aborted flag and the cached HDAEMON switch (tests).
void hcoreResetReportState();

// A named frame of the process-wide call stack, innermost first; the name is
// not copied.
class HCOREStackFrame {
 public:
  explicit HCOREStackFrame(const char* name);
  ~HCOREStackFrame();
  HCOREStackFrame(const HCOREStackFrame&) = delete;
  HCOREStackFrame& operator=(const HCOREStackFrame&) = delete;
  const char* Name() const { return name_; }
  const HCOREStackFrame* Outer() const { return outer_; }
  static const HCOREStackFrame* Innermost();

 private:
  const char* name_;
  HCOREStackFrame* outer_;
};
