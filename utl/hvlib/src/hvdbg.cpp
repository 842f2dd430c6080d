// Tracing and profiling: the trace stack, the trace file, console and pause
// output, and the profile table with its report.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hvlib.h"

int hvdbglvl = 10;
HVTraceState hvdbgstate{};

namespace {

constexpr int kChunk = 25;
constexpr size_t kLine = 160;   // every line is built in a buffer of this size
constexpr int kStackWidth = 70;  // average line length of the stack text

enum { kTraceMask = 0, kDisplayMask = 1, kProfileMask = 2, kPauseMask = 3 };

void defaultPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
}

void defaultPause() { std::getchar(); }

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// The rest of the facility's state; the masks, the re-entrancy count, the
// active flag and the trace stack are in hvdbgstate.
struct Facility {
  int realTime = 0;
  int createFiles = 1;
  int indent = 0;
  int newline = 1;
  int indentNext = 1;
  uint32_t freeMask = 0;
  bool named = false;  // file names set (between hvdbgini and hvdbgend)
  // Owned texts (malloc); the facility holds nothing with a destructor, so
  // that traced code run by static destructors still finds it whole.
  char* directory = nullptr;
  char* traceName = nullptr;
  char* profileName = nullptr;
  char* logName = nullptr;
  FILE* traceFile = nullptr;
  bool traceUnopenedReported = false;
  bool profileUnopenedReported = false;
  bool traceUnwrittenReported = false;
  bool profileUnwrittenReported = false;
  int64_t startTime = 0;
  HVVector profile{};
  HVVector slots{};  // int*: the profile slots handed out, reset at the end
  HVPrintHook print = defaultPrint;
  HVPauseHook pause = defaultPause;
  HVClock clock = nullptr;
};

Facility g;
HVTraceState& state = hvdbgstate;

// Re-entrancy rule: a facility call works only when the facility is active
// and not already working.
class Busy {
 public:
  Busy() : ok_(state.busy++ == 0 && state.active) {}
  ~Busy() { --state.busy; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

int64_t now() {
  if (g.clock) return g.clock();
  if (g.realTime) return static_cast<int64_t>(std::time(nullptr));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               processStart)
      .count();
}

// Times are kept in clock units and printed in seconds.
double seconds(int64_t t) { return static_cast<double>(t) / (g.realTime ? 1.0 : 1000.0); }

// Keeps the union of the printing masks in step with the masks.
void masksChanged() {
  state.printMask = state.masks[kTraceMask] | state.masks[kDisplayMask] | state.masks[kPauseMask];
}

HVTraceFrame* frameAt(int index) { return static_cast<HVTraceFrame*>(state.stack.data) + index; }

HVProfileEntry* entryAt(int index) {
  return static_cast<HVProfileEntry*>(g.profile.data) + index;
}

// A line of at most kLine - 1 characters; what does not fit is cut.
class Line {
 public:
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    size_t length = std::strlen(text_);
    std::vsnprintf(text_ + length, sizeof text_ - length, format, args);
    va_end(args);
  }
  // Appends through the library's formatter (its own directives).
  void addFormatted(const char* format, va_list args) {
    size_t length = std::strlen(text_);
    hvvsnfmt(text_ + length, format, sizeof text_ - length, args);
  }
  void addValue(const char* format, ...) {
    va_list args;
    va_start(args, format);
    addFormatted(format, args);
    va_end(args);
  }
  const char* text() const { return text_; }

 private:
  char text_[kLine] = "";
};

char* ownText(const std::string& text) { return strdup(text.c_str()); }

void setText(char** owned, char* text) {
  std::free(*owned);
  *owned = text;
}

// directory + "/" + name, or the name alone without a directory.
char* pathOf(const char* name) {
  if (name == nullptr) return nullptr;
  if (g.directory == nullptr) return ownText(name);
  return ownText(std::string(g.directory) + "/" + name);
}

// A log file that cannot be opened is said once on standard error, with
// the reason (the system's, or what stands there: a named pipe, a device, a
// folder); the program goes on without it.
void reportUnopened(const char* path, const std::string& why, bool* reported) {
  if (*reported) return;
  *reported = true;
  std::fprintf(stderr, "The log file %s cannot be opened (%s); the program goes on without it.\n",
               path, why.c_str());
  std::fflush(stderr);
}

// A log file that takes no more bytes (a full disk, a file size limit) is
// said once on standard error, with the system's reason; the program goes
// on, and later lines are offered to the file again without a word.
void reportUnwritten(const char* path, const std::string& why, bool* reported) {
  if (*reported) return;
  *reported = true;
  std::fprintf(stderr, "The log file %s cannot be written (%s); the program goes on without it.\n",
               path != nullptr ? path : "", why.c_str());
  std::fflush(stderr);
}

// Writes out the lines written to the trace file.
void flushTraceFile() {
  std::string why;
  if (!hvflsfic(g.traceFile, &why)) reportUnwritten(g.traceName, why, &g.traceUnwrittenReported);
}

// Closes the trace file; its last bytes are written here.
void closeTraceFile() {
  std::string why;
  if (!hvclofic(&g.traceFile, &why)) {
    reportUnwritten(g.traceName, why, &g.traceUnwrittenReported);
  }
}

void openTraceFile(const char* mode) {
  if (g.traceName == nullptr) return;
  std::string why;
  if (!hvopnfic(g.traceName, mode, 0, &g.traceFile, &why)) {
    reportUnopened(g.traceName, why, &g.traceUnopenedReported);
  }
}

// Appends the returned value of a frame, read by its return kind.
void addReturned(Line& line, int returnKind, va_list args) {
  switch (returnKind) {
    case HV_RET_NONE: break;
    case HV_RET_BOOL: line.addValue(" = <%b>", va_arg(args, int)); break;
    case HV_RET_LONG: line.addValue(" = <%ld>", va_arg(args, long)); break;
    case HV_RET_CHAR: line.addValue(" = <%c>", va_arg(args, int)); break;
    case HV_RET_PTR: line.addValue(" = <%p>", va_arg(args, const void*)); break;
    case HV_RET_TEXT: line.addValue(" = <%s>", va_arg(args, const char*)); break;
    case HV_RET_FLOAT: line.addValue(" = <%f>", va_arg(args, double)); break;
    case HV_RET_DOUBLE: line.addValue(" = <%lf>", va_arg(args, double)); break;
    default: line.addValue(" = <%d>", va_arg(args, int)); break;
  }
}

int digits(long n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

void writeProfile(FILE* f, int64_t end) {
  int width = 0;
  long calls = 0;
  int64_t own = 0;
  for (int i = 0; i < g.profile.count; ++i) {
    const HVProfileEntry* e = entryAt(i);
    width = std::max(width, static_cast<int>(std::strlen(e->name)));
    calls += e->calls;
    own += e->withoutSub;
  }
  int d = digits(calls);

  // Two heading lines; the call columns only when something was called.
  static const char* const kHeadings[2][9] = {
      {"Nom", "", "Pourcen", "Temps", "Temps /", "T Fct -", "T Fct-S/", "Pourcen", "Call Non\n"},
      {"Fonction", "#Call", "de Call", "Fct", "Call", "T S-Fct", "Call", "Temps", "Termine\n\n"},
  };
  for (const auto& h : kHeadings) {
    std::fprintf(f, "%-*.*s ", width, width, h[0]);
    if (calls > 0) {
      std::fprintf(f, "%*.*s ", d, d, h[1]);
      std::fprintf(f, "%7.7s ", h[2]);
    }
    std::fprintf(f, "%7.7s  %8.8s  %7.7s  %8.8s  %7.7s  %s", h[3], h[4], h[5], h[6], h[7], h[8]);
  }

  for (int i = 0; i < g.profile.count; ++i) {
    const HVProfileEntry* e = entryAt(i);
    std::fprintf(f, "%-*s ", width, e->name);
    if (calls > 0) {
      std::fprintf(f, "%*ld ", d, static_cast<long>(e->calls));
      std::fprintf(f, "%6.1f%% ", e->calls * 100.0 / static_cast<double>(calls));
    }
    double with = seconds(e->withSub);
    double without = seconds(e->withoutSub);
    std::fprintf(f, "%7.2f  ", with);
    std::fprintf(f, "(%7.3f) ", e->calls > 0 ? with / e->calls : 0.0);
    std::fprintf(f, "%7.2f  ", without);
    std::fprintf(f, "(%7.3f) ", e->calls > 0 ? without / e->calls : 0.0);
    std::fprintf(f, "%6.1f%% ",
                 own != 0 ? static_cast<double>(e->withoutSub) * 100.0 / static_cast<double>(own)
                          : 0.0);
    if (e->activeCalls > 0) std::fprintf(f, " - R(%d)", e->activeCalls);
    std::fprintf(f, "\n");
  }

  std::fprintf(f, "\nDuree d'execution : ");
  std::fprintf(f, "reelle %.4f  ", seconds(end - g.startTime));
  std::fprintf(f, "mesuree %.4f\n", seconds(own));
}

void readHex(const char* variable, uint32_t* setting) {
  const char* value = std::getenv(variable);
  unsigned parsed = 0;
  if (value != nullptr && std::sscanf(value, "%x", &parsed) == 1) *setting = parsed;
}

void readDecimal(const char* variable, int* setting) {
  const char* value = std::getenv(variable);
  int parsed = 0;
  if (value != nullptr && std::sscanf(value, "%d", &parsed) == 1) *setting = parsed;
}

// Frees the trace stack and the profile table. The entries are gone, so the
// functions' slots are reset: a later start profiles them afresh.
void freeTables() {
  hvvecfre(&state.stack);
  hvvecfre(&g.profile);
  for (int i = 0; i < g.slots.count; ++i) *static_cast<int**>(g.slots.data)[i] = -1;
  hvvecfre(&g.slots);
}

}  // namespace

void hvdbgini(const char* directory, const char* traceName, const char* profileName,
              const char* logName) {
  // A trace file still open is closed under its own name.
  if (g.traceFile != nullptr) closeTraceFile();
  setText(&g.directory, directory != nullptr ? ownText(directory) : nullptr);
  setText(&g.traceName, pathOf(traceName));
  setText(&g.profileName, pathOf(profileName));
  setText(&g.logName, pathOf(logName));
  g.named = traceName != nullptr;
  g.traceUnopenedReported = false;
  g.profileUnopenedReported = false;
  g.traceUnwrittenReported = false;
  g.profileUnwrittenReported = false;

  g.createFiles = std::getenv("HVDBGOPN") == nullptr ? 1 : 0;
  if (g.createFiles) setenv("HVDBGOPN", "V", 1);

  freeTables();
  hvvecini(&state.stack, kChunk);
  hvvecini(&g.profile, kChunk);
  hvvecini(&g.slots, kChunk);
  g.indent = 0;
  g.indentNext = 1;

  readHex("HVDBGT", &state.masks[kTraceMask]);
  readHex("HVDBGD", &state.masks[kDisplayMask]);
  readHex("HVDBGP", &state.masks[kPauseMask]);
  readHex("HVDBGM", &state.masks[kProfileMask]);
  masksChanged();
  readDecimal("HVDBGN", &hvdbglvl);
  readDecimal("HVDBGR", &g.realTime);

  if (state.masks[kTraceMask] != 0 && g.named) openTraceFile(g.createFiles ? "w" : "a");

  state.active = 1;
  hvsetxit(hvdbgend, 1);
  g.startTime = now();
}

void hvdbgend() {
  hvsetxit(hvdbgend, 0);
  state.active = 0;
  if (g.traceFile != nullptr) closeTraceFile();

  if (g.profile.count > 0 && g.profileName != nullptr) {
    int64_t end = now();
    FILE* f = nullptr;
    std::string why;
    if (hvopnfic(g.profileName, "w", 0, &f, &why) && f != nullptr) {
      writeProfile(f, end);
      if (!hvclofic(&f, &why)) reportUnwritten(g.profileName, why, &g.profileUnwrittenReported);
    } else {
      reportUnopened(g.profileName, why, &g.profileUnopenedReported);
    }
  }

  g.named = false;
  setText(&g.directory, nullptr);
  setText(&g.traceName, nullptr);
  setText(&g.profileName, nullptr);
  setText(&g.logName, nullptr);
  for (uint32_t& mask : state.masks) mask = 0;
  masksChanged();
  freeTables();
}

void hvdbgin(int kind, const char* name, int returnKind, int* slot) {
  Busy busy;
  if (!busy.ok()) return;
  HVTraceFrame frame{name, hvdbgmsk(kind), returnKind, -1, 0, 0};
  int depth = state.stack.count;
  hvvecadd(&state.stack, &frame, sizeof frame);
  if (state.stack.count != depth + 1) return;  // the error hook returned
  HVTraceFrame* top = frameAt(depth);

  if ((top->mask & state.masks[kProfileMask]) == 0 && *slot == -1) return;
  if (*slot == -1) {
    HVProfileEntry entry{name, 0, 0, 0, 0, 0};
    int entries = g.profile.count;
    hvvecadd(&g.profile, &entry, sizeof entry);
    if (g.profile.count != entries + 1) return;
    *slot = entries;
    hvvecadd(&g.slots, &slot, sizeof slot);
  }
  hvvecidx(&g.profile, *slot);
  if (*slot < 0 || *slot >= g.profile.count) return;  // the error hook returned
  int64_t t = now();
  HVProfileEntry* entry = entryAt(*slot);
  top->profileTime = t;
  if (entry->activeCalls == 0) entry->start = t;
  ++entry->calls;
  ++entry->activeCalls;
  top->profileSlot = *slot;
}

void hvdbgbeg(const char* format, ...) {
  Busy busy;
  if (!busy.ok()) return;
  int last = state.stack.count - 1;
  hvvecidx(&state.stack, last);
  if (last < 0) return;
  HVTraceFrame* frame = frameAt(last);
  frame->entryTime = now();

  Line line;
  line.add("{ %s %.2f", frame->name, seconds(frame->entryTime));
  if (format != nullptr) {
    line.add(" : ");
    va_list args;
    va_start(args, format);
    line.addFormatted(format, args);
    va_end(args);
  }
  hvdbgwrt(line.text(), frame->mask);
  g.indent += 2;
}

void hvdbgout([[maybe_unused]] int slot, ...) {
  Busy busy;
  if (!busy.ok()) return;
  int last = state.stack.count - 1;
  hvvecidx(&state.stack, last);  // an exit without an open frame: invalid index
  if (last < 0) return;
  HVTraceFrame* frame = frameAt(last);

  // The frame's own slot: it was stored when the frame's profile entry was
  // opened, and stays -1 when it was not. The clock is read only for a frame
  // that is profiled or printed.
  const int own = frame->profileSlot;
  const bool profiled = own >= 0 && own < g.profile.count;
  const bool printed = hvdbgprn(frame->mask);
  const int64_t t = profiled || printed ? now() : 0;
  if (profiled) {
    HVProfileEntry* entry = entryAt(own);
    int64_t elapsed = t - frame->profileTime;
    if (--entry->activeCalls == 0) {
      int64_t total = t - entry->start;
      entry->withSub += total != 0 ? total : 1;
    }
    entry->withoutSub += elapsed;
    for (int i = last - 1; i >= 0; --i) {
      int parent = frameAt(i)->profileSlot;
      if (parent >= 0 && parent < g.profile.count) {
        entryAt(parent)->withoutSub -= elapsed;
        break;
      }
    }
  }

  if (printed) {
    g.indent -= 2;
    Line line;
    line.add("} %s %.2f (%.2f)", frame->name, seconds(t), seconds(t - frame->entryTime));
    va_list args;
    va_start(args, slot);
    addReturned(line, frame->returnKind, args);
    va_end(args);
    hvdbgwrt(line.text(), frame->mask);
  }

  hvvectrc(&state.stack, last);
}

void HVTrace::close() const {
  switch (returnKind_) {
    case HV_RET_NONE: hvdbgout(*slot_); break;
    case HV_RET_LONG: hvdbgout(*slot_, value_.l); break;
    case HV_RET_PTR: hvdbgout(*slot_, value_.p); break;
    case HV_RET_TEXT: hvdbgout(*slot_, value_.s); break;
    case HV_RET_FLOAT:
    case HV_RET_DOUBLE: hvdbgout(*slot_, value_.d); break;
    default: hvdbgout(*slot_, static_cast<int>(value_.l)); break;
  }
}

char* hvdbgstk(int max) {
  if (state.stack.count <= 0) return nullptr;
  ++state.busy;  // traced calls made while the text is built do nothing
  std::string text;
  int lines = 1;
  const char* runName = nullptr;
  int run = 0;
  auto endRun = [&] {
    if (run > 1) text += " (" + std::to_string(run) + ")";
  };
  for (int i = state.stack.count - 1; i >= 0; --i) {
    const char* name = frameAt(i)->name != nullptr ? frameAt(i)->name : "";
    if (runName != nullptr && std::strcmp(name, runName) == 0) {
      ++run;
      continue;
    }
    endRun();
    if (!text.empty()) text += " < ";
    if ((std::strlen(name) + text.size()) / static_cast<size_t>(lines) >= kStackWidth) {
      text += "\n        ";
      ++lines;
    }
    text += name;
    runName = name;
    run = 1;
  }
  endRun();

  if (max > 0) {
    while (text.size() > static_cast<size_t>(max)) {
      size_t separator = text.rfind(" <");
      if (separator == std::string::npos) {
        text.clear();
        break;
      }
      text.resize(separator);
    }
  }

  char* result = static_cast<char*>(hvmemmlc(nullptr, text.size() + 1));
  if (result != nullptr) std::memcpy(result, text.c_str(), text.size() + 1);
  --state.busy;
  return result;
}

void hvdbgwrt(const char* line, uint32_t mask) {
  if (mask == 0 || (mask & (state.masks[kDisplayMask] | state.masks[kPauseMask])) != 0) {
    g.print("%s", line);
    if (mask == 0 || (mask & state.masks[kPauseMask]) != 0) g.pause();
  }
  if (g.traceFile != nullptr && (mask & state.masks[kTraceMask]) != 0) {
    int blanks = g.indentNext && g.indent > 0 ? g.indent : 0;
    std::fprintf(g.traceFile, "%*s%s%s", blanks, "", line, g.newline ? "\n" : "");
    g.indentNext = g.newline;
    flushTraceFile();
  }
}

uint32_t hvgetdbg(int maskNumber) {
  if (maskNumber < 1 || maskNumber > 4) {
    hverrorhook("HVERR GETDBG");
    return 0;
  }
  return state.masks[maskNumber - 1];
}

void hvsetdbg(int maskNumber, int set, uint32_t value) {
  if (!g.named) return;
  if (set) {
    if (maskNumber < 1 || maskNumber > 4) {
      hverrorhook("HVERR SETDBG");
    } else {
      state.masks[maskNumber - 1] = value;
      masksChanged();
    }
  }
  if (state.masks[kTraceMask] != 0 && g.traceFile == nullptr) {
    openTraceFile(g.createFiles ? "w" : "a");
  }
}

int hvgetlvl() { return hvdbglvl; }

void hvsetlvl(int level) { hvdbglvl = level; }

int hvdbgact() { return state.active; }

void hvdbgsel(int kind) { g.freeMask = hvdbgmsk(kind); }

int hvdbgtst() { return hvdbgprn(g.freeMask) ? 1 : 0; }

void hvdbgprt(const char* format, ...) {
  Busy busy;
  if (!busy.ok()) return;
  Line line;
  va_list args;
  va_start(args, format);
  line.addFormatted(format, args);
  va_end(args);
  hvdbgwrt(line.text(), g.freeMask);
}

void hvdbgnl(int flag) { g.newline = flag; }

void hvdbgflh() {
  Busy busy;
  if (!busy.ok() || state.masks[kTraceMask] == 0) return;
  if (g.traceFile == nullptr) {
    // A trace file that could not be opened has been reported already.
    if (!g.traceUnopenedReported) hverrorhook("HVERR FLH");
    return;
  }
  closeTraceFile();
  openTraceFile("w");
}

void hvdbgchg(const char* newName) {
  Busy busy;
  if (!busy.ok() || newName == nullptr) return;
  char* oldPath = g.traceName;
  g.traceName = pathOf(newName);
  g.named = true;
  if (g.traceFile != nullptr) {
    std::fprintf(g.traceFile, "      Changement de fichier --> %s\n", g.traceName);
    // The old file's last line: a failure is the old file's, said by its name.
    std::string why;
    if (!hvclofic(&g.traceFile, &why)) {
      reportUnwritten(oldPath, why, &g.traceUnwrittenReported);
    }
  }
  g.traceUnwrittenReported = false;  // another file: its own first failure is said
  if (state.masks[kTraceMask] != 0) {
    openTraceFile("a");
    if (g.traceFile != nullptr) {
      std::fprintf(g.traceFile, "      Arrivee du fichier    <-- %s\n",
                   oldPath != nullptr ? oldPath : "");
      flushTraceFile();
    }
  }
  std::free(oldPath);
}

void hvsetprt(HVPrintHook hook) { g.print = hook != nullptr ? hook : defaultPrint; }

void hvsetpau(HVPauseHook hook) { g.pause = hook != nullptr ? hook : defaultPause; }

void hvsetclk(HVClock clock) { g.clock = clock; }

int hvdbgent() { return state.busy++ == 0 && state.active ? 1 : 0; }

void hvdbglev() { --state.busy; }

const char* hvdbglog() { return g.named ? g.logName : nullptr; }

FILE* hvdbgfic() { return g.traceFile; }

void hvdbgsyn() {
  if (g.traceFile != nullptr) flushTraceFile();
}
